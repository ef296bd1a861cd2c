#pragma once

#include "platform/ini/ini_text.h"

#include <QList>
#include <QString>

// The per-user settings store: text values addressed by application name, section and key,
// kept between runs in one file per application in the XDG configuration folder,
// <config>/<application>/settings.ini (~/.config/Ondavox/settings.ini for the program).
//
// Every call goes to the file, so two instances and a hand edit are seen at once; a write
// replaces the whole file atomically (a new file renamed over the old), so a crash or a full
// disk during a save leaves the previous store whole. A missing file reads as empty, and a
// damaged line costs only itself: every read then gives its default. A file that is there but
// cannot be read (a named pipe, a file too large to be a store) reads as empty too and is
// never written over. Nothing here throws.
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
// All entries of a section, in the order their keys were first written; empty where the
// section is absent.
QList<SettingEntry> ReadSection(const QString &application, const QString &section);

} // namespace settings_store
