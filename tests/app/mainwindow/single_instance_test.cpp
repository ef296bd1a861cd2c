// The program as real processes: the single-instance rule, and the session's ending signals.
#include "app/mainwindow/single_instance.h"
#include "tests/app/mainwindow/program_copy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(copy.make()); }

    // blocked: started with the ending signals blocked, as a harness or a session manager may
    // leave them for its children.
    // adjust: changes to the environment the program is started with.
    std::unique_ptr<QProcess> start(bool blocked = false,
                                    const std::function<void(QProcessEnvironment &)> &adjust = {})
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
        copy.useHome(env);
        // The debug lines the tests read are switched on, as an operator would.
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("ondavox.instance.debug=true\nondavox.startup.debug=true"));
        if (adjust)
            adjust(env);
        p->setProcessEnvironment(env);
        p->setProgram(copy.program());
        p->start();
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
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

    ProgramCopy copy;
};

TEST_F(SingleInstanceTest, SecondStartActivatesTheFirstAndEnds)
{
    auto first = start();
    ASSERT_TRUE(copy.instanceAnswers());

    auto second = start();
    ASSERT_TRUE(second->waitForFinished(20000)) << "the second start must end by itself";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardError().count(
                  "Ondavox is already running; its window was brought to the front.\n"),
              1)
        << "one line says why nothing opened";
    EXPECT_FALSE(QDir(copy.home.filePath(QStringLiteral("config/Ondavox"))).exists())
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
    const auto asIs = [](QProcessEnvironment &env) {
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
    };
    auto first = start(false, asIs);
    ASSERT_TRUE(copy.instanceAnswers());
    auto second = start(false, asIs);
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
    ASSERT_TRUE(copy.instanceAnswers());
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
    ASSERT_TRUE(copy.instanceAnswers());
    stop(*crashed); // killed: its socket file stays behind
    ASSERT_TRUE(QFile::exists(copy.home.filePath(QStringLiteral("run/ondavox.instance"))));

    auto next = start();
    ASSERT_TRUE(copy.instanceAnswers());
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
        ASSERT_TRUE(copy.instanceAnswers());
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
        EXPECT_FALSE(
            QFile::exists(copy.home.filePath(QStringLiteral("config/Ondavox/settings.ini"))));
    }
}

// A folder that belongs to another user: someone else's, as only root can make one.
bool makeSomeoneElsesFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::geteuid() == 0 && ::mkdir(name.constData(), 0700) == 0 &&
           ::chown(name.constData(), 65534, 65534) == 0;
}

// Without a runtime folder of the user's own (XDG_RUNTIME_DIR unset, and the folder that
// stands in for it made beforehand by someone else), the socket is put nowhere another user
// could reach: a listener in the temporary folder does not stop the program, which runs
// without the single-instance rule and says why.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderOfItsOwnTheProgramRunsWithoutTheRule)
{
    const QString temp = copy.home.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const passwd *user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    if (!makeSomeoneElsesFolder(temp + QStringLiteral("/runtime-") +
                                QString::fromLocal8Bit(user->pw_name)))
        GTEST_SKIP() << "making a folder that belongs to someone else needs root";
    QLocalServer listener;
    listener.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(listener.listen(temp + QStringLiteral("/ondavox.instance")));

    auto p = start(false, [&](QProcessEnvironment &env) {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), temp);
    });
    QByteArray seen;
    EXPECT_TRUE(logged(*p, "main window shown", seen)) << seen.toStdString();
    EXPECT_FALSE(seen.contains("already running")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("without the single-instance rule")) << seen.toStdString();
    EXPECT_FALSE(listener.waitForNewConnection(0)) << "nobody else's socket is asked";
    stop(*p);
}

struct SocketFolder
{
    const char *what;
    std::function<bool(const QString &path, const QTemporaryDir &dir)> make; // false: skip
    bool taken;
};

void PrintTo(const SocketFolder &f, std::ostream *out)
{
    *out << f.what;
}

class SingleInstanceSocketFolder : public ::testing::TestWithParam<SocketFolder>
{
};

// The socket goes only in a folder that is the user's and closed to everyone else.
TEST_P(SingleInstanceSocketFolder, IsTakenOnlyWhenItIsTheUsersAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("run"));
    if (!GetParam().make(folder, dir))
        GTEST_SKIP() << "this folder cannot be made by this user";
    QString why;
    const QString socket = SingleInstance::socketPathIn(folder, &why);
    if (GetParam().taken) {
        EXPECT_EQ(socket, folder + QStringLiteral("/ondavox.instance")) << qPrintable(why);
    } else {
        EXPECT_TRUE(socket.isEmpty());
        EXPECT_TRUE(why.contains(folder)) << qPrintable(why);
    }
}

bool makeFolder(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SingleInstanceSocketFolder,
    ::testing::Values(
        SocketFolder{"the_users_alone",
                     [](const QString &p, const QTemporaryDir &) { return makeFolder(p, 0700); },
                     true},
        SocketFolder{"open_to_its_group",
                     [](const QString &p, const QTemporaryDir &) { return makeFolder(p, 0750); },
                     false},
        SocketFolder{"open_to_everyone",
                     [](const QString &p, const QTemporaryDir &) { return makeFolder(p, 01777); },
                     false},
        SocketFolder{
            "someone_elses",
            [](const QString &p, const QTemporaryDir &) { return makeSomeoneElsesFolder(p); },
            false},
        SocketFolder{"a_link_to_a_folder_of_the_users",
                     [](const QString &p, const QTemporaryDir &d) {
                         const QString real = d.filePath(QStringLiteral("real"));
                         return makeFolder(real, 0700) && QFile::link(real, p);
                     },
                     false},
        SocketFolder{"a_file",
                     [](const QString &p, const QTemporaryDir &) {
                         QFile file(p);
                         return file.open(QIODevice::WriteOnly);
                     },
                     false},
        SocketFolder{"missing", [](const QString &, const QTemporaryDir &) { return true; },
                     false}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(SingleInstanceSocketFolderNone, NoFolderAtAllIsNoPlaceForTheSocket)
{
    QString why;
    EXPECT_TRUE(SingleInstance::socketPathIn(QString(), &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
