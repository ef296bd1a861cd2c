#pragma once

#include "platform/ole/guid.h"

#include <QString>

#include <cstdint>
#include <optional>

// The per-user class registry: which module serves a class, under which ProgID, and where a
// type library lives. One file in the XDG configuration folder, rewritten whole and atomically
// for every change; entries and keys this program does not know are kept. A file that is there
// but cannot be read or believed (a link, whatever it names, another user's file, not a regular
// file, too large, a line out of place) reads as empty and is never written over: every change
// then fails, with the reason logged on the platform.ole.registry category (once for reading,
// however many lookups find it so). ProgIDs match without regard to case. Every function reports
// success as its result and never throws.
namespace ole {

struct ClassEntry
{
    CLSID clsid;
    QString modulePath;
    QString progId; // empty when none is registered
    QString typeName;
    bool control = false;
    std::uint32_t statusBits = 0;
    int toolboxBitmap = 0;
    bool insertable = false;
    GUID typeLib;
    std::uint16_t typeLibMajor = 0;
    std::uint16_t typeLibMinor = 0;
};

struct TypeLibEntry
{
    GUID libId;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    QString modulePath;
    QString description;
};

// The registry file in use; tests point it elsewhere. An empty path restores the default,
// <XDG config>/ondavox-objects/registry.ini.
QString registryFilePath();
void setRegistryFilePath(const QString &path);

bool registerControlClass(const QString &modulePath, const CLSID &clsid, const QString &progId,
                          const QString &typeName, int toolboxBitmap, bool insertable,
                          std::uint32_t statusBits, const GUID &typeLib, std::uint16_t major,
                          std::uint16_t minor);
bool registerPropertyPageClass(const QString &modulePath, const CLSID &clsid,
                               const QString &typeName);
// Removes the class entry and, when progId is not empty, the ProgID entry.
bool unregisterClass(const CLSID &clsid, const QString &progId);
bool registerTypeLib(const QString &modulePath, const GUID &libId, std::uint16_t major,
                     std::uint16_t minor, const QString &description);
bool unregisterTypeLib(const GUID &libId, std::uint16_t major, std::uint16_t minor);

std::optional<ClassEntry> findClass(const CLSID &clsid);
std::optional<CLSID> clsidFromProgId(const QString &progId);
std::optional<TypeLibEntry> findTypeLib(const GUID &libId, std::uint16_t major,
                                        std::uint16_t minor);

} // namespace ole
