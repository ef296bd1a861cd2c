/*
 * Writes and reads WAVE files through CRiffFile in a temporary folder and compares what lands on
 * disk with exact bytes, sizes and modes; several tests also check what an independent reader
 * makes of the file. The fixture's startWave brings a writer to the start of the sample data. A
 * test then writes samples, calls Ascend, which fills in the data size at offset 40, and Close,
 * which fills in the RIFF size at offset 4. The order matters, and tests that stop between these
 * steps see zeros in the sizes not yet filled in.
 */
#include "control/riff_file.h"

#include "tests/control/wave_file_check.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_server.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>

namespace {

// Also used for opens that must fail, so that the refusal there comes from the name or the lock
// and not from unusual flags.
constexpr unsigned CreateFlags =
    CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite;
const std::uint32_t Wave = CRiffFile::fourCC("WAVE");

// The 16-byte format record of 8000 Hz, 8-bit mono PCM.
const char Mono8k[16] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};

// googletest builds a new fixture for each test, so a test starts with an empty folder and sees no
// files of another one.
class RiffFileTest : public ::testing::Test
{
protected:
    QString path(const char *name = "call.wav") const
    {
        return dir.filePath(QString::fromLatin1(name));
    }

    // Creates the file the way the recorder does, up to the start of the data chunk.
    void startWave(CRiffFile &w, const QString &name)
    {
        // A failing ASSERT returns from startWave alone, not from the test that called it, so the
        // test body runs on with the writer in whatever state it reached.
        ASSERT_TRUE(w.Open(name, CreateFlags, Wave));
        ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("fmt "), 16));
        ASSERT_EQ(w.Write(Mono8k, 16), 16);
        w.Ascend();
        // The length is not known yet, so 0 goes in as a placeholder until Ascend replaces it.
        ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("data"), 0));
    }

    // The writers are locals of the test bodies, so they are destroyed before the folder is
    // removed.
    QTemporaryDir dir;
};

TEST_F(RiffFileTest, EmptyRecordingIsTheBare44ByteHeader)
{
    {
        CRiffFile w;
        startWave(w, path());
        w.Ascend();
        w.Close();
        EXPECT_FALSE(w.isOpen());
    }
    const QByteArray b = fileBytes(path());
    // 0x24 is 36, the 44 bytes of the file less the 8 of the RIFF id and its size field. The
    // explicit lengths 20 and 8 are needed because the literals contain zero bytes, at which a
    // plain C string would end.
    const QByteArray expected = QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20) +
                                QByteArray(Mono8k, 16) + QByteArray("data\0\0\0\0", 8);
    EXPECT_EQ(b, expected);

    const SoundFile v = readSoundFile(path());
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, 0);
    // WAVE stores 8-bit samples unsigned, hence U8.
    EXPECT_EQ(v.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
}

TEST_F(RiffFileTest, OddDataGetsAPadByteCountedOnlyInTheRiffSize)
{
    {
        CRiffFile w;
        startWave(w, path());
        ASSERT_EQ(w.Write("\x10\x20\x30", 3), 3);
        w.Ascend();
        w.Close();
    }
    const QByteArray b = fileBytes(path());
    // RIFF chunks take an even number of bytes: 44 + 3 samples + 1 pad byte.
    ASSERT_EQ(b.size(), 48);
    EXPECT_EQ(word32(b, 4), 40u); // 36 + 3 + 1 pad byte
    EXPECT_EQ(word32(b, 40), 3u);
    EXPECT_EQ(b.mid(44), QByteArray("\x10\x20\x30\0", 4));

    const SoundFile v = readSoundFile(path());
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, 3);
    EXPECT_EQ(v.sampleRate, 8000);
    EXPECT_EQ(v.channels, 1);

    // GTEST_SKIP returns from the test, so this stays behind the checks that need no outside
    // program.
    if (QStandardPaths::findExecutable(QStringLiteral("soxi")).isEmpty())
        GTEST_SKIP() << "soxi is not installed";
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-s"), path()});
    ASSERT_TRUE(soxi.waitForFinished(10000));
    // soxi -s prints the number of samples; 4 would mean that the pad byte was taken for one.
    EXPECT_EQ(soxi.readAllStandardOutput().trimmed(), "3");
}

