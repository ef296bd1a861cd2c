// The road a container takes: this test links only the platform library, loads the real
// libtapevine.so, and reaches the control by class id or ProgID and dispatch identifier alone.
#include "interface/tapevine_dispatch.h"
#include "platform/ole/class_registry.h"
#include "platform/ole/control_interfaces.h"
#include "platform/ole/dispatch_client.h"
#include "platform/ole/loader.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <dlfcn.h>

namespace {

// The path of the built library, supplied by the build as a macro. It is used to load the module
// and to list its symbols.
const QString Module = QStringLiteral(TAPEVINE_MODULE);
// Written out as text because the control's own identifiers are not linked into this test.
const CLSID Tapevine = *GUID::fromString(QStringLiteral("{FF7B37E0-9BCD-11CF-9820-00400519B8D3}"));

std::int32_t number(const Variant &v)
{
    std::int32_t n = 0;
    EXPECT_TRUE(succeeded(v.toI4(&n)));
    return n;
}

// Each test has a registry file of its own in a temporary directory, so it starts with no class
// registered and leaves the user's registry alone.
class ModuleLoad : public ::testing::Test
{
protected:
    void SetUp() override { ole::setRegistryFilePath(dir.filePath(QStringLiteral("reg.ini"))); }
    void TearDown() override
    {
        // Releases modules the test no longer uses, so that the next test does not start with them
        // loaded.
        ole::freeUnusedModules();
        ole::setRegistryFilePath(QString());
    }

    // Calls one of the module's exports directly, as the registration command does.
    static HRESULT callExport(const char *name)
    {
        // dlopen counts its users, so the dlclose below undoes only this call and leaves a module
        // held by the loader in place.
        void *module = dlopen(Module.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_TRUE(module) << dlerror();
        auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(module, name));
        EXPECT_TRUE(fn) << name;
        // A missing export ends as E_FAIL, so the caller's check for S_OK fails too instead of a
        // null pointer being called.
        const HRESULT hr = fn ? fn() : E_FAIL;
        dlclose(module);
        return hr;
    }

    // Passes only if the call throws an AutomationError with this code and text; returning
    // normally is a failure.
    static void expectError(const std::function<void()> &call, std::uint32_t code, const char *text)
    {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const AutomationError &e) {
            EXPECT_EQ(std::uint32_t(e.code()), code);
            EXPECT_EQ(e.description(), QString::fromLatin1(text));
        }
    }

    QTemporaryDir dir;
};

TEST_F(ModuleLoad, ExportsExactlyTheFourFunctions)
{
    QProcess nm;
    // Lists the dynamic symbols the library itself defines, which are what a program loading it
    // can find.
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), Module});
    ASSERT_TRUE(nm.waitForFinished(20000));
    QStringList symbols;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A symbol's line has three fields: address, type and name. The empty piece after the last
        // newline has fewer and is skipped.
        if (fields.size() == 3) {
            // T marks a global symbol in the code section, so exported data or a weak symbol would
            // be caught here.
            EXPECT_EQ(fields[1], "T") << fields[2].toStdString() << " is not a function";
            symbols << QString::fromLatin1(fields[2]);
        }
    }
    // Sorted so that the comparison does not depend on the order in which nm lists them.
    symbols.sort();
    EXPECT_EQ(
        symbols,
        (QStringList{QStringLiteral("DllCanUnloadNow"), QStringLiteral("DllGetClassObject"),
                     QStringLiteral("DllRegisterServer"), QStringLiteral("DllUnregisterServer")}));
}

