#include "tests/control/control_fixture.h"

#include "interface/tapevine_dispatch.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/child_process.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/platform/ini/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// What the child reports through its exit code.
enum ChildResult { Recorded = 0, StartFailed = 10, StoppedRecording = 11, StopFailed = 12 };

// Records in this process under a file-size limit, as on a disk that fills up mid-call.
int recordUnderSizeLimit(const QString &path, rlim_t limit)
{
    // By default SIGXFSZ ends a process that writes past its limit. Ignored, it lets the write
    // fail with an error the recording can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    // The hard limit is lowered as well, and an unprivileged process cannot raise it again, so
    // this function belongs in a child process.
    setrlimit(RLIMIT_FSIZE, &rl);

    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl &ctrl = *control;
    auto &p = ctrl.properties();
    p.FileName = path;
    setPcmFormat(p, 8000, 16, 2, 3000);
    try {
        if (ctrl.RecordStart() != -1)
            return StartFailed;
        // Far more than the limit allows, one buffer at a time, as a timely window sees it.
        for (int i = 0; i < 200; ++i) {
            // 750 frames of 4 bytes fill one 3000-byte buffer. Over 200 rounds that is 600000
            // bytes, against a limit of 61278 in the test below.
            sim.step(750);
            QCoreApplication::sendPostedEvents(ctrl.window());
            if (!ctrl.recording())
                return StoppedRecording;
        }
        // These 400 bytes find the file already at its limit, yet the stop must still succeed.
        sim.step(100); // a partial buffer at stop
        if (ctrl.RecordStop() != -1)
            return StopFailed;
    } catch (...) {
        // Exceptions from the start end here too, so StartFailed stands only for a return value
        // other than -1.
        return StopFailed;
    }
    return Recorded;
}

TEST(CaptureDiskFull, RecordingGoesOnAndTheFileDescribesWhatItHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.wav"));
    // Not a whole number of writes past the header, so the failing write is a short one.
    const rlim_t limit = 44 + 3000 * 20 + 1234;

    ASSERT_EQ(exitCodeOfChild([&] { return recordUnderSizeLimit(path, limit); }), Recorded);

    const QByteArray b = fileBytes(path);
    // The header must be complete before its size fields at offsets 4 and 40 are read.
    ASSERT_GE(b.size(), 44);
    ASSERT_LE(std::uint64_t(b.size()), limit);
    const std::uint32_t n = word32(b, 40);
    EXPECT_EQ(std::uint64_t(n), std::uint64_t(b.size()) - 44) << "the data size matches the bytes";
    EXPECT_EQ(word32(b, 4), std::uint32_t(b.size()) - 8) << "the RIFF size matches the file";
    // With 61278 - 44 = 61234 bytes for samples, 20 buffers take 60000 and the next write gets
    // 1234. That is 308 whole frames, so n is 61232 and the last 2 bytes are not kept.
    EXPECT_EQ(n, (limit - 44) / 4 * 4) << "every whole frame that reached the disk was kept";
    EXPECT_TRUE(b.mid(44) == signalBytes(0, n)) << "the first samples, in order, nothing after";

    const SoundFile v = readSoundFile(path);
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, std::int64_t(n / 4));
    EXPECT_EQ(v.channels, 2);
}

