// The display going away under the program, as when the X server of a session ends or crashes:
// the program ends as File > Exit ends it, and the call being recorded is kept, complete.
// Skipped, with the reason, where Xvfb is missing.
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

TEST(LostDisplay, EndsTheProgramAsExitDoesAndKeepsTheCall)
{
    DesktopSession desktop;
    if (!desktop.startServer())
        GTEST_SKIP() << desktop.unavailable().toStdString();
    ProgramFolder folder;
    QTemporaryDir config;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(EXIT_SIGNAL_CHILD), {folder.path()});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(20000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.startsWith("recording "))
        << said.toStdString() << child.readAllStandardError().toStdString();
    const QString name = QFile::decodeName(said.mid(10).trimmed());

    desktop.endServer();
    ASSERT_TRUE(child.waitForFinished(20000)) << "the lost display ends the program";
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("display"))) << "the log says why it ended";

    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr) << ": the call is kept under its start name";
    EXPECT_EQ(info.frames, 4000) << "every recorded frame, the sizes written";
    sf_close(file);
    EXPECT_FALSE(QFile::exists(config.path() + QStringLiteral("/Ondavox/settings.ini")))
        << "the placement is not saved, as at Exit";
}

} // namespace
