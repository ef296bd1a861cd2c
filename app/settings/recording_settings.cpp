#include "app/settings/recording_settings.h"

#include "app/hosts/recorder.h"
#include "app/settings/setting_keys.h"
#include "app/settings/settings_step.h"
#include "platform/ole/automation_error.h"
#include "platform/settings_store/settings_store.h"

#include <limits>

namespace {

template <std::size_t N> int choice(const std::array<int, N> &list, const QString &stored)
{
    const std::optional<int> index = storedNumber(stored);
    return index && *index >= 0 && *index < int(N) ? list[std::size_t(*index)] : list[0];
}

QString readRecordProperty(const QString &key)
{
    // An absent key reads as an empty text, which is no index and so gives the first choice.
    return settings_store::ReadSetting(setting_keys::Application, setting_keys::RecordProperties,
                                       key, QString());
}

// A part of the format the recorder reports, for a step that cannot go on without it; the step
// names it, and why it could not be read is in the hosts' log.
std::int32_t reported(std::optional<std::int32_t> value)
{
    if (!value)
        throw AutomationError(E_FAIL, QStringLiteral("the recorder does not report it"));
    return *value;
}

} // namespace

int sampleRateFromSetting(const QString &stored)
{
    return choice(SampleRateChoices, stored);
}

int bitsPerSampleFromSetting(const QString &stored)
{
    return choice(BitsPerSampleChoices, stored);
}

int channelsFromSetting(const QString &stored)
{
    return choice(ChannelChoices, stored);
}

int preRollMsFromSetting(const QString &stored)
{
    const std::optional<int> ms = storedNumber(stored);
    return ms && *ms >= 0 && *ms <= MaxPreRollMs ? *ms : 0;
}

TriggerTable triggerTableFromSettings()
{
    const QList<settings_store::SettingEntry> stored =
        settings_store::ReadSection(setting_keys::Application, setting_keys::Triggers);
    TriggerTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (qsizetype(i) >= stored.size())
            break;
        const std::optional<int> n = storedNumber(stored[qsizetype(i)].value);
        // A number too large for the table's 16 bits is no action number at all, and
        // clipping it could make it one.
        if (n && *n >= 0 && *n <= std::numeric_limits<std::int16_t>::max())
            table[i] = std::int16_t(*n);
    }
    return table;
}

QString recordFormatCaption(int samplesPerSec, int bitsPerSample, int channels)
{
    QString rate = QString::number(samplesPerSec);
    rate.chop(3);
    return QStringLiteral("%1/%2/%3").arg(rate).arg(bitsPerSample).arg(channels);
}

QString ApplyRecordingSettings(RecorderHost *tapevine, TriggerTable &triggers)
{
    // Without a recorder its steps are passed over; the triggers and the caption do not need it.
    const auto recorderStep = [tapevine](const char *what, const auto &step) {
        if (tapevine)
            programStep(lcSettings, what, [&] { step(*tapevine); });
    };

    const int rate = sampleRateFromSetting(readRecordProperty(setting_keys::Samples));
    recorderStep("SamplesPerSec", [&](RecorderHost &recorder) { recorder.setSamplesPerSec(rate); });
    const int bits = bitsPerSampleFromSetting(readRecordProperty(setting_keys::Bits));
    recorderStep("BitsPerSample",
                 [&](RecorderHost &recorder) { recorder.setBitsPerSample(std::int16_t(bits)); });
    const int channels = channelsFromSetting(readRecordProperty(setting_keys::Channels));
    recorderStep("Channels",
                 [&](RecorderHost &recorder) { recorder.setChannels(std::int16_t(channels)); });
    // The name as stored: whether the source is there is for the next Record to find out.
    const QString input = readRecordProperty(setting_keys::InputDevice);
    recorderStep("InputDevice", [&](RecorderHost &recorder) { recorder.setInputDevice(input); });

    triggers = triggerTableFromSettings();

    // The recorder corrects what it cannot record, so the buffer and the caption follow what
    // it reports rather than what it was given.
    recorderStep("BufferSize", [&](RecorderHost &recorder) {
        const std::int64_t size = std::int64_t(reported(recorder.samplesPerSec())) * 4;
        if (size > std::numeric_limits<std::int32_t>::max() ||
            size < std::numeric_limits<std::int32_t>::min())
            throw AutomationError(DISP_E_OVERFLOW,
                                  QStringLiteral("four times the rate is beyond 32 bits"));
        recorder.setBufferSize(std::int32_t(size));
    });
    // After the format, so the input opens once, in it.
    const int preRoll = preRollMsFromSetting(readRecordProperty(setting_keys::PreRollMs));
    recorderStep("PreRollMs", [&](RecorderHost &recorder) { recorder.setPreRollMs(preRoll); });
    recorderStep("InputOpen", [](RecorderHost &recorder) { recorder.setInputOpen(true); });

    const auto shown = [&](const char *what, auto read, int asked) {
        int value = asked;
        recorderStep(what, [&](RecorderHost &recorder) { value = reported((recorder.*read)()); });
        return value;
    };
    return recordFormatCaption(shown("caption rate", &RecorderHost::samplesPerSec, rate),
                               shown("caption bits", &RecorderHost::bitsPerSample, bits),
                               shown("caption channels", &RecorderHost::channels, channels));
}
