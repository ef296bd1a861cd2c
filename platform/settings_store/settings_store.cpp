#include "platform/settings_store/settings_store.h"

#include "platform/ini/store_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSettingsStore, "platform.settings", QtInfoMsg)

namespace settings_store {

namespace {

using ini::IniText;
using ini::StoreFile;

// The program calls from its GUI thread only, but the folder and a read-modify-write are
// guarded anyway: platform code does not assume its callers' threads.
QMutex storeMutex;
QString folderOverride;

bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

QString folderLocked()
{
    if (!folderOverride.isEmpty())
        return folderOverride;
    // The generic location, not the per-application one: the store is addressed by the
    // application name it is given, so the program, its tests and any tool find the same file
    // whatever their own application names are.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString filePathLocked(const QString &application)
{
    if (!plainName(application))
        return QString();
    return folderLocked() + u'/' + application + QLatin1String("/settings.ini");
}

StoreFile load(const QString &path)
{
    StoreFile file = ini::readStoreFile(path);
    if (file.state == StoreFile::State::Unreadable)
        qCDebug(lcSettingsStore) << "cannot read" << path << file.error;
    return file;
}

IniText readStore(const QString &application)
{
    const QString path = filePathLocked(application);
    if (path.isEmpty())
        return IniText();
    const StoreFile file = load(path);
    return file.state == StoreFile::State::Read ? IniText::parse(file.bytes) : IniText();
}

} // namespace

QString folder()
{
    QMutexLocker lock(&storeMutex);
    return folderLocked();
}

void setFolder(const QString &folder)
{
    QMutexLocker lock(&storeMutex);
    folderOverride = folder;
}

QString filePath(const QString &application)
{
    QMutexLocker lock(&storeMutex);
    return filePathLocked(application);
}

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    QMutexLocker lock(&storeMutex);
    return readStore(application).value(section, key).value_or(defaultValue);
}

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    int defaultValue)
{
    return ReadSetting(application, section, key, QString::number(defaultValue));
}

QList<SettingEntry> ReadSection(const QString &application, const QString &section)
{
    QMutexLocker lock(&storeMutex);
    return readStore(application).entries(section);
}

bool WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value)
{
    QMutexLocker lock(&storeMutex);
    const QString path = filePathLocked(application);
    if (path.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty()) {
        qCDebug(lcSettingsStore) << "refused to write" << application << section << key;
        return false;
    }
    const QString folderPath = QFileInfo(path).path();
    if (!QDir().mkpath(folderPath)) {
        qCDebug(lcSettingsStore) << "cannot create" << folderPath;
        return false;
    }
    // A store that exists but cannot be read is not overwritten: its other values would be lost.
    const StoreFile before = load(path);
    if (before.state == StoreFile::State::Unreadable)
        return false;
    IniText ini = IniText::parse(before.bytes);
    ini.setValue(section, key, value);
    const QByteArray after = ini.toText();
    if (after == before.bytes)
        return true;

    QString why;
    if (!ini::saveStoreFile(path, after, &why)) {
        qCDebug(lcSettingsStore) << "cannot save" << path << why;
        return false;
    }
    return true;
}

} // namespace settings_store
