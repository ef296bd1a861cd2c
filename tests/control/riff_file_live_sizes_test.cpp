// The writer's sizes brought up to date while a recording runs: what a kill at that moment
// leaves is a file whose sizes describe what it holds, and completing it gives the same bytes
// as a writer that never updated them.
#include "control/riff_file.h"

#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned CreateFlags =
    CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite;
const std::uint32_t Wave = CRiffFile::fourCC("WAVE");

// Leaves the data chunk open and empty, ready for samples. The header is then 44 bytes: 12 for
// RIFF, its size and WAVE, 24 for the format chunk and 8 for the data chunk's own header. A failed
// ASSERT here returns from this helper only, not from the test that called it.
void startWave(CRiffFile &w, const QString &name, std::uint16_t frameBytes, std::uint64_t limit)
{
    w.setFrameSize(frameBytes);
    w.setSizeLimit(limit);
    ASSERT_TRUE(w.Open(name, CreateFlags, Wave));
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("fmt "), 16));
    ASSERT_EQ(w.Write(pcmFormatRecord(frameBytes).constData(), 16), 16);
    w.Ascend();
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("data"), 0));
}

// Two writers get the same samples and differ only in that one has updateSizes called after each
// write. The live file is checked at every step, and the two completed files are compared at the
// end.
TEST(RiffFileLiveSizes, SizesDescribeWhatTheFileHoldsAndTheCompletedFileIsUnchanged)
{
    struct Case
    {
        const char *what;
        std::uint16_t frameBytes;
        std::vector<int> writes;
        // Cases that leave this out run with the largest limit, so only the last one meets a
        // refusal.
        std::uint64_t limit = CRiffFile::MaxFileSize;
    };
    const Case cases[] = {
        {"buffers smaller than the writer's own", 2, {400, 400, 400}},
        {"buffers larger than the writer's own", 4, {32000, 32000, 12}},
        {"8-bit buffers of odd length", 1, {101, 101, 101}},
        {"buffers that end inside a frame", 4, {6, 6, 3, 1}},
        {"sizes on both sides of the writer's buffer", 2, {1, 8191, 8193, 3}},
        {"a write refused at the size limit", 2, {100, 100, 10}, 44 + 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.wav"));
        const QString plain = dir.filePath(QStringLiteral("plain.wav"));
        {
            CRiffFile updated;
            CRiffFile untouched;
            startWave(updated, live, c.frameBytes, c.limit);
            startWave(untouched, plain, c.frameBytes, c.limit);
            std::uint64_t held = 0;
            for (int n : c.writes) {
                const QByteArray samples = signalBytes(held, std::size_t(n));
                // How much is taken at the size limit is not fixed here: both writers must simply
                // return the same count, and the test goes on from it.
                const std::int32_t kept = updated.Write(samples.constData(), n);
                EXPECT_EQ(untouched.Write(samples.constData(), n), kept);
                // A negative return adds nothing to the bytes expected in the file.
                held += std::uint64_t(std::max(kept, 0));
                updated.updateSizes();

                // What a kill now would leave: every byte written is in the file, not in the
                // writer's buffer, and the sizes count the whole frames among them.
                const QByteArray b = fileBytes(live);
                ASSERT_EQ(std::uint64_t(b.size()), 44 + held);
                // Rounds down to whole frames. With four-byte frames and writes of 6, 6, 3 and 1
                // taken in full, held is 6, 12, 15 and 16, and whole is 4, 12, 12 and 16.
                const std::uint32_t whole = std::uint32_t(held / c.frameBytes * c.frameBytes);
                EXPECT_EQ(word32(b, 40), whole);
                // The RIFF size leaves out its own first eight bytes, hence 36 rather than 44.
                // After one write of 101 single-byte frames it is 137.
                EXPECT_EQ(word32(b, 4), 36 + whole) << "no pad byte until the chunk is completed";
                const SoundFile v = readSoundFile(live);
                ASSERT_TRUE(v.opened) << v.error.toStdString();
                EXPECT_EQ(v.frames, std::int64_t(whole / c.frameBytes));
            }
            // Both writers are finished by the same calls, so a difference between the files can
            // only come from the updates made along the way.
            for (CRiffFile *w : {&updated, &untouched}) {
                w->Ascend();
                w->Close();
            }
        }
        const QByteArray completed = fileBytes(live);
        EXPECT_EQ(completed, fileBytes(plain)) << "completed files differ";
        // Two empty results would also compare equal; this makes sure there is at least a header
        // to compare.
        EXPECT_GE(completed.size(), 44);
    }
}

TEST(RiffFileLiveSizes, NothingToUpdateWithoutAnOpenDataChunk)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("call.wav"));
    CRiffFile w;
    EXPECT_FALSE(w.updateSizes()) << "closed";
    ASSERT_TRUE(w.Open(name, CreateFlags, Wave));
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("fmt "), 16));
    ASSERT_EQ(w.Write(pcmFormatRecord(1).constData(), 16), 16);
    w.Ascend();
    EXPECT_FALSE(w.updateSizes()) << "between chunks";
    // The refused update must not have touched the RIFF size, which is still zero at this stage.
    EXPECT_EQ(word32(fileBytes(name), 4), 0u);
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("data"), 0));
    EXPECT_TRUE(w.updateSizes());
    // An open data chunk is enough, even without samples: 4 bytes for WAVE, 24 for the format
    // chunk and 8 for the data header make 36.
    EXPECT_EQ(word32(fileBytes(name), 4), 36u);
    w.Ascend();
    w.Close();

    CRiffFile reader;
    ASSERT_TRUE(reader.Open(name, CRiffFile::modeRead, Wave));
    EXPECT_FALSE(reader.updateSizes()) << "read side";
    // The refused update on the read side left the length as it was.
    EXPECT_EQ(fileBytes(name).size(), 44);
}

} // namespace
