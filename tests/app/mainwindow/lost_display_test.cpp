// The display going away under the program, as when the X server of a session ends or crashes:
// the program ends as File > Exit ends it, and the call being recorded is kept, complete.
// Skipped, with the reason, where Xvfb is missing.
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/app/mainwindow/recording_child.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(LostDisplay, EndsTheProgramAsExitDoesAndKeepsTheCall)
{
    DesktopSession desktop;
    if (!desktop.startServer())
        GTEST_SKIP() << desktop.unavailable().toStdString();
    RecordingChild child;
    ASSERT_NO_FATAL_FAILURE(child.start(QStringLiteral("xcb")));

    desktop.endServer();
    ASSERT_TRUE(child.process.waitForFinished(20000)) << "the lost display ends the program";
    const QString errors = QString::fromLocal8Bit(child.process.readAllStandardError());
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.process.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("display"))) << "the log says why it ended";

    ASSERT_NO_FATAL_FAILURE(child.expectCallKeptAsAtExit());
}

} // namespace
