#include "tests/control/control_fixture.h"

#include "platform/ole/automation_error.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/kept_up_capture.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <functional>

namespace {

using wavein::Operation;

// 8000 Hz, 16-bit mono with 400-byte (200-frame) buffers: small numbers that show every byte.
constexpr int BufferBytes = 400;
// BufferBytes divided by the two bytes of a 16-bit mono frame; the two constants must change
// together.
constexpr int BufferFrames = 200;

// Each test gets its own directory, device, control and log. The control is a pointer so that a
// test can destroy it in the middle of a recording.
class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulated driver is put in place before the control exists and stays until after it
        // is gone, so no recording here reaches a real device.
        wavein::setActiveDriver(&sim);
        ctrl.reset(new CTapevineCtrl);
        auto &p = ctrl->properties();
        p.FileName = file();
        setPcmFormat(p, 8000, 16, 1, BufferBytes);
    }
    void TearDown() override
    {
        // Destroying the control can still complete a running recording and close its device, so
        // it has to come before the driver is taken away.
        ctrl.reset();
        wavein::setActiveDriver(nullptr);
    }

    // The default name holds spaces and a character outside ASCII, so nearly every test also
    // covers such a path. The literal is read as UTF-8 for that reason.
    QString file(const char *name = "NEW » 961231235959 .wav") const
    {
        return dir.filePath(QString::fromUtf8(name));
    }
    // Lets the control's window handle what the device posted to it.
    void handlePosted() { QCoreApplication::sendPostedEvents(ctrl->window()); }
    // The device captures `frames` frames while the window keeps up with it.
    void record(std::size_t frames) { captureKeptUp(sim, *ctrl, frames); }

    // Runs call, expecting it to raise the control error with the given number and text.
    static void expectControlError(const std::function<void()> &call, std::uint16_t n,
                                   const char *text)
    {
        try {
            call();
            ADD_FAILURE() << "no control error raised, expected " << n;
        } catch (const AutomationError &e) {
            // The control's number sits in the low half of the code: 1001 is 0x3E9, so the
            // expected code is 0x800A03E9.
            EXPECT_EQ(std::uint32_t(e.code()), 0x800A0000u | n);
            EXPECT_EQ(e.description(), QString::fromLatin1(text));
        }
    }

    // The file is complete and holds exactly the first `bytes` bytes of the signal.
    void expectCompleteFile(std::size_t bytes, const QString &path)
    {
        const QByteArray b = fileBytes(path);
        // A WAVE file pads odd data to an even length. The pad byte counts in the file length and
        // in the RIFF size at offset 4, but not in the data size at offset 40. The RIFF size also
        // leaves out its own 8-byte start, hence 36 rather than 44. A failed ASSERT here ends only
        // this helper, not the test that called it.
        ASSERT_EQ(b.size(), qsizetype(44 + bytes + (bytes & 1)));
        EXPECT_EQ(word32(b, 4), 36 + bytes + (bytes & 1));
        EXPECT_EQ(word32(b, 40), bytes);
        EXPECT_TRUE(b.mid(44, qsizetype(bytes)) == signalBytes(0, bytes))
            << "samples lost, repeated or out of order";
        const SoundFile v = readSoundFile(path);
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        // The factor 2 is the sample size in bytes, so this helper fits 16-bit recordings only;
        // 8-bit tests do their own checks.
        EXPECT_EQ(v.frames * v.channels * 2, std::int64_t(bytes));
    }

    QTemporaryDir dir;
    wavein::SimulatedDriver sim;
    ControlPtr ctrl;
    LogCapture log{"tapevine.capture"};
};

TEST_F(CaptureTest, RecordingWritesEveryFilledBufferAndThePartialOneAtStop)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    EXPECT_TRUE(ctrl->recording());
    ASSERT_TRUE(QFile::exists(file()));
    // The header is on disk as soon as the start returns, before any sample has arrived.
    EXPECT_EQ(fileBytes(file()).size(), 44);

    // 1037 frames end 37 frames into the sixth buffer. The next call therefore starts in
    // mid-buffer, and the stop finds 37 frames in a buffer that never completed: 1437 = 7 * 200 +
    // 37.
    record(BufferFrames * 5 + 37);
    record(BufferFrames * 2);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    EXPECT_FALSE(ctrl->recording());
    expectCompleteFile((BufferFrames * 7 + 37) * 2, file());
    EXPECT_EQ(sim.openSourceCount(), 0) << "the device is closed";
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('|')).toStdString();
}

