#include "platform/ole/class_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QtDebug>

#include <functional>
#include <map>
#include <mutex>
#include <tuple>

// The file is a small INI-like text, one section per entry:
//
//   [Class {clsid}]        Module, ProgId, TypeName, Control, StatusBits, ToolboxBitmap,
//                          Insertable, TypeLib, TypeLibVersion
//   [ProgId name]          Class
//   [TypeLib {libid} M.m]  Module, Description
//
// Values are written as they are, with backslash, line feed and carriage return escaped as
// \\, \n and \r. Reading is strict: a file with anything it does not understand (a stray
// line, a bad class id, a missing module, the same entry twice) counts as no registry at all,
// since guessing at half an entry could start the wrong module. Keys it does not know are
// skipped, so a newer program's file still reads.
namespace ole {
namespace {

using TypeLibKey = std::tuple<GUID, std::uint16_t, std::uint16_t>;

struct Registry
{
    std::map<CLSID, ClassEntry> classes;
    std::map<QString, CLSID> progIds;
    std::map<TypeLibKey, TypeLibEntry> typeLibs;
};

// Guards the path override and serialises this process's read-modify-write cycles; the lock
// file beside the registry does the same between processes.
std::mutex registryMutex;
QString overridePath;

QString currentPath()
{
    std::lock_guard lock(registryMutex);
    if (!overridePath.isEmpty())
        return overridePath;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ondavox-objects/registry.ini");
}

QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

std::optional<QString> unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        if (value[i] == u'\\')
            out += u'\\';
        else if (value[i] == u'n')
            out += u'\n';
        else if (value[i] == u'r')
            out += u'\r';
        else
            return std::nullopt;
    }
    return out;
}

std::optional<bool> parseBool(const QString &value)
{
    if (value == QLatin1String("true") || value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// "major.minor", both decimal.
bool parseVersion(const QString &value, std::uint16_t *major, std::uint16_t *minor)
{
    const QStringList parts = value.split(u'.');
    if (parts.size() != 2)
        return false;
    bool okMajor = false, okMinor = false;
    const ushort ma = parts[0].toUShort(&okMajor);
    const ushort mi = parts[1].toUShort(&okMinor);
    if (!okMajor || !okMinor)
        return false;
    *major = ma;
    *minor = mi;
    return true;
}

QString versionText(std::uint16_t major, std::uint16_t minor)
{
    return QString::number(major) + u'.' + QString::number(minor);
}

using Section = std::map<QString, QString>;

// One section's keys into the registry; false when the section is not a valid entry.
bool addSection(Registry &registry, const QString &header, const Section &keys)
{
    const qsizetype space = header.indexOf(u' ');
    if (space < 0)
        return false;
    const QString kind = header.left(space);
    const QString name = header.mid(space + 1);
    auto value = [&keys](const char *key) -> const QString * {
        auto it = keys.find(QLatin1String(key));
        return it == keys.end() ? nullptr : &it->second;
    };

    if (kind == QLatin1String("Class")) {
        const auto clsid = GUID::fromString(name);
        const QString *module = value("Module");
        if (!clsid || !module || module->isEmpty() || registry.classes.count(*clsid))
            return false;
        ClassEntry entry;
        entry.clsid = *clsid;
        entry.modulePath = *module;
        if (const QString *v = value("ProgId"))
            entry.progId = *v;
        if (const QString *v = value("TypeName"))
            entry.typeName = *v;
        if (const QString *v = value("Control")) {
            const auto b = parseBool(*v);
            if (!b)
                return false;
            entry.control = *b;
        }
        if (const QString *v = value("Insertable")) {
            const auto b = parseBool(*v);
            if (!b)
                return false;
            entry.insertable = *b;
        }
        bool ok = true;
        if (const QString *v = value("StatusBits"))
            entry.statusBits = v->toUInt(&ok, 0);
        if (!ok)
            return false;
        if (const QString *v = value("ToolboxBitmap"))
            entry.toolboxBitmap = v->toInt(&ok);
        if (!ok)
            return false;
        if (const QString *v = value("TypeLib")) {
            const auto lib = GUID::fromString(*v);
            if (!lib)
                return false;
            entry.typeLib = *lib;
        }
        if (const QString *v = value("TypeLibVersion")) {
            if (!parseVersion(*v, &entry.typeLibMajor, &entry.typeLibMinor))
                return false;
        }
        registry.classes.emplace(entry.clsid, entry);
        return true;
    }

    if (kind == QLatin1String("ProgId")) {
        const QString *cls = value("Class");
        const auto clsid = cls ? GUID::fromString(*cls) : std::nullopt;
        if (name.isEmpty() || !clsid || registry.progIds.count(name))
            return false;
        registry.progIds.emplace(name, *clsid);
        return true;
    }

    if (kind == QLatin1String("TypeLib")) {
        const qsizetype split = name.indexOf(u' ');
        if (split < 0)
            return false;
        TypeLibEntry entry;
        const auto libId = GUID::fromString(name.left(split));
        if (!libId || !parseVersion(name.mid(split + 1), &entry.major, &entry.minor))
            return false;
        entry.libId = *libId;
        const QString *module = value("Module");
        if (!module || module->isEmpty())
            return false;
        entry.modulePath = *module;
        if (const QString *v = value("Description"))
            entry.description = *v;
        const TypeLibKey key{entry.libId, entry.major, entry.minor};
        if (registry.typeLibs.count(key))
            return false;
        registry.typeLibs.emplace(key, entry);
        return true;
    }

    // A kind of entry this program does not know: leave it out rather than refuse the file.
    return true;
}

std::optional<Registry> parse(const QByteArray &bytes)
{
    Registry registry;
    QString header;
    Section keys;
    bool inSection = false;

    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                return std::nullopt;
            if (inSection && !addSection(registry, header, keys))
                return std::nullopt;
            header = trimmed.mid(1, trimmed.size() - 2);
            keys.clear();
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals <= 0)
            return std::nullopt;
        const QString key = line.left(equals).trimmed();
        const auto value = unescaped(QStringView(line).mid(equals + 1));
        if (key.isEmpty() || !value || keys.count(key))
            return std::nullopt;
        keys.emplace(key, *value);
    }
    if (inSection && !addSection(registry, header, keys))
        return std::nullopt;
    return registry;
}