TEST_F(RiffFileTest, SizesReadZeroUntilCompleted)
{
    CRiffFile w;
    startWave(w, path());
    ASSERT_EQ(w.Write("\1\2\3\4", 4), 4);
    // Without the flush the four bytes could still sit in the writer's buffer, and the file would
    // be shorter than the 48 checked below.
    ASSERT_TRUE(w.Flush());
    QByteArray b = fileBytes(path());
    ASSERT_EQ(b.size(), 48);
    EXPECT_EQ(word32(b, 4), 0u);
    EXPECT_EQ(word32(b, 40), 0u);

    // Ascend completes the data size alone, and a second handle sees it at once, without another
    // Flush. The RIFF size stays 0 until Close writes 40, the 48 bytes less 8.
    w.Ascend();
    b = fileBytes(path());
    EXPECT_EQ(word32(b, 4), 0u);
    EXPECT_EQ(word32(b, 40), 4u);

    w.Close();
    b = fileBytes(path());
    EXPECT_EQ(word32(b, 4), 40u);
}

TEST_F(RiffFileTest, WriterDestroyedWhileOpenLeavesSizesUncompleted)
{
    {
        // The scope ends without Ascend or Close, so the destructor alone decides what reaches the
        // disk.
        CRiffFile w;
        startWave(w, path());
        ASSERT_EQ(w.Write("\1\2", 2), 2);
    }
    const QByteArray b = fileBytes(path());
    ASSERT_EQ(b.size(), 46); // the buffered samples are written out, the sizes are not
    EXPECT_EQ(word32(b, 4), 0u);
    EXPECT_EQ(word32(b, 40), 0u);
}

TEST_F(RiffFileTest, CreatingReplacesAnExistingFile)
{
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Far longer than the 44-byte result, so a tail left over from the old file would show in the
    // size.
    old.write(QByteArray(5000, 'x'));
    old.close();

    CRiffFile w;
    startWave(w, path());
    w.Ascend();
    w.Close();
    EXPECT_EQ(fileBytes(path()).size(), 44);
}

TEST_F(RiffFileTest, NewFilesAreReadableByTheGroupOnlyAndOldOnesKeepTheirMode)
{
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // The three cases together pin down the mode asked for at creation as 0640: umask 022 and 0
    // both leave 0640, which shows that reading by others is not requested, and 077 cuts it to
    // 0600.
    const struct
    {
        mode_t umask;
        QFile::Permissions expected;
    } cases[] = {
        {022, owner | QFile::ReadGroup},
        {0, owner | QFile::ReadGroup},
        {077, owner},
    };
    for (const auto &c : cases) {
        const QString name = path("private.wav");
        // The file of the round before would keep its mode, so it has to go for the new umask to
        // count.
        QFile::remove(name);
        // The umask belongs to the whole process and is put back before the check. A failing
        // ASSERT inside startWave does not jump over that.
        const mode_t before = ::umask(c.umask);
        {
            CRiffFile w;
            startWave(w, name);
            w.Close();
        }
        ::umask(before);
        // Qt reports the rights of the current user in separate User flags beside the Owner ones;
        // they are masked out so that owner, group and others are what is compared.
        EXPECT_EQ(QFile::permissions(name) & ~(QFile::ReadUser | QFile::WriteUser), c.expected)
            << "umask " << std::oct << c.umask;
    }

    const QString old = path("old.wav");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Reading by others sets this mode apart from the 0640 of a new file, so deleting and
    // recreating the file would be noticed.
    const QFile::Permissions shared = owner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(old, shared));
    CRiffFile w;
    startWave(w, old);
    w.Close();
    EXPECT_EQ(QFile::permissions(old) & ~(QFile::ReadUser | QFile::WriteUser), shared)
        << "a file that is replaced keeps its mode";
}

TEST_F(RiffFileTest, NewRecordingHoldsOnlyItsOwnBytesWhateverWasThere)
{
    // 0x28 is 40, that is 36 + 4 sample bytes; an even length needs no pad.
    const QByteArray expected = QByteArray("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0", 20) +
                                QByteArray(Mono8k, 16) + QByteArray("data\x04\0\0\0abcd", 12);
    const struct
    {
        const char *before;
        QByteArray old; // null: no file at the name
    } cases[] = {
        {"no file", QByteArray()},
        {"an empty file", QByteArray("")},
        {"a longer file", QByteArray(100000, 'x')},
        {"a shorter file", QByteArray(10, 'y')},
    };
    for (const auto &c : cases) {
        const QString name = path("replaced.wav");
        QFile::remove(name);
        // QByteArray("") is empty but not null, so that case does create a file of 0 bytes, while
        // the first one leaves the name free.
        if (!c.old.isNull()) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.before;
            ASSERT_EQ(f.write(c.old), c.old.size()) << c.before;
        }
        {
            CRiffFile w;
            startWave(w, name);
            ASSERT_EQ(w.Write("abcd", 4), 4) << c.before;
            w.Ascend();
            w.Close();
        }
        EXPECT_EQ(fileBytes(name), expected) << "created over " << c.before;
    }
}

