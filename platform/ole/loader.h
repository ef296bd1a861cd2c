#pragma once

#include "platform/ole/unknown.h"

#include <QString>

// Creating objects by class. The module is the file the container names, when it names one;
// the class registry stands in when that file is missing, cannot be loaded or is no control
// module (one without the four exports). A module the registry names is loaded only when the
// file and its folder belong to the user or to root and nobody else may write them; a refusal
// is logged on the platform.ole.loader category with its reason. Modules are loaded once and
// stay loaded until freeUnusedModules finds them unused.
namespace ole {

// The result when the module file cannot be found or loaded, or is no control module.
constexpr HRESULT E_MODULENOTFOUND = makeHresult(0x8007007E);

// The class factory for clsid. error, when given, receives a readable reason on failure: the
// reason of every module tried. When neither module can be had the result is the first one's
// (E_MODULENOTFOUND, or E_ACCESSDENIED for a refused registration).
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
