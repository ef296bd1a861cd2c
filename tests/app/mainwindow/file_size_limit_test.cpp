// The program under a limit on the size of the files it writes, as a shell's ulimit or a
// service manager sets one: the call file reaching it is handled as on a full disk, and the
// program lives on.
#include "tests/app/mainwindow/recording_child.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The header and a part of the call that ends inside a frame.
constexpr rlim_t LimitBytes = 44 + 1001;

TEST(FileSizeLimit, TheProgramLivesOnAndTheCallKeepsWhatFitted)
{
    RecordingChild child;
    // Set from outside, before the program runs, with the signal as the system leaves it.
    ASSERT_NO_FATAL_FAILURE(child.start(QStringLiteral("offscreen"), [] {
        const rlimit limit{LimitBytes, LimitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    }));
    const QString name = child.callName;

    // Ended as the session ends it, so the call is completed as at any exit.
    ASSERT_EQ(::kill(pid_t(child.process.processId()), SIGTERM), 0);
    ASSERT_TRUE(child.process.waitForFinished(20000));
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit)
        << "killed by signal " << child.process.exitCode();
    EXPECT_EQ(child.process.exitCode(), 0) << child.process.readAllStandardError().toStdString();

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 44 + 1000) << "the whole frames that fitted, and no more";
    const auto frameBytes = qFromLittleEndian<std::uint16_t>(b.constData() + 32);
    ASSERT_GT(frameBytes, 0);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(b.constData() + 40), 1000u);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(b.constData() + 4), 36u + 1000);
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 1000 / frameBytes);
    sf_close(file);
}

} // namespace
