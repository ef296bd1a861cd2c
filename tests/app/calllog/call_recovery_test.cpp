#include "app/calllog/call_recovery.h"

#include "app/calllog/call_file_name.h"

#include "tests/support/log_capture.h"
#include "tests/support/sound_server.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray word32(std::uint32_t v)
{
    char b[4];
    qToLittleEndian<std::uint32_t>(v, b);
    // The explicit length keeps zero bytes: a size of 0 must still take up four bytes, or every
    // later header field would move.
    return QByteArray(b, 4);
}

QByteArray word16(std::uint16_t v)
{
    char b[2];
    qToLittleEndian<std::uint16_t>(v, b);
    return QByteArray(b, 2);
}

std::uint32_t readWord32(const QByteArray &b, int at)
{
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

// The 16-byte format record of 8000 Hz PCM of the given shape and format tag.
QByteArray formatRecord(std::uint16_t channels, std::uint16_t bits, std::uint16_t tag = 1)
{
    // Bytes for one sample of every channel: 2 channels of 16 bits give 4, and with it a byte rate
    // of 8000 * 4 = 32000.
    const std::uint16_t frame = std::uint16_t(channels * bits / 8);
    return word16(tag) + word16(channels) + word32(8000) + word32(8000u * frame) + word16(frame) +
           word16(bits);
}

// Audio bytes that a test can tell apart from each other.
QByteArray audio(int count)
{
    QByteArray b(count, Qt::Uninitialized);
    // The values run from 1 to 251 and start over, so none is zero and an appended pad byte cannot
    // be mistaken for audio.
    for (int i = 0; i < count; ++i)
        b[i] = char(i % 251 + 1);
    return b;
}

// A file in the recorder's layout with the given sizes and audio behind the header.
QByteArray recorderFile(std::uint16_t channels, std::uint16_t bits, std::uint32_t riffSize,
                        std::uint32_t dataSize, int audioBytes)
{
    // The RIFF size sits at offset 4, the data size at offset 40 and the audio starts at 44. The
    // sizes are written as given, even where they contradict audioBytes; that contradiction is
    // what most cases are made of.
    return "RIFF" + word32(riffSize) + "WAVEfmt " + word32(16) + formatRecord(channels, bits) +
           "data" + word32(dataSize) + audio(audioBytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file, so a test that
    // expects no bytes does not prove that the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class CallRecoveryTest : public ::testing::Test
{
protected:
    // The default name has no µ and length behind its stamp, so it is a name that the folder pass
    // opens as well.
    QString path(const char *name = "NEW » 961231235959 .wav") const
    {
        return dir.filePath(QString::fromUtf8(name));
    }

    // GoogleTest makes a new fixture for every test, so the folder starts out empty and goes away
    // with its files at the end.
    QTemporaryDir dir;
    LogCapture log{"ondavox.recovery"};
};

// Cut-off calls: the sizes come to describe the whole frames the file holds, the RIFF size and
// the pad byte follow, and nothing else changes.
TEST_F(CallRecoveryTest, CutOffCallsAreMadeWhole)
{
    struct Case
    {
        const char *what;
        std::uint16_t channels, bits;
        std::uint32_t riffSize, dataSize;
        int audioBytes;
        std::uint32_t data; // what the data size then says
        // True where the data ends up odd and nothing follows it in the file, so the repair has to
        // add the byte itself.
        bool padAppended;
    };
    // What the file holds decides, in whole frames. 1003 bytes of 4-byte frames are 250 frames, so
    // the data size becomes 1000 and the last 3 bytes stay in the file uncounted. In 8-bit mono a
    // frame is one byte, so the byte behind the 307 counts as audio: 308 is even and needs no pad
    // byte.
    const Case cases[] = {
        {"zero sizes, 16-bit mono", 1, 16, 0, 0, 64000, 64000, false},
        {"zero sizes, 8-bit mono of odd length", 1, 8, 0, 0, 307, 307, true},
        {"sizes of an earlier buffer", 2, 16, 36 + 400, 400, 1200, 1200, false},
        {"odd length killed before its pad byte", 1, 8, 36 + 307, 307, 307, 307, true},
        {"odd length and a byte of the next buffer", 1, 8, 36 + 307, 307, 308, 308, false},
        {"zero sizes and a partial frame at the end", 2, 16, 0, 0, 1003, 1000, false},
        {"an empty recording", 1, 8, 0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one capture, and the check below expects exactly one line from this
        // case's repair.
        log.clear();
        const QByteArray before =
            recorderFile(c.channels, c.bits, c.riffSize, c.dataSize, c.audioBytes);
        writeFile(path(), before);

        EXPECT_TRUE(recoverCallFile(path()));

        // The pad byte behind odd data counts in the RIFF size but not in the data size: 307 bytes
        // give a data size of 307 and a RIFF size of 36 + 307 + 1 = 344. The 36 is the 44-byte
        // header without the first 8 bytes, which the RIFF size leaves out.
        const std::uint32_t pad = c.data & 1u;
        QByteArray expected = before;
        expected.replace(4, 4, word32(36 + c.data + pad));
        expected.replace(40, 4, word32(c.data));
        if (c.padAppended)
            expected.append('\0');
        EXPECT_EQ(fileBytes(path()), expected);
        ASSERT_TRUE(QFile::exists(path())) << "the name is kept";

        const SoundFile v = readSoundFile(path());
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        // Turns frames back into bytes, so that the reader is checked against the same number as
        // the header.
        EXPECT_EQ(v.frames * c.channels * c.bits / 8, std::int64_t(c.data));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains(QFileInfo(path()).fileName()))
            << log.lines()[0].toStdString();

        // Recovery has to be repeatable: a second pass over its own result must find the sizes
        // right and must not append another pad byte.
        EXPECT_FALSE(recoverCallFile(path())) << "a repaired file needs nothing more";
        EXPECT_EQ(fileBytes(path()), expected);
    }
}

// Anything but the recorder's own layout with sizes short of what it holds stays as it is.
TEST_F(CallRecoveryTest, FilesOfAnotherShapeAreLeftByteForByte)
{
    const QByteArray pcm16 = formatRecord(1, 16);
    // The 16 common bytes, then 2 + 2 + 4 + 16 more, make the 40 that the chunk size in the case
    // below states.
    const QByteArray extensible = word16(0xFFFE) + word16(1) + word32(8000) + word32(16000) +
                                  word16(2) + word16(16) + word16(22) + word16(16) + word32(4) +
                                  QByteArray(16, 'g');
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Most cases differ from a repairable file in a single respect. With 1003 bytes behind a data
    // size of 1000, the 3 extra bytes are less than one 4-byte frame, so the sizes already cover
    // all whole frames. In the tagged files the RIFF size counts the chunk behind the data, for
    // example 36 + 800 + 8 + 16 for a LIST chunk with 16 bytes of content.
    const Case cases[] = {
        {"a LIST chunk before the data", "RIFF" + word32(0) + "WAVEfmt " + word32(16) + pcm16 +
                                             "LIST" + word32(4) + "INFO" + "data" + word32(0) +
                                             audio(800)},
        {"an extensible format chunk", "RIFF" + word32(0) + "WAVEfmt " + word32(40) + extensible +
                                           "data" + word32(0) + audio(800)},
        {"floating-point samples", "RIFF" + word32(0) + "WAVEfmt " + word32(16) +
                                       formatRecord(1, 32, 3) + "data" + word32(0) + audio(800)},
        {"a header cut short", recorderFile(1, 16, 0, 0, 0).left(30)},
        {"sizes already right", recorderFile(1, 16, 36 + 800, 800, 800)},
        {"complete with its pad byte", recorderFile(1, 8, 36 + 307 + 1, 307, 307) + '\0'},
        {"bigger than its sizes by a partial frame", recorderFile(2, 16, 36 + 1000, 1000, 1003)},
        {"sizes that claim more than it holds", recorderFile(1, 16, 36 + 5000, 5000, 800)},
        {"no block alignment", "RIFF" + word32(0) + "WAVEfmt " + word32(16) + word16(1) +
                                   word16(1) + word32(8000) + word32(16000) + word16(0) +
                                   word16(16) + "data" + word32(0) + audio(800)},
        {"a big-endian RIFX file", "RIFX" + recorderFile(1, 16, 0, 0, 800).mid(4)},
        // Complete files that a tagger gave a chunk behind their data: the chunk is no audio.
        {"a LIST chunk after the data", recorderFile(1, 16, 36 + 800 + 8 + 16, 800, 800) + "LIST" +
                                            word32(16) + "INFOISFT" + word32(4) + "abc" + '\0'},
        {"an id3 chunk after odd data and its pad byte",
         recorderFile(1, 8, 36 + 308 + 8 + 10, 307, 307) + '\0' + "id3 " + word32(10) +
             QByteArray("ID3\x04\0\0\0\0\0\0", 10)},
        {"an id3 chunk right after odd data, without a pad byte",
         recorderFile(1, 8, 36 + 307 + 8 + 10, 307, 307) + "id3 " + word32(10) +
             QByteArray("ID3\x04\0\0\0\0\0\0", 10)},
        {"not a RIFF file at all", QByteArray(200, 'x')},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path(), c.bytes);
        EXPECT_FALSE(recoverCallFile(path()));
        EXPECT_EQ(fileBytes(path()), c.bytes);
    }
    // Checked once after the loop: a file that is left alone must not be logged either.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('|')).toStdString();
}

TEST_F(CallRecoveryTest, TheFolderIsRepairedFileByFile)
{
    // The same cut-off bytes go under several names, so a difference in outcome can come from the
    // name alone.
    const QByteArray cutOff = recorderFile(1, 16, 0, 0, 1600);
    writeFile(path("NEW » 961231235959 .wav"), cutOff);
    writeFile(path("Caller One» 961230101010 .wav"), cutOff);
    // A final name is given only to a completed file, so the pass does not open it.
    writeFile(path("Odd One» 961230111111 µ5000.wav"), cutOff);
    const QByteArray complete = recorderFile(1, 16, 36 + 1600, 1600, 1600);
    writeFile(path("NEW » 961229101010 µ100.wav"), complete);
    writeFile(path("notes.txt"), cutOff);

    QStringList repaired = recoverCallFiles(dir.path());
    // The order in which the pass reports its files is not part of what is tested.
    repaired.sort();
    EXPECT_EQ(repaired, (QStringList{QStringLiteral("Caller One» 961230101010 .wav"),
                                     QStringLiteral("NEW » 961231235959 .wav")}));
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(readWord32(fileBytes(path("NEW » 961231235959 .wav")), 40), 1600u);
    EXPECT_EQ(fileBytes(path("NEW » 961229101010 µ100.wav")), complete);
    EXPECT_EQ(fileBytes(path("Odd One» 961230111111 µ5000.wav")), cutOff);
    EXPECT_EQ(fileBytes(path("notes.txt")), cutOff) << "only call files are looked at";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5) << "no file made or lost";

    // A folder that does not exist gives an empty list, just like one with nothing to repair.
    EXPECT_TRUE(recoverCallFiles(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// WAVE files of other programs placed in the folder, and what the pass makes of each under a
// start name: the sizes it then has, nothing else changing, or none when it is left byte for
// byte. Under any other name the pass leaves them all as they are: only a file under its start
// name was cut off.
struct Sizes
{
    std::uint32_t riff, data;
};

struct PlacedFile
{
    const char *what;
    QByteArray bytes;
    std::optional<Sizes> repaired;
};

QByteArray id3v1Tag()
{
    return "TAG" + QByteArray("Morning Show").leftJustified(125, '\0');
}

std::vector<PlacedFile> placedFiles()
{
    const QByteArray complete = recorderFile(1, 16, 36 + 16000, 16000, 16000);
    const QByteArray extensible = word16(0xFFFE) + word16(1) + word32(8000) + word32(16000) +
                                  word16(2) + word16(16) + word16(22) + word16(16) + word32(4) +
                                  QByteArray(16, 'g');
    return {
        {"complete", complete, std::nullopt},
        {"an ID3v1 tag after the data", complete + id3v1Tag(), std::nullopt},
        {"a LIST chunk cut short after the data",
         complete + "LIST" + word32(200) + "INFOISFT" + word32(40) + "Some editor", std::nullopt},
        // 16-bit silence is zeros: behind a cut-off call they are the call's quiet end.
        {"zeros after 16-bit data", complete + QByteArray(4096, '\0'),
         Sizes{36 + 16000 + 4096, 16000 + 4096}},
        // The data is all there: only the RIFF size comes to count it.
        {"a RIFF size short of its data", recorderFile(1, 16, 36 + 8000, 16000, 16000),
         Sizes{36 + 16000, 16000}},
        {"a whole LIST chunk after the data",
         recorderFile(1, 16, 36 + 16000 + 8 + 16, 16000, 16000) + "LIST" + word32(16) + "INFOISFT" +
             word32(4) + "abc" + '\0',
         std::nullopt},
        {"a LIST chunk before the data",
         "RIFF" + word32(0) + "WAVEfmt " + word32(16) + formatRecord(1, 16) + "LIST" + word32(4) +
             "INFO" + "data" + word32(0) + audio(800),
         std::nullopt},
        {"an extensible format chunk",
         "RIFF" + word32(0) + "WAVEfmt " + word32(40) + extensible + "data" + word32(0) +
             audio(800),
         std::nullopt},
        {"floating-point samples",
         "RIFF" + word32(0) + "WAVEfmt " + word32(16) + formatRecord(1, 32, 3) + "data" +
             word32(0) + audio(800),
         std::nullopt},
        {"odd 8-bit data with its pad byte", recorderFile(1, 8, 36 + 307 + 1, 307, 307) + '\0',
         std::nullopt},
        {"sizes never written", recorderFile(1, 16, 0, 0, 16000), Sizes{36 + 16000, 16000}},
    };
}

TEST_F(CallRecoveryTest, OnlyAFileUnderItsStartNameIsRepaired)
{
    const char *otherNames[] = {
        "Jingle» 960717143005 µ1000.wav", "jingle.wav",
        "Promo» spring spot .wav",        "960717143005 .wav",
        "NEW » 96071714300 .wav",         "NEW » 960717143005 .WAV",
    };
    for (const PlacedFile &f : placedFiles()) {
        SCOPED_TRACE(f.what);
        for (const char *name : otherNames)
            writeFile(path(name), f.bytes);
        EXPECT_TRUE(recoverCallFiles(dir.path()).isEmpty());
        for (const char *name : otherNames)
            EXPECT_EQ(fileBytes(path(name)), f.bytes) << name;
        for (const char *name : otherNames)
            ASSERT_TRUE(QFile::remove(path(name)));
    }
}

TEST_F(CallRecoveryTest, UnderAStartNameWhatIsNoAudioStaysOutOfTheData)
{
    for (const PlacedFile &f : placedFiles()) {
        SCOPED_TRACE(f.what);
        writeFile(path(), f.bytes);
        EXPECT_EQ(recoverCallFiles(dir.path()).size(), f.repaired ? 1 : 0);
        QByteArray expected = f.bytes;
        if (f.repaired)
            expected.replace(4, 4, word32(f.repaired->riff))
                .replace(40, 4, word32(f.repaired->data));
        EXPECT_EQ(fileBytes(path()), expected);
    }
}

// What a cut-off call may have behind the audio its sizes missed: a tagger's ID3v1 tag, a
// chunk cut short, or, in 8-bit sound, whose silence is 0x80, a run of zero bytes that no line
// gives (a file system's unwritten tail). The audio comes into the data; they stay behind it.
TEST_F(CallRecoveryTest, ACutOffCallKeepsItsTrailerOutOfTheData)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        std::uint32_t data;
    };
    const Case cases[] = {
        {"an ID3v1 tag", recorderFile(1, 16, 36 + 8000, 8000, 16000) + id3v1Tag(), 16000},
        {"an ID3v1 tag behind odd 8-bit audio: the last sample gives way to the pad byte",
         recorderFile(1, 8, 0, 0, 307) + id3v1Tag(), 306},
        {"a LIST chunk cut short behind the stated data",
         recorderFile(1, 16, 36 + 800, 800, 800) + "LIST" + word32(900) + "INFO" + audio(100), 800},
        {"zeros behind 8-bit audio",
         recorderFile(1, 8, 36 + 4000, 4000, 8000) + QByteArray(1024, '\0'), 8000},
        {"zeros and an ID3v1 tag behind 8-bit audio",
         recorderFile(1, 8, 0, 0, 8000) + QByteArray(4096, '\0') + id3v1Tag(), 8000},
        {"a few zero samples ending 8-bit audio, which a clipped line gives",
         recorderFile(1, 8, 0, 0, 8000) + QByteArray(8, '\0'), 8008},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path(), c.bytes);
        EXPECT_EQ(recoverCallFile(path()), c.data != readWord32(c.bytes, 40));
        QByteArray expected = c.bytes;
        expected.replace(4, 4, word32(36 + c.data + (c.data & 1u))).replace(40, 4, word32(c.data));
        EXPECT_EQ(fileBytes(path()), expected);
    }
}

// Of a folder with more calls than the list shows, the newest are those looked at: the calls
// the list shows, among them every call cut off lately.
TEST_F(CallRecoveryTest, OverTheLimitTheNewestStartNamesAreRepaired)
{
    const QByteArray cutOff = recorderFile(1, 16, 0, 0, 1600);
    QStringList names;
    // Oldest first, across the turn of the century.
    for (int i = 0; i < 30; ++i) {
        const QDateTime start(QDate(1990, 1, 1).addDays(i * 300), QTime(10, 0, 0));
        names << CallStartName(start);
        writeFile(path(names.back().toUtf8().constData()), cutOff);
    }
    QStringList repaired = recoverCallFiles(dir.path(), 10);
    repaired.sort();
    QStringList newest = names.mid(20);
    newest.sort();
    EXPECT_EQ(repaired, newest);
    for (const QString &name : names.first(20))
        EXPECT_EQ(fileBytes(dir.filePath(name)), cutOff) << name.toStdString();
}

TEST_F(CallRecoveryTest, ALinkIsNotFollowed)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("other.wav"));
    // The target would be repaired if it were reached, so its unchanged bytes show that the link
    // stopped both calls.
    const QByteArray cutOff = recorderFile(1, 16, 0, 0, 1600);
    writeFile(target, cutOff);
    ASSERT_TRUE(QFile::link(target, path()));

    EXPECT_FALSE(recoverCallFile(path()));
    EXPECT_TRUE(recoverCallFiles(dir.path()).isEmpty());
    EXPECT_EQ(fileBytes(target), cutOff);
}

