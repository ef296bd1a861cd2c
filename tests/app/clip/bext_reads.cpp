/*
 * Reads a WAVE file back for the tests, by hand and through two outside programs. readBext loads
 * the whole file, walks its RIFF chunks and cuts the bext body into fields by Table; a file it
 * can't use becomes a recorded test failure and no result. fieldText then trims a zero-padded
 * field for comparison. mediaInfoFields and soxSamples start their programs by name and leave
 * output or error text in *log, so toolMissing is the question to ask before either.
 */
#include "tests/app/clip/bext_reads.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fields of the bext chunk, in order, with their sizes in bytes.
struct Field
{
    const char *name;
    int bytes;
};
// readBext adds up these sizes to find each field, so a row moved or resized shifts all behind it.
// TimeReferenceLow begins at 256 + 32 + 32 + 10 + 8 = 338, and the whole comes to 602, where the
// coding history starts.
constexpr Field Table[] = {
    {"Description", 256},
    {"Originator", 32},
    {"OriginatorReference", 32},
    {"OriginationDate", 10},
    {"OriginationTime", 8},
    {"TimeReferenceLow", 4},
    {"TimeReferenceHigh", 4},
    {"Version", 2},
    {"UMID", 64},
    {"LoudnessValue", 2},
    {"LoudnessRange", 2},
    {"MaxTruePeakLevel", 2},
    {"MaxMomentaryLoudness", 2},
    {"MaxShortTermLoudness", 2},
    {"Reserved", 180},
};

// The caller must have made sure that four bytes lie at `at`.
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

std::optional<BextRead> readBext(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return std::nullopt;
    }
    const QByteArray file = f.readAll();
    // The size is tested first: the u32 read at offset 4 needs these twelve bytes to be there.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") {
        ADD_FAILURE() << path.toStdString() << " is no RIFF WAVE file";
        return std::nullopt;
    }
    BextRead read;
    // The RIFF size leaves out its own eight bytes of id and size, so a file of 1000 bytes must
    // say 992.
    read.riffSizeIsTheFiles = u32(file, 4) == quint32(file.size() - 8);
    QByteArray body;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = u32(file, at + 4);
        read.chunks << QString::fromLatin1(id);
        if (id == "bext") {
            read.bextSize = size;
            // mid stops at the end of the file, so a chunk that promises more than is there gives
            // a short body, which the comparison with bextSize below turns down.
            body = file.mid(at + 8, size);
        }
        // The pad after an odd chunk is not in its size: 627 bytes move the walk on by 8 + 627 + 1
        // = 636.
        at += 8 + qsizetype(size) + (size & 1);
    }
    if (body.size() < 602 || body.size() != qsizetype(read.bextSize)) {
        ADD_FAILURE() << path.toStdString() << " has no whole bext chunk: " << body.size()
                      << " bytes";
        return std::nullopt;
    }

    QMap<QString, QByteArray> fields;
    qsizetype at = 0;
    for (const Field &field : Table) {
        fields[QLatin1String(field.name)] = body.mid(at, field.bytes);
        at += field.bytes;
    }
    // Ties Table to the fixed 602 that the coding history is cut from below.
    EXPECT_EQ(at, 602);
    // Signed, since loudness is mostly below zero: the bytes 04 F7 are -2300, or -23.00.
    const auto word = [&](const char *name) {
        return qFromLittleEndian<qint16>(fields[QLatin1String(name)].constData());
    };
    read.description = fields[QStringLiteral("Description")];
    read.originator = fields[QStringLiteral("Originator")];
    read.originatorReference = fields[QStringLiteral("OriginatorReference")];
    read.originationDate = fields[QStringLiteral("OriginationDate")];
    read.originationTime = fields[QStringLiteral("OriginationTime")];
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. Words 1 and 0x23456789 make 0x123456789.
    read.timeReference = std::uint64_t(u32(fields[QStringLiteral("TimeReferenceHigh")], 0)) << 32 |
                         u32(fields[QStringLiteral("TimeReferenceLow")], 0);
    read.version = quint16(word("Version"));
    read.umid = fields[QStringLiteral("UMID")];
    read.loudnessValue = word("LoudnessValue");
    read.loudnessRange = word("LoudnessRange");
    read.maxTruePeakLevel = word("MaxTruePeakLevel");
    read.maxMomentaryLoudness = word("MaxMomentaryLoudness");
    read.maxShortTermLoudness = word("MaxShortTermLoudness");
    read.reserved = fields[QStringLiteral("Reserved")];
    read.codingHistory = body.mid(602);
    return read;
}

QByteArray fieldText(const QByteArray &field)
{
    // A field filled to its last byte has no zero and is returned whole.
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

QString toolMissing(const QString &tool, const QString &package)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return QStringLiteral("%1 is not installed (Debian package %2, which "
                              "scripts/install-deps --test installs)")
            .arg(tool, package);
    return QString();
}

QMap<QString, QString> mediaInfoFields(const QString &path, QString *log)
{
    QProcess mediainfo;
    mediainfo.start(QStringLiteral("mediainfo"), {QStringLiteral("--Output=XML"), path});
    // Also false when the program could not be started, so errorString covers that case too.
    if (!mediainfo.waitForFinished(60000)) {
        *log = QStringLiteral("mediainfo did not finish: ") + mediainfo.errorString();
        return {};
    }
    *log = QString::fromUtf8(mediainfo.readAllStandardOutput() + mediainfo.readAllStandardError());
    QMap<QString, QString> fields;
    // Takes just the innermost elements without attributes: the text may not hold another tag, and
    // \1 wants the same name at the end.
    static const QRegularExpression element(QStringLiteral(R"(<(\w+)>([^<]*)</\1>)"));
    for (QRegularExpressionMatchIterator it = element.globalMatch(*log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // insert replaces, so a name that occurs in several tracks keeps its last value.
        fields.insert(m.captured(1), m.captured(2));
    }
    return fields;
}

std::vector<short> soxSamples(const QString &path, QString *log)
{
    QProcess sox;
    // Asks for headerless signed 16-bit little-endian samples on standard output, which the loop
    // below decodes two bytes at a time.
    sox.start(QStringLiteral("sox"),
              {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
               QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("16"),
               QStringLiteral("-L"), QStringLiteral("-")});
    if (!sox.waitForFinished(60000)) {
        *log = QStringLiteral("sox did not finish: ") + sox.errorString();
        return {};
    }
    const QByteArray raw = sox.readAllStandardOutput();
    *log = QString::fromLocal8Bit(sox.readAllStandardError());
    std::vector<short> samples(std::size_t(raw.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return samples;
}
