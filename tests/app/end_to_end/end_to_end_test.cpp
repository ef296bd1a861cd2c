// The road of one call on the installed program: started under openbox on a virtual X server of
// the test's own, with an empty program folder and settings of its own, against the test run's
// sound server with a tone playing into the null sink. F11 records, Esc stops, the call file is
// read back with libsndfile; F8 plays it and the tone is heard again on the sink's monitor.
// Screenshots of the window while recording and while playing are left in the build folder.
// Skipped, with the reason, where the sound server, Xvfb, openbox or the X tools are missing.
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/support/sound_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The call files in a calls folder.
QStringList callFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
}

// Polls, within the bound, until found() gives something; what it gave last.
QString waitFor(const std::function<QString()> &found, std::chrono::milliseconds limit)
{
    QString answer;
    processEventsUntil(
        [&] {
            answer = found();
            return !answer.isEmpty();
        },
        limit);
    return answer;
}

// The 44-byte header of a PCM WAVE file: RIFF, one fmt chunk of 16 bytes, then the data chunk
// running to the end of the file.
::testing::AssertionResult hasPlainHeader(const QString &path, quint32 rate, quint16 bits,
                                          quint16 channels)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "cannot open " << path.toStdString();
    const QByteArray h = f.read(44);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    if (h.size() != 44 || !h.startsWith("RIFF") || h.mid(8, 8) != "WAVEfmt " || u32(16) != 16 ||
        h.mid(36, 4) != "data")
        return ::testing::AssertionFailure() << "not the 44-byte layout: " << h.toHex().data();
    const quint32 frameBytes = channels * (bits / 8u);
    if (u16(20) != 1 || u16(22) != channels || u32(24) != rate || u32(28) != rate * frameBytes ||
        u16(32) != frameBytes || u16(34) != bits)
        return ::testing::AssertionFailure()
               << "format " << u16(20) << ", " << u16(22) << " channels, " << u32(24) << " Hz, "
               << u32(28) << " bytes/s, block " << u16(32) << ", " << u16(34) << " bits";
    // An odd amount of audio is followed by the pad byte RIFF asks for.
    const quint32 data = u32(40);
    if (u32(4) != f.size() - 8 || 44 + data + (data & 1) != quint64(f.size()))
        return ::testing::AssertionFailure() << "RIFF size " << u32(4) << ", data size " << data
                                             << " in a file of " << f.size() << " bytes";
    return ::testing::AssertionSuccess();
}

