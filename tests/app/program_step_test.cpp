// A step that drives a host and fails: the program goes on, and the reason is a warning.
#include "app/log_categories.h"
#include "app/program_step.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramStep, AFailedStepIsSkippedAndItsReasonIsAWarning)
{
    LogCapture log(lcTransport().categoryName());
    EXPECT_TRUE(programStep(lcTransport, "From", [] {}));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(programStep(lcTransport, "Play", [] {
        throw AutomationError(0x800A07D4, QStringLiteral("Play: no sound server"));
    }));
    EXPECT_TRUE(programStep(lcTransport, "Stop", [] {})) << "the next step runs";
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_EQ(log.warnings().front(),
              QStringLiteral("Play skipped: 0x800a07d4 Play: no sound server"));
}

} // namespace
