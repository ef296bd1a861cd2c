// The sound servers the real-audio tests run against, started where a display is set, as on an
// engineer's desktop: the run's server from the test script and a test's own server beside it
// must both come up, each at its own address.
#include "tests/support/sound_server.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An X server of the test's own, ended with the test.
class OwnDisplay
{
public:
    OwnDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_unavailable = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
            return;
        }
        // Xvfb writes the display number it took, once it accepts connections.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        while (m_server.waitForReadyRead(10000) && !m_server.canReadLine()) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            m_unavailable = QStringLiteral("Xvfb did not start: %1")
                                .arg(QString::fromLocal8Bit(m_server.readAllStandardError()));
        else
            m_name = ":" + number;
    }
    ~OwnDisplay()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    const QString &unavailable() const { return m_unavailable; }
    const QByteArray &name() const { return m_name; }

private:
    QProcess m_server;
    QByteArray m_name;
    QString m_unavailable;
};

// The server the test script starts for a run (scripts/sound-server.sh, or the PipeWire one
// where the tests run against PipeWire), started from a shell of its own with this process's
// environment, stopped when the shell's input closes.
class ScriptServer
{
public:
    ScriptServer()
    {
        const bool pipewire = qEnvironmentVariableIsSet("ONDAVOX_PRIVATE_SOUND_SERVER");
        const QString script = QStringLiteral(ONDAVOX_SOURCE_DIR "/scripts/%1")
                                   .arg(pipewire ? QStringLiteral("pipewire-server.sh")
                                                 : QStringLiteral("sound-server.sh"));
        const QString prefix =
            pipewire ? QStringLiteral("pipewire_server") : QStringLiteral("sound_server");
        m_shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_shell.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("source \"$0\" && %1_start && echo \"$PULSE_SERVER\" && "
                                      "read -r _; %1_stop")
                           .arg(prefix),
                       script});
        while (m_shell.waitForReadyRead(60000) && !m_shell.canReadLine()) {
        }
        m_address = QString::fromUtf8(m_shell.readLine().trimmed());
    }
    ~ScriptServer()
    {
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(30000))
            m_shell.kill();
        m_shell.waitForFinished();
    }

    // Empty where it did not come up; its log went to standard error.
    const QString &address() const { return m_address; }

private:
    QProcess m_shell;
    QString m_address;
};

TEST(SoundServerTest, TheRunsServerAndATestsOwnComeUpTogetherWhereADisplayIsSet)
{
    REQUIRE_SOUND_SERVER();
    const OwnDisplay display;
    if (!display.unavailable().isEmpty())
        GTEST_SKIP() << display.unavailable().toStdString();
    // Without a bus of its own a client started on a display is given the one libdbus
    // launches for that display.
    const ScopedEnv displaySet("DISPLAY", display.name());
    const ScopedEnv noBusGiven("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    const ScriptServer run;
    ASSERT_FALSE(run.address().isEmpty()) << "the run's server did not come up";
    const PrivateSoundServer own;
    ASSERT_TRUE(own.running()) << own.error().toStdString();
    EXPECT_NE(own.address(), run.address());
    EXPECT_TRUE(soundServerReachable(run.address())) << "the run's server still answers";
    EXPECT_TRUE(soundServerReachable(own.address()));
}

} // namespace