QByteArray serialise(const Registry &registry)
{
    QString out = QStringLiteral(
        "# Ondavox object registry: the classes, ProgIDs and type libraries of the installed\n"
        "# controls. Written by their registration; each change rewrites the whole file.\n");
    auto line = [&out](const char *key, const QString &value) {
        out += QLatin1String(key) + u'=' + escaped(value) + u'\n';
    };
    for (const auto &[clsid, entry] : registry.classes) {
        out += QStringLiteral("\n[Class ") + clsid.toString() + QStringLiteral("]\n");
        line("Module", entry.modulePath);
        if (!entry.progId.isEmpty())
            line("ProgId", entry.progId);
        line("TypeName", entry.typeName);
        line("Control", entry.control ? QStringLiteral("true") : QStringLiteral("false"));
        line("StatusBits", QStringLiteral("0x%1").arg(entry.statusBits, 8, 16, QLatin1Char('0')));
        line("ToolboxBitmap", QString::number(entry.toolboxBitmap));
        line("Insertable", entry.insertable ? QStringLiteral("true") : QStringLiteral("false"));
        line("TypeLib", entry.typeLib.toString());
        line("TypeLibVersion", versionText(entry.typeLibMajor, entry.typeLibMinor));
    }
    for (const auto &[progId, clsid] : registry.progIds) {
        out += QStringLiteral("\n[ProgId ") + progId + QStringLiteral("]\n");
        line("Class", clsid.toString());
    }
    for (const auto &[key, entry] : registry.typeLibs) {
        out += QStringLiteral("\n[TypeLib ") + entry.libId.toString() + u' ' +
               versionText(entry.major, entry.minor) + QStringLiteral("]\n");
        line("Module", entry.modulePath);
        line("Description", entry.description);
    }
    return out.toUtf8();
}

// The registry as the file holds it: empty when there is no file or it is not in a form this
// program reads. nullopt when the file is there but cannot be read at all, which is no reason
// to write a new one over it.
std::optional<Registry> load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return Registry{};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Object registry %s cannot be read: %s", qPrintable(path),
                 qPrintable(file.errorString()));
        return std::nullopt;
    }
    auto registry = parse(file.readAll());
    if (!registry) {
        qWarning("Object registry %s is not in a form this program reads; it counts as empty",
                 qPrintable(path));
        return Registry{};
    }
    return registry;
}

Registry loadForReading(const QString &path)
{
    return load(path).value_or(Registry{});
}

