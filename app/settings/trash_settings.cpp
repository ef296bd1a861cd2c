/*
 * Turns the two day counts into decimal texts and back, each checked on its own when read, so one
 * bad text leaves the other count in force.
 */
#include "app/settings/trash_settings.h"

#include "app/settings/setting_keys.h"
#include "platform/settings_store/settings_store.h"

namespace {

int readDays(const QString &key, int defaultValue, int least)
{
    bool ok = false;
    const int days = settings_store::ReadSetting(setting_keys::Application, setting_keys::Folders,
                                                 key, defaultValue)
                         .trimmed()
                         .toInt(&ok);
    // A number out of range is not clamped: 4000 stored for TrashDays gives 7, not 3650.
    return ok && days >= least && days <= TrashSettings::MostDays ? days : defaultValue;
}

} // namespace

TrashSettings ReadTrashSettings()
{
    // Zero is accepted only for ageing out, where it means never; a stored TrashDays of 0 reads as
    // 7.
    return TrashSettings{readDays(setting_keys::TrashDays, TrashSettings::DefaultKeepDays, 1),
                         readDays(setting_keys::AgeOutDays, 0, 0)};
}

bool StoreTrashSettings(const TrashSettings &settings)
{
    using setting_keys::Folders;
    // Both values go in one call, so a single result covers the pair.
    return settings_store::WriteSettings(
               setting_keys::Application,
               {{Folders, setting_keys::TrashDays, QString::number(settings.keepDays)},
                {Folders, setting_keys::AgeOutDays, QString::number(settings.ageOutDays)}})
        .saved();
}