// While recording, the sizes describe every buffer written so far, so a recording cut off at
// any point keeps all of them; an odd length has no pad byte until the file is completed.
TEST_F(CaptureTest, SizesFollowEveryBufferWritten)
{
    struct Case
    {
        const char *what;
        std::int16_t bits;
        std::int32_t bufferBytes;
    };
    // With 101-byte buffers the data length goes 101, 202, 303, 404, so both odd and even lengths
    // are seen while recording.
    for (const Case &c : {Case{"16-bit", 16, BufferBytes}, Case{"8-bit, odd buffers", 8, 101}}) {
        SCOPED_TRACE(c.what);
        auto &p = ctrl->properties();
        p.FileName = file(c.bits == 8 ? "odd.wav" : "even.wav");
        setPcmFormat(p, 8000, c.bits, 1, c.bufferBytes);
        const std::size_t frames = std::size_t(c.bufferBytes / p.BlockAlign);
        ASSERT_EQ(ctrl->RecordStart(), -1);
        for (std::uint32_t buffers = 1; buffers <= 4; ++buffers) {
            record(frames);
            const std::uint32_t n = buffers * std::uint32_t(c.bufferBytes);
            const QByteArray b = fileBytes(p.FileName);
            // The length is exact, with no pad term: a pad byte written now would end up between
            // two buffers' samples.
            ASSERT_EQ(b.size(), qsizetype(44 + n));
            EXPECT_EQ(word32(b, 40), n);
            EXPECT_EQ(word32(b, 4), 36 + n);
            EXPECT_EQ(readSoundFile(p.FileName).frames, std::int64_t(n / p.BlockAlign));
        }
        // Half a buffer is 100 frames in the first case and 50 in the second, giving 1800 and 454
        // bytes in all. Both are even, so the pad term below is zero here;
        // OddByteCountsGetThePadByte covers the other case.
        record(frames / 2);
        ASSERT_EQ(ctrl->RecordStop(), -1);
        const std::uint32_t n = 4 * std::uint32_t(c.bufferBytes) +
                                std::uint32_t(frames / 2) * std::uint32_t(p.BlockAlign);
        const QByteArray b = fileBytes(p.FileName);
        ASSERT_EQ(b.size(), qsizetype(44 + n + (n & 1)));
        EXPECT_EQ(word32(b, 40), n);
        EXPECT_EQ(word32(b, 4), 36 + n + (n & 1));
        EXPECT_TRUE(b.mid(44, qsizetype(n)) == signalBytes(0, n));
        handlePosted();
    }
}

TEST_F(CaptureTest, FormatChunkHoldsThePropertiesAtTheStart)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    // Changing the format while recording reaches neither the device nor the file; a new
    // buffer size applies to the buffers queued from then on.
    auto &p = ctrl->properties();
    // The rate, channel count and buffer size all differ from the fixture's, so a header built
    // from the current properties instead of those at the start would show in the checks below.
    setPcmFormat(p, 44100, 16, 2, 1000);
    record(BufferFrames * 2); // the two 400-byte buffers; both replacements hold 1000 bytes
    sim.step(5000);           // fills the two replacements; the rest is dropped
    ASSERT_EQ(ctrl->RecordStop(), -1);

    const QByteArray b = fileBytes(file());
    EXPECT_EQ(b.mid(0, 4), "RIFF");
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(word32(b, 16), 16u);
    EXPECT_EQ(word16(b, 20), 1u);
    EXPECT_EQ(word16(b, 22), 1u);
    EXPECT_EQ(word32(b, 24), 8000u);
    // Bytes per second: 8000 frames of one 2-byte sample.
    EXPECT_EQ(word32(b, 28), 16000u);
    EXPECT_EQ(word16(b, 32), 2u);
    EXPECT_EQ(word16(b, 34), 16u);
    EXPECT_EQ(b.mid(36, 4), "data");
    // Two buffers of the old size and two of the new one: 800 + 2000 = 2800 bytes. No completion
    // is handled between the step and the stop, so no further buffer is queued.
    expectCompleteFile(BufferBytes * 2 + 1000 * 2, file());
    const SoundFile v = readSoundFile(file());
    EXPECT_EQ(v.sampleRate, 8000);
    EXPECT_EQ(v.channels, 1);
    EXPECT_EQ(v.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

TEST_F(CaptureTest, StopRightAfterStartGivesTheBytesRecordedSoFar)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    // 13 frames are 26 bytes, less than one buffer, so no completion is posted and it is the stop
    // that has to fetch them.
    sim.step(13);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile(26, file());

    // The same name is used again, so the 26 bytes of the first recording must be gone. A
    // recording without samples still gives a valid file of 44 bytes.
    ASSERT_EQ(ctrl->RecordStart(), -1);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile(0, file());
}