// The span from the first to the last sample louder than a whisper, in seconds.
double soundingSeconds(const std::vector<double> &samples, double rate)
{
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 0.05) {
            first = std::min(first, i);
            last = i;
        }
    return first < last ? double(last - first) / rate : 0;
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_SOUND_SERVER();
        for (const char *name : {"xdotool", "import", "parecord"})
            if (tool(name).isEmpty())
                GTEST_SKIP() << name
                             << " is not installed (Debian packages xdotool, imagemagick, "
                                "pulseaudio-utils)";
        if (!desktop.startServer() || !desktop.startWindowManager())
            GTEST_SKIP() << desktop.unavailable().toStdString();
        ASSERT_TRUE(programFolder.isValid() && config.isValid() && runtime.isValid());

        // The installed program, as an operator has it: the build installed into a folder
        // holding nothing else.
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_PROGRAM),
                      {QStringLiteral("--install"), QStringLiteral(BUILD_FOLDER),
                       QStringLiteral("--prefix"), programFolder.path()});
        ASSERT_TRUE(install.waitForFinished(60000) && install.exitCode() == 0)
            << install.readAll().toStdString();
        ASSERT_TRUE(QFile::exists(programFolder.filePath(QStringLiteral("ondavox"))));
        ASSERT_FALSE(QFile::exists(callsFolder())) << "the program folder starts empty of calls";
    }

    void TearDown() override
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(10000);
        }
    }

    QString callsFolder() const { return programFolder.filePath(QStringLiteral("Calls")); }

    void startProgram()
    {
        program = std::make_unique<QProcess>();
        program->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // A runtime folder of its own keeps its single-instance socket apart from any other
        // program a test runs; the sound server is named outright.
        if (env.value(QStringLiteral("PULSE_SERVER")).isEmpty())
            env.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:%1/pulse/native")
                           .arg(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program->setProcessEnvironment(env);
        program->start(programFolder.filePath(QStringLiteral("ondavox")), {});
        ASSERT_TRUE(program->waitForStarted(10000)) << program->errorString().toStdString();
    }

    // The main window once it is shown: a normal window named Ondavox, not the splash.
    QString mainWindow() const
    {
        const QStringList ids =
            runForOutput(tool("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^Ondavox$")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids)
            if (runForOutput(tool("xprop"),
                             {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                    .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")))
                return id;
        return {};
    }

    void press(const QString &window, const char *key)
    {
        runForOutput(tool("xdotool"),
                     {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        runForOutput(tool("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window,
                                       QString::fromLatin1(key)});
    }

    void screenshot(const QString &window, const char *name)
    {
        const QString path = QStringLiteral(BUILD_FOLDER "/%1").arg(QLatin1String(name));
        runForOutput(tool("import"), {QStringLiteral("-window"), window, path});
        EXPECT_TRUE(QFile::exists(path)) << "no screenshot " << path.toStdString();
    }

    std::string programOutput() const
    {
        return program ? QString::fromLocal8Bit(program->readAll()).toStdString() : std::string();
    }

    DesktopSession desktop;
    QTemporaryDir programFolder;
    QTemporaryDir config;
    QTemporaryDir runtime;
    std::unique_ptr<QProcess> program;
};

TEST_F(EndToEnd, RecordsTheToneWithF11AndEscAndPlaysItWithF8)
{
    TonePlayer tone(ToneHz, 120);
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();

    startProgram();
    const QString window = waitFor([&] { return mainWindow(); }, 20s);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear\n" << programOutput();

    // Recording: the start name appears at once; the call runs about three seconds.
    press(window, "F11");
    const QString started = waitFor(
        [&] {
            const QStringList files = callFiles(callsFolder());
            return files.size() == 1 ? files.first() : QString();
        },
        10s);
    ASSERT_TRUE(
        QRegularExpression(QStringLiteral("^NEW » \\d{12} \\.wav$")).match(started).hasMatch())
        << "a recording started: " << started.toStdString() << "\n"
        << programOutput();
    processEventsFor(1500ms);
    screenshot(window, "end_to_end_recording.png");
    processEventsFor(1500ms);
    press(window, "Escape");

    const QRegularExpression finalName(QStringLiteral("^NEW » (\\d{12}) µ(\\d+)\\.wav$"));
    const QString call = waitFor(
        [&] {
            const QStringList files = callFiles(callsFolder());
            return files.size() == 1 && finalName.match(files.first()).hasMatch() ? files.first()
                                                                                  : QString();
        },
        10s);
    ASSERT_FALSE(call.isEmpty()) << "the call was renamed with its length; the folder holds "
                                 << callFiles(callsFolder()).join(u'|').toStdString();
    EXPECT_EQ(callFiles(callsFolder()).size(), 1);
    const QString path = QDir(callsFolder()).filePath(call);
    const long namedMs = finalName.match(call).captured(2).toLong();

    EXPECT_TRUE(hasPlainHeader(path, 8000, 8, 1));
    const SoundFile file = readSoundFile(path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    EXPECT_EQ(file.sampleRate, 8000);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    const double audioMs = file.sampleRate > 0 ? 1000.0 * double(file.frames) / file.sampleRate : 0;
    EXPECT_NEAR(double(namedMs), audioMs, 150)
        << "the length in the name against the audio in the file";
    EXPECT_GT(namedMs, 2000);
    EXPECT_NEAR(toneFrequency(file.firstChannel, file.sampleRate), ToneHz, ToneHz / 100);

    // Playing: only the call is heard on the monitor once the tone has stopped and drained.
    tone.stop();
    processEventsFor(500ms);
    QProcess monitor;
    monitor.start(tool("parecord"),
                  {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                   QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                   QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=50")});
    ASSERT_TRUE(monitor.waitForStarted(10000)) << monitor.errorString().toStdString();
    QByteArray heard;
    const auto listen = [&](std::chrono::milliseconds time) {
        processEventsUntil(
            [&] {
                heard += monitor.readAllStandardOutput();
                return false;
            },
            time);
    };
    listen(500ms);
    press(window, "F8");
    listen(1500ms);
    screenshot(window, "end_to_end_playing.png");
    listen(std::chrono::milliseconds(namedMs) + 1000ms);
    monitor.terminate();
    monitor.waitForFinished(10000);
    heard += monitor.readAllStandardOutput();

    const std::vector<double> samples =
        firstChannelOfPcm(heard.constData(), std::size_t(heard.size()), 16, 1);
    EXPECT_NEAR(toneFrequency(samples, 44100), ToneHz, ToneHz / 100)
        << "the played call on the monitor, " << samples.size() << " samples";
    EXPECT_GT(soundingSeconds(samples, 44100), namedMs / 1000.0 - 0.5)
        << "the whole call was heard, not what was left of the tone";

    // The session's ending signal ends it as File > Exit does.
    program->terminate();
    ASSERT_TRUE(program->waitForFinished(10000)) << "the program ended on SIGTERM";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << programOutput();
    EXPECT_EQ(callFiles(callsFolder()), QStringList{call}) << "the call is kept as it was";
}

} // namespace
