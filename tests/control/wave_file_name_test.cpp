// Names that are not regular files: the recorder neither writes through them nor waits on
// them. Each start runs in a child process, so a start that blocks on its name fails the test
// instead of hanging the suite.
#include "control/tapevine_ctrl.h"

#include "platform/ole/automation_error.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/child_process.h"
#include "tests/control/wave_file_check.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a child reports through its exit code.
enum ChildResult { Refused = 0, Opened = 1, OtherError = 2, StopFailed = 3 };

// RecordStart on path with the simulated device; Refused when it raised the open error.
int startRecordingOn(const QString &path)
{
    // Declared ahead of the control, so it is destroyed after it and still exists while the
    // control shuts down.
    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    ControlPtr control(new CTapevineCtrl);
    control->properties().FileName = path;
    int result = Opened;
    try {
        control->RecordStart();
    } catch (const AutomationError &e) {
        // The cast makes the comparison unsigned: 0x800A03ED has its top bit set, so the same code
        // held in a signed 32-bit value would be negative.
        result = std::uint32_t(e.code()) == 0x800A03EDu ? Refused : OtherError;
    }
    try {
        // Runs after a refused start as well, which must leave the control in a state where
        // stopping raises nothing; an error here outranks the result of the start.
        control->RecordStop();
    } catch (const AutomationError &) {
        return StopFailed;
    }
    return result;
}

bool isFifo(const QString &path)
{
    struct stat st;
    // lstat looks at the name itself, where stat would follow a link and describe its target.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

TEST(WaveFileName, NamesThatAreNoRegularFileRaiseTheOpenError)
{
    enum class Kind { LinkToAFile, LinkToNothing, FifoWithoutReader, FifoWithReader };
    const std::pair<Kind, const char *> cases[] = {
        {Kind::LinkToAFile, "a link to a file the operator can write"},
        {Kind::LinkToNothing, "a link to a name that does not exist"},
        {Kind::FifoWithoutReader, "a named pipe nobody reads"},
        {Kind::FifoWithReader, "a named pipe somebody reads"},
    };
    const QByteArray precious = "the operator's own file";
    for (const auto &[kind, what] : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
        const QString target = dir.filePath(QStringLiteral("target"));
        int reader = -1;
        switch (kind) {
        case Kind::LinkToAFile: {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(precious);
            f.close();
            // The first argument is what the link points to, the second the name the recorder will
            // be given.
            ASSERT_TRUE(QFile::link(target, name));
            break;
        }
        case Kind::LinkToNothing:
            ASSERT_TRUE(QFile::link(target, name));
            break;
        case Kind::FifoWithoutReader:
            // Opening a pipe for writing normally waits until a reader comes, so a start that does
            // so would never return.
            ASSERT_TRUE(makeFifo(name));
            break;
        case Kind::FifoWithReader:
            ASSERT_TRUE(makeFifo(name));
            // Without O_NONBLOCK this open would itself wait for a writer. With a reader present
            // an open for writing succeeds at once, so the recorder cannot rely on a failing open
            // and has to look at the kind of file.
            reader = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            break;
        }

        EXPECT_EQ(exitCodeOfChild([&] { return startRecordingOn(name); }), Refused) << what;

        switch (kind) {
        case Kind::LinkToAFile:
            EXPECT_TRUE(QFileInfo(name).isSymLink()) << what;
            EXPECT_EQ(fileBytes(target), precious) << what << ": the target is untouched";
            break;
        case Kind::LinkToNothing:
            EXPECT_TRUE(QFileInfo(name).isSymLink()) << what;
            // A create that followed the link would have made the target.
            EXPECT_FALSE(QFileInfo::exists(target)) << what << ": nothing is made behind it";
            break;
        case Kind::FifoWithoutReader:
            EXPECT_TRUE(isFifo(name)) << what;
            break;
        case Kind::FifoWithReader: {
            EXPECT_TRUE(isFifo(name)) << what;
            char byte;
            // An empty pipe gives 0 when no writer has it open and -1 when one has; 1 would mean
            // that a byte was written.
            EXPECT_LE(::read(reader, &byte, 1), 0) << what << ": nothing is written into it";
            ::close(reader);
            break;
        }
        }
    }
}

TEST(WaveFileName, ReadingANamedPipeFailsAtOnce)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("pipe.wav"));
    ASSERT_TRUE(makeFifo(name));
    // Nobody writes to the pipe, so a plain open for reading would block; the child process turns
    // that into a failed check. No recording is involved, just the reader's own Open.
    EXPECT_EQ(exitCodeOfChild([&] {
                  CRiffFile r;
                  return r.Open(name, CRiffFile::modeRead, CRiffFile::fourCC("WAVE")) ? Opened
                                                                                      : Refused;
              }),
              Refused);
}

} // namespace