TEST_F(RiffFileTest, SecondOpenerFailsAndLeavesTheFileAlone)
{
    // Both objects live in one process, so the lock must also hold between two opens of the same
    // process. Classic POSIX record locks belong to the process as a whole and would let the
    // second open through.
    CRiffFile first;
    startWave(first, path());
    ASSERT_EQ(first.Write("abcd", 4), 4);
    // Puts all 48 bytes on disk, so that the size check after the refused opens can tell a
    // truncated file.
    ASSERT_TRUE(first.Flush());

    CRiffFile second;
    EXPECT_FALSE(second.Open(path(), CreateFlags, Wave));
    EXPECT_FALSE(second.isOpen());
    EXPECT_FALSE(second.Open(path(), CRiffFile::modeRead | CRiffFile::shareExclusive, Wave));
    EXPECT_EQ(fileBytes(path()).size(), 48) << "the failed open must not truncate";

    first.Ascend();
    first.Close();
    EXPECT_TRUE(second.Open(path(), CreateFlags, Wave)) << "the lock goes with the close";
}

TEST_F(RiffFileTest, OpenFailuresLeaveNothingOpen)
{
    struct Case
    {
        const char *what;
        QString name;
        unsigned flags;
    };
    const Case cases[] = {
        {"read/write access", path("rw.wav"), CRiffFile::modeCreate | CRiffFile::modeReadWrite},
        {"access mode 3", path("m3.wav"), CRiffFile::modeCreate | 3u},
        {"missing folder", dir.filePath(QStringLiteral("no/such/call.wav")), CreateFlags},
        {"empty name", QString(), CreateFlags},
        {"write without create, no file", path("absent.wav"), CRiffFile::modeWrite},
    };
    for (const Case &c : cases) {
        CRiffFile w;
        EXPECT_FALSE(w.Open(c.name, c.flags, Wave)) << c.what;
        EXPECT_FALSE(w.isOpen()) << c.what;
        // None of the names exists beforehand, so a file found here would have been made by the
        // refused open.
        EXPECT_FALSE(QFile::exists(c.name)) << c.what;
        EXPECT_EQ(w.Write("x", 1), -1) << c.what;
        EXPECT_FALSE(w.CreateChunk(CRiffFile::fourCC("data"), 0)) << c.what;
        w.Close(); // closing a closed writer does nothing
    }
}

TEST_F(RiffFileTest, SmallAndLargeWritesKeepTheirOrder)
{
    // The sizes step around 8192 and mix small writes with large ones. Bytes still held in the
    // buffer would end up out of place if a large write overtook them.
    const int sizes[] = {1, 7, 1024, 8191, 8192, 8193, 100000, 3, 50000};
    QByteArray expected;
    {
        CRiffFile w;
        startWave(w, path());
        std::uint64_t at = 0;
        for (int n : sizes) {
            const QByteArray chunk = signalBytes(at, std::size_t(n));
            ASSERT_EQ(w.Write(chunk.constData(), n), n);
            expected += chunk;
            at += std::uint64_t(n);
        }
        EXPECT_EQ(w.Write("", 0), 0);
        w.Ascend();
        w.Close();
    }
    const QByteArray b = fileBytes(path());
    ASSERT_EQ(word32(b, 40), std::uint32_t(expected.size()));
    // The sizes add up to 175611, an odd number, so a pad byte ends the file; the length given to
    // mid leaves it out. Comparing inside EXPECT_TRUE keeps a failure from printing both arrays.
    EXPECT_TRUE(b.mid(44, expected.size()) == expected);
    const SoundFile v = readSoundFile(path());
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, expected.size());
}

