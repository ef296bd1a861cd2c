// The writer reserves disk space ahead of the samples it writes: the file's length is always
// what was written, every byte reaches it whether the disk has room for the reservation or
// not, and what was reserved and not used is given back when the file is closed.
#include "control/riff_file.h"

#include "tests/control/wave_file_check.h"
#include "tests/support/small_filesystem.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace {

constexpr unsigned CreateFlags =
    CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite;
constexpr std::uint16_t FrameBytes = 4;
constexpr std::int32_t BlockBytes = 32000;

// Length is what a reader sees, allocated is what the disk has set aside; space reserved ahead
// shows up as the gap between them. Both stay at -1 when the file cannot be examined, which no
// expected length matches.
struct Space
{
    std::int64_t length = -1;
    std::int64_t allocated = -1;
};

Space spaceOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // On Linux st_blocks counts units of 512 bytes whatever the file system's own block size, so a
    // count of 8 means 4096 bytes.
    return {std::int64_t(st.st_size), std::int64_t(st.st_blocks) * 512};
}

void startWave(CRiffFile &w, const QString &name)
{
    w.setFrameSize(FrameBytes);
    ASSERT_TRUE(w.Open(name, CreateFlags, CRiffFile::fourCC("WAVE")));
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("fmt "), 16));
    ASSERT_EQ(w.Write(pcmFormatRecord(FrameBytes).constData(), 16), 16);
    w.Ascend();
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("data"), 0));
}

// The pattern shifts with the index, so a block lost, repeated or out of order shows in the
// comparison: block 0 starts with 0, block 1 with 13.
std::vector<char> block(int index)
{
    std::vector<char> b(BlockBytes);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = char(i * 7 + std::size_t(index) * 13);
    return b;
}

class RiffFileReserve : public ::testing::Test
{
protected:
    // Called from the test body, not from SetUp, because each test needs a disk of its own size.
    void mount(std::uint64_t bytes)
    {
        folder = dir.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkpath(folder));
        disk = std::make_unique<SmallFilesystem>(folder, bytes);
        if (!disk->mounted())
            GTEST_SKIP() << disk->refusal().toStdString();
        path = folder + QStringLiteral("/call.wav");
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
    // Declared after dir and so destroyed before it: the small disk goes first, then the folder it
    // sits on.
    std::unique_ptr<SmallFilesystem> disk;
};

TEST_F(RiffFileReserve, RoomIsHeldAheadOfTheSamplesAndWhatIsLeftIsGivenBackAtClose)
{
    mount(32u << 20);
    CRiffFile w;
    startWave(w, path);
    QByteArray expected;
    for (int i = 0; i < 3; ++i) {
        const std::vector<char> b = block(i);
        ASSERT_EQ(w.Write(b.data(), BlockBytes), BlockBytes);
        // Brings the samples out of the writer's buffer, so the length measured below counts all
        // three blocks.
        ASSERT_TRUE(w.updateSizes());
        expected.append(b.data(), BlockBytes);
    }

    const Space recording = spaceOf(path);
    EXPECT_EQ(recording.length, 44 + 3 * BlockBytes) << "a reader sees only what was written";
    // Measured while the writer is still open: 96044 bytes written and at least 1048576 more set
    // aside.
    EXPECT_GE(recording.allocated, recording.length + (1 << 20))
        << "the disk holds room for the samples to come";

    w.Close();
    const Space closed = spaceOf(path);
    EXPECT_EQ(closed.length, 44 + 3 * BlockBytes);
    // The allowance covers rounding up to whole disk blocks: with blocks of 4096 bytes, 96044
    // bytes occupy 98304.
    EXPECT_LT(closed.allocated, closed.length + 8192) << "the unused room went back to the disk";
    const QByteArray bytes = fileBytes(path);
    // Close was called with the data chunk still open, and the size is nevertheless complete.
    EXPECT_EQ(word32(bytes, 40), std::uint32_t(3 * BlockBytes));
    EXPECT_EQ(bytes.mid(44), expected);
}

// A disk with less room than the reservation takes every whole frame it can hold, as a disk
// that fills up always did.
TEST_F(RiffFileReserve, ADiskWithoutRoomForTheReservationTakesWhatFits)
{
    constexpr std::uint64_t Room = 256 * 1024;
    mount(Room);
    CRiffFile w;
    startWave(w, path);
    QByteArray expected;
    bool refused = false;
    // Twenty blocks would be 640000 bytes against 262144 of room, so a refusal has to come before
    // the loop runs out.
    for (int i = 0; i < 20 && !refused; ++i) {
        const std::vector<char> b = block(i);
        const std::int32_t n = w.Write(b.data(), BlockBytes);
        w.updateSizes();
        refused = n != BlockBytes;
        // The last write may be taken in part; what it did take belongs to the expected contents,
        // while a failure adds nothing.
        if (n > 0)
            expected.append(b.data(), n);
    }
    ASSERT_TRUE(refused) << "the disk filled up";
    w.Close();

    const QByteArray bytes = fileBytes(path);
    ASSERT_GT(expected.size(), qsizetype(Room / 2)) << "the reservation did not take the room";
    EXPECT_EQ(bytes.mid(44), expected);
    EXPECT_EQ(word32(bytes, 40), std::uint32_t(expected.size()));
    // A write cut short by the full disk must still stop at a frame boundary.
    EXPECT_EQ(expected.size() % FrameBytes, 0);
}

} // namespace