// Reads the registry, applies change and writes the result in place of the old file. The new
// file is written beside the old one and renamed over it, so a reader sees either the whole
// old registry or the whole new one.
bool update(const std::function<bool(Registry &)> &change)
{
    const QString path = currentPath();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;

    QLockFile lockFile(path + QStringLiteral(".lock"));
    if (!lockFile.tryLock(5000))
        return false;
    std::lock_guard lock(registryMutex);

    std::optional<Registry> registry = load(path);
    if (!registry || !change(*registry))
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = serialise(*registry);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool isValidName(const QString &text)
{
    // A ProgID is the name of a section header: it has to fit on that one line.
    return !text.contains(u'\n') && !text.contains(u'\r') && text.trimmed() == text;
}

QString absoluteModulePath(const QString &modulePath)
{
    return QFileInfo(modulePath).absoluteFilePath();
}

// Puts entry in place of any earlier registration of its class, with the ProgID that named
// the earlier one dropped when it is not the new entry's.
void replaceClass(Registry &registry, const ClassEntry &entry)
{
    auto old = registry.classes.find(entry.clsid);
    if (old != registry.classes.end() && !old->second.progId.isEmpty() &&
        old->second.progId != entry.progId) {
        auto named = registry.progIds.find(old->second.progId);
        if (named != registry.progIds.end() && named->second == entry.clsid)
            registry.progIds.erase(named);
    }
    registry.classes[entry.clsid] = entry;
    if (!entry.progId.isEmpty())
        registry.progIds[entry.progId] = entry.clsid;
}

} // namespace

QString registryFilePath()
{
    return currentPath();
}

void setRegistryFilePath(const QString &path)
{
    std::lock_guard lock(registryMutex);
    overridePath = path;
}

bool registerControlClass(const QString &modulePath, const CLSID &clsid, const QString &progId,
                          const QString &typeName, int toolboxBitmap, bool insertable,
                          std::uint32_t statusBits, const GUID &typeLib, std::uint16_t major,
                          std::uint16_t minor)
{
    if (modulePath.isEmpty() || !isValidName(progId))
        return false;
    ClassEntry entry;
    entry.clsid = clsid;
    entry.modulePath = absoluteModulePath(modulePath);
    entry.progId = progId;
    entry.typeName = typeName;
    entry.control = true;
    entry.statusBits = statusBits;
    entry.toolboxBitmap = toolboxBitmap;
    entry.insertable = insertable;
    entry.typeLib = typeLib;
    entry.typeLibMajor = major;
    entry.typeLibMinor = minor;
    return update([&entry](Registry &registry) {
        replaceClass(registry, entry);
        return true;
    });
}

bool registerPropertyPageClass(const QString &modulePath, const CLSID &clsid,
                               const QString &typeName)
{
    if (modulePath.isEmpty())
        return false;
    ClassEntry entry;
    entry.clsid = clsid;
    entry.modulePath = absoluteModulePath(modulePath);
    entry.typeName = typeName;
    return update([&entry](Registry &registry) {
        replaceClass(registry, entry);
        return true;
    });
}

bool unregisterClass(const CLSID &clsid, const QString &progId)
{
    // Even with nothing to remove the file is rewritten, so a caller learns now, and not at
    // the next registration, that the registry cannot be changed.
    return update([&](Registry &registry) {
        registry.classes.erase(clsid);
        if (!progId.isEmpty()) {
            // Another class's ProgID stays: unregistering one class must not break another.
            auto named = registry.progIds.find(progId);
            if (named != registry.progIds.end() && named->second == clsid)
                registry.progIds.erase(named);
        }
        return true;
    });
}

bool registerTypeLib(const QString &modulePath, const GUID &libId, std::uint16_t major,
                     std::uint16_t minor, const QString &description)
{
    if (modulePath.isEmpty())
        return false;
    TypeLibEntry entry;
    entry.libId = libId;
    entry.major = major;
    entry.minor = minor;
    entry.modulePath = absoluteModulePath(modulePath);
    entry.description = description;
    return update([&entry](Registry &registry) {
        registry.typeLibs[TypeLibKey{entry.libId, entry.major, entry.minor}] = entry;
        return true;
    });
}

bool unregisterTypeLib(const GUID &libId, std::uint16_t major, std::uint16_t minor)
{
    return update([&](Registry &registry) {
        registry.typeLibs.erase(TypeLibKey{libId, major, minor});
        return true;
    });
}

std::optional<ClassEntry> findClass(const CLSID &clsid)
{
    const Registry registry = loadForReading(currentPath());
    auto it = registry.classes.find(clsid);
    if (it == registry.classes.end())
        return std::nullopt;
    return it->second;
}

std::optional<CLSID> clsidFromProgId(const QString &progId)
{
    const Registry registry = loadForReading(currentPath());
    auto it = registry.progIds.find(progId);
    if (it == registry.progIds.end())
        return std::nullopt;
    return it->second;
}

std::optional<TypeLibEntry> findTypeLib(const GUID &libId, std::uint16_t major, std::uint16_t minor)
{
    const Registry registry = loadForReading(currentPath());
    auto it = registry.typeLibs.find(TypeLibKey{libId, major, minor});
    if (it == registry.typeLibs.end())
        return std::nullopt;
    return it->second;
}

} // namespace ole
