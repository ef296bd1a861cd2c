/*
 * Drives the control the way an automation container does and checks its property rules, refusals,
 * recording errors, persistence and container answers. Many tests make a fresh CreatedControl, put
 * values by member id and read them back into a Snapshot, which is compared with expected values
 * or with a Snapshot taken before a refused call. Where the result code or exception information
 * matters, the call goes straight to Invoke instead of through the client. The order of puts
 * counts: while Format is 1 a put can correct its own value and derive others, whereas other
 * formats and Load keep values as given. Tests that start recordings run on a simulated input
 * driver installed around each test.
 */
#include "tests/control/control_fixture.h"

#include "control/module/identifiers.h"
#include "control/module/type_library.h"
#include "interface/tapevine_dispatch.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace DTapevine;

// Widens any numeric property to 32 bits, so 16-bit and 32-bit ones compare alike. A failed
// conversion marks the test as failed but does not stop it.
std::int32_t number(const Variant &v)
{
    std::int32_t n = 0;
    EXPECT_TRUE(succeeded(v.toI4(&n)));
    return n;
}

// The eight properties and Recording as a container reads them.
struct Snapshot
{
    QString fileName;
    // Expected snapshots are written as positional braces, so this order must match them: in
    // {QString(), 2, 1, 8, 2, 11025, 22050, 1024, false} the second 2 is the block align.
    std::int32_t channels, format, bits, align, rate, avg, buffer;
    bool recording;
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

// Each value is fetched by its own property get, so a Snapshot reflects the dispatch interface and
// not the control's fields. Property types are lost here and need checks of their own.
Snapshot read(const DispatchClient &c)
{
    QString name;
    c.get(FileName).toText(&name);
    bool rec = false;
    c.get(Recording).toBool(&rec);
    return {name,
            number(c.get(Channels)),
            number(c.get(Format)),
            number(c.get(BitsPerSample)),
            number(c.get(BlockAlign)),
            number(c.get(SamplesPerSec)),
            number(c.get(AvgBytesPerSec)),
            number(c.get(BufferSize)),
            rec};
}

TEST(TapevineDispatch, NewControlHasTheDefaults)
{
    CreatedControl c;
    // The defaults agree with each other: 2 channels of 8 bits make a block of 2 bytes, and 11025
    // blocks a second make 22050 bytes.
    EXPECT_EQ(read(*c.client), (Snapshot{QString(), 2, 1, 8, 2, 11025, 22050, 1024, false}));
    // The types are checked one by one because read() converts the numbers to 32 bits and would
    // accept either width.
    EXPECT_EQ(c.client->get(Channels).type(), Variant::Type::I2);
    EXPECT_EQ(c.client->get(SamplesPerSec).type(), Variant::Type::I4);
    EXPECT_EQ(c.client->get(Recording).type(), Variant::Type::Bool);
    EXPECT_EQ(c.client->get(FileName).type(), Variant::Type::Text);
    // Reading every property must not count as a change.
    EXPECT_EQ(c.control->IsDirty(), S_FALSE);
}

// The type library is where the defaults are kept: every property a container may put has one
// of its own type, and a control reads it both as initialised by its container and as made.
TEST(TapevineDispatch, DefaultsAreTheTypeLibrarys)
{
    CreatedControl initialised;
    // No container initialises this one, so its values must already be in place after
    // construction.
    ControlPtr made(new CTapevineCtrl);
    DispatchClient direct(made.get());
    int properties = 0;
    for (const TypeMember &m : tapevineTypeLibrary().dispatch.members) {
        SCOPED_TRACE(m.name.toStdString());
        // Methods and read-only properties cannot be put, so a default for them in the type
        // library would be an error.
        if (m.method || m.readOnly) {
            EXPECT_TRUE(m.defaultValue.isEmpty());
            continue;
        }
        ++properties;
        EXPECT_EQ(m.defaultValue.type(), m.type);
        EXPECT_EQ(initialised.client->get(m.id), m.defaultValue);
        EXPECT_EQ(direct.get(m.id), m.defaultValue);
    }
    // Keeps the loop from passing on an empty or shortened member list. A new property that can be
    // put has to raise this count.
    EXPECT_EQ(properties, 11);
}

// Each case starts from the defaults, applies its puts in order and reads every property.
TEST(TapevineDispatch, ChangeRules)
{
    struct Put
    {
        DISPID id;
        std::int32_t value;
    };
    struct Case
    {
        // Shown by SCOPED_TRACE with any failure, to tell which row of the table failed.
        const char *what;
        std::vector<Put> puts;
        // What the control must read after the last put, in the order the rows below give it.
        std::int32_t channels, format, bits, align, rate, avg;
    };
    // In PCM, block align is channels times bits / 8 and the byte rate is rate times block align:
    // 44100 Hz, 16 bits and 2 channels give 4 and 176400. A put of an unchanged value still
    // derives, so Channels 2 turns a byte rate of 5 back into 22050. A put of Format derives
    // nothing, which is why 12345 Hz survives the return to PCM. In the last row 32767 * 2 = 65534
    // wraps to -2 in 16 bits, and 11025 * -2 = -22050.
    const Case cases[] = {
        {"defaults", {}, 2, 1, 8, 2, 11025, 22050},
        {"rate 44100", {{SamplesPerSec, 44100}}, 2, 1, 8, 2, 44100, 88200},
        {"then 16 bits", {{SamplesPerSec, 44100}, {BitsPerSample, 16}}, 2, 1, 16, 4, 44100, 176400},
        {"then 1 channel",
         {{SamplesPerSec, 44100}, {BitsPerSample, 16}, {Channels, 1}},
         1,
         1,
         16,
         2,
         44100,
         88200},
        {"format 0 reads 1", {{Format, 0}}, 2, 1, 8, 2, 11025, 22050},
        {"format -3 reads 1", {{Format, -3}}, 2, 1, 8, 2, 11025, 22050},
        {"channels 0 reads 1", {{Channels, 0}}, 1, 1, 8, 1, 11025, 11025},
        {"bits 12 reads 8", {{BitsPerSample, 16}, {BitsPerSample, 12}}, 2, 1, 8, 2, 11025, 22050},
        {"rate 48000 reads 8000", {{SamplesPerSec, 48000}}, 2, 1, 8, 2, 8000, 16000},
        {"rate 12000 reads 8000", {{SamplesPerSec, 12000}}, 2, 1, 8, 2, 8000, 16000},
        {"8 bits, 3 channels", {{Channels, 3}}, 3, 1, 8, 3, 11025, 33075},
        {"16 bits, 1 channel", {{BitsPerSample, 16}, {Channels, 1}}, 1, 1, 16, 2, 11025, 22050},
        {"no upper bound on channels", {{Channels, 40}}, 40, 1, 8, 40, 11025, 441000},
        {"block align as put, rate derived", {{BlockAlign, 7}}, 2, 1, 8, 7, 11025, 77175},
        {"avg bytes as put", {{AvgBytesPerSec, 5}}, 2, 1, 8, 2, 11025, 5},
        {"avg bytes kept until a rule runs",
         {{AvgBytesPerSec, 5}, {Channels, 2}},
         2,
         1,
         8,
         2,
         11025,
         22050},
        {"non-PCM rate kept, nothing derived",
         {{Format, 2}, {SamplesPerSec, 12345}},
         2,
         2,
         8,
         2,
         12345,
         22050},
        {"non-PCM channels and bits kept",
         {{Format, 2}, {Channels, 0}, {BitsPerSample, 12}, {BlockAlign, 9}},
         0,
         2,
         12,
         9,
         11025,
         22050},
        {"back to PCM derives only on the next rule",
         {{Format, 2}, {SamplesPerSec, 12345}, {Format, 1}},
         2,
         1,
         8,
         2,
         12345,
         22050},
        {"block align truncates to 16 bits",
         {{BitsPerSample, 16}, {Channels, 32767}},
         32767,
         1,
         16,
         -2,
         11025,
         -22050},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A new control for each row, so no row depends on what an earlier one put.
        CreatedControl c;
        for (const Put &put : k.puts) {
            // Relies on the id order: Channels to BlockAlign are 2 to 5 and take 16 bits,
            // SamplesPerSec and AvgBytesPerSec are 6 and 7 and take 32.
            const bool wide = put.id >= SamplesPerSec;
            c.client->put(put.id, wide ? Variant::fromI4(put.value)
                                       : Variant::fromI2(std::int16_t(put.value)));
        }
        const Snapshot s = read(*c.client);
        EXPECT_EQ(s.channels, k.channels);
        EXPECT_EQ(s.format, k.format);
        EXPECT_EQ(s.bits, k.bits);
        EXPECT_EQ(s.align, k.align);
        EXPECT_EQ(s.rate, k.rate);
        EXPECT_EQ(s.avg, k.avg);
        // Any accepted put makes the control dirty, even one that ends on the old value: Format 0
        // reads 1, as before, yet the answer is S_OK.
        EXPECT_EQ(c.control->IsDirty(), k.puts.empty() ? S_FALSE : S_OK);
    }
}

// A put takes its value as automation converts it to the property's type: a number written as
// text is read as the number, a Boolean is -1 or 0, a number goes to a text as its digits. A
// value that does not fit the type is an overflow, one that is no number a type mismatch; both
// are refused and change nothing.
struct PutCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char *name;
    DISPID member;
    Variant value;
    HRESULT result;
    Variant readBack; // the property afterwards, when the put was taken
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const PutCase &c, std::ostream *os)
{
    *os << c.name;
}

