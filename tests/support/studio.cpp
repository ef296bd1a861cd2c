/*
 * Runs the folder peer as a child process and speaks to it in lines: a command goes to its
 * standard input, and the answer comes back on standard output, ended by a line holding a single
 * dot. start() comes first, since it sets the environment and arguments the peer runs with.
 * Answers are read in the order of the commands, so one sent with send() needs its answer() before
 * ask() or the two polling methods are used.
 */
#include "tests/support/studio.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace {

// Where Debian's faketime package puts the library, for each architecture's folder.
QString fakeTimeLibrary()
{
    const QStringList found =
        QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs);
    for (const QString &arch : found) {
        const QString library = QStringLiteral("/usr/lib/%1/faketime/libfaketime.so.1").arg(arch);
        if (QFile::exists(library))
            return library;
    }
    return {};
}

} // namespace

Studio::~Studio()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input comes first, so the peer can finish by itself; only one still running after
    // five seconds is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<QString> Studio::clockOffsetMissing()
{
    if (fakeTimeLibrary().isEmpty())
        return QStringLiteral("libfaketime is not installed (Debian package faketime)");
    return std::nullopt;
}

std::optional<QString> Studio::start(const StudioOptions &options)
{
    if (!m_program.isValid() || !m_config.isValid() || !m_runtime.isValid())
        return QStringLiteral("cannot make the studio's folders");
    // The link fails when the name already exists, so a second start() on the same Studio is
    // refused here.
    if (!QFile::link(options.module, m_program.filePath(QStringLiteral("libtapevine.so"))))
        return QStringLiteral("cannot link the recorder module");
    ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    if (options.clockOffset.count() != 0) {
        if (auto missing = clockOffsetMissing())
            return missing;
        env.insert(QStringLiteral("LD_PRELOAD"), fakeTimeLibrary());
        // A positive count needs its sign written out, while a negative one brings its own: 90
        // gives "+90" and -90 gives "-90".
        env.insert(QStringLiteral("FAKETIME"),
                   QStringLiteral("%1%2")
                       .arg(options.clockOffset.count() > 0 ? QStringLiteral("+") : QString())
                       .arg(options.clockOffset.count()));
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
    }
    QStringList arguments{m_program.path(), QStringLiteral("--calls"), options.callsFolder};
    if (!options.hostName.isEmpty())
        arguments << QStringLiteral("--host-name") << options.hostName;
    if (options.level >= 0)
        arguments << QStringLiteral("--level") << QString::number(options.level);
    m_process.setProcessEnvironment(env);
    // Errors go to the test's own error output; standard output stays with the pipe that answer()
    // reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(options.peer, arguments);
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("the folder peer does not start: ") + m_process.errorString();
    return std::nullopt;
}

void Studio::send(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
}

QStringList Studio::answer()
{
    QStringList lines;
    for (;;) {
        // Waits for a whole line, not just for some bytes. The time limit starts anew with each
        // wait, and a peer that has ended fails the wait without using it up.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(int(AnswersWithin.count())))
                return lines << QStringLiteral("<no answer>");
        const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
        if (line == QLatin1String("."))
            return lines;
        lines << line;
    }
}

QStringList Studio::ask(const QString &command)
{
    send(command);
    return answer();
}

QString Studio::rowWhere(const std::function<bool(const QString &)> &passes,
                         std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    // The list is asked for at least once, even with a limit of zero.
    do {
        for (const QString &row : ask(QStringLiteral("list")))
            if (passes(row))
                return row;
        QThread::msleep(100);
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

QStringList Studio::toldWithin(std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    QStringList told = ask(QStringLiteral("asked"));
    // "<no answer>" is a line too, so it ends the polling and is returned.
    while (told.isEmpty() && std::chrono::steady_clock::now() < until) {
        QThread::msleep(100);
        told = ask(QStringLiteral("asked"));
    }
    return told;
}

void Studio::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}
