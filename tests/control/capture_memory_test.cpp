// A start in a process short of address space: the sound server's client cannot be made, and
// the error names memory as the cause rather than leaving the sound server to blame.
#include "control/tapevine_ctrl.h"
#include "platform/ole/automation_error.h"
#include "platform/wavein/wave_in_driver.h"
#include "tests/control/child_process.h"
#include "tests/control/recording_format.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the child reports through its exit code.
enum ChildResult {
    SaidOutOfMemory = 0,
    NoLimit = 10,
    Started = 11,
    OtherError = 12,
    CauseNotNamed = 13,
};

// Far less than the client's shared memory pool, yet enough for the control's own small needs.
constexpr std::uint64_t HeadroomBytes = 16 << 20;

int startShortOfAddressSpace(const QString &path)
{
    // The PulseAudio driver, and no server it could reach should the limit fail to bite: the
    // start must then fail for want of a server, not succeed on someone else's.
    wavein::setActiveDriver(nullptr);
    ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl::Properties &p = control->properties();
    p.FileName = path;
    setPcmFormat(p, 44100, 16, 2, programBufferSize(44100));

    const std::uint64_t inUse = addressSpaceInUse();
    const rlimit limit{rlim_t(inUse + HeadroomBytes), rlim_t(inUse + HeadroomBytes)};
    if (inUse == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return NoLimit;
    try {
        control->RecordStart();
        return Started;
    } catch (const AutomationError &e) {
        if (std::uint32_t(e.code()) != 0x800A03E9u)
            return OtherError;
        return e.description() ==
                       QStringLiteral(
                           "The input device could not be opened. There is not enough memory.")
                   ? SaidOutOfMemory
                   : CauseNotNamed;
    }
}

TEST(CaptureShortOfMemory, DeviceThatCannotBeOpenedForWantOfMemorySaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("call.wav"));
    EXPECT_EQ(exitCodeOfChild([&] { return startShortOfAddressSpace(path); }), SaidOutOfMemory);
    EXPECT_FALSE(QFile::exists(path)) << "nothing is made for a start that never began";
}

} // namespace