TEST_F(CaptureTest, StopWhileCompletionsWaitKeepsEverySample)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    record(BufferFrames);
    // The window is late: the next two buffers are filled and posted but not yet handled,
    // and the device then keeps dropping input.
    sim.step(BufferFrames * 2 + 50);
    // The stop itself must write the two filled buffers whose completions still wait. The last 50
    // frames found no queued buffer, so the file holds 200 + 400 = 600 frames.
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile(BufferFrames * 3 * 2, file());
    handlePosted(); // the late completions only release their buffers
    expectCompleteFile(BufferFrames * 3 * 2, file());
}

TEST_F(CaptureTest, AWindowLateByAFewBuffersLosesNothing)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    record(BufferFrames);
    // The window is late by three buffers: the device fills the two queued buffers and holds
    // the rest for the replacements, which the window queues as it catches up.
    sim.step(BufferFrames * 3 + 50);
    // Of the 650 late frames, 400 filled the queued buffers and 250 were held. Those fill one
    // replacement and 50 frames of the next, which takes more than one pass because a replacement
    // is queued only when a completion is handled. The final total is 200 + 650 + 200 = 1050
    // frames.
    for (int pass = 0; pass < 4; ++pass)
        handlePosted();
    record(BufferFrames);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile((BufferFrames * 5 + 50) * 2, file());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('|')).toStdString();
}

TEST_F(CaptureTest, AWindowLaterThanTheDeviceHoldsLosesTheNewestInputAndTheStopSaysHowMuch)
{
    constexpr std::size_t heldFrames = 8000 * wavein::CarryOverMs / 1000;
    ASSERT_EQ(ctrl->RecordStart(), -1);
    // Two queued buffers take the first 400 frames, the device holds the next heldFrames, and the
    // last 77 have nowhere to go. The file must thus be an unbroken beginning of the signal.
    sim.step(BufferFrames * 2 + heldFrames + 77);
    // The window catches up: each pass handles what was posted before it, and every
    // replacement is filled from the held input at once.
    for (std::size_t pass = 0; pass <= heldFrames / BufferFrames; ++pass)
        handlePosted();
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile((BufferFrames * 2 + heldFrames) * 2, file());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "The input device dropped 77 frames while no buffer was free: "
                               "the recording has gaps.")});
}

TEST_F(CaptureTest, OddByteCountsGetThePadByte)
{
    auto &p = ctrl->properties();
    setPcmFormat(p, 8000, 8, 1, 101);
    ASSERT_EQ(ctrl->RecordStart(), -1);
    // Three buffers of 101 bytes and 4 bytes more make 307, an odd total that needs the pad byte.
    record(101 * 3 + 4);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    const QByteArray b = fileBytes(file());
    ASSERT_EQ(b.size(), 44 + 307 + 1);
    EXPECT_EQ(word32(b, 40), 307u);
    EXPECT_EQ(word32(b, 4), 36u + 307 + 1);
    EXPECT_EQ(b.at(44 + 307), '\0');
    EXPECT_TRUE(b.mid(44, 307) == signalBytes(0, 307));
    EXPECT_EQ(readSoundFile(file()).frames, 307);
}

