#include "platform/ole/loader.h"

#include "platform/ole/class_registry.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hresult_text.h"
#include "platform/ole/module_trust.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace ole {
namespace {

Q_LOGGING_CATEGORY(lcLoader, "platform.ole.loader", QtInfoMsg)

// Loaded modules by canonical path, so one module reached by two names is loaded once.
// Recursive, and held across the module's own DllGetClassObject and the factory's
// CreateInstance: a module may create objects of other classes while it makes its own, and
// freeUnusedModules must not unload a module between its loading and its first object.
std::recursive_mutex modulesMutex;
std::map<QString, void *> modules;

// What makes a library a control module: without all four it is passed over like a missing
// file.
constexpr const char *moduleExports[] = {"DllCanUnloadNow", "DllGetClassObject",
                                         "DllRegisterServer", "DllUnregisterServer"};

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
// E_MODULENOTFOUND when the file is missing, cannot be loaded or is no control module.
HRESULT classObjectEntry(const QString &moduleFile, DllGetClassObjectFn *entry, QString *error)
{
    const QFileInfo info(moduleFile);
    QString key = info.canonicalFilePath();

    if (!key.isEmpty()) {
        if (auto it = modules.find(key); it != modules.end()) {
            *entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(it->second, "DllGetClassObject"));
            return S_OK;
        }
        // dlopen would wait on a named pipe for a writer; no module is anything but a file.
        if (!info.isFile()) {
            setError(error, QStringLiteral("Cannot load module %1: not a regular file").arg(key));
            return E_MODULENOTFOUND;
        }
    }

    // Always an absolute path: a bare file name would send dlopen searching the library
    // path, and the container means the file it names.
    const QString file = key.isEmpty() ? info.absoluteFilePath() : key;
    dlerror();
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        setError(error, QStringLiteral("Cannot load module %1: %2").arg(file, dlerrorText()));
        return E_MODULENOTFOUND;
    }
    QStringList missing;
    for (const char *name : moduleExports) {
        if (!dlsym(handle, name))
            missing << QString::fromLatin1(name);
    }
    if (!missing.isEmpty()) {
        setError(error, QStringLiteral("Module %1 is no control module: it lacks %2")
                            .arg(file, missing.join(QStringLiteral(", "))));
        // Nothing to keep it loaded for.
        dlclose(handle);
        return E_MODULENOTFOUND;
    }
    modules.emplace(file, handle);
    *entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    return S_OK;
}

// Where the module of a class may come from, in the order they are tried.
struct Candidate
{
    QString path;
    bool registered;
};

std::vector<Candidate> candidates(const CLSID &clsid, const QString &moduleFile)
{
    std::vector<Candidate> found;
    // The file the container names comes first: it is the one it ships with. The registry
    // stands in when that file cannot be had.
    if (!moduleFile.isEmpty())
        found.push_back({moduleFile, false});
    if (const auto entry = findClass(clsid)) {
        if (moduleFile.isEmpty() || QFileInfo(entry->modulePath).absoluteFilePath() !=
                                        QFileInfo(moduleFile).absoluteFilePath())
            found.push_back({entry->modulePath, true});
    }
    return found;
}

// The entry point of one candidate's module; a registered module only when nobody but this
// user or root could have put it where the registry says.
HRESULT candidateEntry(const Candidate &candidate, DllGetClassObjectFn *entry, QString *error)
{
    if (!candidate.registered)
        return classObjectEntry(candidate.path, entry, error);
    const QString file = QFileInfo(candidate.path).canonicalFilePath();
    if (file.isEmpty()) {
        setError(
            error,
            QStringLiteral("Cannot load registered module %1: No such file").arg(candidate.path));
        return E_MODULENOTFOUND;
    }
    if (const auto refusal = registeredModuleRefusal(candidate.path, ::geteuid())) {
        const QString text =
            QStringLiteral("Registered module %1 refused: %2").arg(candidate.path, *refusal);
        qCWarning(lcLoader).noquote() << text;
        setError(error, text);
        return E_ACCESSDENIED;
    }
    // The file that was checked, not the name, which could point elsewhere by now.
    return classObjectEntry(file, entry, error);
}

} // namespace

HRESULT getClassObject(const CLSID &clsid, const QString &moduleFile, const IID &iid, void **object,
                       QString *error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;

    const std::vector<Candidate> tried = candidates(clsid, moduleFile);
    if (tried.empty()) {
        setError(error, QStringLiteral("Class %1 is not registered").arg(clsid.toString()));
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    std::lock_guard lock(modulesMutex);
    HRESULT firstFailure = S_OK;
    QStringList reasons;
    for (const Candidate &candidate : tried) {
        DllGetClassObjectFn entry = nullptr;
        QString reason;
        HRESULT hr = candidateEntry(candidate, &entry, &reason);
        if (failed(hr)) {
            // The next candidate, if any, stands in for a module that cannot be had.
            if (firstFailure == S_OK)
                firstFailure = hr;
            reasons << reason;
            continue;
        }
        hr = entry(&clsid, &iid, object);
        if (failed(hr)) {
            *object = nullptr;
            setError(error, QStringLiteral("Module %1 gave no class object for %2 (%3)")
                                .arg(candidate.path, clsid.toString(), hresultText(hr)));
        }
        return hr;
    }
    setError(error, reasons.join(QStringLiteral("; ")));
    return firstFailure;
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
