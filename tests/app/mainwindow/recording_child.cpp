/*
 * Starts a child process that records a call, then checks the sound file it leaves. start() takes
 * the file's name from the child's first output line into callName, which expectCallKeptAsAtExit()
 * opens. Neither method ends the child, so the test does that in between.
 */
#include "tests/app/mainwindow/recording_child.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sndfile.h>

void RecordingChild::start(const QString &platform, const std::function<void()> &beforeStart)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    process.setProcessEnvironment(env);
    // The modifier runs in the child between fork and exec, so it may only make async-signal-safe
    // calls.
    if (beforeStart)
        process.setChildProcessModifier(beforeStart);
    process.start(QStringLiteral(EXIT_SIGNAL_CHILD), {folder.path()});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray said;
    // The line can arrive in pieces; a wait that fails ends the loop and leaves the verdict to the
    // assertion.
    while (!said.contains('\n') && process.waitForReadyRead(20000))
        said += process.readAllStandardOutput();
    ASSERT_TRUE(said.startsWith("recording "))
        << "exit status " << process.exitStatus() << ", code " << process.exitCode() << ": "
        << said.toStdString() << process.readAllStandardError().toStdString();
    // "recording " is 10 bytes long, so "recording /a/b.wav\n" gives "/a/b.wav".
    callName = QFile::decodeName(said.mid(10).trimmed());
}

void RecordingChild::expectCallKeptAsAtExit() const
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(callName).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr) << ": the call is kept under its start name";
    // Frames count once for all channels.
    EXPECT_EQ(info.frames, 4000) << "every recorded frame, the sizes written";
    sf_close(file);
    EXPECT_FALSE(QFile::exists(config.path() + QStringLiteral("/Ondavox/settings.ini")))
        << "the placement is not saved, as at Exit";
}
