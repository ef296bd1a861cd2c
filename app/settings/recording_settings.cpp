#include "app/settings/recording_settings.h"

#include "app/hosts/recorder.h"
#include "app/settings/setting_keys.h"
#include "app/settings/settings_step.h"
#include "platform/ole/automation_error.h"
#include "platform/settings_store/settings_store.h"

#include <algorithm>
#include <limits>

namespace {

template <std::size_t N> int choice(const std::array<int, N> &list, const QString &stored)
{
    const std::optional<int> index = storedNumber(stored);
    return index && *index >= 0 && *index < int(N) ? list[std::size_t(*index)] : list[0];
}

// Where a quantity stands in its list; -1, which reads back as the first choice, for one that
// is not listed.
template <std::size_t N> int indexOf(const std::array<int, N> &list, int quantity)
{
    const auto found = std::find(list.begin(), list.end(), quantity);
    return found == list.end() ? -1 : int(found - list.begin());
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

RecordingSettings storedRecordingSettings()
{
    RecordingSettings settings;
    settings.samplesPerSec = sampleRateFromSetting(readRecordProperty(setting_keys::Samples));
    settings.bitsPerSample = bitsPerSampleFromSetting(readRecordProperty(setting_keys::Bits));
    settings.channels = channelsFromSetting(readRecordProperty(setting_keys::Channels));
    // The name as stored: whether the source is there is for the next Record to find out.
    settings.inputDevice = readRecordProperty(setting_keys::InputDevice);
    settings.preRollMs = preRollMsFromSetting(readRecordProperty(setting_keys::PreRollMs));

    const QList<settings_store::SettingEntry> stored =
        settings_store::ReadSection(setting_keys::Application, setting_keys::Triggers);
    for (std::size_t i = 0; i < settings.triggers.size(); ++i) {
        if (qsizetype(i) >= stored.size())
            break;
        const std::optional<int> n = storedNumber(stored[qsizetype(i)].value);
        // A number too large for the table's 16 bits is no action number at all, and
        // clipping it could make it one.
        if (n && *n >= 0 && *n <= std::numeric_limits<std::int16_t>::max())
            settings.triggers[i] = std::int16_t(*n);
    }
    return settings;
}

settings_store::WriteResult storeRecordingSettings(const RecordingSettings &settings)
{
    const auto property = [](const QString &key, const QString &value) {
        return settings_store::SettingValue{setting_keys::RecordProperties, key, value};
    };
    QList<settings_store::SettingValue> values = {
        property(setting_keys::Samples,
                 QString::number(indexOf(SampleRateChoices, settings.samplesPerSec))),
        property(setting_keys::Bits,
                 QString::number(indexOf(BitsPerSampleChoices, settings.bitsPerSample))),
        property(setting_keys::Channels,
                 QString::number(indexOf(ChannelChoices, settings.channels))),
        property(setting_keys::InputDevice, settings.inputDevice),
        property(setting_keys::PreRollMs, QString::number(settings.preRollMs)),
    };
    for (std::size_t n = 0; n < settings.triggers.size(); ++n)
        values.append({setting_keys::Triggers, setting_keys::triggerKey(int(n) + 1),
                       QString::number(settings.triggers[n])});
    return settings_store::WriteSettings(setting_keys::Application, values);
}

TriggerTable triggerTableOf(const RecordingSettings &settings)
{
    TriggerTable table = settings.triggers;
    for (std::int16_t &action : table)
        action = std::max(action, std::int16_t(TriggerInactive));
    return table;
}

QString recordFormatCaption(int samplesPerSec, int bitsPerSample, int channels)
{
    QString rate = QString::number(samplesPerSec);
    rate.chop(3);
    return QStringLiteral("%1/%2/%3").arg(rate).arg(bitsPerSample).arg(channels);
}

QString recordFormatInWords(int samplesPerSec, int bitsPerSample, int channels)
{
    // Kilohertz with the decimals the rate has: 8 kHz, 11.025 kHz, 44.1 kHz.
    QString rate = QString::number(samplesPerSec / 1000.0, 'f', 3);
    while (rate.endsWith(u'0'))
        rate.chop(1);
    if (rate.endsWith(u'.'))
        rate.chop(1);
    const QString layout = channels == 1   ? QStringLiteral("mono")
                           : channels == 2 ? QStringLiteral("stereo")
                                           : QStringLiteral("%1 channels").arg(channels);
    return QStringLiteral("%1 kHz, %2 bit, %3").arg(rate).arg(bitsPerSample).arg(layout);
}

RecordFormat ApplyRecordingSettings(RecorderHost *tapevine, const RecordingSettings &settings)
{
    // Without a recorder its steps are passed over; the caption does not need it.
    const auto recorderStep = [tapevine](const char *what, const auto &step) {
        if (tapevine)
            programStep(lcSettings, what, [&] { step(*tapevine); });
    };

    recorderStep("SamplesPerSec", [&](RecorderHost &recorder) {
        recorder.setSamplesPerSec(settings.samplesPerSec);
    });
    recorderStep("BitsPerSample", [&](RecorderHost &recorder) {
        recorder.setBitsPerSample(std::int16_t(settings.bitsPerSample));
    });
    recorderStep("Channels", [&](RecorderHost &recorder) {
        recorder.setChannels(std::int16_t(settings.channels));
    });
    recorderStep("InputDevice",
                 [&](RecorderHost &recorder) { recorder.setInputDevice(settings.inputDevice); });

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
    recorderStep("PreRollMs",
                 [&](RecorderHost &recorder) { recorder.setPreRollMs(settings.preRollMs); });
    recorderStep("InputOpen", [](RecorderHost &recorder) { recorder.setInputOpen(true); });

    const auto shown = [&](const char *what, auto read, int asked) {
        int value = asked;
        recorderStep(what, [&](RecorderHost &recorder) { value = reported((recorder.*read)()); });
        return value;
    };
    const int rate = shown("caption rate", &RecorderHost::samplesPerSec, settings.samplesPerSec);
    const int bits = shown("caption bits", &RecorderHost::bitsPerSample, settings.bitsPerSample);
    const int channels = shown("caption channels", &RecorderHost::channels, settings.channels);
    return {recordFormatCaption(rate, bits, channels), recordFormatInWords(rate, bits, channels)};
}
