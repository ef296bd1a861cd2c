#include "platform/settings_store/settings_store.h"

#include "platform/ini/store_file.h"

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

// The store as its file holds it: read at every call, so that a hand edit or another instance
// is seen at once, but parsed only when the bytes differ from those parsed last.
struct Store
{
    QString path;
    StoreFile file;
    // Why the file is kept as it is and not used, when it is not; then every read gives its
    // default and every write is refused, since a rewrite would lose what the file holds.
    QString refusal;
    IniText text;
};

Store cached;

const Store &current(const QString &path)
{
    StoreFile file = ini::readStoreFile(path);
    if (cached.path == path && cached.file.state == file.state && cached.file.bytes == file.bytes &&
        cached.file.error == file.error)
        return cached;

    Store store{path, std::move(file), QString(), IniText()};
    if (store.file.state == StoreFile::State::Unreadable) {
        store.refusal = store.file.error;
    } else if (const auto why = ini::whyNotText(store.file.bytes)) {
        store.refusal = QStringLiteral("it is not text: ") + *why;
    } else {
        store.text = IniText::parse(store.file.bytes);
    }
    if (!store.refusal.isEmpty())
        qCWarning(lcSettingsStore).noquote()
            << "Settings store" << path << "cannot be used," << store.refusal
            << "- it is kept as it is, and every setting takes its default until it is mended";
    cached = std::move(store);
    return cached;
}

const IniText &readStore(const QString &application)
{
    static const IniText empty;
    const QString path = filePathLocked(application);
    return path.isEmpty() ? empty : current(path).text;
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
    const WriteResult result = WriteSettings(application, {{section, key, value}});
    if (!result.saved())
        qCDebug(lcSettingsStore).noquote()
            << "not written:" << section << key << "-" << result.error;
    return result.saved();
}

WriteResult WriteSettings(const QString &application, const QList<SettingValue> &values)
{
    QMutexLocker lock(&storeMutex);
    const QString path = filePathLocked(application);
    if (path.isEmpty())
        return {QStringLiteral("\"%1\" is no name for a store").arg(application)};
    for (const SettingValue &entry : values) {
        if (entry.section.trimmed().isEmpty() || entry.key.trimmed().isEmpty())
            return {QStringLiteral("a setting needs a section and a key")};
    }
    QString why;
    if (!ini::makeStoreFolder(QFileInfo(path).path(), &why))
        return {QStringLiteral("the folder of %1 cannot be made: %2").arg(path, why)};
    const Store &before = current(path);
    if (!before.refusal.isEmpty())
        return {QStringLiteral("%1 cannot be used as the store: %2").arg(path, before.refusal)};
    IniText text = before.text;
    for (const SettingValue &entry : values)
        text.setValue(entry.section, entry.key, entry.value);
    QByteArray after = text.toText();
    if (after == before.file.bytes)
        return {};

    if (!ini::saveStoreFile(path, after, &why))
        return {QStringLiteral("%1 cannot be saved: %2").arg(path, why)};
    // What was saved is what the next read finds, so it is not parsed again.
    cached.file = StoreFile{StoreFile::State::Read, std::move(after), QString()};
    cached.text = std::move(text);
    return {};
}

} // namespace settings_store
