// The program as real processes: the single-instance rule, and the session's ending signals.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A program folder of its own, so the test's runs leave the build alone.
        for (const char *file : {ONDAVOX_PROGRAM, TAPEVINE_MODULE, PLATFORM_LIBRARY}) {
            const QString from = QString::fromLocal8Bit(file);
            ASSERT_TRUE(QFile::copy(from, program.filePath(QFileInfo(from).fileName())));
        }
        QFile::setPermissions(program.filePath(QStringLiteral("ondavox")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // blocked: started with the ending signals blocked, as a harness or a session manager may
    // leave them for its children.
    // debugLines: the debug lines the tests read are switched on, as an operator would.
    std::unique_ptr<QProcess> start(bool blocked = false, bool debugLines = true)
    {
        auto p = std::make_unique<QProcess>();
        if (blocked)
            p->setChildProcessModifier([] {
                sigset_t set;
                sigemptyset(&set);
                for (const int number : {SIGTERM, SIGHUP, SIGINT})
                    sigaddset(&set, number);
                ::sigprocmask(SIG_BLOCK, &set, nullptr);
            });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (debugLines)
            env.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("ondavox.instance.debug=true\nondavox.startup.debug=true"));
        env.insert(QStringLiteral("PULSE_SERVER"), home.filePath(QStringLiteral("no-server")));
        p->setProcessEnvironment(env);
        p->setProgram(program.filePath(QStringLiteral("ondavox")));
        p->start();
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Waits, within a bound, until the running instance answers on its socket. Asks often, so
    // what a test does next can reach the program while it is still putting up its splash.
    bool listening()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            QLocalSocket s;
            s.connectToServer(home.filePath(QStringLiteral("run/ondavox.instance")));
            if (s.waitForConnected(200))
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    static bool logged(QProcess &p, const QByteArray &text, QByteArray &seen)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            p.waitForReadyRead(200);
            seen += p.readAllStandardError();
            if (seen.contains(text))
                return true;
        }
        return false;
    }

    static void stop(QProcess &p)
    {
        p.kill();
        p.waitForFinished(10000);
    }

    QTemporaryDir program;
    QTemporaryDir home;
};

TEST_F(SingleInstanceTest, SecondStartActivatesTheFirstAndEnds)
{
    auto first = start();
    ASSERT_TRUE(listening());

    auto second = start();
    ASSERT_TRUE(second->waitForFinished(20000)) << "the second start must end by itself";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardError().count(
                  "Ondavox is already running; its window was brought to the front.\n"),
              1)
        << "one line says why nothing opened";
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("config/Ondavox"))).exists())
        << "the second start touches no settings";

    QByteArray seen;
    EXPECT_TRUE(logged(*first, "activation requested", seen)) << seen.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

// Debug lines are for whoever switches them on: by default the program writes none. The running
// instance has handled the request, and so written its debug line if it were to, before the
// second start hears its answer and ends.
TEST_F(SingleInstanceTest, WritesNoDebugLineUnlessAsked)
{
    auto first = start(false, false);
    ASSERT_TRUE(listening());
    auto second = start(false, false);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    stop(*first);
    const QByteArray written = first->readAllStandardError();
    EXPECT_FALSE(written.contains("activation requested")) << written.toStdString();
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceLeaveOneInstance)
{
    auto a = start();
    auto b = start();
    ASSERT_TRUE(listening());
    QElapsedTimer clock;
    clock.start();
    while (a->state() == QProcess::Running && b->state() == QProcess::Running &&
           clock.elapsed() < 20000) {
        a->waitForFinished(100);
        b->waitForFinished(100);
    }
    QProcess &ended = a->state() == QProcess::Running ? *b : *a;
    QProcess &running = a->state() == QProcess::Running ? *a : *b;
    EXPECT_EQ(ended.state(), QProcess::NotRunning) << "one of the two must end";
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);
    stop(*a);
    stop(*b);
}

TEST_F(SingleInstanceTest, SocketLeftByACrashDoesNotStopTheNextStart)
{
    auto crashed = start();
    ASSERT_TRUE(listening());
    stop(*crashed); // killed: its socket file stays behind
    ASSERT_TRUE(QFile::exists(home.filePath(QStringLiteral("run/ondavox.instance"))));

    auto next = start();
    ASSERT_TRUE(listening());
    EXPECT_FALSE(next->waitForFinished(1000)) << "the next start runs as the instance";
    stop(*next);
}

// A terminal's Ctrl+C or a log-out, before the main window and after it, also when the program
// was started with the signals blocked: the program ends by itself, as File > Exit ends it,
// saving no placement.
TEST_F(SingleInstanceTest, AnEndingSignalEndsTheProgramAsExitDoes)
{
    struct Case
    {
        bool mainWindowShown;
        int signalNumber;
        bool blockedAtStart;
    };
    for (const Case c : {Case{false, SIGINT, false}, Case{true, SIGTERM, false},
                         Case{false, SIGINT, true}, Case{true, SIGHUP, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "main window shown " << c.mainWindowShown << ", signal " << c.signalNumber
                     << ", blocked at start " << c.blockedAtStart);
        auto p = start(c.blockedAtStart);
        ASSERT_TRUE(listening());
        QByteArray seen;
        if (c.mainWindowShown) {
            ASSERT_TRUE(logged(*p, "main window shown", seen)) << seen.toStdString();
        }
        ASSERT_EQ(::kill(pid_t(p->processId()), c.signalNumber), 0);
        const bool ended = p->waitForFinished(20000);
        if (!ended)
            stop(*p);
        ASSERT_TRUE(ended) << (seen + p->readAllStandardError()).toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("config/Ondavox/settings.ini"))));
    }
}

} // namespace
