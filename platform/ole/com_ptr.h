#pragma once

#include "platform/ole/unknown.h"

#include <cstddef>
#include <utility>

namespace ole {

// One reference on an object of the object layer, released when the holder goes: the one way
// code outside a module keeps an interface, so no path out of a function can leak a reference
// or release one twice. Copies add a reference; moves hand the one they hold over.
template <typename T> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds: a new object, or what a call handed out.
    static ComPtr adopt(T *object)
    {
        ComPtr held;
        held.m_object = object;
        return held;
    }
    // Adds a reference of its own to object.
    static ComPtr share(T *object)
    {
        if (object)
            object->AddRef();
        return adopt(object);
    }

    ComPtr(const ComPtr &other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(ComPtr &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComPtr &operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset()
    {
        if (T *old = std::exchange(m_object, nullptr))
            old->Release();
    }
    // Gives the reference up to the caller, who must release it.
    T *detach() { return std::exchange(m_object, nullptr); }

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // The out-parameter of a call that hands out a new reference as void ** (QueryInterface,
    // DllGetClassObject, CreateInstance): the holder lets go of what it held and takes what
    // the call gave when the call's full expression ends. The call must be asked for an
    // interface of type T.
    class Out
    {
    public:
        explicit Out(ComPtr &owner) : m_owner(owner) {}
        ~Out() { m_owner.m_object = static_cast<T *>(m_given); }
        Out(const Out &) = delete;
        Out &operator=(const Out &) = delete;
        operator void **() { return &m_given; }

    private:
        ComPtr &m_owner;
        void *m_given = nullptr;
    };
    Out put()
    {
        reset();
        return Out(*this);
    }

    // The same object's interface iid as a U; empty when the object has none, with the answer
    // in result when asked for.
    template <typename U> ComPtr<U> query(const IID &iid, HRESULT *result = nullptr) const
    {
        ComPtr<U> other;
        const HRESULT hr = m_object ? m_object->QueryInterface(iid, other.put()) : E_POINTER;
        if (result)
            *result = hr;
        return other;
    }

private:
    T *m_object = nullptr;
};

} // namespace ole
