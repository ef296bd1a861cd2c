#include "platform/ole/class_registry.h"

#include "platform/ini/ini_text.h"
#include "platform/ini/store_file.h"

#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <tuple>

// The file is the stores' INI text, one section per entry:
//
//   [Class {clsid}]        Module, ProgId, TypeName, Control, StatusBits, ToolboxBitmap,
//                          Insertable, TypeLib, TypeLibVersion
//   [ProgId name]          Class
//   [TypeLib {libid} M.m]  Module, Description
//
// Reading is strict: a file with anything it does not understand (a stray line, a bad class
// id, a missing module, the same entry twice) counts as no registry at all, since guessing at
// half an entry could start the wrong module, and it is not written over either: it may be
// the only record of other modules' classes. Kinds of entry and keys it does not know are
// another program's business; they are read past and kept through every rewrite.
namespace ole {
namespace {

Q_LOGGING_CATEGORY(lcRegistry, "platform.ole.registry", QtInfoMsg)

using TypeLibKey = std::tuple<GUID, std::uint16_t, std::uint16_t>;

// What the registry's entries say, for looking classes up.
struct Registry
{
    std::map<CLSID, ClassEntry> classes;
    std::map<QString, CLSID> progIds; // by case-folded ProgID: names match without case
    std::map<TypeLibKey, TypeLibEntry> typeLibs;
};

const QString registryComment =
    QStringLiteral("Ondavox object registry: the classes, ProgIDs and type libraries of the\n"
                   "installed controls. Written by their registration; each change rewrites the\n"
                   "whole file.");

// Guards the path override and serialises this process's read-modify-write cycles; the lock
// file beside the registry does the same between processes.
std::mutex registryMutex;
QString overridePath;
// Why the registry could not be read when that was last said, so that a lookup after lookup
// of one broken registry says it once; empty after a good read, so a new fault is said again.
QString readRefusalSaid;

QString currentPath()
{
    std::lock_guard lock(registryMutex);
    if (!overridePath.isEmpty())
        return overridePath;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ondavox-objects/registry.ini");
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

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A section header's kind (the word before the first space) and the name after it.
enum class Kind { Class, ProgId, TypeLib, Other };

struct Header
{
    Kind kind = Kind::Other;
    QString name;
};

Header splitHeader(const QString &section)
{
    const qsizetype space = section.indexOf(u' ');
    if (space < 0)
        return Header{};
    const QString kind = section.left(space);
    const QString name = section.mid(space + 1);
    if (ini::sameName(kind, QStringLiteral("Class")))
        return Header{Kind::Class, name};
    if (ini::sameName(kind, QStringLiteral("ProgId")))
        return Header{Kind::ProgId, name};
    if (ini::sameName(kind, QStringLiteral("TypeLib")))
        return Header{Kind::TypeLib, name};
    return Header{};
}

// "{libid} M.m"
bool parseTypeLibName(const QString &name, GUID *libId, std::uint16_t *major, std::uint16_t *minor)
{
    const qsizetype split = name.indexOf(u' ');
    if (split < 0)
        return false;
    const auto id = GUID::fromString(name.left(split));
    if (!id || !parseVersion(name.mid(split + 1), major, minor))
        return false;
    *libId = *id;
    return true;
}

QString classSectionName(const CLSID &clsid)
{
    return QStringLiteral("Class ") + clsid.toString();
}

QString progIdSectionName(const QString &progId)
{
    return QStringLiteral("ProgId ") + progId;
}

QString typeLibSectionName(const GUID &libId, std::uint16_t major, std::uint16_t minor)
{
    return QStringLiteral("TypeLib ") + libId.toString() + u' ' + versionText(major, minor);
}

// One section's keys into the registry; the reason when the section is not a valid entry.
std::optional<QString> addSection(Registry &registry, const ini::Section &section)
{
    const Header header = splitHeader(section.name);
    auto value = [&section](const char *key) -> std::optional<QString> {
        for (const ini::Entry &entry : section.entries) {
            if (ini::sameName(entry.key, QLatin1String(key)))
                return entry.value;
        }
        return std::nullopt;
    };
    const auto refuse = [&section](const QString &what) {
        return std::optional<QString>(u'[' + section.name + QLatin1String("]: ") + what);
    };

    switch (header.kind) {
    case Kind::Class: {
        const auto clsid = GUID::fromString(header.name);
        if (!clsid)
            return refuse(QStringLiteral("not a class id"));
        const auto module = value("Module");
        if (!module || module->isEmpty())
            return refuse(QStringLiteral("no Module"));
        if (registry.classes.count(*clsid))
            return refuse(QStringLiteral("the class a second time"));
        ClassEntry entry;
        entry.clsid = *clsid;
        entry.modulePath = *module;
        entry.progId = value("ProgId").value_or(QString());
        entry.typeName = value("TypeName").value_or(QString());
        for (auto [key, flag] :
             {std::pair{"Control", &entry.control}, std::pair{"Insertable", &entry.insertable}}) {
            if (const auto v = value(key)) {
                const auto b = parseBool(*v);
                if (!b)
                    return refuse(QLatin1String(key) + QStringLiteral(" is not true or false"));
                *flag = *b;
            }
        }
        bool ok = true;
        if (const auto v = value("StatusBits"))
            entry.statusBits = v->toUInt(&ok, 0);
        if (!ok)
            return refuse(QStringLiteral("StatusBits is not a number"));
        if (const auto v = value("ToolboxBitmap"))
            entry.toolboxBitmap = v->toInt(&ok);
        if (!ok)
            return refuse(QStringLiteral("ToolboxBitmap is not a number"));
        if (const auto v = value("TypeLib")) {
            const auto lib = GUID::fromString(*v);
            if (!lib)
                return refuse(QStringLiteral("TypeLib is not a library id"));
            entry.typeLib = *lib;
        }
        if (const auto v = value("TypeLibVersion")) {
            if (!parseVersion(*v, &entry.typeLibMajor, &entry.typeLibMinor))
                return refuse(QStringLiteral("TypeLibVersion is not major.minor"));
        }
        registry.classes.emplace(entry.clsid, entry);
        return std::nullopt;
    }
    case Kind::ProgId: {
        const auto cls = value("Class");
        const auto clsid = cls ? GUID::fromString(*cls) : std::nullopt;
        if (header.name.isEmpty())
            return refuse(QStringLiteral("a ProgID without a name"));
        if (!clsid)
            return refuse(QStringLiteral("no class id"));
        if (!registry.progIds.emplace(header.name.toCaseFolded(), *clsid).second)
            return refuse(QStringLiteral("the ProgID a second time"));
        return std::nullopt;
    }
    case Kind::TypeLib: {
        TypeLibEntry entry;
        if (!parseTypeLibName(header.name, &entry.libId, &entry.major, &entry.minor))
            return refuse(QStringLiteral("not a library id and version"));
        const auto module = value("Module");
        if (!module || module->isEmpty())
            return refuse(QStringLiteral("no Module"));
        entry.modulePath = *module;
        entry.description = value("Description").value_or(QString());
        if (!registry.typeLibs.emplace(TypeLibKey{entry.libId, entry.major, entry.minor}, entry)
                 .second)
            return refuse(QStringLiteral("the library a second time"));
        return std::nullopt;
    }
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

// The registry file, strictly read and checked entry by entry: an absent file is an empty
// registry; nullopt, with the reason, when it is there but is not one this program believes.
struct Loaded
{
    ini::IniText text;
    Registry registry;
};

std::optional<Loaded> load(const QString &path, QString *error)
{
    const ini::StoreFile file = ini::readStoreFile(path);
    if (file.state == ini::StoreFile::State::Absent)
        return Loaded{};
    if (file.state == ini::StoreFile::State::Unreadable) {
        *error = path + QStringLiteral(": ") + file.error;
        return std::nullopt;
    }
    QString why;
    auto text = ini::IniText::parseStrict(file.bytes, &why);
    if (!text) {
        *error = path + QStringLiteral(", ") + why;
        return std::nullopt;
    }
    Loaded loaded{*std::move(text), {}};
    for (const ini::Section &section : loaded.text.sections()) {
        if (const auto bad = addSection(loaded.registry, section)) {
            *error = path + QStringLiteral(", ") + *bad;
            return std::nullopt;
        }
    }
    return loaded;
}

Registry loadForReading()
{
    const QString path = currentPath();
    QString error;
    auto loaded = load(path, &error);
    bool saidBefore = false;
    {
        std::lock_guard lock(registryMutex);
        saidBefore = !loaded && readRefusalSaid == error;
        readRefusalSaid = loaded ? QString() : error;
    }
    if (!loaded) {
        if (!saidBefore)
            qCWarning(lcRegistry).noquote()
                << "Object registry" << error << "- it counts as empty until it is mended";
        return Registry{};
    }
    return std::move(loaded->registry);
}

// The name of the first section that says what wanted says, or nullopt.
std::optional<QString> findSection(const ini::IniText &text,
                                   const std::function<bool(const Header &)> &wanted)
{
    for (const QString &name : text.sectionNames()) {
        if (wanted(splitHeader(name)))
            return name;
    }
    return std::nullopt;
}

std::optional<QString> classSection(const ini::IniText &text, const CLSID &clsid)
{
    return findSection(text, [&clsid](const Header &h) {
        return h.kind == Kind::Class && GUID::fromString(h.name) == clsid;
    });
}

std::optional<QString> progIdSection(const ini::IniText &text, const QString &progId)
{
    return findSection(text, [&progId](const Header &h) {
        return h.kind == Kind::ProgId && ini::sameName(h.name, progId);
    });
}

std::optional<QString> typeLibSection(const ini::IniText &text, const GUID &libId,
                                      std::uint16_t major, std::uint16_t minor)
{
    return findSection(text, [&](const Header &h) {
        GUID id;
        std::uint16_t ma = 0, mi = 0;
        return h.kind == Kind::TypeLib && parseTypeLibName(h.name, &id, &ma, &mi) &&
               TypeLibKey{id, ma, mi} == TypeLibKey{libId, major, minor};
    });
}

// Removes the ProgID's entry when it names clsid: another class's ProgID is left alone.
void removeProgIdOf(ini::IniText &text, const QString &progId, const CLSID &clsid)
{
    const auto section = progIdSection(text, progId);
    if (section && GUID::fromString(
                       text.value(*section, QStringLiteral("Class")).value_or(QString())) == clsid)
        text.removeSection(*section);
}

// Reads the registry, applies change to its text and writes the result in place of the old
// file. The new file is written beside the old one and renamed over it, so a reader sees
// either the whole old registry or the whole new one.
bool update(const std::function<void(ini::IniText &)> &change)
{
    const QString path = currentPath();
    const QFileInfo info(path);
    QString why;
    if (!ini::makeStoreFolder(info.absolutePath(), &why)) {
        qCWarning(lcRegistry).noquote()
            << "Object registry" << path << "cannot be changed: its folder cannot be made:" << why;
        return false;
    }

    QLockFile lockFile(path + QStringLiteral(".lock"));
    if (!lockFile.tryLock(5000)) {
        qCWarning(lcRegistry).noquote()
            << "Object registry" << path << "cannot be changed: another change holds it";
        return false;
    }
    std::lock_guard lock(registryMutex);

    QString error;
    std::optional<Loaded> loaded = load(path, &error);
    if (!loaded) {
        qCWarning(lcRegistry).noquote()
            << "Object registry" << error << "- it is not changed until it is mended";
        return false;
    }
    change(loaded->text);
    if (!ini::saveStoreFile(path, loaded->text.toText(registryComment), &error)) {
        qCWarning(lcRegistry).noquote() << "Object registry" << path << "cannot be saved:" << error;
        return false;
    }
    return true;
}

bool isValidName(const QString &text)
{
    // A ProgID is a name: one line, without blanks around it.
    return !text.contains(u'\n') && !text.contains(u'\r') && text.trimmed() == text;
}

QString absoluteModulePath(const QString &modulePath)
{
    return QFileInfo(modulePath).absoluteFilePath();
}

// Puts entry in place of any earlier registration of its class, keeping the keys this program
// does not know, with the ProgID that named the earlier one dropped when it is not the new
// entry's.
void replaceClass(ini::IniText &text, const ClassEntry &entry)
{
    const auto existing = classSection(text, entry.clsid);
    const QString section = existing.value_or(classSectionName(entry.clsid));
    if (existing) {
        const QString oldProgId = text.value(section, QStringLiteral("ProgId")).value_or(QString());
        if (!oldProgId.isEmpty() && !ini::sameName(oldProgId, entry.progId))
            removeProgIdOf(text, oldProgId, entry.clsid);
    }
    auto set = [&](const char *key, const QString &value) {
        text.setValue(section, QLatin1String(key), value);
    };
    set("Module", entry.modulePath);
    if (entry.progId.isEmpty())
        text.removeValue(section, QStringLiteral("ProgId"));
    else
        set("ProgId", entry.progId);
    set("TypeName", entry.typeName);
    set("Control", boolText(entry.control));
    set("StatusBits", QStringLiteral("0x%1").arg(entry.statusBits, 8, 16, QLatin1Char('0')));
    set("ToolboxBitmap", QString::number(entry.toolboxBitmap));
    set("Insertable", boolText(entry.insertable));
    set("TypeLib", entry.typeLib.toString());
    set("TypeLibVersion", versionText(entry.typeLibMajor, entry.typeLibMinor));

    if (!entry.progId.isEmpty()) {
        text.setValue(progIdSection(text, entry.progId).value_or(progIdSectionName(entry.progId)),
                      QStringLiteral("Class"), entry.clsid.toString());
    }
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
    return update([&entry](ini::IniText &text) { replaceClass(text, entry); });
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
    return update([&entry](ini::IniText &text) { replaceClass(text, entry); });
}

bool unregisterClass(const CLSID &clsid, const QString &progId)
{
    // Even with nothing to remove the file is rewritten, so a caller learns now, and not at
    // the next registration, that the registry cannot be changed.
    return update([&](ini::IniText &text) {
        if (const auto section = classSection(text, clsid))
            text.removeSection(*section);
        // Another class's ProgID stays: unregistering one class must not break another.
        if (!progId.isEmpty())
            removeProgIdOf(text, progId, clsid);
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
    return update([&entry](ini::IniText &text) {
        const QString section =
            typeLibSection(text, entry.libId, entry.major, entry.minor)
                .value_or(typeLibSectionName(entry.libId, entry.major, entry.minor));
        text.setValue(section, QStringLiteral("Module"), entry.modulePath);
        text.setValue(section, QStringLiteral("Description"), entry.description);
    });
}

bool unregisterTypeLib(const GUID &libId, std::uint16_t major, std::uint16_t minor)
{
    return update([&](ini::IniText &text) {
        if (const auto section = typeLibSection(text, libId, major, minor))
            text.removeSection(*section);
    });
}

std::optional<ClassEntry> findClass(const CLSID &clsid)
{
    const Registry registry = loadForReading();
    auto it = registry.classes.find(clsid);
    if (it == registry.classes.end())
        return std::nullopt;
    return it->second;
}

std::optional<CLSID> clsidFromProgId(const QString &progId)
{
    const Registry registry = loadForReading();
    auto it = registry.progIds.find(progId.toCaseFolded());
    if (it == registry.progIds.end())
        return std::nullopt;
    return it->second;
}

std::optional<TypeLibEntry> findTypeLib(const GUID &libId, std::uint16_t major, std::uint16_t minor)
{
    const Registry registry = loadForReading();
    auto it = registry.typeLibs.find(TypeLibKey{libId, major, minor});
    if (it == registry.typeLibs.end())
        return std::nullopt;
    return it->second;
}

} // namespace ole
