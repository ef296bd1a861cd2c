/*
 * Keeps the operator's clip choices in the settings store, under the Clip section: whether to
 * level, and the codec and folder of the playout copy. Values are text and are trimmed when read,
 * so stray spaces do not matter.
 */
#include "app/clip/clip_settings.h"

#include "app/log_categories.h"

#include "platform/settings_store/settings_store.h"

bool ReadClipLevelling()
{
    // Anything but a 0 levels, as levelled is what goes on air.
    return settings_store::ReadSetting(setting_keys::Application, setting_keys::Clip,
                                       setting_keys::Level, 1)
               .trimmed() != QLatin1String("0");
}

void SaveClipLevelling(bool level)
{
    // Writes the same "0" that ReadClipLevelling() compares with. A failed write is only logged;
    // the caller is not told.
    if (!settings_store::WriteSetting(setting_keys::Application, setting_keys::Clip,
                                      setting_keys::Level,
                                      level ? QStringLiteral("1") : QStringLiteral("0")))
        qCWarning(lcClip) << "the choice of levelling could not be saved";
}

HandOverSetting ReadHandOver()
{
    const auto read = [](const QString &key) {
        return settings_store::ReadSetting(setting_keys::Application, setting_keys::Clip, key)
            .trimmed();
    };
    HandOverSetting setting;
    const QString codec = read(setting_keys::HandOver);
    // Case is ignored, so "flac" and "Mp3" count. Other text leaves the codec as HandOverSetting
    // starts it, and the folder is read either way.
    if (codec.compare(QLatin1String("FLAC"), Qt::CaseInsensitive) == 0)
        setting.codec = encoder::Codec::Flac;
    else if (codec.compare(QLatin1String("MP3"), Qt::CaseInsensitive) == 0)
        setting.codec = encoder::Codec::Mp3;
    setting.folder = read(setting_keys::HandOverFolder);
    return setting;
}