TEST_F(ModuleLoad, CreatedByProgIdAfterRegistration)
{
    void *object = nullptr;
    // The same call is tried before registration, to show that the success below comes from
    // DllRegisterServer.
    EXPECT_EQ(ole::createInstance(QStringLiteral("MORLANIX.Tapevine"), IID_IDispatch, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(callExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(ole::createInstance(QStringLiteral("MORLANIX.Tapevine"), IID_IDispatch, &object),
              S_OK);
    {
        // The client holds a reference of its own, so the one from createInstance can be released
        // at once. The block ends the client before the modules are freed; a living object would
        // keep the library loaded.
        DispatchClient c(static_cast<IDispatch *>(object));
        static_cast<IDispatch *>(object)->Release();
        EXPECT_EQ(number(c.get(DTapevine::SamplesPerSec)), 11025);
    }
    ole::freeUnusedModules();
    EXPECT_EQ(ole::loadedModuleCount(), 0) << "unused once its last object is gone";
    ASSERT_EQ(callExport("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(ole::findClass(Tapevine));
}

TEST_F(ModuleLoad, DrivenByDispatchIdentifierAlone)
{
    void *object = nullptr;
    QString why;
    // Nothing is registered in this test, so the class is found through the module path given with
    // its id.
    ASSERT_EQ(ole::createInstance(Tapevine, Module, IID_IDispatch, &object, &why), S_OK)
        << why.toStdString();
    auto *dispatch = static_cast<IDispatch *>(object);
    DispatchClient c(dispatch);
    // The pointer stays usable below because the client still holds its reference.
    dispatch->Release();

    void *site = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IOleControl, &site), S_OK);
    // A container initialises a new control before using it, so the defaults below are read after
    // the same step.
    static_cast<IOleControl *>(site)->InitNew();
    static_cast<IOleControl *>(site)->Release();

    // Starts non-empty, so that an empty result shows the property was really read.
    QString fileName = QStringLiteral("x");
    c.get(DTapevine::FileName).toText(&fileName);
    EXPECT_TRUE(fileName.isEmpty());
    EXPECT_EQ(number(c.get(DTapevine::Channels)), 2);
    EXPECT_EQ(number(c.get(DTapevine::Format)), 1);
    EXPECT_EQ(number(c.get(DTapevine::BitsPerSample)), 8);
    EXPECT_EQ(number(c.get(DTapevine::BlockAlign)), 2);
    EXPECT_EQ(number(c.get(DTapevine::SamplesPerSec)), 11025);
    EXPECT_EQ(number(c.get(DTapevine::AvgBytesPerSec)), 22050);
    EXPECT_EQ(number(c.get(DTapevine::BufferSize)), 1024);
    EXPECT_EQ(c.get(DTapevine::Recording), Variant::fromBool(false));

    // The derived values follow each put: 44100 * 2 = 88200; 16 bits make the block 2 * 2 = 4 and
    // the average 176400; one channel halves them to 2 and 88200.
    c.put(DTapevine::SamplesPerSec, Variant::fromI4(44100));
    EXPECT_EQ(number(c.get(DTapevine::AvgBytesPerSec)), 88200);
    c.put(DTapevine::BitsPerSample, Variant::fromI2(16));
    EXPECT_EQ(number(c.get(DTapevine::BlockAlign)), 4);
    EXPECT_EQ(number(c.get(DTapevine::AvgBytesPerSec)), 176400);
    c.put(DTapevine::Channels, Variant::fromI2(1));
    EXPECT_EQ(number(c.get(DTapevine::BlockAlign)), 2);
    EXPECT_EQ(number(c.get(DTapevine::AvgBytesPerSec)), 88200);

    expectError([&] { c.call(DTapevine::RecordStart); }, 0x800A03E8,
                "RecordStart without FileName.");
    expectError([&] { c.call(DTapevine::RecordStop); }, 0x800A03EC, "Unable to stop recording.");

    // One second of 44100 Hz, 16-bit mono from the simulated device, in 0.1 s buffers.
    wavein::SimulatedDriver sim;
    // The control inside the loaded library records from the driver set here, so the test and the
    // module have to share one copy of the platform library.
    wavein::setActiveDriver(&sim);
    const QString path = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
    c.put(DTapevine::FileName, Variant::fromText(path));
    // 8820 bytes are 4410 frames of 2 bytes, so ten buffers hold the whole second.
    c.put(DTapevine::BufferSize, Variant::fromI4(8820));
    EXPECT_EQ(number(c.call(DTapevine::RecordStart)), -1);
    EXPECT_EQ(c.get(DTapevine::Recording), Variant::fromBool(true));
    // 100 steps of 441 frames make 44100. The posted events are handled after each step, so that
    // filled buffers go back to the device before it runs out.
    for (int i = 0; i < 100; ++i) {
        sim.step(441);
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(number(c.call(DTapevine::RecordStop)), -1);
    EXPECT_EQ(c.get(DTapevine::Recording), Variant::fromBool(false));
    // The simulated device is destroyed before the client, which was declared earlier, so it is
    // unset as soon as the recording has stopped.
    wavein::setActiveDriver(nullptr);

    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr);
    // The exact count shows that no frame was dropped or added, the last buffer included.
    EXPECT_EQ(info.frames, 44100);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    sf_close(file);
}

TEST_F(ModuleLoad, StaleRegistrationFallsBackToTheNamedModule)
{
    // Nothing exists at this path, as when the library was moved after it had been registered.
    const QString gone = dir.filePath(QStringLiteral("moved/libtapevine.so"));
    ASSERT_TRUE(ole::registerControlClass(gone, Tapevine, QStringLiteral("MORLANIX.Tapevine"),
                                          QStringLiteral("Tapevine Control"), 1, false, 0x00020591,
                                          GUID{}, 1, 0));
    void *object = nullptr;
    QString why;
    ASSERT_EQ(ole::createInstance(Tapevine, Module, IID_IDispatch, &object, &why), S_OK)
        << why.toStdString();
    static_cast<IDispatch *>(object)->Release();
    // The class is registered, so the answer is that its module is missing, not that the class is
    // unknown.
    EXPECT_EQ(ole::createInstance(Tapevine, QString(), IID_IDispatch, &object, &why),
              ole::E_MODULENOTFOUND)
        << "without a module of its own the container gets the registry's answer";
}

TEST_F(ModuleLoad, ClearErrorsForUnknownClassesAndMissingModules)
{
    void *object = nullptr;
    QString why;
    // Differs from the control's class id in one digit, E9 for E0, so the module loads but has no
    // such class to offer.
    const CLSID other = *GUID::fromString(QStringLiteral("{FF7B37E9-9BCD-11CF-9820-00400519B8D3}"));
    EXPECT_EQ(ole::createInstance(other, Module, IID_IDispatch, &object, &why),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(ole::createInstance(Tapevine, dir.filePath(QStringLiteral("libnone.so")),
                                  IID_IDispatch, &object, &why),
              ole::E_MODULENOTFOUND);
    EXPECT_FALSE(why.isEmpty());
    // The pointer was null at the start, so neither failed call may have stored anything in it.
    EXPECT_EQ(object, nullptr);
}

} // namespace
