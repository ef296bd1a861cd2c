#pragma once

#include "platform/ole/unknown.h"

#include <QString>

// Creating objects by class: the module comes from the class registry, or, for a class not
// registered there, from the module file the container names. Modules are loaded once and
// stay loaded until freeUnusedModules finds them unused.
namespace ole {

// The result when the module file cannot be found or loaded.
constexpr HRESULT E_MODULENOTFOUND = makeHresult(0x8007007E);

// The class factory for clsid. error, when given, receives a readable reason on failure.
HRESULT getClassObject(const CLSID &clsid, const QString &moduleFile, const IID &iid, void **object,
                       QString *error = nullptr);
// A new object of the class, asked for iid.
HRESULT createInstance(const CLSID &clsid, const QString &moduleFile, const IID &iid, void **object,
                       QString *error = nullptr);
// The same by ProgID; a ProgID the registry does not know gives CLASS_E_CLASSNOTAVAILABLE.
HRESULT createInstance(const QString &progId, const IID &iid, void **object,
                       QString *error = nullptr);
// Unloads every loaded module whose DllCanUnloadNow answers S_OK.
void freeUnusedModules();
// How many modules are loaded, for tests.
int loadedModuleCount();

} // namespace ole
