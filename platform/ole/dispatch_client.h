#pragma once

#include "platform/ole/automation_error.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"

#include <vector>

// A container's side of automation: get, put and call by dispatch identifier. A failed call
// throws AutomationError; for an error the callee raised, with its code and text.
class DispatchClient
{
public:
    // Holds a reference of its own on the object.
    explicit DispatchClient(IDispatch *object);
    DispatchClient(const DispatchClient &) = delete;
    DispatchClient &operator=(const DispatchClient &) = delete;

    IDispatch *object() const { return m_object.get(); }

    Variant get(DISPID member) const;
    void put(DISPID member, const Variant &value) const;
    Variant call(DISPID member, const std::vector<Variant> &arguments = {}) const;

private:
    Variant invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments) const;

    ole::ComPtr<IDispatch> m_object;
};
