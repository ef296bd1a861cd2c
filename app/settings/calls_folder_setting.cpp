/*
 * Reads and writes the calls folder entry in the settings store, falling back to the default
 * folder when the entry is missing or blank.
 */
#include "app/settings/calls_folder_setting.h"

#include "app/settings/setting_keys.h"
#include "app/settings/settings_step.h"
#include "platform/settings_store/settings_store.h"

#include <QDir>

QString CallsFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Calls");
}

CallsFolderChoice chosenCallsFolder(const QString &programFolder)
{
    const QString stored = settings_store::ReadSetting(setting_keys::Application,
                                                       setting_keys::Folders, setting_keys::Calls)
                               .trimmed();
    if (stored.isEmpty())
        return CallsFolderChoice{CallsFolder(programFolder), false};
    // An absolute entry is kept apart from the cleaning; with /opt/app as program folder,
    // ../Shared becomes /opt/Shared.
    return CallsFolderChoice{QDir::cleanPath(QDir(programFolder).absoluteFilePath(stored)), true};
}

// The folder is written exactly as given; trimming and resolving happen on reading.
bool storeCallsFolder(const QString &folder)
{
    const bool written = settings_store::WriteSetting(
        setting_keys::Application, setting_keys::Folders, setting_keys::Calls, folder);
    if (!written)
        qCWarning(lcSettings) << "cannot store the calls folder" << folder;
    return written;
}
