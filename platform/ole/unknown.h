#pragma once

#include "platform/ole/guid.h"
#include "platform/ole/hresult.h"
#include "platform/ole/variant.h"

#include <QString>

#include <cstdint>
#include <vector>

// The shapes of the object layer's interfaces. Objects cross module boundaries only as
// pointers to these; every object counts its references and frees itself at the last Release.
class IUnknown
{
public:
    virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

using DISPID = std::int32_t;

enum class InvokeKind { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// What a callee says about a call that ended with DISP_E_EXCEPTION.
struct ExceptionInfo
{
    HRESULT code = S_OK;
    QString description;
};

class IDispatch : public IUnknown
{
public:
    // Calls a member by dispatch identifier. A failed call returns its HRESULT; a method that
    // raised an error returns DISP_E_EXCEPTION and fills exception (when given).
    virtual HRESULT Invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                           Variant *result, ExceptionInfo *exception) = 0;
    // A member's dispatch identifier from its name, through the type library
    // (DISP_E_UNKNOWNNAME when it has none).
    virtual HRESULT GetIDOfName(const QString &name, DISPID *member) = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown
{
public:
    virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) = 0;
    // Keeps the module loaded while locked, as a live object does.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The four functions a control module exports, C linkage.
extern "C" {
using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID *clsid, const IID *iid, void **object);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}
