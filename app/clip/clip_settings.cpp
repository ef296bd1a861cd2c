/*
 * Keeps the levelling choice as the text 0 or 1 in the settings store.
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
    // A failed write is only logged: the clip being saved keeps its choice, and just the next
    // dialog may open with the older one.
    if (!settings_store::WriteSetting(setting_keys::Application, setting_keys::Clip,
                                      setting_keys::Level,
                                      level ? QStringLiteral("1") : QStringLiteral("0")))
        qCWarning(lcClip) << "the choice of levelling could not be saved";
}
