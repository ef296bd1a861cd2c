#include "app/settings/recording_settings.h"

#include "app/hosts/recorder.h"
#include "app/settings/setting_keys.h"
#include "app/settings/settings_step.h"
#include "platform/ole/dispatch_client.h"
#include "platform/settings_store/settings_store.h"

#include <QLabel>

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

std::int32_t readNumber(DispatchClient &tapevine, DISPID member)
{
    std::int32_t n = 0;
    const HRESULT hr = tapevine.get(member).toI4(&n);
    if (failed(hr))
        throw AutomationError(hr, QStringLiteral("member %1 read back no number").arg(member));
    return n;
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

void ApplyRecordingSettings(DispatchClient &tapevine, QLabel *lblRecord, TriggerTable &triggers)
{
    settingsStep("SamplesPerSec", [&] {
        tapevine.put(Tapevine1::SamplesPerSec, Variant::fromI4(sampleRateFromSetting(
                                                   readRecordProperty(setting_keys::Samples))));
    });
    settingsStep("BitsPerSample", [&] {
        tapevine.put(Tapevine1::BitsPerSample,
                     Variant::fromI2(std::int16_t(
                         bitsPerSampleFromSetting(readRecordProperty(setting_keys::Bits)))));
    });
    settingsStep("Channels", [&] {
        tapevine.put(Tapevine1::Channels, Variant::fromI2(std::int16_t(channelsFromSetting(
                                              readRecordProperty(setting_keys::Channels)))));
    });

    triggers = triggerTableFromSettings();

    // The recorder corrects what it cannot record, so the buffer and the caption follow what
    // it reports rather than what it was given.
    settingsStep("BufferSize", [&] {
        const std::int64_t size = std::int64_t(readNumber(tapevine, Tapevine1::SamplesPerSec)) * 4;
        if (size > std::numeric_limits<std::int32_t>::max() ||
            size < std::numeric_limits<std::int32_t>::min())
            throw AutomationError(DISP_E_TYPEMISMATCH,
                                  QStringLiteral("four times the rate is beyond 32 bits"));
        tapevine.put(Tapevine1::BufferSize, Variant::fromI4(std::int32_t(size)));
    });
    settingsStep("lblRecord", [&] {
        const std::int32_t rate = readNumber(tapevine, Tapevine1::SamplesPerSec);
        const std::int32_t bits = readNumber(tapevine, Tapevine1::BitsPerSample);
        const std::int32_t channels = readNumber(tapevine, Tapevine1::Channels);
        if (lblRecord)
            lblRecord->setText(recordFormatCaption(rate, bits, channels));
    });
}
