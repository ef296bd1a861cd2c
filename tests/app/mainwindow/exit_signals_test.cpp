// The session's ending signals, sent to a process that runs the main window with a recording.
#include "tests/app/mainwindow/program_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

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
    ProgramFolder folder;
    QTemporaryDir config;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

    ASSERT_EQ(::kill(pid_t(child.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(child.waitForFinished(20000)) << "the signal ends the program";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr) << ": the call is kept under its start name";
    EXPECT_EQ(info.frames, 4000) << "every recorded frame, the sizes written";
    sf_close(file);
    EXPECT_FALSE(QFile::exists(config.path() + QStringLiteral("/Ondavox/settings.ini")))
        << "the placement is not saved";
}

INSTANTIATE_TEST_SUITE_P(Session, EndingSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