// A second name for the file is another name for the same bytes: a file of any other folder
// would change through the calls folder.
TEST_F(CallRecoveryTest, AFileWithAnotherLinkIsNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("other.wav"));
    const QByteArray cutOff = recorderFile(1, 16, 0, 0, 1600);
    writeFile(outside, cutOff);
    // A hard link cannot cross file systems; both temporary folders are made under the same
    // temporary path, which keeps them on one.
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(path()).constData()),
              0)
        << std::strerror(errno);

    EXPECT_FALSE(recoverCallFile(path()));
    EXPECT_TRUE(recoverCallFiles(dir.path()).isEmpty());
    EXPECT_EQ(fileBytes(outside), cutOff);

    // Once it is the only name left, the file is the calls folder's alone and is repaired.
    ASSERT_TRUE(QFile::remove(outside));
    // With the other name removed the link count is back to 1, and the same bytes that were
    // refused above are now repaired.
    EXPECT_TRUE(recoverCallFile(path()));
    EXPECT_EQ(readWord32(fileBytes(path()), 40), 1600u);
}

// What stands at a call's name and is no file to repair is left alone on purpose, which the log
// tells at debug level; a name the system refuses for another reason is warned of, with its
// reason.
TEST_F(CallRecoveryTest, WhatCannotBeOpenedIsToldAtItsLevel)
{
    struct Case
    {
        const char *what;
        // Puts what stands at the name, and gives the name.
        QString (*make)(const QTemporaryDir &dir);
        bool warned;
        const char *reason;
    };
    const Case cases[] = {
        {"a link",
         [](const QTemporaryDir &dir) {
             const QString name = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
             return QFile::link(QStringLiteral("/dev/null"), name) ? name : QString();
         },
         false, "Too many levels of symbolic links"},
        {"a named pipe",
         [](const QTemporaryDir &dir) {
             const QString name = dir.filePath(QStringLiteral("NEW » 961231235958 .wav"));
             return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0 ? name : QString();
         },
         false, "Invalid argument"},
        {"a file where a folder should be",
         [](const QTemporaryDir &dir) {
             const QString file = dir.filePath(QStringLiteral("plain"));
             QFile made(file);
             return made.open(QIODevice::WriteOnly)
                        ? file + QStringLiteral("/NEW » 961231235957 .wav")
                        : QString();
         },
         true, "Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = c.make(dir);
        ASSERT_FALSE(name.isEmpty());
        log.clear();
        EXPECT_FALSE(recoverCallFile(name));
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(log.lines()[0].contains(QLatin1String(c.reason)))
            << log.lines()[0].toStdString();
        EXPECT_EQ(log.warnings().size(), c.warned ? 1 : 0);
    }
}

TEST_F(CallRecoveryTest, AFileARecorderHoldsIsLeftUntilItIsReleased)
{
    const QByteArray cutOff = recorderFile(1, 16, 0, 0, 1600);
    writeFile(path(), cutOff);
    // The recorder holds the file it writes under an exclusive lock.
    const int holder = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock() lock belongs to the open file description, so a second open in this same process
    // conflicts with it as one from another process would. LOCK_NB makes a lock that is already
    // taken fail the test instead of hanging it.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(recoverCallFile(path()));
    EXPECT_EQ(fileBytes(path()), cutOff);
    ::close(holder);
    // Closing the last descriptor of that description drops the lock, so nothing else has to
    // change before the repair goes through.
    EXPECT_TRUE(recoverCallFile(path()));
}

} // namespace