TEST_F(RiffFileTest, ReadSideFindsAndReadsChunks)
{
    {
        CRiffFile w;
        startWave(w, path());
        ASSERT_EQ(w.Write("\x11\x22\x33", 3), 3);
        w.Ascend();
        w.Close();
    }
    CRiffFile r;
    EXPECT_FALSE(r.Open(path(), CRiffFile::modeRead, CRiffFile::fourCC("AVI ")));
    ASSERT_TRUE(r.Open(path(), CRiffFile::modeRead, Wave));
    EXPECT_EQ(r.Write("x", 1), -1) << "a reader does not write";
    char first[4];
    ASSERT_EQ(r.Read(first, 4), 4);
    EXPECT_EQ(QByteArray(first, 4), "fmt ") << "open leaves the reader behind the form type";
    // The four bytes just read were the id of the first chunk, so FindChunk could not start from
    // here; opening again puts the reader back in front of it.
    r.Close();
    ASSERT_TRUE(r.Open(path(), CRiffFile::modeRead, Wave));
    ASSERT_EQ(r.FindChunk(CRiffFile::fourCC("fmt ")), 16u);
    char record[16];
    ASSERT_EQ(r.Read(record, 16), 16);
    EXPECT_EQ(QByteArray(record, 16), QByteArray(Mono8k, 16));
    r.Ascend();
    // FindChunk returns the chunk's length without its pad byte, and 0 when it finds nothing.
    ASSERT_EQ(r.FindChunk(CRiffFile::fourCC("data")), 3u);
    char data[8];
    EXPECT_EQ(r.Read(data, 3), 3);
    EXPECT_EQ(QByteArray(data, 3), QByteArray("\x11\x22\x33"));
    r.Ascend();
    EXPECT_EQ(r.FindChunk(CRiffFile::fourCC("LIST")), 0u) << "nothing follows the data chunk";
    EXPECT_TRUE(r.Flush());
    r.Close();

    CRiffFile missing;
    EXPECT_EQ(missing.FindChunk(CRiffFile::fourCC("data")), 0u);
    EXPECT_EQ(missing.Read(data, 1), -1);
}

TEST_F(RiffFileTest, SizeLimitStopsWritesBeforeASizeWouldWrap)
{
    EXPECT_EQ(CRiffFile::MaxFileSize, 0xFFFFFFFFu) << "the default fits every size field";
    struct Case
    {
        const char *what;
        std::uint64_t dataRoom; // bytes the limit leaves behind the 44-byte header
        std::vector<std::int32_t> writes;
        std::vector<std::int32_t> results;
        std::uint32_t kept;
    };
    // The limit covers the pad byte too, and one refusal ends writing for the file. In the second
    // case 60 + 41 = 101 is over 100, and the 39 after it is refused although 99 and a pad would
    // fit. In the third, 99 needs a pad and so 100 bytes where 99 are left; the 98 after it would
    // fit but comes too late.
    const Case cases[] = {
        {"exactly to the limit", 100, {60, 40, 1}, {60, 40, -1}, 100},
        {"a smaller write after a refusal", 100, {60, 41, 39, 1}, {60, -1, -1, -1}, 60},
        {"no room for the pad byte", 99, {99, 98, 2}, {-1, -1, -1}, 0},
    };
    for (const Case &c : cases) {
        LogCapture log("tapevine.riff");
        const QString name = path("limit.wav");
        {
            CRiffFile w;
            w.setSizeLimit(44 + c.dataRoom);
            startWave(w, name);
            std::uint64_t at = 0;
            for (std::size_t i = 0; i < c.writes.size(); ++i) {
                const std::int32_t n = c.writes[i];
                EXPECT_EQ(w.Write(signalBytes(at, std::size_t(n)).constData(), n), c.results[i])
                    << c.what << ", write " << i;
                // Refused bytes do not count, so the next write offers the signal from the same
                // position again.
                if (c.results[i] > 0)
                    at += std::uint64_t(n);
            }
            w.Ascend();
            w.Close();
        }
        // Up to three writes are refused in one file, yet they are reported once.
        EXPECT_EQ(log.lines().size(), 1) << c.what << ": one debug line per file";
        const QByteArray b = fileBytes(name);
        ASSERT_EQ(b.size(), 44 + int(c.kept)) << c.what;
        // No pad byte is added here because the kept lengths 100, 60 and 0 are even.
        EXPECT_EQ(word32(b, 4), 36u + c.kept) << c.what;
        EXPECT_EQ(word32(b, 40), c.kept) << c.what;
        EXPECT_TRUE(b.mid(44) == signalBytes(0, c.kept)) << c.what << ": nothing spliced on";
        const SoundFile v = readSoundFile(name);
        ASSERT_TRUE(v.opened) << c.what << ": " << v.error.toStdString();
        EXPECT_EQ(v.frames, std::int64_t(c.kept)) << c.what;
    }
}

TEST_F(RiffFileTest, ANewFileIsWrittenAgainAfterAFullOne)
{
    CRiffFile w;
    // Set once, the limit of 54 bytes applies to both files: 11 bytes and their pad would make 56,
    // while 10 fill it exactly.
    w.setSizeLimit(44 + 10);
    startWave(w, path("full.wav"));
    ASSERT_EQ(w.Write(signalBytes(0, 11).constData(), 11), -1);
    w.Ascend();
    w.Close();
    startWave(w, path("next.wav"));
    EXPECT_EQ(w.Write(signalBytes(0, 10).constData(), 10), 10) << "the refusal held that file only";
}

} // namespace
