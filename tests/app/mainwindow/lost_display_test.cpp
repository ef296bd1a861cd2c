// The display going away under the program, as when the X server of a session ends or crashes:
// the program ends as File > Exit ends it, and the call being recorded is kept, complete.
// Skipped, with the reason, where Xvfb is missing.
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/app/mainwindow/recording_child.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

TEST(LostDisplay, EndsTheProgramAsExitDoesAndKeepsTheCall)
{
    DesktopSession desktop;
    if (!desktop.startServer())
        GTEST_SKIP() << desktop.unavailable().toStdString();
    RecordingChild child;
    ASSERT_NO_FATAL_FAILURE(child.start(QStringLiteral("xcb")));
    const QString name = child.callName;

    desktop.endServer();
    ASSERT_TRUE(child.process.waitForFinished(20000)) << "the lost display ends the program";
    const QString errors = QString::fromLocal8Bit(child.process.readAllStandardError());
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.process.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("display"))) << "the log says why it ended";

    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr) << ": the call is kept under its start name";
    EXPECT_EQ(info.frames, 4000) << "every recorded frame, the sizes written";
    sf_close(file);
    EXPECT_FALSE(QFile::exists(child.config.path() + QStringLiteral("/Ondavox/settings.ini")))
        << "the placement is not saved, as at Exit";
}

} // namespace
