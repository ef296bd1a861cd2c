// A control module as small as one can be: one class factory and one IDispatch object, with
// the four exports the loader and the registration command look for.
#include "tests/platform/ole/test_module_ids.h"

#include "platform/ole/class_registry.h"

#include <dlfcn.h>

#include <atomic>

namespace {

// Live objects, outstanding factory references and server locks: while any remain the module
// must stay loaded.
std::atomic<int> moduleUsers{0};

// Starts with one reference that belongs to whoever created it and deletes itself when the last
// one is released. It counts as a user of the module from constructor to destructor, so the module
// reports itself busy while a counter lives.
class Counter final : public IDispatch
{
public:
    Counter() { ++moduleUsers; }

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        // IDispatch derives from IUnknown, so one pointer answers both requests. The pointer
        // handed out carries its own reference, which the caller must release.
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_references; }
    std::uint32_t Release() override
    {
        // The new count is kept in a local because m_references is gone after the delete. With an
        // atomic decrement just one caller sees 0, so the object is deleted once.
        const std::uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                   Variant *result, ExceptionInfo *exception) override
    {
        // The member is chosen first and then the kind of access; a pair that is not served gives
        // DISP_E_MEMBERNOTFOUND. A caller may pass no result, and the value is then dropped while
        // the call still succeeds.
        switch (member) {
        case testmodule::valueMember:
            if (kind == InvokeKind::PropertyGet) {
                if (result)
                    *result = Variant::fromI4(m_value);
                return S_OK;
            }
            if (kind == InvokeKind::PropertyPut) {
                if (arguments.size() != 1)
                    return DISP_E_BADPARAMCOUNT;
                // A value that does not convert leaves m_value as it was, and the conversion's own
                // error goes back to the caller.
                return arguments[0].toI4(&m_value);
            }
            return DISP_E_MEMBERNOTFOUND;
        case testmodule::nameMember:
            if (kind == InvokeKind::PropertyGet) {
                if (result)
                    *result = Variant::fromText(QString::fromLatin1(testmodule::counterName));
                return S_OK;
            }
            // The name exists but cannot be set, so a put gets its own code, which tells it apart
            // from a member that is not there.
            if (kind == InvokeKind::PropertyPut)
                return CTL_E_SETNOTSUPPORTED;
            return DISP_E_MEMBERNOTFOUND;
        case testmodule::addMember: {
            if (kind != InvokeKind::Method)
                return DISP_E_MEMBERNOTFOUND;
            if (arguments.size() != 1)
                return DISP_E_BADPARAMCOUNT;
            std::int32_t n = 0;
            // The argument is converted into a local first, so a mismatch returns before the
            // counter changes. With a value of 5, Add(3) stores 8 and returns 8.
            if (const HRESULT hr = arguments[0].toI4(&n); failed(hr))
                return hr;
            m_value += n;
            if (result)
                *result = Variant::fromI4(m_value);
            return S_OK;
        }
        case testmodule::failMember:
            if (kind != InvokeKind::Method)
                return DISP_E_MEMBERNOTFOUND;
            // The details are filled in if the caller asked for them. The return value is
            // DISP_E_EXCEPTION either way, and failCode travels in the exception alone.
            if (exception) {
                exception->code = testmodule::failCode;
                exception->description = QString::fromLatin1(testmodule::failText);
            }
            return DISP_E_EXCEPTION;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // No name is resolved, so callers have to use the DISPIDs from the shared header.
    HRESULT GetIDOfName(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }

private:
    // Private, so that Release is the one way to end a counter: it can be neither a local variable
    // nor deleted from outside.
    ~Counter() { --moduleUsers; }

    std::atomic<std::uint32_t> m_references{1};
    std::int32_t m_value = 0;
};

// One factory for the module's lifetime; its references count as users of the module.
class CounterFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The number returned is that of all users of the module, not of this factory's references.
    // With one counter alive, the first reference to the factory returns 2. Release deletes
    // nothing, since the factory is a static object.
    std::uint32_t AddRef() override { return std::uint32_t(++moduleUsers); }
    std::uint32_t Release() override { return std::uint32_t(--moduleUsers); }

    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The new counter has one reference and a successful QueryInterface makes it two, so the
        // Release below leaves the caller's. If the interface is not supported, that Release
        // brings the count to 0 and deletes the counter, and object stays null.
        auto *counter = new Counter;
        const HRESULT hr = counter->QueryInterface(iid, object);
        counter->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override
    {
        // Locks share the count with objects and references, so each lock needs its own unlock
        // before the module can be unloaded.
        if (lock)
            ++moduleUsers;
        else
            --moduleUsers;
        return S_OK;
    }
};

CounterFactory factory;

QString modulePath()
{
    // dladdr names the loaded file that contains an address. Giving it the address of this very
    // function yields the module's path and not that of the program that loaded it.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&modulePath), &info) || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

// C linkage keeps the names unmangled, and default visibility keeps them in reach of dlsym even if
// the module is built with hidden symbols.
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT HRESULT DllGetClassObject(const CLSID *clsid, const IID *iid, void **object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    if (*clsid != testmodule::counterClass)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(*iid, object);
}

TEST_MODULE_EXPORT HRESULT DllCanUnloadNow()
{
    // After a client has created a counter and released the factory the count is still 1, so the
    // answer is S_FALSE until the counter goes too.
    return moduleUsers == 0 ? S_OK : S_FALSE;
}

// Built once more without its registration, as a library that is no control module: it has
// DllGetClassObject but not the four exports.
#ifndef TEST_MODULE_WITHOUT_REGISTRATION
TEST_MODULE_EXPORT HRESULT DllRegisterServer()
{
    const QString path = modulePath();
    // The type library goes first, so a registry that cannot be written is reported as
    // SELFREG_E_TYPELIB and the class is not attempted.
    if (!ole::registerTypeLib(path, testmodule::typeLibrary, testmodule::typeLibraryMajor,
                              testmodule::typeLibraryMinor,
                              QString::fromLatin1(testmodule::typeLibraryDescription)))
        return SELFREG_E_TYPELIB;
    if (!ole::registerControlClass(
            path, testmodule::counterClass, QString::fromLatin1(testmodule::progId),
            QString::fromLatin1(testmodule::typeName), testmodule::toolboxBitmap, false,
            testmodule::statusBits, testmodule::typeLibrary, testmodule::typeLibraryMajor,
            testmodule::typeLibraryMinor))
        return SELFREG_E_CLASS;
    return S_OK;
}

TEST_MODULE_EXPORT HRESULT DllUnregisterServer()
{
    // Both removals run before either result is looked at, so a failure with the class does not
    // keep the library registered. If both fail, the class's error is the one returned.
    const bool classGone =
        ole::unregisterClass(testmodule::counterClass, QString::fromLatin1(testmodule::progId));
    const bool libraryGone = ole::unregisterTypeLib(
        testmodule::typeLibrary, testmodule::typeLibraryMajor, testmodule::typeLibraryMinor);
    if (!classGone)
        return SELFREG_E_CLASS;
    if (!libraryGone)
        return SELFREG_E_TYPELIB;
    return S_OK;
}
#endif
