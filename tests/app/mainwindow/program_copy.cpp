/*
 * Builds paths and an environment around two temporary folders, one for the binaries and one for
 * the home. make() comes first, because the other methods create nothing; then a test passes its
 * environment through useHome(), starts program(), and lets instanceAnswers() poll the socket in
 * the runtime folder.
 */
#include "tests/app/mainwindow/program_copy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <gtest/gtest.h>

void ProgramCopy::make()
{
    // QFile::copy never overwrites, so a second make() on the same object fails here. A failed
    // ASSERT leaves only make(); the caller has to check for it.
    for (const char *file : {ONDAVOX_PROGRAM, TAPEVINE_MODULE, PLATFORM_LIBRARY}) {
        const QString from = QString::fromLocal8Bit(file);
        ASSERT_TRUE(QFile::copy(from, folder.filePath(QFileInfo(from).fileName())));
    }
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
    // mkpath leaves the mode to the umask; these flags make it 0700, which Qt expects of a runtime
    // folder.
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ProgramCopy::program() const
{
    return folder.filePath(QStringLiteral("ondavox"));
}

void ProgramCopy::useHome(QProcessEnvironment &env) const
{
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_SERVER"), home.filePath(QStringLiteral("no-server")));
}

bool ProgramCopy::instanceAnswers() const
{
    QElapsedTimer clock;
    clock.start();
    // The bound is checked between rounds, so a last 200 ms wait can overrun it slightly.
    while (clock.elapsed() < 20000) {
        QLocalSocket s;
        s.connectToServer(home.filePath(QStringLiteral("run/ondavox.instance")));
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(5);
    }
    return false;
}
