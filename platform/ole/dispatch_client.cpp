/*
 * Turns automation results into C++ returns and exceptions: get, put and call each pick an invoke
 * kind and go through invoke, which checks the object, makes the call and throws on failure.
 */
#include "platform/ole/dispatch_client.h"

#include "platform/ole/hresult_text.h"

DispatchClient::DispatchClient(IDispatch *object) : m_object(ole::ComPtr<IDispatch>::share(object))
{
}

Variant DispatchClient::get(DISPID member) const
{
    return invoke(member, InvokeKind::PropertyGet, {});
}

void DispatchClient::put(DISPID member, const Variant &value) const
{
    invoke(member, InvokeKind::PropertyPut, {value});
}

Variant DispatchClient::call(DISPID member, const std::vector<Variant> &arguments) const
{
    return invoke(member, InvokeKind::Method, arguments);
}

Variant DispatchClient::invoke(DISPID member, InvokeKind kind,
                               const std::vector<Variant> &arguments) const
{
    if (!m_object)
        throw AutomationError(E_POINTER, QStringLiteral("Automation call on no object"));

    Variant result;
    ExceptionInfo exception;
    const HRESULT hr = m_object->Invoke(member, kind, arguments, &result, &exception);
    // Tested before the general failure check, which this code would also meet and which would
    // lose the callee's text.
    if (hr == DISP_E_EXCEPTION) {
        // The callee's own error. One that raised without saying what keeps the generic code,
        // so the caller still sees a failure rather than S_OK.
        const HRESULT code = failed(exception.code) ? exception.code : DISP_E_EXCEPTION;
        // With code 0 and no description this reads "Automation call failed (0x80020009)".
        const QString text =
            exception.description.isEmpty()
                ? QStringLiteral("Automation call failed (%1)").arg(hresultText(code))
                : exception.description;
        throw AutomationError(code, text);
    }
    // Only negative codes throw; S_FALSE (1) counts as success and the result is returned.
    if (failed(hr))
        throw AutomationError(hr,
                              QStringLiteral("Automation call failed (%1)").arg(hresultText(hr)));
    return result;
}