TEST_F(CaptureTest, EmptyFileNameIsRefused)
{
    ctrl->properties().FileName.clear();
    // The raised text and the logged line differ on purpose in these checks: callers see the
    // first, the log gets the second.
    expectControlError([&] { ctrl->RecordStart(); }, 1000, "RecordStart without FileName.");
    EXPECT_FALSE(ctrl->recording());
    EXPECT_EQ(sim.openSourceCount(), 0);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("No FileName\n")});
}

TEST_F(CaptureTest, StopWithoutRecordingIsRefused)
{
    expectControlError([&] { ctrl->RecordStop(); }, 1004, "Unable to stop recording.");
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Error Closing wave device")});
}

// A start that fails before the device runs raises its error and records nothing; a device
// left open is closed by the next stop, or replaced by the next start.
TEST_F(CaptureTest, StartFailuresRaiseTheirErrors)
{
    struct Case
    {
        Operation op;
        wavein::Result result;
        bool failSecond; // fail the second buffer's call rather than the first
        std::uint16_t error;
        const char *text;
        const char *line;
        bool leftOpen;
    };
    const Case cases[] = {
        {Operation::Open, wavein::Failed, false, 1001, "The input device could not be opened.",
         "Error opening input device\n", false},
        {Operation::Open, wavein::NoDevice, false, 1001, "The input device could not be opened.",
         "Error opening input device\n", false},
        // The same error, with its cause: no sound server is to blame.
        {Operation::Open, wavein::NoMemory, false, 1001,
         "The input device could not be opened. There is not enough memory.",
         "Error opening input device\n", false},
        {Operation::Prepare, wavein::Failed, false, 1002,
         "Not enough memory to add another buffer.", "Error preparing header\n", true},
        {Operation::Prepare, wavein::Failed, true, 1002, "Not enough memory to add another buffer.",
         "Error preparing header\n", true},
        {Operation::Add, wavein::Failed, false, 1002, "Not enough memory to add another buffer.",
         "Error adding wave buffer\n", true},
        {Operation::Start, wavein::Failed, false, 1003, "Unable to start recording.",
         "Error Starting recording mode\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.line);
        log.clear();
        sim.failNext(c.op, c.result, c.failSecond ? 1 : 0);
        expectControlError([&] { ctrl->RecordStart(); }, c.error, c.text);
        sim.clearFailures();
        EXPECT_FALSE(ctrl->recording());
        EXPECT_EQ(log.lines().value(0), QString::fromLatin1(c.line));
        EXPECT_EQ(sim.openSourceCount(), c.leftOpen ? 1 : 0);
        EXPECT_FALSE(QFile::exists(file()));
        if (c.leftOpen) {
            EXPECT_EQ(ctrl->RecordStop(), -1) << "the stop closes the device left open";
            EXPECT_EQ(sim.openSourceCount(), 0);
            EXPECT_FALSE(QFile::exists(file()));
        }
        handlePosted();
    }
}

TEST_F(CaptureTest, BufferSizeTheDeviceCannotUseIsRefused)
{
    // Zero and negative sizes end in the same error as a failed prepare.
    for (std::int32_t size : {0, -4}) {
        ctrl->properties().BufferSize = size;
        expectControlError([&] { ctrl->RecordStart(); }, 1002,
                           "Not enough memory to add another buffer.");
        EXPECT_FALSE(ctrl->recording());
    }
    EXPECT_EQ(log.lines().value(0), QStringLiteral("Error preparing header\n"));
}

TEST_F(CaptureTest, StartAfterADeviceWasLeftOpenRecordsAfresh)
{
    sim.failNext(Operation::Start);
    expectControlError([&] { ctrl->RecordStart(); }, 1003, "Unable to start recording.");
    ASSERT_EQ(ctrl->RecordStart(), -1);
    EXPECT_EQ(sim.openSourceCount(), 1) << "the device left open was closed first";
    record(BufferFrames * 2 + 10);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile((BufferFrames * 2 + 10) * 2, file());
}

TEST_F(CaptureTest, StartWhileRecordingIsRefusedAndTheRecordingGoesOn)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    // 205 frames leave a buffer partly filled, so the refused start below must not disturb it. The
    // end result is 205 + 400 = 605 frames in the first file.
    record(BufferFrames + 5);
    // The running recording keeps the file it opened; the new name would matter only to a start
    // that succeeds.
    ctrl->properties().FileName = file("second.wav");
    expectControlError([&] { ctrl->RecordStart(); }, 1001, "The input device could not be opened.");
    EXPECT_TRUE(ctrl->recording());
    EXPECT_FALSE(QFile::exists(file("second.wav")));
    EXPECT_EQ(sim.openSourceCount(), 1);
    record(BufferFrames * 2);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile((BufferFrames * 3 + 5) * 2, file());
}

