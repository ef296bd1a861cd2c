/*
 * Answers the module's four exports from one count of live objects and two class factories. A
 * container asks getClassObject for a factory by class identifier, and the factory creates the
 * control or its page. The factories are given the same count that canUnloadNow consults, and
 * registration walks the same factory list once the type library is dealt with.
 */
#include "control/module/module.h"

#include "control/module/identifiers.h"
#include "control/module/resources.h"
#include "control/module/type_library.h"
#include "control/prop_page.h"
#include "control/tapevine_ctrl.h"
#include "platform/ole/class_registry.h"

#include <QFileInfo>

#include <dlfcn.h>

ModuleCount &moduleCount()
{
    // Both factories call this while they are being constructed, so the count is complete before
    // them and destroyed after them.
    static ModuleCount count;
    return count;
}

ObjectFactory &pageFactory()
{
    // Built on the first call rather than at load, when the class identifiers, initialized in
    // another source file, might not be ready.
    static ObjectFactory factory(
        moduleCount(), CLSID_TapevinePropPage, TapevinePropPageProgId,
        []() -> IUnknown * { return new CTapevinePropPage; },
        [](bool registering) {
            if (registering)
                return ole::registerPropertyPageClass(modulePath(), CLSID_TapevinePropPage,
                                                      loadString(IDS_TAPEVINE_PPG));
            // The page's ProgID is not written to the registry, so there is none to remove.
            return ole::unregisterClass(CLSID_TapevinePropPage, QString());
        });
    return factory;
}

ObjectFactory &controlFactory()
{
    static ObjectFactory factory(
        moduleCount(), CLSID_Tapevine, TapevineProgId,
        []() -> IUnknown * { return static_cast<IDispatch *>(new CTapevineCtrl); },
        [](bool registering) {
            if (registering)
                return ole::registerControlClass(modulePath(), CLSID_Tapevine, TapevineProgId,
                                                 loadString(IDS_TAPEVINE), IDB_TAPEVINE, false,
                                                 TapevineMiscStatus, LIBID_TapevineLib,
                                                 TypeLibMajor, TypeLibMinor);
            return ole::unregisterClass(CLSID_Tapevine, TapevineProgId);
        });
    return factory;
}

const std::array<ObjectFactory *, 2> &moduleFactories()
{
    static const std::array<ObjectFactory *, 2> factories{&pageFactory(), &controlFactory()};
    return factories;
}

QString modulePath()
{
    Dl_info info{};
    // dladdr finds the shared object holding this function's own address, so the path is the
    // module's and not the host program's. A failed lookup gives an empty path.
    if (!dladdr(reinterpret_cast<void *>(&modulePath), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

HRESULT canUnloadNow()
{
    return moduleCount().idle() ? S_OK : S_FALSE;
}

HRESULT getClassObject(const CLSID *clsid, const IID *iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Tested after *object is cleared, so the caller finds null there on this failure too.
    if (!clsid || !iid)
        return E_POINTER;
    for (ObjectFactory *factory : moduleFactories()) {
        if (factory->clsid() == *clsid)
            return factory->QueryInterface(*iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {

// Every factory of the module, asked in turn; the update fails when any one fails.
bool updateRegistryAll(bool registering)
{
    bool ok = true;
    // The update stands to the left of &&, so one factory's failure does not keep the next from
    // being asked.
    for (ObjectFactory *factory : moduleFactories())
        ok = factory->updateRegistry(registering) && ok;
    return ok;
}

} // namespace

// The type library comes first in both directions, so a module whose library could not be
// handled leaves the class entries untouched.
HRESULT registerServer()
{
    const TypeLibrary &lib = tapevineTypeLibrary();
    if (!ole::registerTypeLib(modulePath(), lib.libId, lib.major, lib.minor, lib.description))
        return SELFREG_E_TYPELIB;
    if (!updateRegistryAll(true))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT unregisterServer()
{
    const TypeLibrary &lib = tapevineTypeLibrary();
    if (!ole::unregisterTypeLib(lib.libId, lib.major, lib.minor))
        return SELFREG_E_TYPELIB;
    if (!updateRegistryAll(false))
        return SELFREG_E_CLASS;
    return S_OK;
}
