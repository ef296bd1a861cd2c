#include "platform/ole/loader.h"

#include "platform/ole/class_registry.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hresult_text.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace ole {
namespace {

// Loaded modules by canonical path, so one module reached by two names is loaded once.
// Recursive, and held across the module's own DllGetClassObject and the factory's
// CreateInstance: a module may create objects of other classes while it makes its own, and
// freeUnusedModules must not unload a module between its loading and its first object.
std::recursive_mutex modulesMutex;
std::map<QString, void *> modules;

QString dlerrorText()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The module's DllGetClassObject, loading the module first when it is not loaded yet.
HRESULT classObjectEntry(const QString &moduleFile, DllGetClassObjectFn *entry, QString *error)
{
    const QFileInfo info(moduleFile);
    QString key = info.canonicalFilePath();

    void *handle = nullptr;
    if (!key.isEmpty()) {
        auto it = modules.find(key);
        if (it != modules.end())
            handle = it->second;
    }
    bool loadedNow = false;
    if (!handle) {
        // Always an absolute path: a bare file name would send dlopen searching the library
        // path, and the container means the file it names.
        const QString file = key.isEmpty() ? info.absoluteFilePath() : key;
        dlerror();
        handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            setError(error, QStringLiteral("Cannot load module %1: %2").arg(file, dlerrorText()));
            return E_MODULENOTFOUND;
        }
        loadedNow = true;
        if (key.isEmpty())
            key = file;
    }

    dlerror();
    void *symbol = dlsym(handle, "DllGetClassObject");
    if (!symbol) {
        setError(error,
                 QStringLiteral("Module %1 has no DllGetClassObject: %2").arg(key, dlerrorText()));
        // Not a control module: nothing to keep it loaded for.
        if (loadedNow)
            dlclose(handle);
        return E_FAIL;
    }
    if (loadedNow)
        modules.emplace(key, handle);
    *entry = reinterpret_cast<DllGetClassObjectFn>(symbol);
    return S_OK;
}

} // namespace

HRESULT getClassObject(const CLSID &clsid, const QString &moduleFile, const IID &iid, void **object,
                       QString *error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;

    QString module = moduleFile;
    if (const auto entry = findClass(clsid))
        module = entry->modulePath;
    if (module.isEmpty()) {
        setError(error, QStringLiteral("Class %1 is not registered").arg(clsid.toString()));
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    std::lock_guard lock(modulesMutex);
    DllGetClassObjectFn entry = nullptr;
    HRESULT hr = classObjectEntry(module, &entry, error);
    // A registration left behind by a module that was moved or deleted does not keep the
    // container from the module it names itself.
    if (hr == E_MODULENOTFOUND && !moduleFile.isEmpty() && module != moduleFile) {
        module = moduleFile;
        hr = classObjectEntry(module, &entry, error);
    }
    if (failed(hr))
        return hr;
    hr = entry(&clsid, &iid, object);
    if (failed(hr)) {
        *object = nullptr;
        setError(error, QStringLiteral("Module %1 gave no class object for %2 (%3)")
                            .arg(module, clsid.toString(), hresultText(hr)));
    }
    return hr;
}

HRESULT createInstance(const CLSID &clsid, const QString &moduleFile, const IID &iid, void **object,
                       QString *error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;

    std::lock_guard lock(modulesMutex);
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, moduleFile, IID_IClassFactory, factory.put(), error);
    if (failed(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, iid, object);
    if (failed(hr)) {
        *object = nullptr;
        setError(error, QStringLiteral("The class factory of %1 made no object (%2)")
                            .arg(clsid.toString(), hresultText(hr)));
    }
    return hr;
}

HRESULT createInstance(const QString &progId, const IID &iid, void **object, QString *error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const auto clsid = clsidFromProgId(progId);
    if (!clsid) {
        setError(error, QStringLiteral("ProgID %1 is not registered").arg(progId));
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return createInstance(*clsid, QString(), iid, object, error);
}

void freeUnusedModules()
{
    std::lock_guard lock(modulesMutex);
    for (auto it = modules.begin(); it != modules.end();) {
        // A module that cannot say whether it is in use stays loaded.
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(it->second, "DllCanUnloadNow"));
        if (canUnload && canUnload() == S_OK) {
            dlclose(it->second);
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}

int loadedModuleCount()
{
    std::lock_guard lock(modulesMutex);
    return int(modules.size());
}

} // namespace ole
