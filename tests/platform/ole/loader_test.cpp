/*
 * Tests the loading of COM-style modules from shared object files and the late-bound calls made on
 * the objects they serve. The loader tests ask createInstance or getClassObject for an object,
 * then compare the HRESULT, the error text and the number of modules still loaded. The
 * parameterised suites first build the module files, and for load order also the registry entry,
 * that a row describes. The loaded modules and the registry path are state of the whole process,
 * so the fixture checks the count before and after a test. References must therefore be dropped
 * before the base TearDown runs.
 */
#include "tests/platform/ole/test_module_ids.h"

#include "platform/ole/class_registry.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/dispatch_client.h"
#include "platform/ole/hresult_text.h"
#include "platform/ole/loader.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using namespace ole;

// The macros must expand to string literals, because QStringLiteral builds its data at compile
// time.
const QString testModule = QStringLiteral(OLE_TEST_MODULE);
const QString partialModule = QStringLiteral(OLE_TEST_MODULE_PARTIAL);
const QString platformLibrary = QStringLiteral(ONDAVOX_PLATFORM_LIBRARY);
// A class that neither the empty registry nor the test module is expected to know. The two failure
// rows using it differ only in whether a module file is named.
const CLSID unknownClass =
    *GUID::fromString(QStringLiteral("{0BADC1A5-0000-4000-8000-00000000F00D}"));

using DispatchPtr = ComPtr<IDispatch>;

// Each test with its own, empty registry, and no module left loaded after it.
class OleLoader : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        // Set before the test registers or looks up a class, so that its entries go to a file that
        // disappears with dir.
        setRegistryFilePath(dir.filePath(QStringLiteral("registry.ini")));
        // The tests compare absolute counts such as 1, which mean nothing unless the count starts
        // at 0.
        ASSERT_EQ(loadedModuleCount(), 0);
    }
    void TearDown() override
    {
        // Locals of the test body are already destroyed here, so a module still counted after the
        // sweep is held by something else. Members of a derived fixture are still alive and have
        // to be reset before this runs.
        freeUnusedModules();
        EXPECT_EQ(loadedModuleCount(), 0) << "a test left an object alive";
        // The path is put back before dir, and the registry file in it, is deleted with the
        // fixture.
        setRegistryFilePath(QString());
    }

    // Creates the counter by class id from the given file. A failure is recorded with the loader's
    // reason but does not stop the test, and the pointer comes back null, so a caller asserts on
    // it before use.
    DispatchPtr create(const QString &moduleFile = testModule)
    {
        DispatchPtr object;
        QString error;
        const HRESULT hr = createInstance(testmodule::counterClass, moduleFile, IID_IDispatch,
                                          object.put(), &error);
        EXPECT_EQ(hr, S_OK) << qPrintable(error);
        return object;
    }

    QTemporaryDir dir;
};

// Nothing is registered, so the file name alone has to lead to the class. Reading the name back
// shows that the object answers calls and is the counter.
TEST_F(OleLoader, UnregisteredClassComesFromTheModuleFileNamed)
{
    DispatchPtr counter = create();
    ASSERT_TRUE(counter);
    EXPECT_EQ(loadedModuleCount(), 1);
    EXPECT_EQ(DispatchClient(counter.get()).get(testmodule::nameMember),
              Variant::fromText(QString::fromLatin1(testmodule::counterName)));
}

TEST_F(OleLoader, ClassFactoryServesMoreThanOneObject)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        getClassObject(testmodule::counterClass, testModule, IID_IClassFactory, factory.put()),
        S_OK);
    DispatchPtr a, b;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, a.put()), S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, b.put()), S_OK);
    // The factory goes before the objects are used, so they have to work without it.
    factory.reset();
    ASSERT_TRUE(a && b);
    DispatchClient(a.get()).put(testmodule::valueMember, Variant::fromI4(5));
    // Writing 5 to one object must leave the other at 0: the value belongs to the object, not to
    // the module or the factory.
    EXPECT_EQ(DispatchClient(b.get()).get(testmodule::valueMember), Variant::fromI4(0));
}

