#include "app/settings/recording_settings.h"

#include "app/hosts/recorder.h"
#include "app/settings/setting_keys.h"
#include "app/settings/settings_step.h"
#include "platform/ole/dispatch_client.h"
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

QString ApplyRecordingSettings(DispatchClient *tapevine, TriggerTable &triggers)
{
    // Without a recorder its steps are passed over; the triggers and the caption do not need it.
    const auto recorderStep = [tapevine](const char *what, const auto &step) {
        if (tapevine)
            programStep(lcSettings, what, [&] { step(*tapevine); });
    };

    const int rate = sampleRateFromSetting(readRecordProperty(setting_keys::Samples));
    recorderStep("SamplesPerSec", [&](DispatchClient &recorder) {
        recorder.put(RecorderHost::SamplesPerSec, Variant::fromI4(rate));
    });
    const int bits = bitsPerSampleFromSetting(readRecordProperty(setting_keys::Bits));
    recorderStep("BitsPerSample", [&](DispatchClient &recorder) {
        recorder.put(RecorderHost::BitsPerSample, Variant::fromI2(std::int16_t(bits)));
    });
    const int channels = channelsFromSetting(readRecordProperty(setting_keys::Channels));
    recorderStep("Channels", [&](DispatchClient &recorder) {
        recorder.put(RecorderHost::Channels, Variant::fromI2(std::int16_t(channels)));
    });

    triggers = triggerTableFromSettings();

    // The recorder corrects what it cannot record, so the buffer and the caption follow what
    // it reports rather than what it was given.
    recorderStep("BufferSize", [&](DispatchClient &recorder) {
        const std::int64_t size =
            std::int64_t(readNumber(recorder, RecorderHost::SamplesPerSec)) * 4;
        if (size > std::numeric_limits<std::int32_t>::max() ||
            size < std::numeric_limits<std::int32_t>::min())
            throw AutomationError(DISP_E_TYPEMISMATCH,
                                  QStringLiteral("four times the rate is beyond 32 bits"));
        recorder.put(RecorderHost::BufferSize, Variant::fromI4(std::int32_t(size)));
    });
    const auto reported = [&](const char *what, DISPID member, int asked) {
        int value = asked;
        recorderStep(what, [&](DispatchClient &recorder) { value = readNumber(recorder, member); });
        return value;
    };
    return recordFormatCaption(reported("caption rate", RecorderHost::SamplesPerSec, rate),
                               reported("caption bits", RecorderHost::BitsPerSample, bits),
                               reported("caption channels", RecorderHost::Channels, channels));
}
