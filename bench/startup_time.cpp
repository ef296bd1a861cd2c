// Start-up time: from starting a process to its main window being shown, for the program
// (less its 3000 ms splash) and for a reference Qt program that shows a bare main window at
// once, in the same run. Each is started several times from an empty program folder; the
// median is printed. With CALLS, the program's calls folder holds that many call files (empty
// files under generated names) instead, made once and kept from run to run, and the program's
// time is also printed in full, splash included.
//   startup_time PROGRAM REFERENCE RUNS [CALLS]
#include "bench/morning_show_call.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr double SplashMs = 3000;

// Milliseconds from start until the process says its main window is shown; -1 if it never does.
double timeToWindow(const QString &program, const QTemporaryDir &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ondavox.startup.debug=true"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    QByteArray seen;
    double shown = -1;
    while (clock.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(5);
        seen += p.readAllStandardError();
        if (seen.contains("main window shown")) {
            shown = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    p.kill();
    p.waitForFinished(10000);
    return shown;
}

// Empty call files under names as the program gives them: a description, a stamp and a length.
bool fillCallsFolder(const QString &calls, int count)
{
    if (!QDir().mkpath(calls))
        return false;
    std::mt19937 random(1996);
    for (int i = 0; i < count; ++i) {
        const QString name = bench::morningShowCallName(i, random);
        const int fd =
            ::open(QFile::encodeName(calls + u'/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: startup_time PROGRAM REFERENCE RUNS [CALLS]\n");
        return 2;
    }
    const int calls = argc == 5 ? std::max(0, std::atoi(argv[4])) : -1;
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString reference = QString::fromLocal8Bit(argv[2]);
    const int runs = std::max(1, std::atoi(argv[3]));

    // A program folder of its own: the program, its module and its library, and no calls
    // unless asked for.
    QTemporaryDir folder;
    const QDir from = QFileInfo(program).dir();
    for (const QString &name : {QStringLiteral("ondavox"), QStringLiteral("libtapevine.so"),
                                QStringLiteral("libondavox_platform.so")}) {
        if (!QFile::copy(from.filePath(name), folder.filePath(name))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from.filePath(name)));
            return 1;
        }
    }
    QFile::setPermissions(folder.filePath(QStringLiteral("ondavox")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString callsFolder = folder.filePath(QStringLiteral("Calls"));
    if (calls >= 0 && !fillCallsFolder(callsFolder, calls)) {
        std::fprintf(stderr, "cannot make the calls\n");
        return 1;
    }

    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (calls < 0)
            QDir(callsFolder).removeRecursively();
        const double a = timeToWindow(folder.filePath(QStringLiteral("ondavox")), home);
        const double b = timeToWindow(reference, home);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a process never showed its main window\n");
            return 1;
        }
        ours.push_back(a - SplashMs);
        theirs.push_back(b);
    }
    std::printf("ondavox %.1f\nreference %.1f\n", median(ours), median(theirs));
    if (calls >= 0)
        std::printf("ondavox_total %.1f\n", median(ours) + SplashMs);
    return 0;
}