TEST_F(OleLoader, ObjectAskedForAnInterfaceItHasNotGivesNone)
{
    // A non-null start value that is never dereferenced. The null check below passes only if
    // createInstance clears the output when it fails.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(createInstance(testmodule::counterClass, testModule, IID_IClassFactory, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

// The link and its target are two paths to one file. The loader has to recognise the file itself,
// or the count would be 2.
TEST_F(OleLoader, OneModuleReachedByTwoNamesIsLoadedOnce)
{
    const QString link = dir.filePath(QStringLiteral("other-name.so"));
    ASSERT_TRUE(QFile::link(testModule, link));
    DispatchPtr a = create(testModule);
    DispatchPtr b = create(link);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(loadedModuleCount(), 1);
}

// The kind of file a failure row hands to the loader; moduleFile turns it into a path.
enum class Module { None, TestModule, Missing, NotAModule, NoExports, NoRegistrationExports };

struct Failure
{
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char *name;
    CLSID clsid;
    Module module;
    HRESULT result;
    const char *errorText; // part of the reason given
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Failure. Without it a failing row would be printed as raw bytes.
void PrintTo(const Failure &f, std::ostream *out)
{
    *out << f.name;
}

class OleLoaderFailure : public OleLoader, public testing::WithParamInterface<Failure>
{
protected:
    // Gives the path for a row. The missing file is a name in the fresh temporary folder that is
    // never created, while the text file is written here on demand.
    QString moduleFile(Module module)
    {
        switch (module) {
        case Module::None:
            return QString();
        case Module::TestModule:
            return testModule;
        case Module::Missing:
            return dir.filePath(QStringLiteral("libnothing.so"));
        case Module::NotAModule: {
            const QString path = dir.filePath(QStringLiteral("libtext.so"));
            // Closed when the block is left, so the text is on disk before the loader opens the
            // file.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("this is no shared object\n");
            return path;
        }
        case Module::NoExports:
            return platformLibrary;
        case Module::NoRegistrationExports:
            return partialModule;
        }
        // Every enumerator has returned by now; this only serves a value outside the enum.
        return QString();
    }
};

TEST_P(OleLoaderFailure, GivesTheCodeAndAReasonAndKeepsNoModule)
{
    const Failure &f = GetParam();
    void *object = reinterpret_cast<void *>(1);
    QString error;
    EXPECT_EQ(createInstance(f.clsid, moduleFile(f.module), IID_IDispatch, &object, &error),
              f.result)
        << qPrintable(error);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(error.contains(QString::fromLatin1(f.errorText))) << qPrintable(error);
    // The sweep comes first because the test asks that nothing holds the module after a failure,
    // not that it is already unloaded.
    freeUnusedModules();
    EXPECT_EQ(loadedModuleCount(), 0);
}

// The first two rows share a result code, so the text tells them apart: the second expects
// 0x80040111, the value of CLASS_E_CLASSNOTAVAILABLE. The last two rows pin the list of absent
// exports: all four for the platform library, but only the registration pair for the partial
// module.
INSTANTIATE_TEST_SUITE_P(
    Cases, OleLoaderFailure,
    testing::Values(Failure{"UnknownClassNoModule", unknownClass, Module::None,
                            CLASS_E_CLASSNOTAVAILABLE, "not registered"},
                    Failure{"ClassTheModuleDoesNotServe", unknownClass, Module::TestModule,
                            CLASS_E_CLASSNOTAVAILABLE, "0x80040111"},
                    Failure{"MissingModuleFile", testmodule::counterClass, Module::Missing,
                            E_MODULENOTFOUND, "No such file"},
                    Failure{"FileThatIsNoModule", testmodule::counterClass, Module::NotAModule,
                            E_MODULENOTFOUND, "libtext.so"},
                    Failure{"LibraryWithoutTheExports", testmodule::counterClass, Module::NoExports,
                            E_MODULENOTFOUND,
                            "lacks DllCanUnloadNow, DllGetClassObject, DllRegisterServer, "
                            "DllUnregisterServer"},
                    Failure{"ModuleWithoutTheRegistrationExports", testmodule::counterClass,
                            Module::NoRegistrationExports, E_MODULENOTFOUND,
                            "lacks DllRegisterServer, DllUnregisterServer"}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

// Uses the overload that takes a ProgID and no module file, so an empty registry leaves nothing to
// try. The reason has to repeat the ProgID that was asked for.
TEST_F(OleLoader, UnknownProgIdIsNoClass)
{
    void *object = nullptr;
    QString error;
    EXPECT_EQ(
        createInstance(QStringLiteral("OndavoxTest.Nothing.1"), IID_IDispatch, &object, &error),
        CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_TRUE(error.contains(QStringLiteral("OndavoxTest.Nothing.1")));
}

// A copy of a module at path, owned by this user and writable by nobody else.
void copyModule(const QString &from, const QString &path)
{
    // A failed ASSERT leaves only this function; the calling test records the failure and goes on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // QFile::copy does not overwrite, so path must not exist yet.
    ASSERT_TRUE(QFile::copy(from, path));
    // Sets the mode outright, whatever the source file or the umask would give. With 0755 only the
    // owner may write; tests that want a refusal loosen it afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
}

// Whether the module file at path is loaded in this process.
bool isLoaded(const QString &path)
{
    // RTLD_NOLOAD returns a handle only if the file is already loaded, so asking does not load it.
    // A handle found this way still counts as a reference and has to be closed.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST_F(OleLoader, RegisteredModuleServesByProgIdAndStandsInForAMissingNamedFile)
{
    // A copy in a folder of this user's own, as an installed module would lie.
    const QString module = dir.filePath(QStringLiteral("modules/libcounter.so"));
    copyModule(testModule, module);
    // Loads the copy without the loader, only to call its registration export, so the registry
    // entry is written by the module itself.
    void *handle = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
    ASSERT_TRUE(registerServer);
    ASSERT_EQ(registerServer(), S_OK);
    // This handle is given back so that the isLoaded check at the end does not rest on it.
    dlclose(handle);

    const auto entry = findClass(testmodule::counterClass);
    ASSERT_TRUE(entry);
    // Canonical paths, so that a symbolic link on the way to the temporary folder cannot make one
    // file look like two.
    EXPECT_EQ(QFileInfo(entry->modulePath).canonicalFilePath(),
              QFileInfo(module).canonicalFilePath());
    EXPECT_EQ(entry->progId, QString::fromLatin1(testmodule::progId));
    EXPECT_TRUE(entry->control);
    const auto library = findTypeLib(testmodule::typeLibrary, testmodule::typeLibraryMajor,
                                     testmodule::typeLibraryMinor);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->description, QString::fromLatin1(testmodule::typeLibraryDescription));

    DispatchPtr byProgId;
    QString error;
    // Only the ProgID is given, so the class and its module file both have to come from the
    // registry.
    ASSERT_EQ(createInstance(QString::fromLatin1(testmodule::progId), IID_IDispatch, byProgId.put(),
                             &error),
              S_OK)
        << qPrintable(error);

    // This file was never created, so the loader has to fall back to the registered copy. The
    // count of 1 below shows that both objects share one module.
    DispatchPtr byClass = create(dir.filePath(QStringLiteral("libnothing.so")));
    EXPECT_TRUE(byClass);
    EXPECT_EQ(loadedModuleCount(), 1);
    EXPECT_TRUE(isLoaded(module));
}

// What the container names, and what the registry names for the same class.
enum class Named { None, Module, Missing, NotAModule, NoRegistrationExports };
// None writes no registry entry, while Missing writes one whose file does not exist. The last
// three are complete modules whose owner or permissions make the loader refuse them.
enum class Registered {
    None,
    Module,
    Missing,
    NoRegistrationExports,
    FileWritableByGroup,
    FolderWritableByEveryone,
    FileOfAnotherUser,
};
// Which of the two copies should be in the process after the call.
enum class Loaded { Named, Registered, Nothing };

struct Order
{
    const char *name;
    Named named;
    Registered registered;
    Loaded loaded;
    // This and errorText are read only when nothing is to be loaded; a row that loads a module is
    // checked for S_OK instead.
    HRESULT result = S_OK;
    const char *errorText = ""; // part of the reason given when nothing is loaded
};

void PrintTo(const Order &o, std::ostream *out)
{
    *out << o.name;
}

// Both paths end in the same file name and differ in the folder, so an error text with "elsewhere"
// in it can only mean the registered file.
class OleLoaderOrder : public OleLoader, public testing::WithParamInterface<Order>
{
protected:
    // The program's folder and a folder a registration once named, both of this user's.
    QString namedPath() const { return dir.filePath(QStringLiteral("program/libcounter.so")); }
    QString registeredPath() const
    {
        return dir.filePath(QStringLiteral("elsewhere/libcounter.so"));
    }
};

// Lays out the files, writes the registry entry, makes one createInstance call and then checks
// which copy was loaded. Both copies are checked, so loading the right one is not enough if the
// other was loaded as well.
TEST_P(OleLoaderOrder, TheNamedFileFirstAndATrustedRegistrationAfter)
{
    const Order &o = GetParam();
    // Both folders are made for every row, so a missing module means a missing file and not a
    // missing folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(namedPath()).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registeredPath()).absolutePath()));
    switch (o.named) {
    case Named::None:
    case Named::Missing:
        break;
    case Named::Module:
        copyModule(testModule, namedPath());
        break;
    case Named::NotAModule: {
        // The block closes the file before the loader gets to read it.
        QFile file(namedPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no shared object\n");
        break;
    }
    case Named::NoRegistrationExports:
        copyModule(partialModule, namedPath());
        break;
    }
    const QByteArray registered = QFile::encodeName(registeredPath());
    switch (o.registered) {
    case Registered::None:
    case Registered::Missing:
        break;
    case Registered::Module:
        copyModule(testModule, registeredPath());
        break;
    case Registered::NoRegistrationExports:
        copyModule(partialModule, registeredPath());
        break;
    case Registered::FileWritableByGroup:
        copyModule(testModule, registeredPath());
        // Adds write permission for the group to the 0755 that copyModule set.
        ASSERT_EQ(::chmod(registered.constData(), 0775), 0);
        break;
    case Registered::FolderWritableByEveryone:
        copyModule(testModule, registeredPath());
        // World-writable with the sticky bit, as a shared temporary folder usually is. The file
        // itself keeps 0755, so the refusal can only come from the folder.
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(registeredPath()).absolutePath()), 01777), 0);
        break;
    case Registered::FileOfAnotherUser:
        copyModule(testModule, registeredPath());
        // The -1 leaves the group as it is. Giving a file away normally takes a privileged user,
        // so the row is skipped for others. The number 5555 comes back in the error text the row
        // expects.
        if (::chown(registered.constData(), 5555, gid_t(-1)) != 0)
            GTEST_SKIP() << "this user cannot give files away";
        break;
    }
    if (o.registered != Registered::None) {
        // Writes the entry directly instead of calling the module's own export, so that a file
        // that is missing or lacks that export can be registered too.
        ASSERT_TRUE(registerControlClass(registeredPath(), testmodule::counterClass,
                                         QString::fromLatin1(testmodule::progId),
                                         QStringLiteral("Counter"), 0, false, 0, GUID{}, 0, 0));
    }

    DispatchPtr object;
    QString error;
    const HRESULT hr =
        createInstance(testmodule::counterClass, o.named == Named::None ? QString() : namedPath(),
                       IID_IDispatch, object.put(), &error);
    // Checked while object is still held, so a module that was loaded for it cannot have been
    // freed yet.
    EXPECT_EQ(isLoaded(namedPath()), o.loaded == Loaded::Named);
    EXPECT_EQ(isLoaded(registeredPath()), o.loaded == Loaded::Registered);
    if (o.loaded != Loaded::Nothing) {
        EXPECT_EQ(hr, S_OK) << qPrintable(error);
        EXPECT_TRUE(object);
        return;
    }
    EXPECT_EQ(hr, o.result) << qPrintable(error);
    EXPECT_FALSE(object);
    EXPECT_TRUE(error.contains(QString::fromLatin1(o.errorText))) << qPrintable(error);
    // No freeUnusedModules before this, unlike in the failure suite: a file that was turned down
    // must not be counted even before a sweep.
    EXPECT_EQ(loadedModuleCount(), 0);
}

// The result depends on whether a file was named. A refused registration gives E_ACCESSDENIED when
// it was the only candidate, but E_MODULENOTFOUND when a named file was missing first; the text
// gives the reason for the refusal in both cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, OleLoaderOrder,
    testing::Values(
        Order{"NamedFileWinsOverTheRegistry", Named::Module, Registered::Module, Loaded::Named},
        Order{"NamedFileWithoutRegistration", Named::Module, Registered::None, Loaded::Named},
        Order{"RegistryWhenTheNamedFileIsMissing", Named::Missing, Registered::Module,
              Loaded::Registered},
        Order{"RegistryWhenTheNamedFileIsNoModule", Named::NotAModule, Registered::Module,
              Loaded::Registered},
        Order{"RegistryWhenTheNamedFileLacksExports", Named::NoRegistrationExports,
              Registered::Module, Loaded::Registered},
        Order{"RegistryAloneByClass", Named::None, Registered::Module, Loaded::Registered},
        Order{"NeitherIsThere", Named::Missing, Registered::Missing, Loaded::Nothing,
              E_MODULENOTFOUND, "elsewhere/libcounter.so"},
        Order{"RegisteredFileLackingExportsIsLikeAMissingOne", Named::Missing,
              Registered::NoRegistrationExports, Loaded::Nothing, E_MODULENOTFOUND,
              "lacks DllRegisterServer"},
        Order{"RegisteredFileWritableByItsGroupIsRefused", Named::Missing,
              Registered::FileWritableByGroup, Loaded::Nothing, E_MODULENOTFOUND,
              "libcounter.so is writable by its group"},
        Order{"RegisteredFileInAFolderAnyoneWritesIsRefused", Named::None,
              Registered::FolderWritableByEveryone, Loaded::Nothing, E_ACCESSDENIED,
              "elsewhere is writable by everyone"},
        Order{"RegisteredFileOfAnotherUserIsRefused", Named::None, Registered::FileOfAnotherUser,
              Loaded::Nothing, E_ACCESSDENIED, "belongs to user 5555"}),
    [](const testing::TestParamInfo<Order> &info) { return std::string(info.param.name); });

// A refusal is logged, so whoever wonders why the registered module was passed over can see.
TEST_F(OleLoader, ARefusedRegistrationIsLoggedWithItsReason)
{
    const QString module = dir.filePath(QStringLiteral("open/libcounter.so"));
    copyModule(testModule, module);
    // 0757 gives write permission to others but not to the group, so the reason has to say
    // "everyone".
    ASSERT_EQ(::chmod(QFile::encodeName(module).constData(), 0757), 0);
    ASSERT_TRUE(registerControlClass(module, testmodule::counterClass,
                                     QString::fromLatin1(testmodule::progId),
                                     QStringLiteral("Counter"), 0, false, 0, GUID{}, 0, 0));
    // Starts after the registration, so the single line expected below belongs to the
    // createInstance call.
    LogCapture log("platform.ole.loader");
    DispatchPtr object;
    // No error string is passed, so the reason has to reach the log even when the caller does not
    // ask for it.
    EXPECT_EQ(createInstance(QString::fromLatin1(testmodule::progId), IID_IDispatch, object.put()),
              E_ACCESSDENIED);
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(
        log.lines().first().contains(QStringLiteral("libcounter.so is writable by everyone")))
        << qPrintable(log.lines().first());
}

// Sweeps three times: with only the object alive, with only the factory alive, and with neither.
// Just the last sweep may unload the module.
TEST_F(OleLoader, ModuleStaysLoadedWhileAnObjectOrTheFactoryLives)
{
    DispatchPtr counter = create();
    ASSERT_TRUE(counter);
    freeUnusedModules();
    EXPECT_EQ(loadedModuleCount(), 1);

    // Taken while the counter still lives, so the module has a holder throughout the handover.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        getClassObject(testmodule::counterClass, testModule, IID_IClassFactory, factory.put()),
        S_OK);
    counter.reset();
    freeUnusedModules();
    EXPECT_EQ(loadedModuleCount(), 1);

    factory.reset();
    freeUnusedModules();
    EXPECT_EQ(loadedModuleCount(), 0);
}

TEST_F(OleLoader, DispatchClientHoldsItsOwnReference)
{
    DispatchPtr counter = create();
    ASSERT_TRUE(counter);
    auto client = std::make_unique<DispatchClient>(counter.get());
    // From here the client has the only reference. If it kept a bare pointer, the calls below
    // would reach a destroyed object.
    counter.reset();
    client->put(testmodule::valueMember, Variant::fromI4(4));
    EXPECT_EQ(client->get(testmodule::valueMember), Variant::fromI4(4));
    freeUnusedModules();
    EXPECT_EQ(loadedModuleCount(), 1);

    client.reset();
    freeUnusedModules();
    EXPECT_EQ(loadedModuleCount(), 0);
}

// Adds a live counter and a client for it to the loader fixture.
class OleDispatchClient : public OleLoader
{
protected:
    void SetUp() override
    {
        // The base goes first: it sets the registry path and expects no loaded module, which
        // create would already have changed.
        OleLoader::SetUp();
        counter = create();
        ASSERT_TRUE(counter);
        client = std::make_unique<DispatchClient>(counter.get());
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown, so both references are dropped here;
        // otherwise the base would still count the module.
        client.reset();
        counter.reset();
        OleLoader::TearDown();
    }

    // The error a call threw, or none.
    template <typename Call> std::optional<AutomationError> errorOf(Call call)
    {
        // Only AutomationError is caught. Another exception escapes and GoogleTest reports it as a
        // failure of the test.
        try {
            call();
        } catch (const AutomationError &e) {
            return e;
        }
        return std::nullopt;
    }

    DispatchPtr counter;
    std::unique_ptr<DispatchClient> client;
};

TEST_F(OleDispatchClient, GetPutAndCall)
{
    // Written as a 16-bit integer and read back as a 32-bit one, so the object converts what it is
    // given.
    client->put(testmodule::valueMember, Variant::fromI2(40));
    EXPECT_EQ(client->get(testmodule::valueMember), Variant::fromI4(40));
    // A true automation Boolean is -1 as a number, so adding it to 40 gives 39; adding 3 then
    // gives 42.
    EXPECT_EQ(client->call(testmodule::addMember, {Variant::fromBool(true)}), Variant::fromI4(39));
    EXPECT_EQ(client->call(testmodule::addMember, {Variant::fromI4(3)}), Variant::fromI4(42));
    EXPECT_EQ(client->get(testmodule::valueMember), Variant::fromI4(42));
}

// When the callee supplies its own error, that text is passed on unchanged, both as the
// description and through what(). The generic text is for failures that bring none, as in the
// suite below.
TEST_F(OleDispatchClient, ErrorTheCalleeRaisedCarriesItsCodeAndText)
{
    const auto error = errorOf([&] { client->call(testmodule::failMember); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), testmodule::failCode);
    EXPECT_EQ(error->description(), QString::fromLatin1(testmodule::failText));
    EXPECT_STREQ(error->what(), testmodule::failText);
}

struct FailedCall
{
    const char *name;
    InvokeKind kind;
    DISPID member;
    // A property put reads the first element, so such a row needs one. A property get ignores the
    // list.
    std::vector<Variant> arguments;
    HRESULT code;
};

void PrintTo(const FailedCall &f, std::ostream *out)
{
    *out << f.name;
}

class OleDispatchClientFailure : public OleDispatchClient,
                                 public testing::WithParamInterface<FailedCall>
{
};

TEST_P(OleDispatchClientFailure, ThrowsTheCodeWithAShortText)
{
    const FailedCall &f = GetParam();
    const auto error = errorOf([&] {
        switch (f.kind) {
        case InvokeKind::PropertyGet:
            client->get(f.member);
            break;
        case InvokeKind::PropertyPut:
            // at() throws std::out_of_range on an empty list, which errorOf does not catch, so a
            // badly written row fails instead of reading past the end.
            client->put(f.member, f.arguments.at(0));
            break;
        case InvokeKind::Method:
            client->call(f.member, f.arguments);
            break;
        }
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), f.code) << hresultText(error->code()).toStdString();
    // The text is built from the code: for member 99 it reads "Automation call failed
    // (0x80020003)".
    EXPECT_EQ(error->description(),
              QStringLiteral("Automation call failed (%1)").arg(hresultText(f.code)));
}

// Member 99 and a method read as a property give the same code, since the lookup depends on the
// kind of call as well as the number. "seven" cannot be turned into a number, unlike the 16-bit 40
// in GetPutAndCall.
INSTANTIATE_TEST_SUITE_P(
    Cases, OleDispatchClientFailure,
    testing::Values(FailedCall{"ReadOnlyProperty",
                               InvokeKind::PropertyPut,
                               testmodule::nameMember,
                               {Variant::fromText(QStringLiteral("x"))},
                               CTL_E_SETNOTSUPPORTED},
                    FailedCall{
                        "UnknownMember", InvokeKind::PropertyGet, 99, {}, DISP_E_MEMBERNOTFOUND},
                    FailedCall{"MethodCalledAsProperty",
                               InvokeKind::PropertyGet,
                               testmodule::addMember,
                               {},
                               DISP_E_MEMBERNOTFOUND},
                    FailedCall{"ValueOfTheWrongKind",
                               InvokeKind::PropertyPut,
                               testmodule::valueMember,
                               {Variant::fromText(QStringLiteral("seven"))},
                               DISP_E_TYPEMISMATCH},
                    FailedCall{"MissingArgument",
                               InvokeKind::Method,
                               testmodule::addMember,
                               {},
                               DISP_E_BADPARAMCOUNT}),
    [](const testing::TestParamInfo<FailedCall> &info) { return std::string(info.param.name); });

// An HRESULT is a signed 32-bit value and failures are negative, so the text has to show the
// unsigned bit pattern. Small codes are padded with zeros, and 0x800A017F pins capital digits
// after a lower-case x.
TEST(OleHresultText, IsEightUpperCaseHexDigits)
{
    EXPECT_EQ(hresultText(S_OK), QStringLiteral("0x00000000"));
    EXPECT_EQ(hresultText(S_FALSE), QStringLiteral("0x00000001"));
    EXPECT_EQ(hresultText(DISP_E_MEMBERNOTFOUND), QStringLiteral("0x80020003"));
    EXPECT_EQ(hresultText(CTL_E_SETNOTSUPPORTED), QStringLiteral("0x800A017F"));
}

} // namespace
