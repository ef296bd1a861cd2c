#pragma once

#include "platform/ole/unknown.h"

#include <map>
#include <set>

// A recorder of the tests' own making, for what the real one never does: refuse a property,
// or report something other than what it was given. It lives on the test's stack; references
// are counted but never free it.
class FakeRecorder : public IDispatch
{
public:
    std::map<DISPID, Variant> properties;
    std::set<DISPID> refusedPuts;
    std::set<DISPID> refusedGets;
    // A put of this member stores this value instead, as a recorder that corrects it.
    std::map<DISPID, Variant> corrections;
    std::vector<DISPID> putOrder;

    HRESULT QueryInterface(const IID &, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_references; }
    std::uint32_t Release() override { return --m_references; }

    HRESULT Invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                   Variant *result, ExceptionInfo *exception) override
    {
        if (kind == InvokeKind::PropertyPut) {
            if (refusedPuts.count(member))
                return raise(exception);
            putOrder.push_back(member);
            const auto corrected = corrections.find(member);
            properties[member] =
                corrected != corrections.end() ? corrected->second : arguments.at(0);
            return S_OK;
        }
        if (kind == InvokeKind::PropertyGet) {
            if (refusedGets.count(member))
                return raise(exception);
            const auto found = properties.find(member);
            if (found == properties.end())
                return DISP_E_MEMBERNOTFOUND;
            *result = found->second;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT GetIDOfName(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }

private:
    static HRESULT raise(ExceptionInfo *exception)
    {
        if (exception)
            *exception = ExceptionInfo{controlError(1000), QStringLiteral("refused")};
        return DISP_E_EXCEPTION;
    }

    std::uint32_t m_references = 0;
};
