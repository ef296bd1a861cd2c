#include "platform/settings_store/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSettingsStore, "platform.settings")

namespace settings_store {

namespace {

// Far beyond what the program writes: a larger file is not our store, and reading it would
// only hold up start-up.
constexpr qint64 MaximumStoreSize = 1 << 20;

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

enum class Load { Absent, Read, Unreadable };

Load load(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.exists())
        return Load::Absent;
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcSettingsStore) << "cannot read" << path << file.errorString();
        return Load::Unreadable;
    }
    *bytes = file.read(MaximumStoreSize + 1);
    if (bytes->size() > MaximumStoreSize) {
        // Not a store, and not one to write over either.
        qCDebug(lcSettingsStore) << path << "is too large to be a settings store; ignored";
        bytes->clear();
        return Load::Unreadable;
    }
    return Load::Read;
}

IniText readStore(const QString &application)
{
    const QString path = filePathLocked(application);
    QByteArray bytes;
    if (path.isEmpty() || load(path, &bytes) != Load::Read)
        return IniText();
    return IniText::parse(bytes);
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
    QByteArray before;
    // A store that exists but cannot be read is not overwritten: its other values would be lost.
    if (load(path, &before) == Load::Unreadable)
        return false;
    IniText ini = IniText::parse(before);
    ini.setValue(section, key, value);
    const QByteArray after = ini.toText();
    if (after == before)
        return true;

    QSaveFile file(path);
    // Flushed before the commit: Qt 6.4 renames the new file into place even when the flush
    // inside commit() wrote only part of it, which would trade a whole store for a cut one.
    if (!file.open(QIODevice::WriteOnly) || file.write(after) != after.size() || !file.flush() ||
        !file.commit()) {
        qCDebug(lcSettingsStore) << "cannot save" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace settings_store
