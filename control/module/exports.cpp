// The module's only exports. Everything else in the library is hidden.
#include "control/module/module.h"

#define TAPEVINE_EXPORT extern "C" __attribute__((visibility("default")))

TAPEVINE_EXPORT HRESULT DllCanUnloadNow()
{
    return canUnloadNow();
}

TAPEVINE_EXPORT HRESULT DllGetClassObject(const CLSID *clsid, const IID *iid, void **object)
{
    return getClassObject(clsid, iid, object);
}

TAPEVINE_EXPORT HRESULT DllRegisterServer()
{
    return registerServer();
}

TAPEVINE_EXPORT HRESULT DllUnregisterServer()
{
    return unregisterServer();
}
