/*
 * Copies a clip into the hand-over folder in another codec: its samples are read block by block
 * and encoded into a hidden part file, which is synced, closed and only then given its final name.
 * writeHandOver drives the sequence, and its lambdas fill one shared HandOverOutcome: a name on
 * success, an error on failure, the cancelled flag on a stop. Clean-up depends on the stage:
 * dropPartFile closes and removes while the descriptor is open, and once settlePartFile has closed
 * it only the file itself is left to remove.
 */
#include "app/clip/hand_over.h"

#include "app/clip/part_file.h"
#include "app/log_categories.h"

#include "platform/files/regular_file.h"
#include "platform/player/sound_file.h"
#include "platform/wave/sound_encoder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace clip {
namespace {

constexpr qint64 BlockFrames = 1 << 15;

// A figure as the tag gives it, or "not given" as the bext chunk says it.
QString figureText(double value, const char *unit)
{
    // Asking loudnessField keeps the tag and the bext chunk agreed on which figures are absent. A
    // given -23.04 with "LUFS" becomes "-23.0 LUFS".
    if (loudnessField(value) == LoudnessNotGiven)
        return QStringLiteral("not given");
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(unit));
}

encoder::Tags tagsOf(const BroadcastFacts &facts)
{
    encoder::Tags tags;
    tags.title = facts.description;
    tags.software = Originator;
    if (facts.origination.isValid())
        tags.date = facts.origination.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (facts.loudness) {
        const BroadcastLoudness &l = *facts.loudness;
        tags.comment =
            QStringLiteral("Loudness %1, range %2, true peak %3, "
                           "momentary max %4, short-term max %5")
                .arg(figureText(l.integratedLufs, "LUFS"), figureText(l.rangeLu, "LU"),
                     figureText(l.truePeakDbtp, "dBTP"), figureText(l.maxMomentaryLufs, "LUFS"),
                     figureText(l.maxShortTermLufs, "LUFS"));
    }
    return tags;
}

// Gives the file at `from` the name `to`, never replacing a file there: by rename where the
// file system can refuse a taken name, else by a second link and the first one removed.
bool nameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these errors mean that the flag or the call is unsupported. Any other, such as EEXIST
    // for a taken name, ends here with errno intact for the caller's message.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // Unlike a plain rename, link fails with EEXIST when the name is taken, so the fallback
    // replaces nothing either.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

} // namespace

QString handOverName(const QString &clipName, encoder::Codec codec)
{
    // The last four characters go unchecked, so the name must have at least that many.
    return clipName.chopped(4) + u'.' + encoder::fileEnding(codec);
}

HandOverOutcome writeHandOver(const QString &folder, const QString &clipName,
                              const BroadcastFacts &facts, const HandOverSetting &setting,
                              const ClipProgress &progress)
{
    HandOverOutcome outcome;
    const QString clipPath = folder + u'/' + clipName;
    const auto fail = [&](const QString &why) {
        qCWarning(lcClip).noquote()
            << QStringLiteral("No copy of %1 in %2: %3").arg(clipName, setting.folder, why);
        outcome.error = why;
        return outcome;
    };
    QString why;
    const std::unique_ptr<player::SoundFile> clip = player::SoundFile::open(clipPath, &why);
    if (!clip)
        return fail(QStringLiteral("the clip ") + why);

    // The part file lies in the target folder itself because neither rename nor link can cross
    // file systems.
    const QByteArray partPath =
        QFile::encodeName(setting.folder) + '/' +
        QStringLiteral(".clip-%1.part")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
            .toUtf8();
    // O_EXCL turns a clash of random names into a failure instead of writing over another copy's
    // part file.
    const int fd = files::openRegularFile(partPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0640);
    if (fd < 0)
        return fail(QStringLiteral("no file can be made in %1 (%2)")
                        .arg(setting.folder, systemReason(errno)));
    // From here on the descriptor and the part file exist, so a failure has to release both before
    // it is reported.
    const auto failWritten = [&](const QString &reason) {
        dropPartFile(fd, partPath);
        return fail(reason);
    };
    const auto stopWritten = [&] {
        dropPartFile(fd, partPath);
        qCDebug(lcClip).noquote() << QStringLiteral("The copy of %1 was stopped").arg(clipName);
        outcome.cancelled = true;
        return outcome;
    };
    const qint64 total = clip->frames();
    const auto goOn = [&](qint64 done) { return !progress || progress(done, total); };

    {
        const std::unique_ptr<encoder::SoundEncoder> encoder =
            encoder::SoundEncoder::open(fd, *setting.codec, clip->sampleRate(), clip->channels(),
                                        clip->layout().sampleBytes * 8, tagsOf(facts), &why);
        if (!encoder)
            return failWritten(why);
        std::vector<std::int16_t> samples(std::size_t(BlockFrames * clip->channels()));
        for (qint64 done = 0; done < total;) {
            if (!goOn(done))
                return stopWritten();
            // The last block is cut to what remains: 70000 frames are read as 32768, 32768 and
            // 4464. A shorter read is fine, since `done` advances by what came.
            const qint64 got = clip->read(samples.data(), std::min(BlockFrames, total - done));
            // Without this, a read that yields nothing before `total` would loop forever.
            if (got <= 0)
                return failWritten(QStringLiteral("the clip cannot be read to its end"));
            if (!encoder->write(samples.data(), got, &why))
                return failWritten(QStringLiteral("encoding failed (%1)").arg(why));
            done += got;
        }
        if (!encoder->finish(&why))
            return failWritten(QStringLiteral("encoding failed (%1)").arg(why));
    }
    // On the disk before it is named: the playout system takes only whole copies.
    if (const std::optional<QString> failed = settlePartFile(fd, partPath))
        return fail(*failed);
    // The last chance to stop before the copy becomes visible. stopWritten would not do here, as
    // it would close a descriptor already closed.
    if (!goOn(total)) {
        ::unlink(partPath.constData());
        outcome.cancelled = true;
        return outcome;
    }
    const QString name = handOverName(clipName, *setting.codec);
    if (!nameWithoutReplacing(partPath, QFile::encodeName(setting.folder + u'/' + name))) {
        const int error = errno;
        ::unlink(partPath.constData());
        return fail(QStringLiteral("it cannot be named %1 (%2)")
                        .arg(name, error == EEXIST ? QStringLiteral("a file of that name is there")
                                                   : systemReason(error)));
    }
    outcome.name = name;
    return outcome;
}

} // namespace clip