// The two ways a call file runs out of room: the disk fills up, or the file reaches the largest
// size this process may write.
struct NoRoomCase
{
    const char *what;
    bool smallDisk; // a 100 KiB file system; otherwise a file-size limit of 100 KiB
    const char *reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NoRoomCase; without it, failures would show the parameter as raw bytes.
void PrintTo(const NoRoomCase &c, std::ostream *os)
{
    *os << c.what;
}

constexpr std::uint64_t Room = 100 * 1024;

class CaptureNoRoom : public ::testing::TestWithParam<NoRoomCase>
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        // 44100 Hz, 16-bit stereo in quarter-second buffers.
        c.client->put(DTapevine::SamplesPerSec, Variant::fromI4(44100));
        c.client->put(DTapevine::BitsPerSample, Variant::fromI2(16));
        c.client->put(DTapevine::Channels, Variant::fromI2(2));
        c.client->put(DTapevine::BufferSize, Variant::fromI4(44100));
    }
    void TearDown() override
    {
        // A test may end while still recording. The stop and the events it posts are dealt with
        // while the simulated driver is still the active one.
        if (c.ctrl->recording())
            c.client->call(DTapevine::RecordStop);
        QCoreApplication::sendPostedEvents();
        wavein::setActiveDriver(nullptr);
    }

    // Leaves `bytes` of room for the call file in folder(), as the case says; false with the
    // test skipped where that cannot be had here.
    bool leaveRoom(std::uint64_t bytes)
    {
        if (GetParam().smallDisk) {
            disk = std::make_unique<SmallFilesystem>(folder.path(), Room);
            if (!disk->mounted())
                return false;
            // For bytes == Room the filler is never opened; for 0 it takes all 102400 bytes.
            QFile filler(folder.filePath(QStringLiteral("filler")));
            return bytes == Room ||
                   (filler.open(QIODevice::WriteOnly) &&
                    filler.write(QByteArray(qsizetype(Room - bytes), 'x')) == qint64(Room - bytes));
        }
        limit = std::make_unique<FileSizeLimit>(bytes);
        return limit->set();
    }
    QString callFile() const { return folder.filePath(QStringLiteral("call.wav")); }
    bool diskFull() const
    {
        bool full = false;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. If
        // the read fails, the result stays false.
        EXPECT_TRUE(succeeded(c.client->get(DTapevine::DiskFull).toBool(&full)));
        return full;
    }
    void quarterSecond()
    {
        sim.step(11025);
        QCoreApplication::sendPostedEvents();
    }
    QStringList warnings() const
    {
        return log.lines().filter(QString::fromLatin1(GetParam().reason));
    }

    // Members are destroyed in reverse order: the control goes before the limit and the disk, the
    // disk before the folder it was made on, and the driver last.
    wavein::SimulatedDriver sim;
    QTemporaryDir folder;
    std::unique_ptr<SmallFilesystem> disk;
    std::unique_ptr<FileSizeLimit> limit;
    CreatedControl c;
    LogCapture log{"tapevine.capture"};
};

TEST_P(CaptureNoRoom, DiskFullOnceAWriteFailsAndTheRecordingKeepsWhatFits)
{
    if (!leaveRoom(Room))
        GTEST_SKIP() << (disk ? disk->refusal().toStdString() : "no file-size limit here");
    c.client->put(DTapevine::FileName, Variant::fromText(callFile()));
    ASSERT_EQ(c.client->call(DTapevine::RecordStart).type(), Variant::Type::I2);
    EXPECT_FALSE(diskFull());
    // Each quarter second is 11025 * 4 = 44100 bytes. Two make a file of 88244 bytes, within the
    // 102400; a third would need 132344.
    quarterSecond();
    quarterSecond();
    EXPECT_FALSE(diskFull()) << "two buffers fit";
    EXPECT_TRUE(warnings().isEmpty());
    quarterSecond();
    EXPECT_TRUE(diskFull()) << "the third does not";
    for (int i = 0; i < 8; ++i)
        quarterSecond();
    EXPECT_TRUE(diskFull());
    EXPECT_TRUE(c.ctrl->recording()) << "the recording goes on";
    EXPECT_EQ(warnings().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(log.lines().size(), 1) << "one warning, however many writes fail";

    c.client->call(DTapevine::RecordStop);
    EXPECT_TRUE(diskFull()) << "told until the next start";
    const QByteArray b = fileBytes(callFile());
    const std::uint32_t n = word32(b, 40);
    // 102400 - 44 = 102356 is exactly 25589 frames, so here the file fills the room to the last
    // byte.
    EXPECT_EQ(n, (Room - 44) / 4 * 4) << "every whole frame that had room was kept";
    EXPECT_EQ(std::uint64_t(b.size()), 44 + std::uint64_t(n));
    EXPECT_TRUE(b.mid(44) == signalBytes(0, n)) << "the first samples, in order, nothing after";
    const SoundFile v = readSoundFile(callFile());
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, std::int64_t(n / 4));

    // The next recording starts without it.
    disk.reset();
    limit.reset();
    // The same control records again, to a new name now that the room is back; RecordStart is what
    // clears DiskFull. TearDown stops this recording.
    c.client->put(DTapevine::FileName, Variant::fromText(callFile() + QStringLiteral(".next")));
    c.client->call(DTapevine::RecordStart);
    EXPECT_FALSE(diskFull());
    quarterSecond();
    EXPECT_FALSE(diskFull());
}