Variant text(const char *t)
{
    return Variant::fromText(QString::fromUtf8(t));
}

class TapevinePutConversion : public testing::TestWithParam<PutCase>
{
};

TEST_P(TapevinePutConversion, TakesTheValueAsAutomationConvertsIt)
{
    const PutCase &k = GetParam();
    CreatedControl c;
    const Snapshot before = read(*c.client);
    Variant result;
    ExceptionInfo info;
    // Called directly, so that the exact result code can be compared for accepted and refused
    // values alike.
    EXPECT_EQ(c.dispatch->Invoke(k.member, InvokeKind::PropertyPut, {k.value}, &result, &info),
              k.result);
    // A refused row has no readBack to compare. Its check is that all nine values and the dirty
    // flag stay as they were.
    if (failed(k.result)) {
        EXPECT_EQ(read(*c.client), before) << "a refused put changes nothing";
        EXPECT_EQ(c.control->IsDirty(), S_FALSE);
        return;
    }
    EXPECT_EQ(c.client->get(k.member), k.readBack);
    EXPECT_EQ(c.control->IsDirty(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TapevinePutConversion,
    testing::Values(
        PutCase{"RateAsText", SamplesPerSec, text("44100"), S_OK, Variant::fromI4(44100)},
        PutCase{"RateAsSpacedText", SamplesPerSec, text(" 22050 "), S_OK, Variant::fromI4(22050)},
        // The rate rule runs on the converted value.
        PutCase{"UnsupportedRateAsText", SamplesPerSec, text("12000"), S_OK, Variant::fromI4(8000)},
        PutCase{"RateAsI2", SamplesPerSec, Variant::fromI2(22050), S_OK, Variant::fromI4(22050)},
        PutCase{"ChannelsAsI4", Channels, Variant::fromI4(1), S_OK, Variant::fromI2(1)},
        PutCase{"BitsAsText", BitsPerSample, text("16"), S_OK, Variant::fromI2(16)},
        PutCase{"BufferAsRoundedText", BufferSize, text("4096.5"), S_OK, Variant::fromI4(4096)},
        PutCase{"FormatAsTrue", Format, Variant::fromBool(true), S_OK, Variant::fromI2(1)},
        PutCase{"FileNameAsNumber", FileName, Variant::fromI4(3), S_OK, text("3")},
        PutCase{"FileNameAsTrue", FileName, Variant::fromBool(true), S_OK, text("-1")},
        PutCase{"ChannelsBeyond16Bits", Channels, text("70000"), DISP_E_OVERFLOW, Variant()},
        PutCase{"BitsBeyond16Bits", BitsPerSample, Variant::fromI4(70000), DISP_E_OVERFLOW,
                Variant()},
        PutCase{"RateBeyond32Bits", SamplesPerSec, text("4294967296"), DISP_E_OVERFLOW, Variant()},
        PutCase{"RateAsWord", SamplesPerSec, text("fast"), DISP_E_TYPEMISMATCH, Variant()},
        PutCase{"ChannelsAsEmpty", Channels, Variant(), DISP_E_TYPEMISMATCH, Variant()}),
    [](const testing::TestParamInfo<PutCase> &info) { return std::string(info.param.name); });

TEST(TapevineDispatch, CallsWithTheWrongArgumentsAreRefused)
{
    CreatedControl c;
    const Snapshot before = read(*c.client);
    Variant result;
    ExceptionInfo info;
    const std::vector<Variant> integer{Variant::fromI4(3)};
    // A put without a value is refused by its argument count, before there is anything to convert.
    EXPECT_EQ(c.dispatch->Invoke(Channels, InvokeKind::PropertyPut, {}, &result, &info),
              DISP_E_BADPARAMCOUNT);
    // The opposite case, one argument too many for a method that takes none.
    EXPECT_EQ(c.dispatch->Invoke(RecordStop, InvokeKind::Method, integer, &result, &info),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(c.dispatch->Invoke(99, InvokeKind::PropertyGet, {}, &result, &info),
              DISP_E_MEMBERNOTFOUND);
    // RecordStart exists, but not as a property, so asking for it with the wrong kind of call
    // gives the same answer as the unknown id 99.
    EXPECT_EQ(c.dispatch->Invoke(RecordStart, InvokeKind::PropertyGet, {}, &result, &info),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(read(*c.client), before) << "a refused call changes nothing";
}

TEST(TapevineDispatch, NamesComeFromTheTypeLibrary)
{
    CreatedControl c;
    // The spellings "channels", "FORMAT" and "inputlost" are deliberate: the lookup must ignore
    // case.
    const std::pair<const char *, DISPID> names[] = {
        {"FileName", 1},    {"channels", 2},        {"FORMAT", 3},         {"BitsPerSample", 4},
        {"BlockAlign", 5},  {"SamplesPerSec", 6},   {"AvgBytesPerSec", 7}, {"BufferSize", 8},
        {"Recording", 9},   {"RecordStart", 10},    {"RecordStop", 11},    {"InputPeak", 12},
        {"inputlost", 13},  {"InputMissingMs", 14}, {"DiskFull", 15},      {"InputDevice", 16},
        {"AboutBox", -552},
    };
    for (const auto &[name, id] : names) {
        // Starts at 0 for each name, so an id left from the previous lookup cannot pass for this
        // one.
        DISPID found = 0;
        EXPECT_EQ(c.dispatch->GetIDOfName(QString::fromLatin1(name), &found), S_OK) << name;
        EXPECT_EQ(found, id) << name;
    }
    DISPID found = 0;
    EXPECT_EQ(c.dispatch->GetIDOfName(QStringLiteral("Volume"), &found), DISP_E_UNKNOWNNAME);
    void *iface = nullptr;
    ASSERT_EQ(c.dispatch->QueryInterface(IID_DTapevine, &iface), S_OK);
    // A successful QueryInterface hands over a reference, which has to be released here or the
    // control would outlive the test. The refused query below gives none.
    static_cast<IUnknown *>(iface)->Release();
    EXPECT_EQ(c.dispatch->QueryInterface(IID_DTapevineEvents, &iface), E_NOINTERFACE);
}

// Gives each test its own simulated driver and temporary folder. Controls are locals of the test
// body, so they are gone before TearDown removes the driver.
class TapevineRecording : public ::testing::Test
{
protected:
    void SetUp() override { wavein::setActiveDriver(&sim); }
    // The active driver is a global pointer to a member of this fixture, so it is cleared before
    // that member is destroyed.
    void TearDown() override { wavein::setActiveDriver(nullptr); }
    wavein::SimulatedDriver sim;
    QTemporaryDir dir;
};

TEST_F(TapevineRecording, ControlErrorsArriveAsExceptionInformation)
{
    CreatedControl c;
    struct Case
    {
        DISPID method;
        std::uint32_t code;
        const char *text;
    };
    // Both calls fail on a new control for lack of state: no file name to start with, and no
    // recording to stop.
    for (const Case &k : {Case{RecordStart, 0x800A03E8, "RecordStart without FileName."},
                          Case{RecordStop, 0x800A03EC, "Unable to stop recording."}}) {
        Variant result;
        ExceptionInfo info;
        EXPECT_EQ(c.dispatch->Invoke(k.method, InvokeKind::Method, {}, &result, &info),
                  DISP_E_EXCEPTION);
        // Compared as unsigned because these codes have the top bit set and would be negative as
        // signed 32-bit numbers.
        EXPECT_EQ(std::uint32_t(info.code), k.code);
        EXPECT_EQ(info.description, QString::fromLatin1(k.text));
        // The same failure through the client must arrive as a thrown AutomationError with the
        // same code and text as Invoke reported.
        try {
            c.client->call(k.method);
            ADD_FAILURE() << "no error thrown";
        } catch (const AutomationError &e) {
            EXPECT_EQ(std::uint32_t(e.code()), k.code);
            EXPECT_EQ(e.description(), QString::fromLatin1(k.text));
        }
    }
    sim.failNext(wavein::Operation::Open);
    // With a file name set, the start gets past the missing-name error tested above and reaches
    // the open that is told to fail.
    c.client->put(FileName, Variant::fromText(dir.filePath(QStringLiteral("x.wav"))));
    ExceptionInfo info;
    // A null result pointer stands for a caller that does not want the return value; the exception
    // information must still be filled in.
    EXPECT_EQ(c.dispatch->Invoke(RecordStart, InvokeKind::Method, {}, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(std::uint32_t(info.code), 0x800A03E9u);
    EXPECT_EQ(info.description, QStringLiteral("The input device could not be opened."));
}

// A format beyond what the device records, loaded as stored or put while Format was not PCM,
// is refused before anything is allocated for it, as a device that does not open.
TEST_F(TapevineRecording, FormatsBeyondTheDeviceAreRefusedAsADeviceThatDoesNotOpen)
{
    struct Case
    {
        std::int32_t rate;
        std::int16_t channels;
    };
    // The last two rows each have one value out of range and the other ordinary, so the channel
    // count and the rate are each shown to be refused alone.
    const Case cases[] = {{2147483647, 2}, {2147483647, 32}, {44100, 33}, {384001, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.channels << " channels");
        // Two bytes a sample for 16 bits, so 33 channels make a block of 66 bytes.
        const auto align = std::int16_t(k.channels * 2);
        // Multiplied as unsigned because the signed product would overflow, which is undefined. It
        // wraps instead: 2147483647 * 4 becomes -4.
        const auto avg = std::int32_t(std::uint32_t(k.rate) * std::uint32_t(align));
        // First way in: Load takes stored values without running the rules, so the excessive rate
        // is not replaced.
        PropertyBag bag;
        bag.write(QStringLiteral("FileName"),
                  Variant::fromText(dir.filePath(QStringLiteral("call.wav"))));
        bag.write(QStringLiteral("SamplesPerSec"), Variant::fromI4(k.rate));
        bag.write(QStringLiteral("Channels"), Variant::fromI2(k.channels));
        bag.write(QStringLiteral("BitsPerSample"), Variant::fromI2(16));
        bag.write(QStringLiteral("BlockAlign"), Variant::fromI2(align));
        bag.write(QStringLiteral("AvgBytesPerSec"), Variant::fromI4(avg));
        CreatedControl loaded;
        ASSERT_EQ(loaded.control->Load(bag), S_OK);

        CreatedControl put;
        // Second way in: Format has to leave PCM before the other puts, or the rate rule would
        // turn 2147483647 into 8000.
        put.client->put(Format, Variant::fromI2(2));
        put.client->put(FileName, Variant::fromText(dir.filePath(QStringLiteral("put.wav"))));
        put.client->put(SamplesPerSec, Variant::fromI4(k.rate));
        put.client->put(Channels, Variant::fromI2(k.channels));
        put.client->put(BitsPerSample, Variant::fromI2(16));
        put.client->put(BlockAlign, Variant::fromI2(align));
        put.client->put(AvgBytesPerSec, Variant::fromI4(avg));
        // Back to PCM last. This put corrects and derives nothing, so the control now claims PCM
        // with the values put above.
        put.client->put(Format, Variant::fromI2(1));

        for (CreatedControl *c : {&loaded, &put}) {
            ExceptionInfo info;
            EXPECT_EQ(c->dispatch->Invoke(RecordStart, InvokeKind::Method, {}, nullptr, &info),
                      DISP_E_EXCEPTION);
            EXPECT_EQ(std::uint32_t(info.code), 0x800A03E9u);
            EXPECT_EQ(info.description, QStringLiteral("The input device could not be opened."));
            EXPECT_FALSE(c->ctrl->recording());
        }
        // Checked after both controls were refused: neither attempt may leave a source open in the
        // driver.
        EXPECT_EQ(sim.openSourceCount(), 0);
    }
}

// The source a container chose is the one the next RecordStart opens, and one put while
// recording waits for the recording after it.
TEST_F(TapevineRecording, InputDeviceIsTheSourceTheNextStartOpens)
{
    CreatedControl c;
    c.client->put(FileName, Variant::fromText(dir.filePath(QStringLiteral("call.wav"))));
    // Chooses a source, starts recording and leaves it running, so the caller must stop it before
    // the next use.
    const auto recordFrom = [&](const QString &source) {
        c.client->put(InputDevice, Variant::fromText(source));
        QString read;
        EXPECT_TRUE(succeeded(c.client->get(InputDevice).toText(&read)));
        EXPECT_EQ(read, source);
        EXPECT_EQ(number(c.client->call(RecordStart)), -1);
        EXPECT_EQ(sim.lastSourceName(), source.toStdString());
    };
    recordFrom(QStringLiteral("alsa_input.usb-Studio_Hybrid-00.multichannel-input"));
    // Put during a recording: the property accepts it, but the source already opened must stay the
    // last one the driver saw.
    c.client->put(InputDevice, Variant::fromText(QStringLiteral("ondavox_in")));
    EXPECT_EQ(sim.lastSourceName(), "alsa_input.usb-Studio_Hybrid-00.multichannel-input");
    EXPECT_EQ(number(c.client->call(RecordStop)), -1);
    // The empty name replaces the one put during the recording before any start used it, so the
    // driver must now see an empty name.
    recordFrom(QString());
    EXPECT_EQ(number(c.client->call(RecordStop)), -1);
}

TEST_F(TapevineRecording, RecordingIsReadOnly)
{
    CreatedControl c;
    c.client->put(FileName, Variant::fromText(dir.filePath(QStringLiteral("call.wav"))));
    EXPECT_EQ(number(c.client->call(RecordStart)), -1);
    // Both values are tried, since False would amount to a stop and True matches the present
    // state; neither may be accepted.
    for (bool value : {false, true}) {
        Variant result;
        ExceptionInfo info;
        EXPECT_EQ(c.dispatch->Invoke(Recording, InvokeKind::PropertyPut, {Variant::fromBool(value)},
                                     &result, &info),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(std::uint32_t(info.code), 0x800A017Fu);
        EXPECT_EQ(info.description, QStringLiteral("Set not supported (read-only property)"));
        // Starts as the opposite of the expected value, so the check passes only if the get really
        // delivered True. The flag after RecordStop starts as true for the same reason.
        bool recording = false;
        c.client->get(Recording).toBool(&recording);
        EXPECT_TRUE(recording);
        EXPECT_TRUE(c.ctrl->recording());
    }
    EXPECT_EQ(number(c.client->call(RecordStop)), -1);
    bool recording = true;
    c.client->get(Recording).toBool(&recording);
    EXPECT_FALSE(recording);
}

TEST(TapevinePersistence, SaveThenLoadKeepsEveryValueAsStored)
{
    CreatedControl a;
    a.client->put(FileName, Variant::fromText(QStringLiteral("/calls/NEW » 961231235959 .wav")));
    // Put ahead of the numbers below: outside PCM the control keeps 12345 Hz, 0 channels and 12
    // bits, which the rules would otherwise replace.
    a.client->put(Format, Variant::fromI2(3));
    a.client->put(SamplesPerSec, Variant::fromI4(12345));
    a.client->put(Channels, Variant::fromI2(0));
    a.client->put(BlockAlign, Variant::fromI2(9));
    a.client->put(AvgBytesPerSec, Variant::fromI4(77));
    a.client->put(BufferSize, Variant::fromI4(-1));
    a.client->put(BitsPerSample, Variant::fromI2(12));
    ASSERT_EQ(a.control->IsDirty(), S_OK);

    PropertyBag bag;
    ASSERT_EQ(a.control->Save(bag, true), S_OK);
    // Passing true to Save clears the dirty flag along with writing the values.
    EXPECT_EQ(a.control->IsDirty(), S_FALSE);
    // The order of writing is part of the check, not just the set of names.
    const QStringList order{QStringLiteral("_Version"),      QStringLiteral("_ExtentX"),
                            QStringLiteral("_ExtentY"),      QStringLiteral("BufferSize"),
                            QStringLiteral("FileName"),      QStringLiteral("Channels"),
                            QStringLiteral("Format"),        QStringLiteral("SamplesPerSec"),
                            QStringLiteral("BitsPerSample"), QStringLiteral("BlockAlign"),
                            QStringLiteral("AvgBytesPerSec")};
    EXPECT_EQ(bag.names(), order);
    EXPECT_EQ(*bag.read(QStringLiteral("_Version")), Variant::fromI4(0x00010000));
    EXPECT_EQ(*bag.read(QStringLiteral("Channels")), Variant::fromI2(0));

    CreatedControl b;
    ASSERT_EQ(b.control->Load(bag), S_OK);
    // Equality here proves that Load restores odd values such as 0 channels and a buffer of -1
    // without correcting them.
    EXPECT_EQ(read(*b.client), read(*a.client));
    EXPECT_EQ(b.control->IsDirty(), S_FALSE);
}

TEST(TapevinePersistence, MissingValuesTakeTheirDefaultsWithoutRules)
{
    PropertyBag bag;
    bag.write(QStringLiteral("SamplesPerSec"), Variant::fromI4(48000));
    // A value that cannot be converted to the property's type counts as missing: Channels must
    // fall back to 2 and Load must still succeed.
    bag.write(QStringLiteral("Channels"), Variant::fromText(QStringLiteral("not a number")));
    CreatedControl c;
    // Absent from the bag, so Load has to put the default 1024 back rather than keep this 4.
    c.client->put(BufferSize, Variant::fromI4(4));
    ASSERT_EQ(c.control->Load(bag), S_OK);
    // A put of 48000 would read 8000, but a loaded one stays. The byte rate is the plain default
    // 22050, not 48000 * 2 = 96000, because nothing is derived.
    EXPECT_EQ(read(*c.client), (Snapshot{QString(), 2, 1, 8, 2, 48000, 22050, 1024, false}));

    c.client->put(FileName, Variant::fromText(QStringLiteral("x")));
    // Must clear both the file name just put and the 48000 Hz left by the earlier Load.
    ASSERT_EQ(c.control->InitNew(), S_OK) << "reset is a load from an empty bag";
    EXPECT_EQ(read(*c.client), (Snapshot{QString(), 2, 1, 8, 2, 11025, 22050, 1024, false}));
}

TEST(TapevineContainer, SizeStatusAndPages)
{
    CreatedControl c;
    QSize size;
    ASSERT_EQ(c.control->GetExtent(&size), S_OK);
    EXPECT_EQ(size, QSize(24, 22));
    // The control has a fixed size, so a container's request for another one fails and the extent
    // stays 24 by 22.
    EXPECT_EQ(c.control->SetExtent(QSize(100, 100)), E_FAIL);
    c.control->GetExtent(&size);
    EXPECT_EQ(size, QSize(24, 22)) << "every size change is refused";
    std::uint32_t status = 0;
    ASSERT_EQ(c.control->GetMiscStatus(&status), S_OK);
    EXPECT_EQ(status, 0x00020591u);
    EXPECT_TRUE(status & InvisibleAtRuntime);
    std::vector<CLSID> pages;
    ASSERT_EQ(c.control->GetPages(&pages), S_OK);
    EXPECT_EQ(pages, std::vector<CLSID>{CLSID_TapevinePropPage});
    // Verb 0 is OLE's primary verb, the one a container runs on activation; this control refuses
    // it.
    EXPECT_EQ(c.control->DoVerb(0, nullptr), E_FAIL) << "only the Properties verb";
}

} // namespace
