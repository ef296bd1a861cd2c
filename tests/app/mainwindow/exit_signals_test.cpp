// The session's ending signals, sent to a process that runs the main window with a recording.
#include "tests/app/mainwindow/recording_child.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct SignalCase
{
    const char *what;
    int signalNumber;
};

void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.what;
}

class EndingSignal : public ::testing::TestWithParam<SignalCase>
{
};

// Log-out, a service manager, Ctrl+C: each ends the program as File > Exit does, so the call
// being recorded is kept, complete, under its start name, and the placement is not saved.
TEST_P(EndingSignal, EndsTheProgramAsExitDoes)
{
    RecordingChild child;
    ASSERT_NO_FATAL_FAILURE(child.start(QStringLiteral("offscreen")));

    ASSERT_EQ(::kill(pid_t(child.process.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(child.process.waitForFinished(20000)) << "the signal ends the program";
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
    EXPECT_EQ(child.process.exitCode(), 0) << child.process.readAllStandardError().toStdString();

    ASSERT_NO_FATAL_FAILURE(child.expectCallKeptAsAtExit());
}

INSTANTIATE_TEST_SUITE_P(Session, EndingSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