// A start without room for the file's header leaves nothing of its own: a file the recorder
// made is taken away again, while one its host made beforehand to hold the name is the host's
// to deal with and is left exactly as it was. The log says the recording did not start.
TEST_P(CaptureNoRoom, NoRoomForTheHeaderIsDiskFullAtTheStartAndLeavesNoFileOfItsOwn)
{
    if (!leaveRoom(0))
        GTEST_SKIP() << (disk ? disk->refusal().toStdString() : "no file-size limit here");
    for (const bool hostMadeIt : {false, true}) {
        SCOPED_TRACE(hostMadeIt ? "the host made the file" : "the recorder makes the file");
        log.clear();
        const QString path = callFile() + (hostMadeIt ? QStringLiteral(".host") : QString());
        struct stat made = {};
        if (hostMadeIt) {
            QFile held(path);
            ASSERT_TRUE(held.open(QIODevice::NewOnly));
            held.close();
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &made), 0);
        }
        c.client->put(DTapevine::FileName, Variant::fromText(path));
        try {
            c.client->call(DTapevine::RecordStart);
            ADD_FAILURE() << "the file could not be made";
        } catch (const AutomationError &e) {
            EXPECT_EQ(std::uint32_t(e.code()), 0x800A03EDu);
        }
        EXPECT_TRUE(diskFull());
        const QStringList said = warnings();
        ASSERT_EQ(said.size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("did not start"))) << said[0].toStdString();
        EXPECT_FALSE(said[0].contains(QStringLiteral("goes on"))) << said[0].toStdString();

        struct stat after = {};
        const bool there = ::lstat(QFile::encodeName(path).constData(), &after) == 0;
        EXPECT_EQ(there, hostMadeIt);
        if (hostMadeIt && there) {
            EXPECT_EQ(after.st_ino, made.st_ino) << "the host's own file, not a new one";
            EXPECT_EQ(after.st_size, 0);
        }
        c.client->call(DTapevine::RecordStop);
        QCoreApplication::sendPostedEvents();
    }
}

TEST(CaptureDiskFullProperty, IsReadOnlyAndFalseForANewControl)
{
    CreatedControl c;
    EXPECT_EQ(c.client->get(DTapevine::DiskFull).type(), Variant::Type::Bool);
    EXPECT_FALSE(c.ctrl->DiskFull());
    ExceptionInfo info;
    // Invoke itself returns only the general DISP_E_EXCEPTION; the specific error arrives in info.
    EXPECT_EQ(c.dispatch->Invoke(DTapevine::DiskFull, InvokeKind::PropertyPut,
                                 {Variant::fromBool(true)}, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(std::uint32_t(info.code), 0x800A017Fu);
    EXPECT_FALSE(c.ctrl->DiskFull());
}

// The reasons are the system's English texts for ENOSPC and EFBIG, which warnings() looks for in
// the log lines. The lambda turns `what` into the test name's suffix, so it must be unique and
// hold no spaces.
INSTANTIATE_TEST_SUITE_P(Ways, CaptureNoRoom,
                         ::testing::Values(NoRoomCase{"SmallDisk", true, "No space left on device"},
                                           NoRoomCase{"FileSizeLimit", false, "File too large"}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
