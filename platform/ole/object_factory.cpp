#include "platform/ole/object_factory.h"

#include "platform/ole/com_ptr.h"

ObjectFactory::ObjectFactory(ModuleCount &module, const CLSID &clsid, const QString &progId,
                             Create create, UpdateRegistry updateRegistry)
    : m_module(module), m_clsid(clsid), m_progId(progId), m_create(std::move(create)),
      m_updateRegistry(std::move(updateRegistry))
{
}

HRESULT ObjectFactory::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory *>(this);
    AddRef();
    return S_OK;
}

// The factory lives as long as its module; what keeps the module loaded is a live object or a
// lock (LockServer), not a reference on the factory.
std::uint32_t ObjectFactory::AddRef()
{
    return 2;
}

std::uint32_t ObjectFactory::Release()
{
    return 1;
}

HRESULT ObjectFactory::CreateInstance(IUnknown *outer, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    const auto created = ole::ComPtr<IUnknown>::adopt(m_create());
    if (!created)
        return E_FAIL;
    return created->QueryInterface(iid, object);
}

HRESULT ObjectFactory::LockServer(bool lock)
{
    if (lock)
        m_module.increment();
    else
        m_module.decrement();
    return S_OK;
}