TEST_F(CaptureTest, FileThatCannotBeCreatedStillLeavesTheDeviceRecording)
{
    ctrl->properties().FileName = dir.filePath(QStringLiteral("missing/call.wav"));
    expectControlError([&] { ctrl->RecordStart(); }, 1005, "Unable to create file.");
    // Unlike the errors 1001 to 1003, this one is raised with the device already running, so the
    // caller still has to stop it. Until then completed buffers are handled without a file to take
    // them.
    EXPECT_TRUE(ctrl->recording());
    EXPECT_EQ(log.lines().value(0), QStringLiteral("The output file could not be opened.\n"));
    record(BufferFrames * 3);
    EXPECT_EQ(ctrl->RecordStop(), -1);
    EXPECT_FALSE(ctrl->recording());
    EXPECT_EQ(sim.openSourceCount(), 0);
}

TEST_F(CaptureTest, FileHeldByAnotherWriterCannotBeCreated)
{
    // The holder stays open to the end of the test, so the control's attempt to create the same
    // file is refused. The device runs all the same, which is why the stop succeeds.
    CRiffFile holder;
    ASSERT_TRUE(holder.Open(file(), CRiffFile::modeCreate | CRiffFile::modeWrite,
                            CRiffFile::fourCC("WAVE")));
    expectControlError([&] { ctrl->RecordStart(); }, 1005, "Unable to create file.");
    EXPECT_EQ(ctrl->RecordStop(), -1);
}

TEST_F(CaptureTest, FailedReplacementKeepsRecordingWithTheQueuedBuffer)
{
    struct Case
    {
        Operation op;
        const char *line;
    };
    for (const Case &c : {Case{Operation::Prepare, "Error preparing header\n"},
                          Case{Operation::Add, "Error adding buffer\n"}}) {
        SCOPED_TRACE(c.line);
        log.clear();
        // Character 6 is the first letter after "Error ", 'p' for preparing and 'a' for adding,
        // and gives each case its own file.
        ctrl->properties().FileName = file(c.line[6] == 'p' ? "prepare.wav" : "add.wav");
        ASSERT_EQ(ctrl->RecordStart(), -1);
        // Set after the start, so the failure hits the first replacement and not one of the two
        // buffers queued at the start.
        sim.failNext(c.op);
        record(BufferFrames); // its replacement fails: one buffer stays queued
        EXPECT_EQ(log.lines(), QStringList{QString::fromLatin1(c.line)});
        record(BufferFrames); // the next completion queues two again
        record(BufferFrames * 2 + 3);
        ASSERT_EQ(ctrl->RecordStop(), -1);
        expectCompleteFile((BufferFrames * 4 + 3) * 2, ctrl->properties().FileName);
        handlePosted();
    }
}

TEST_F(CaptureTest, UnprepareFailureStillWritesTheSamples)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    // One failure only: the first buffer's samples must be written although its release failed,
    // and the second buffer logs nothing. The file holds both, 800 bytes.
    sim.failNext(Operation::Unprepare);
    record(BufferFrames * 2);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Error unpreparing header\n")});
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile(BufferFrames * 2 * 2, file());
}

TEST_F(CaptureTest, FailedCloseLeavesTheRecordingRunningUntilAStopSucceeds)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    record(BufferFrames + 20);
    sim.failNext(Operation::Close);
    expectControlError([&] { ctrl->RecordStop(); }, 1004, "Unable to stop recording.");
    EXPECT_TRUE(ctrl->recording());
    // The file is read while still open. Its sizes cover the one completed buffer, 400 bytes; the
    // 20 frames after it must stay available for the next stop, which brings the total to 220
    // frames.
    const QByteArray open = fileBytes(file());
    EXPECT_EQ(word32(open, 40), std::uint32_t(BufferBytes)) << "the partial buffer is not written";
    EXPECT_EQ(word32(open, 4), 36u + BufferBytes);
    handlePosted();
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile((BufferFrames + 20) * 2, file());
}

