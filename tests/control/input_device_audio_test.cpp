// The recorder's input chosen by the host: a source other than the default one, a source that
// has gone since it was chosen, and what the server is told about the stream, against the
// server test.sh runs, with a null sink of the test's own beside its default one.
#include "tests/control/audio_recording.h"
#include "tests/support/log_capture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;
constexpr auto RecordingTime = 1500ms;

// What pactl printed, or none where it failed.
std::optional<QString> pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

double peak(const std::vector<double> &samples)
{
    double p = 0;
    for (double s : samples)
        p = std::max(p, std::abs(s));
    return p;
}

// A second null sink, for as long as it lives; while it is the default sink, what a test plays
// goes into it and so reaches its monitor alone, not the server's default source.
class SecondSink
{
public:
    static constexpr const char *Name = "ondavox_chosen";
    static constexpr const char *Monitor = "ondavox_chosen.monitor";

    SecondSink()
        : m_defaultSink(pactl({"get-default-sink"}).value_or(QString())),
          m_module(
              pactl({"load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(Name),
                     "sink_properties=device.description=Chosen"})
                  .value_or(QString()))
    {
    }
    ~SecondSink()
    {
        if (!m_module.isEmpty())
            pactl({"unload-module", m_module});
        pactl({"set-default-sink", m_defaultSink});
    }
    SecondSink(const SecondSink &) = delete;
    SecondSink &operator=(const SecondSink &) = delete;

    bool loaded() const { return !m_module.isEmpty(); }
    bool makeDefault() const { return pactl({"set-default-sink", Name}).has_value(); }
    void unload()
    {
        pactl({"unload-module", m_module});
        m_module.clear();
    }

private:
    QString m_defaultSink;
    QString m_module;
};

// Records through the control from `source` (empty: the default source) for RecordingTime and
// reads the file back into `file`; runs `whileRecording` halfway through.
void recordFrom(const QString &source, SoundFile *file,
                const std::function<void()> &whileRecording = {})
{
    AudioRecording recording;
    ASSERT_NO_FATAL_FAILURE(recording.make(44100, 16, 2, 44100));
    recording.ctrl().properties().InputDevice = source;
    ASSERT_EQ(recording.ctrl().RecordStart(), -1);
    processEventsFor(RecordingTime / 2);
    if (whileRecording)
        whileRecording();
    processEventsFor(RecordingTime / 2);
    ASSERT_EQ(recording.ctrl().RecordStop(), -1);
    *file = readSoundFile(recording.path);
    ASSERT_TRUE(file->opened) << file->error.toStdString();
}

TEST(InputDeviceAudio, RecordsFromTheChosenSourceAndTellsTheServerWhoseStreamItIs)
{
    REQUIRE_SOUND_SERVER();
    SecondSink chosen;
    ASSERT_TRUE(chosen.loaded()) << "pactl cannot load a second null sink";
    ASSERT_TRUE(chosen.makeDefault());
    TonePlayer tone(ToneHz, 30);
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();
    processEventsFor(200ms);

    QString outputs;
    SoundFile fromChosen;
    ASSERT_NO_FATAL_FAILURE(recordFrom(QString::fromLatin1(SecondSink::Monitor), &fromChosen, [&] {
        outputs = pactl({"list", "source-outputs"}).value_or(QStringLiteral("pactl failed"));
    }));
    EXPECT_NEAR(toneFrequency(fromChosen.firstChannel, 44100), ToneHz, ToneHz / 100);
    EXPECT_NEAR(peak(fromChosen.firstChannel), 0.5, 0.1);

    EXPECT_TRUE(outputs.contains(QStringLiteral("media.role = \"production\"")))
        << outputs.toStdString();
    EXPECT_TRUE(outputs.contains(QStringLiteral("application.id = \"ondavox\"")));
    EXPECT_TRUE(outputs.contains(QStringLiteral("application.icon_name = \"ondavox\"")));

    // The same moment from the default source, which the tone does not reach.
    SoundFile fromDefault;
    ASSERT_NO_FATAL_FAILURE(recordFrom(QString(), &fromDefault));
    EXPECT_GT(fromDefault.frames, 0);
    EXPECT_LT(peak(fromDefault.firstChannel), 0.01) << "the default source has the tone";
}

TEST(InputDeviceAudio, ASourceThatIsGoneGivesTheDefaultSourceWithAWarning)
{
    REQUIRE_SOUND_SERVER();
    SecondSink gone;
    ASSERT_TRUE(gone.loaded()) << "pactl cannot load a second null sink";
    gone.unload();
    TonePlayer tone(ToneHz, 30);
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();
    processEventsFor(200ms);

    LogCapture log("platform.wavein.pulse");
    SoundFile file;
    ASSERT_NO_FATAL_FAILURE(recordFrom(QString::fromLatin1(SecondSink::Monitor), &file));
    EXPECT_NEAR(toneFrequency(file.firstChannel, 44100), ToneHz, ToneHz / 100);
    EXPECT_NEAR(peak(file.firstChannel), 0.5, 0.1);
    const QStringList warned = log.lines().filter(QString::fromLatin1(SecondSink::Monitor));
    ASSERT_EQ(warned.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(warned.front().contains(QStringLiteral("recording from the default source")))
        << warned.front().toStdString();
}

} // namespace
