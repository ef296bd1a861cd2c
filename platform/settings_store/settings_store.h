#pragma once

#include "platform/ini/ini_text.h"

#include <QList>
#include <QString>

// The per-user settings store: text values addressed by application name, section and key,
// kept between runs in one file per application in the XDG configuration folder,
// <config>/<application>/settings.ini (~/.config/Ondavox/settings.ini for the program).
//
// Every call reads the file, so two instances and a hand edit are seen at once; it is parsed
// again only when its bytes changed, and names are looked up in a hash, so a store of any
// size it may hold costs about one read of the file per call. A write replaces the whole file
// atomically (a new file renamed over the old), so a crash or a full disk during a save
// leaves the previous store whole, and it keeps every line of the file it does not write:
// comments, lines it does not understand, lines in another encoding. A missing file reads as
// empty. A file that is there but cannot be taken as a store (a link, whatever it names, a
// file another user owns, a named pipe, a file too large to be one, bytes that are not text,
// such as UTF-16 or binary data) is kept as it is and never written over: every read gives
// its default, every write fails, and the reason is logged once as a warning on the
// platform.settings category. Nothing here throws.
namespace settings_store {

using SettingEntry = ini::Entry;

// The configuration folder in use: the one set for tests, else the user's XDG configuration
// folder (XDG_CONFIG_HOME, by default ~/.config). An empty folder restores the default.
QString folder();
void setFolder(const QString &folder);
// The store file of an application; empty for a name that is not a plain folder name.
QString filePath(const QString &application);

// The stored text, or defaultValue where the key (or the whole store) is absent.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue = QString());
// The same with a number for default, turned into decimal text.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    int defaultValue);
// Creates or replaces the value. False when it could not be saved; the store is then as it was.
bool WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);

// One value for WriteSettings.
struct SettingValue
{
    QString section;
    QString key;
    QString value;
};
// How a write went: saved, or why not, in words with the system's reason, for whoever must be
// told.
struct WriteResult
{
    QString error;

    bool saved() const { return error.isEmpty(); }
};
// Creates or replaces the values, in their order, in one save: all of them are stored or, when
// the store cannot take them, none, and the store is as it was.
WriteResult WriteSettings(const QString &application, const QList<SettingValue> &values);
// All entries of a section, in the order their keys were first written; empty where the
// section is absent.
QList<SettingEntry> ReadSection(const QString &application, const QString &section);

} // namespace settings_store