TEST_F(CaptureTest, QuickRestartTakesNothingFromThePreviousRecording)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    sim.step(BufferFrames + 30); // one completion posted, not handled
    ASSERT_EQ(ctrl->RecordStop(), -1);
    ctrl->properties().FileName = file("next.wav");
    // The new recording starts while a completion of the old one still waits at the window.
    // record() then handles it, and its samples must not reach next.wav; the first stop has
    // already written them.
    ASSERT_EQ(ctrl->RecordStart(), -1);
    record(BufferFrames + 7);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    // The signal begins anew with each recording, so both files are compared from its first byte.
    expectCompleteFile((BufferFrames + 30) * 2, file());
    expectCompleteFile((BufferFrames + 7) * 2, file("next.wav"));
}

TEST_F(CaptureTest, DestroyingTheControlCompletesARunningRecording)
{
    ASSERT_EQ(ctrl->RecordStart(), -1);
    record(BufferFrames * 3 + 11);
    // No stop is called: the control's destruction has to fetch the 11 frames of the unfinished
    // buffer, complete the sizes and close the device.
    ctrl.reset();
    expectCompleteFile((BufferFrames * 3 + 11) * 2, file());
    EXPECT_EQ(sim.openSourceCount(), 0);
}

TEST_F(CaptureTest, FileSizeLimitEndsWritingButNotRecording)
{
    // The limit is 944 bytes. Two buffers bring the file to 844, and a third would make it 1244,
    // so it is left out whole rather than cut to fill the last 100 bytes.
    ctrl->waveFile().setSizeLimit(44 + BufferBytes * 2 + 100);
    ASSERT_EQ(ctrl->RecordStart(), -1);
    EXPECT_FALSE(ctrl->DiskFull());
    record(BufferFrames * 5);
    EXPECT_TRUE(ctrl->recording());
    EXPECT_TRUE(ctrl->DiskFull()) << "the largest file a WAVE file describes is full too";
    ASSERT_EQ(ctrl->RecordStop(), -1);
    expectCompleteFile(BufferBytes * 2, file());
}

} // namespace

// A file whose headers cannot be written takes no audio: RecordStart returns 0, and the file
// goes with the start when the recorder made it, while one its host made to hold the name is
// left for the host. The log says the recording did not start, and why.
TEST_F(CaptureTest, FileWithoutItsHeadersGoesWithTheStart)
{
    struct Case
    {
        std::uint64_t limit; // the largest file the writer may make
        const char *line;
    };
    const Case cases[] = {
        {12, "Failed to create fmt chunk\n"},
        {20, "The WAVE file format chunk could not be written.\n"},
        {36, "Failed to create data chunk\n"},
    };
    for (const Case &c : cases) {
        for (const bool hostMadeIt : {false, true}) {
            SCOPED_TRACE(c.line);
            SCOPED_TRACE(hostMadeIt ? "the host made the file" : "the recorder makes the file");
            log.clear();
            const QString path = file(hostMadeIt ? "held.wav" : "made.wav");
            if (hostMadeIt) {
                QFile held(path);
                ASSERT_TRUE(held.open(QIODevice::NewOnly));
            }
            ctrl->properties().FileName = path;
            ctrl->waveFile().setSizeLimit(c.limit);
            EXPECT_EQ(ctrl->RecordStart(), 0);
            EXPECT_TRUE(ctrl->recording()) << "the device runs, into no file";
            EXPECT_EQ(log.lines().value(0), QString::fromLatin1(c.line));
            EXPECT_TRUE(log.lines().value(1).contains(QStringLiteral("did not start")))
                << log.lines().join(u'\n').toStdString();
            EXPECT_EQ(QFile::exists(path), hostMadeIt);
            record(BufferFrames * 2);
            EXPECT_EQ(ctrl->RecordStop(), -1);
            EXPECT_EQ(QFile::exists(path), hostMadeIt) << "nothing written at the stop either";
            QFile::remove(path);
        }
    }
}
