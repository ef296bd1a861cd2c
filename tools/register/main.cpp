// tapevine-register [--unregister] MODULE
//
// Loads a control module and lets it register (or unregister) itself. The module writes its
// own entries through the platform library it links; this command only finds the entry point
// and reports what it answered.
#include "platform/ole/hresult_text.h"
#include "platform/ole/module_trust.h"
#include "platform/ole/unknown.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <type_traits>

namespace {

void printUsage(FILE *stream)
{
    std::fputs("Usage: tapevine-register [--unregister] MODULE\n"
               "Registers the control module MODULE for this user by calling its\n"
               "DllRegisterServer; with --unregister, removes it by calling its\n"
               "DllUnregisterServer.\n",
               stream);
}

} // namespace

int main(int argc, char **argv)
{
    // A Qt application, since a module's registration may use Qt (its settings paths, say).
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();

    if (arguments == QStringList{QStringLiteral("--help")} ||
        arguments == QStringList{QStringLiteral("-h")}) {
        printUsage(stdout);
        return 0;
    }
    bool unregister = false;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--unregister")) {
        unregister = true;
        arguments.removeFirst();
    }
    if (arguments.size() != 1 || arguments.first().isEmpty() ||
        arguments.first().startsWith(u'-')) {
        printUsage(stderr);
        return 2;
    }

    // An absolute path, so dlopen loads the file named and does not search the library path.
    const QString module = QFileInfo(arguments.first()).absoluteFilePath();
    const char *function = unregister ? "DllUnregisterServer" : "DllRegisterServer";

    void *handle = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "tapevine-register: cannot load %s: %s\n", qPrintable(module),
                     dlerror());
        return 1;
    }
    dlerror();
    // DllRegisterServer and DllUnregisterServer have the one shape.
    static_assert(std::is_same_v<DllRegisterServerFn, DllUnregisterServerFn>);
    auto entry = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, function));
    if (!entry) {
        std::fprintf(stderr, "tapevine-register: %s has no %s\n", qPrintable(module), function);
        return 1;
    }

    const HRESULT result = entry();
    std::printf("%s: %s\n", function, qPrintable(hresultText(result)));
    std::fflush(stdout);
    if (failed(result)) {
        std::fprintf(stderr, "tapevine-register: %s of %s failed\n", function, qPrintable(module));
        return 1;
    }
    // Containers load a registered module only from where nobody else could replace it; say
    // so now rather than leave a registration that is silently passed over.
    if (!unregister) {
        if (const auto refusal = ole::registeredModuleRefusal(module, ::geteuid()))
            std::fprintf(stderr,
                         "tapevine-register: warning: %s, so containers will not load the module "
                         "from there\n",
                         qPrintable(*refusal));
    }
    return 0;
}
