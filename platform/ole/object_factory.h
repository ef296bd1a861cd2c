#pragma once

#include "platform/ole/module_count.h"
#include "platform/ole/unknown.h"

#include <functional>

// A module's class factory for one class: a new object for every request, and the class's
// registry entries on request. The module keeps its factories for its whole life, so their
// references count nothing.
class ObjectFactory : public IClassFactory
{
public:
    using Create = std::function<IUnknown *()>;
    using UpdateRegistry = std::function<bool(bool registering)>;

    ObjectFactory(ModuleCount &module, const CLSID &clsid, const QString &progId, Create create,
                  UpdateRegistry updateRegistry);

    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) override;
    HRESULT LockServer(bool lock) override;

    const CLSID &clsid() const { return m_clsid; }
    const QString &progId() const { return m_progId; }
    bool updateRegistry(bool registering) const { return m_updateRegistry(registering); }

private:
    ModuleCount &m_module;
    CLSID m_clsid;
    QString m_progId;
    Create m_create;
    UpdateRegistry m_updateRegistry;
};
