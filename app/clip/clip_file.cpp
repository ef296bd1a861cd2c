#include "app/clip/clip_file.h"

#include "app/clip/part_file.h"
#include "app/log_categories.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/call_stamp.h"
#include "app/calllog/calls_folder.h"
#include "app/clip/broadcast_wave.h"
#include "app/clip/clip_gain.h"
#include "app/clip/clip_meter.h"
#include "platform/files/regular_file.h"
#include "platform/player/sound_file.h"
#include "platform/player/wave_layout.h"
#include "platform/wave/pcm_wave.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace clip {
namespace {

constexpr qint64 BlockFrames = 1 << 15;

// The call's own figures, in the recorder's header.
pcmwave::Format waveFormat(const player::WaveLayout &layout)
{
    pcmwave::Format f;
    f.channels = std::uint16_t(layout.channels);
    f.samplesPerSec = std::uint32_t(layout.rate);
    f.avgBytesPerSec = std::uint32_t(layout.rate * layout.frameBytes);
    f.blockAlign = std::uint16_t(layout.frameBytes);
    f.bitsPerSample = std::uint16_t(layout.sampleBytes * 8);
    return f;
}

// The hidden name the clip is written under: the folder's listing passes over it.
QString partName()
{
    // 64 random bits as 16 hex digits; should two names ever meet, O_EXCL in writeClip() makes it
    // an error.
    return QStringLiteral(".clip-%1.part")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Why a clip cannot be written in the call's format; none for the recorder's two.
std::optional<QString> refusedFormat(const player::WaveLayout &format)
{
    if (format.encoding != player::WaveEncoding::Pcm || format.bigEndian ||
        (format.sampleBytes != 1 && format.sampleBytes != 2))
        return QStringLiteral("only calls of 8-bit or 16-bit PCM can be clipped");
    return std::nullopt;
}

// When the call was started, as its name's stamp says, in the century the list sorts the stamp
// into; invalid for a name without a stamp, or one whose stamp is no date and time.
QDateTime callStart(const QString &callPath, const QDateTime &savedAt)
{
    const QString name = QFileInfo(callPath).fileName();
    const std::optional<QStringView> stamp = callNameStamp(name);
    const quint64 moment = stamp ? stampMoment(*stamp, savedAt.date().year()) : 0;
    // YYYYMMDDHHNNSS: two digits a field behind the year, the second last.
    quint64 rest = moment;
    const auto field = [&] {
        const int value = int(rest % 100);
        rest /= 100;
        return value;
    };
    const int second = field();
    const int minute = field();
    const int hour = field();
    const int day = field();
    const int month = field();
    const QDate date(int(rest), month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The stamp's own figures, as the studio's clock read them: no zone moves them, nor a
    // change to summer time puts them in a gap.
    return QDateTime(date, time, Qt::UTC);
}

// What the clip's bext chunk says besides its loudness: its description as its name gives it,
// the call's start, and where in the day the clip's first frame was recorded.
clip::BroadcastFacts clipFacts(const ClipRequest &request, const player::WaveLayout &format,
                               qint64 firstFrame)
{
    clip::BroadcastFacts facts;
    facts.description = trimSpaces(QString(request.description + QStringLiteral(" clip")));
    facts.origination = callStart(request.callPath, request.savedAt);
    const qint64 sinceMidnight =
        facts.origination.isValid() ? facts.origination.time().msecsSinceStartOfDay() / 1000 : 0;
    facts.timeReference = std::uint64_t(sinceMidnight * format.rate + firstFrame);
    const char *mode = format.channels == 1   ? "mono"
                       : format.channels == 2 ? "stereo"
                                              : "multitrack";
    facts.codingHistory =
        QStringLiteral("A=PCM,F=%1,W=%2,M=%3,T=Ondavox clip %4\r\n")
            .arg(format.rate)
            .arg(format.sampleBytes * 8)
            .arg(QLatin1String(mode),
                 request.level ? QStringLiteral("levelled") : QStringLiteral("as recorded"))
            .toLatin1();
    return facts;
}

} // namespace

FrameSpan framesOf(qint32 startMs, qint32 endMs, int sampleRate, qint64 callFrames)
{
    // Both ends round down to a frame by the same rule, so stretches that meet share no frame and
    // skip none. At 8000 Hz, 1500 to 2250 ms is frame 12000 up to 18000, a count of 6000; an end
    // before the start counts 0. The product needs 64 bits: one minute at 44100 Hz is already
    // 2646000000.
    const auto frameAt = [&](qint32 ms) {
        return std::clamp<qint64>(qint64(ms) * sampleRate / 1000, 0, callFrames);
    };
    const qint64 first = frameAt(startMs);
    return FrameSpan{first, std::max<qint64>(0, frameAt(endMs) - first)};
}

QString clipName(const QString &description, const QDateTime &savedAt, quint32 lengthMs)
{
    const QString described =
        CallEditedName(CallStartName(savedAt), description + QStringLiteral(" clip"));
    return CallFinalName(described, lengthMs);
}

ClipOutcome writeClip(const ClipRequest &request, const ClipProgress &progress)
{
    ClipOutcome outcome;
    const auto fail = [&](const QString &why) {
        qCWarning(lcClip).noquote()
            << QStringLiteral("No clip of %1: %2").arg(request.callPath, why);
        outcome.name.clear();
        outcome.error = why;
        return outcome;
    };
    const auto stop =
        [&] {
            qCDebug(lcClip).noquote()
                << QStringLiteral("The clip of %1 was stopped").arg(request.callPath);
            outcome.name.clear();
            outcome.cancelled = true;
            return outcome;
        };

    // One descriptor for every read: the call checked is the call measured and written, even
    // should another studio rename or delete it meanwhile.
    QString why;
    const std::unique_ptr<player::SoundFile> call = player::SoundFile::open(request.callPath, &why);
    if (!call)
        return fail(QStringLiteral("the call ") + why);
    const player::WaveLayout &format = call->layout();
    if (const std::optional<QString> refused = refusedFormat(format))
        return fail(*refused);
    const FrameSpan span =
        framesOf(request.startMs, request.endMs, call->sampleRate(), call->frames());
    if (span.count == 0)
        return fail(QStringLiteral("the selection holds no sound"));
    const qint64 dataBytes = span.count * format.frameBytes;
    BroadcastFacts facts = clipFacts(request, format, span.first);
    if (broadcastRiffSize(std::uint64_t(bextBody(facts).size()), std::uint64_t(dataBytes)) >
        0xFFFFFFFFu)
        return fail(QStringLiteral("the selection is too long for one WAVE file"));
    outcome.frames = span.count;

    const qint64 total = (request.level ? 2 : 1) * span.count;
    bool stopped = false;
    const auto goOn = [&](qint64 done) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    if (request.level) {
        outcome.measured = shape::measureLoudness(*call, span.first, span.count, true, goOn, &why);
        if (stopped)
            return stop();
        if (!outcome.measured)
            return fail(QStringLiteral("its loudness could not be measured (%1)").arg(why));
        outcome.gain = levellingGain(*outcome.measured);
    }
    const qint64 measured = total - span.count;

    const QString part = partName();
    const QByteArray partPath = QFile::encodeName(request.folder) + '/' + part.toUtf8();
    const int fd = files::openRegularFile(partPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0640);
    if (fd < 0)
        return fail(QStringLiteral("no file can be made in the calls folder (%1)")
                        .arg(systemReason(errno)));
    // From here on a failure takes the unfinished file away again.
    const auto failWritten = [&](const QString &reason) {
        dropPartFile(fd, partPath);
        return fail(reason);
    };
    const auto stopWritten = [&] {
        dropPartFile(fd, partPath);
        return stop();
    };

    // The loudness is the clip's as written, known once every frame is: the header goes first
    // without it, and again with it when the samples are all there.
    const auto header = [&] {
        return broadcastWaveHeader(waveFormat(format), quint32(dataBytes), bextBody(facts));
    };
    const QByteArray unmeasured = header();
    if (!files::writeAll(fd, unmeasured.constData(), std::size_t(unmeasured.size())))
        return failWritten(QStringLiteral("writing failed (%1)").arg(systemReason(errno)));
    if (!call->seek(span.first))
        return failWritten(QStringLiteral("the call cannot be read at the selection"));
    const std::unique_ptr<ClipMeter> meter =
        ClipMeter::make(call->channels(), call->sampleRate(), &why);
    if (!meter)
        return failWritten(QStringLiteral("its loudness could not be measured (%1)").arg(why));
    const int channels = call->channels();
    std::vector<std::int16_t> samples(std::size_t(BlockFrames * channels));
    // The samples written, as 16-bit ones for the meter, as the reader gives 8-bit ones.
    std::vector<std::int16_t> written(samples.size());
    std::vector<char> out(std::size_t(BlockFrames * format.frameBytes));
    for (qint64 done = 0; done < span.count;) {
        if (!goOn(measured + done))
            return stopWritten();
        const qint64 got = call->read(samples.data(), std::min(BlockFrames, span.count - done));
        if (got <= 0)
            return failWritten(QStringLiteral("the call cannot be read to the selection's end"));
        const std::size_t n = std::size_t(got * channels);
        if (format.sampleBytes == 2) {
            for (std::size_t i = 0; i < n; ++i) {
                written[i] = levelled16(samples[i], outcome.gain);
                qToLittleEndian<qint16>(written[i], out.data() + 2 * i);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t byte = levelled8(samples[i], outcome.gain);
                out[i] = char(byte);
                written[i] = std::int16_t((byte - 128) * 256);
            }
        }
        if (!meter->add(written.data(), got, &why))
            return failWritten(QStringLiteral("its loudness could not be measured (%1)").arg(why));
        if (!files::writeAll(fd, out.data(), n * std::size_t(format.sampleBytes)))
            return failWritten(QStringLiteral("writing failed (%1)").arg(systemReason(errno)));
        done += got;
    }
    if (dataBytes & 1) {
        const char pad = 0;
        if (!files::writeAll(fd, &pad, 1))
            return failWritten(QStringLiteral("writing failed (%1)").arg(systemReason(errno)));
    }
    facts.loudness = meter->loudness(&why);
    if (!facts.loudness)
        return failWritten(QStringLiteral("its loudness could not be measured (%1)").arg(why));
    const QByteArray measuredHeader = header();
    if (::pwrite(fd, measuredHeader.constData(), std::size_t(measuredHeader.size()), 0) !=
        measuredHeader.size())
        return failWritten(QStringLiteral("writing failed (%1)").arg(systemReason(errno)));
    // On the disk before it is named: a clip in the list is a whole one.
    if (const std::optional<QString> failed = settlePartFile(fd, partPath))
        return fail(*failed);
    // The last moment a stop leaves nothing: once named, the clip is the operator's.
    if (!goOn(total)) {
        ::unlink(partPath.constData());
        return stop();
    }

    const quint32 lengthMs = quint32(std::llround(double(span.count) * 1000 / call->sampleRate()));
    for (quint32 ms = lengthMs;; ++ms) {
        const QString name = clipName(request.description, request.savedAt, ms);
        if (renameCallFile(request.folder, part, name, RenameLock::DefaultWaitLimit)) {
            outcome.name = name;
            outcome.facts = facts;
            return outcome;
        }
        if (errno != EEXIST) {
            const int error = errno;
            ::unlink(partPath.constData());
            return fail(
                QStringLiteral("it cannot be named %1 (%2)").arg(name, systemReason(error)));
        }
    }
}

} // namespace clip
