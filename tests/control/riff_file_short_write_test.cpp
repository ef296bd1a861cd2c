// Writes the disk takes only in part: a file-size limit in a child process stands for a disk
// that fills up in the middle of a write.
#include "control/riff_file.h"

#include "tests/control/child_process.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <vector>

namespace {

struct Case
{
    const char *what;
    std::uint16_t channels;
    std::uint16_t bitsPerSample;
    std::uint64_t dataRoom; // bytes the disk takes behind the 44-byte header
    std::vector<std::int32_t> writes;
    std::uint32_t kept; // sample bytes the finished file holds
};

const Case Cases[] = {
    {"a buffered write keeps its whole frames", 2, 16, 302, {400}, 300},
    {"a write of exactly the room left keeps it all", 1, 8, 300, {300}, 300},
    {"a direct write keeps its whole frames", 2, 16, 10002, {16000}, 10000},
    {"frames count from the start of the data", 2, 16, 8192 + 302, {8192, 400}, 8192 + 300},
    {"later writes add nothing", 2, 16, 302, {200, 200, 200, 8192}, 300},
    {"an odd length without room for its pad gives up a frame", 1, 8, 301, {400}, 300},
    {"three-byte frames stay whole without their pad", 3, 8, 297, {600}, 294},
};

// The 16-byte format record of 8000 Hz PCM in the case's layout.
QByteArray formatRecord(const Case &c)
{
    const std::uint16_t align = std::uint16_t(c.channels * c.bitsPerSample / 8);
    char record[16];
    qToLittleEndian<std::uint16_t>(1, record);
    qToLittleEndian<std::uint16_t>(c.channels, record + 2);
    qToLittleEndian<std::uint32_t>(8000, record + 4);
    qToLittleEndian<std::uint32_t>(8000u * align, record + 8);
    qToLittleEndian<std::uint16_t>(align, record + 12);
    qToLittleEndian<std::uint16_t>(c.bitsPerSample, record + 14);
    return QByteArray(record, sizeof record);
}

// Writes the case's file as the recorder does, in this process; the exit code says how far
// it got.
int writeUnderLimit(const Case &c, const QString &path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = 44 + c.dataRoom;
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 10;
    CRiffFile w;
    w.setFrameSize(std::uint32_t(c.channels * c.bitsPerSample / 8));
    const QByteArray record = formatRecord(c);
    if (!w.Open(path, CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite,
                CRiffFile::fourCC("WAVE")) ||
        !w.CreateChunk(CRiffFile::fourCC("fmt "), 16) || w.Write(record.constData(), 16) != 16)
        return 11;
    w.Ascend();
    if (!w.CreateChunk(CRiffFile::fourCC("data"), 0))
        return 12;
    std::uint64_t at = 0;
    for (std::int32_t n : c.writes) {
        w.Write(signalBytes(at, std::size_t(n)).constData(), n);
        at += std::uint64_t(n);
    }
    w.Ascend();
    w.Close();
    return 0;
}

TEST(RiffFileShortWrite, KeepsTheWholeFramesThatReachedTheDisk)
{
    for (const Case &c : Cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("call.wav"));
        ASSERT_EQ(exitCodeOfChild([&] { return writeUnderLimit(c, path); }), 0) << c.what;

        const QByteArray b = fileBytes(path);
        EXPECT_EQ(b.size(), 44 + int(c.kept + (c.kept & 1u))) << c.what;
        EXPECT_EQ(word32(b, 40), c.kept) << c.what << ": the data size";
        EXPECT_EQ(word32(b, 4), std::uint32_t(b.size()) - 8) << c.what << ": the RIFF size";
        EXPECT_TRUE(b.mid(44, int(c.kept)) == signalBytes(0, c.kept))
            << c.what << ": the first samples, in order";

        const SoundFile v = readSoundFile(path);
        ASSERT_TRUE(v.opened) << c.what << ": " << v.error.toStdString();
        EXPECT_EQ(v.channels, c.channels) << c.what;
        EXPECT_EQ(v.frames, std::int64_t(c.kept / (c.channels * c.bitsPerSample / 8))) << c.what;
    }
}

} // namespace
