// The program and run.sh where the desktop is not what they expect: no display to show on, and
// a terminal that should hear nothing but what matters.
#include "tests/app/mainwindow/program_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

namespace {

class ProgramStartTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(copy.make()); }

    // The environment of a terminal: the test's own folders, no sound server, and every
    // variable that names a display or a Qt platform removed.
    QProcessEnvironment terminal() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN"})
            env.remove(QString::fromLatin1(name));
        copy.useHome(env);
        return env;
    }

    ProgramCopy copy;
};

struct NoDisplayCase
{
    const char *name;
    const char *display; // nullptr: DISPLAY unset
};

void PrintTo(const NoDisplayCase &c, std::ostream *out)
{
    *out << c.name;
}

class ProgramWithoutDisplayTest : public ProgramStartTest,
                                  public ::testing::WithParamInterface<NoDisplayCase>
{
};

TEST_P(ProgramWithoutDisplayTest, SaysItNeedsAGraphicalSessionAndEndsWithoutACore)
{
    QProcessEnvironment env = terminal();
    if (GetParam().display) {
        const QString display = QString::fromLatin1(GetParam().display);
        ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1)))
            << "the test needs a display number nobody serves";
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(copy.program(), {});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "no abort, no core: " << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Ondavox needs a graphical session")) << err.toStdString();
    EXPECT_FALSE(QDir(copy.folder.filePath(QStringLiteral("Calls"))).exists())
        << "nothing is made before the display is there";
}

INSTANTIATE_TEST_SUITE_P(Displays, ProgramWithoutDisplayTest,
                         ::testing::Values(NoDisplayCase{"Unset", nullptr},
                                           NoDisplayCase{"NobodyListens", ":97"}),
                         [](const auto &info) { return std::string(info.param.name); });

// run.sh checks before it builds anything: a copy of it alone, beside no project, shows that
// it ends at once instead of reaching the build.
TEST_F(ProgramStartTest, RunScriptWithoutDisplaySaysSoBeforeBuilding)
{
    const QString script = copy.home.filePath(QStringLiteral("run.sh"));
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(RUN_SCRIPT), script));
    QProcess p;
    p.setProcessEnvironment(terminal());
    p.start(QStringLiteral("bash"), {script});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("Ondavox needs a graphical session")) << err.toStdString();
    EXPECT_FALSE(err.contains("install-deps"))
        << "it stopped before the packages and the build: " << err.toStdString();
}

// A start and an ending signal print no debug line of the program's own categories unless
// the operator switches them on.
TEST_F(ProgramStartTest, DebugLinesStayOffUnlessSwitchedOn)
{
    for (const bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn ? "switched on" : "default");
        QProcessEnvironment env = terminal();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                   QStringLiteral("%{type} %{category}: %{message}"));
        if (switchedOn)
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ondavox.*.debug=true"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(copy.program(), {});
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(copy.instanceAnswers());
        // The splash gives way to the main window after three seconds.
        QThread::msleep(4500);
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        const QRegularExpression debugLine(
            QStringLiteral("^debug (ondavox|tapevine|platform)\\.[a-z.]+: .*$"),
            QRegularExpression::MultilineOption);
        if (switchedOn) {
            EXPECT_TRUE(err.contains(QStringLiteral("debug ondavox.startup: main window shown")))
                << err.toStdString();
        } else {
            const QRegularExpressionMatch found = debugLine.match(err);
            EXPECT_FALSE(found.hasMatch()) << found.captured(0).toStdString();
        }
    }
}

} // namespace
