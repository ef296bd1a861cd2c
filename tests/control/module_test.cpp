/*
 * Calls the module's registration and class factory entry points directly and checks what they
 * leave behind. The registration tests use a fixture that points the registry at a file in a
 * temporary folder, so registerServer writes there and the ole lookups read the same place. The
 * factory tests need no registry: they get a factory from getClassObject, create objects through
 * it and release every reference they were given. That balance matters because canUnloadNow
 * answers for the whole module, and the unload test starts by expecting S_OK.
 */
#include "control/module/identifiers.h"
#include "control/module/module.h"
#include "platform/ole/class_registry.h"
#include "platform/ole/control_interfaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ModuleRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ole::setRegistryFilePath(dir.filePath(QStringLiteral("registry.ini")));
    }
    // Runs before dir is destroyed and deletes its folder, so no later test is left with a
    // registry path into a folder that is gone.
    void TearDown() override { ole::setRegistryFilePath(QString()); }
    QTemporaryDir dir;
};

TEST_F(ModuleRegistration, RegisterWritesEveryEntryAndUnregisterRemovesThem)
{
    ASSERT_EQ(registerServer(), S_OK);

    const auto control = ole::findClass(CLSID_Tapevine);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->modulePath, modulePath());
    EXPECT_EQ(control->progId, QStringLiteral("MORLANIX.Tapevine"));
    EXPECT_EQ(control->typeName, QStringLiteral("Tapevine Control"));
    EXPECT_TRUE(control->control);
    EXPECT_EQ(control->statusBits, 0x00020591u);
    EXPECT_EQ(control->toolboxBitmap, 1);
    EXPECT_FALSE(control->insertable);
    EXPECT_EQ(control->typeLib, LIBID_TapevineLib);
    EXPECT_EQ(control->typeLibMajor, 1);
    EXPECT_EQ(control->typeLibMinor, 0);
    // Looks up in the other direction, from name to class id, which findClass by id does not
    // cover.
    EXPECT_EQ(ole::clsidFromProgId(QStringLiteral("MORLANIX.Tapevine")), CLSID_Tapevine);

    const auto page = ole::findClass(CLSID_TapevinePropPage);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->typeName, QStringLiteral("Tapevine Property Page"));
    EXPECT_TRUE(page->progId.isEmpty());
    // The page can be found by its class id alone: its entry carries no ProgID, so a lookup by
    // this name has to fail.
    EXPECT_FALSE(ole::clsidFromProgId(QStringLiteral("TAPEVINE.TapevinePropPage.1")));

    const auto lib = ole::findTypeLib(LIBID_TapevineLib, 1, 0);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->description, QStringLiteral("MORLANIX Tapevine Control"));
    EXPECT_EQ(lib->modulePath, modulePath());

    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_FALSE(ole::findClass(CLSID_Tapevine));
    EXPECT_FALSE(ole::findClass(CLSID_TapevinePropPage));
    EXPECT_FALSE(ole::clsidFromProgId(QStringLiteral("MORLANIX.Tapevine")));
    EXPECT_FALSE(ole::findTypeLib(LIBID_TapevineLib, 1, 0));
}

TEST_F(ModuleRegistration, FailedTypeLibraryStepWritesNoClass)
{
    // A folder where the registry file should be: nothing can be written there.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    ole::setRegistryFilePath(blocked);
    // A failure code has its top bit set, so as a signed 32-bit HRESULT this one is -2147220992;
    // the cast lets it be compared with the hexadecimal form.
    EXPECT_EQ(std::uint32_t(registerServer()), 0x80040200u);
    EXPECT_EQ(std::uint32_t(unregisterServer()), 0x80040200u);
    ole::setRegistryFilePath(dir.filePath(QStringLiteral("registry.ini")));
    EXPECT_FALSE(ole::findClass(CLSID_Tapevine));
    EXPECT_FALSE(ole::findClass(CLSID_TapevinePropPage));
}

TEST(ModuleFactories, EachClassHasItsFactory)
{
    void *object = nullptr;
    ASSERT_EQ(getClassObject(&CLSID_TapevinePropPage, &IID_IClassFactory, &object), S_OK);
    auto *pages = static_cast<IClassFactory *>(object);
    void *page = nullptr;
    ASSERT_EQ(pages->CreateInstance(nullptr, IID_IPropertyPage, &page), S_OK);
    QString title;
    // The object came back as a void pointer, so the cast must name the very interface requested
    // from CreateInstance.
    static_cast<IPropertyPage *>(page)->GetTitle(&title);
    EXPECT_EQ(title, QStringLiteral("General"));
    static_cast<IPropertyPage *>(page)->Release();
    pages->Release();

    ASSERT_EQ(getClassObject(&CLSID_Tapevine, &IID_IClassFactory, &object), S_OK);
    auto *controls = static_cast<IClassFactory *>(object);
    void *first = nullptr;
    void *second = nullptr;
    ASSERT_EQ(controls->CreateInstance(nullptr, IID_IDispatch, &first), S_OK);
    ASSERT_EQ(controls->CreateInstance(nullptr, IID_IDispatch, &second), S_OK);
    // Both objects are still referenced here, so equal addresses could not come from memory being
    // used again.
    EXPECT_NE(first, second) << "a new object for every request";
    // The factory is already kept in controls, so object is free to take the result of this
    // refused request.
    EXPECT_EQ(controls->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    static_cast<IDispatch *>(first)->Release();
    static_cast<IDispatch *>(second)->Release();
    controls->Release();

    EXPECT_EQ(getClassObject(&LIBID_TapevineLib, &IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    // A failed request must also leave the pointer null, so that a caller cannot go on with an old
    // one.
    EXPECT_EQ(object, nullptr);
}

TEST(ModuleFactories, ModuleIsUnloadableOnlyWithNoObjectOrLock)
{
    ASSERT_EQ(canUnloadNow(), S_OK);
    void *object = nullptr;
    ASSERT_EQ(getClassObject(&CLSID_Tapevine, &IID_IClassFactory, &object), S_OK);
    auto *factory = static_cast<IClassFactory *>(object);
    EXPECT_EQ(canUnloadNow(), S_OK) << "a factory reference is not a lock";

    void *control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &control), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    auto *dispatch = static_cast<IDispatch *>(control);
    // The reference count goes from one to two and back to one, so the control still lives and
    // still holds the module; only the last Release below lets it go.
    dispatch->AddRef();
    dispatch->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    dispatch->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    // No control is alive at this point, so the S_FALSE that follows can come from the lock alone.
    factory->LockServer(true);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(canUnloadNow(), S_OK);
    factory->Release();
}

} // namespace
