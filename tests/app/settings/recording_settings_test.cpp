// The stored recording settings read and handed by ApplyRecordingSettings to the real recorder,
// created from libtapevine.so by class id as the program creates it, and read back by dispatch
// identifier.
#include "app/hosts/recorder.h"
#include "app/settings/recording_settings.h"
#include "app/settings/setting_keys.h"
#include "platform/ole/class_registry.h"
#include "platform/ole/loader.h"
#include "platform/settings_store/settings_store.h"
#include "tests/app/settings/fake_recorder.h"
#include "tests/support/log_capture.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace setting_keys;

// ASSERT_TRUE in a helper returns only from the helper, so a failed write marks the test failed
// but the test body carries on.
void store(const QString &section, const QString &key, const QString &value)
{
    ASSERT_TRUE(settings_store::WriteSetting(Application, section, key, value));
}

// What the program does at start: the stored settings to the recorder and the trigger table.
QString applyStored(RecorderHost *recorder, TriggerTable &triggers)
{
    // One snapshot of the store feeds both the trigger table and the recorder. The triggers are
    // taken from it before the recorder is touched, so they are filled in even when the recorder
    // is null or refuses every call.
    const RecordingSettings settings = storedRecordingSettings();
    triggers = triggerTableOf(settings);
    return ApplyRecordingSettings(recorder, settings).caption;
}

std::int32_t number(const Variant &v)
{
    std::int32_t n = 0;
    // A value that will not convert fails the test without stopping it, so the comparisons after
    // it still run and report too.
    EXPECT_TRUE(succeeded(v.toI4(&n)));
    return n;
}

// Gives each test its own empty settings folder and class registry file in a temporary directory,
// so that neither the user's settings nor an earlier test can affect the result. It creates no
// recorder: tests built directly on it pass null, an empty host or a fake.
class RecordingSettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings_store::setFolder(dir.filePath(QStringLiteral("config")));
        ole::setRegistryFilePath(dir.filePath(QStringLiteral("registry.ini")));
    }
    void TearDown() override
    {
        // Both paths are set through free functions and outlive the fixture object. They are
        // replaced here, while the temporary directory still exists, because dir removes it only
        // when the fixture is destroyed.
        settings_store::setFolder(QString());
        ole::setRegistryFilePath(QString());
    }

    QTemporaryDir dir;
    QString caption;
    // No expected table in these tests holds a 7, so an entry that loading fails to overwrite
    // shows up in the comparison.
    TriggerTable triggers = {7, 7, 7, 7};
};

// Adds the real recorder to the temporary store. What these tests read back has passed through the
// recorder's own property handling, which a fake could not show.
class OnTheRecorder : public RecordingSettingsStore
{
protected:
    void SetUp() override
    {
        // The base runs first so that the temporary registry path is in place by the time the
        // recorder is created by class id.
        RecordingSettingsStore::SetUp();
        QString why;
        recorder = RecorderHost::create(QStringLiteral(TAPEVINE_MODULE), &site, &why);
        ASSERT_TRUE(recorder) << why.toStdString();
    }
    void TearDown() override
    {
        // The order matters: the recorder is let go before unused modules are freed, since a
        // module with a live object is still in use. The paths are put back last.
        recorder.reset();
        ole::freeUnusedModules();
        RecordingSettingsStore::TearDown();
    }

    void apply() { caption = applyStored(recorder.get(), triggers); }
    std::int32_t reads(DISPID member) { return number(recorder->dispatch().get(member)); }

    // Declared before the recorder that is given its address, so it is destroyed after it.
    QWidget site;
    std::unique_ptr<RecorderHost> recorder;
};

TEST_F(OnTheRecorder, FirstStartWithAnEmptyStore)
{
    apply();
    EXPECT_EQ(reads(RecorderHost::SamplesPerSec), 8000);
    EXPECT_EQ(reads(RecorderHost::BitsPerSample), 8);
    EXPECT_EQ(reads(RecorderHost::Channels), 1);
    // The buffer is four times the rate: 4 * 8000 = 32000.
    EXPECT_EQ(reads(RecorderHost::BufferSize), 32000);
    EXPECT_EQ(caption, QStringLiteral("8/8/1"));
    EXPECT_EQ(triggers, (TriggerTable{0, 0, 0, 0}));
    EXPECT_TRUE(settings_store::ReadSection(Application, RecordProperties).isEmpty())
        << "applying writes nothing";
}

// The input the operator chose reaches the recorder by its name, whether the server has it now
// or not: that is for the next Record to find out. Nothing stored is the default source.
TEST_F(OnTheRecorder, TheStoredInputReachesTheRecorder)
{
    // A failed read becomes a word of its own, so it cannot pass for the empty name expected when
    // nothing is stored.
    const auto input = [&] {
        const std::optional<QString> name = recorder->inputDevice();
        return name ? *name : QStringLiteral("unreadable");
    };
    // Planted so that the first apply has something to overwrite. If an absent setting were merely
    // skipped, this name would remain and the next check would fail.
    recorder->setInputDevice(QStringLiteral("left over"));
    apply();
    EXPECT_EQ(input(), QString()) << "nothing stored";
    store(RecordProperties, InputDevice, QStringLiteral("alsa_input.usb-Hybrid-00.mono-fallback"));
    apply();
    EXPECT_EQ(input(), QStringLiteral("alsa_input.usb-Hybrid-00.mono-fallback"));
    // Emptying a stored name must also replace the one the recorder already holds.
    store(RecordProperties, InputDevice, QString());
    apply();
    EXPECT_EQ(input(), QString());
}

// The stored texts are positions in the lists of choices, while the expected numbers are the real
// rate, bits and channels: "3" for samples means 44100.
struct FormatCase
{
    const char *what;
    std::optional<QString> samples, bits, channels; // nothing: not stored
    int rate, bitsPerSample, channelCount;
    const char *caption;
};

class StoredFormat : public OnTheRecorder, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(StoredFormat, ReachesTheRecorderAndTheCaption)
{
    const FormatCase &c = GetParam();
    // An absent field leaves its key unwritten, which is a different case from text(""), where the
    // key exists with an empty value.
    if (c.samples)
        store(RecordProperties, Samples, *c.samples);
    if (c.bits)
        store(RecordProperties, Bits, *c.bits);
    if (c.channels)
        store(RecordProperties, Channels, *c.channels);
    apply();
    EXPECT_EQ(reads(RecorderHost::SamplesPerSec), c.rate);
    EXPECT_EQ(reads(RecorderHost::BitsPerSample), c.bitsPerSample);
    EXPECT_EQ(reads(RecorderHost::Channels), c.channelCount);
    // Only the rate counts here, not the bits or channels: at 22050 the buffer is 88200 whether
    // the samples have 8 bits or 16.
    EXPECT_EQ(reads(RecorderHost::BufferSize), 4 * c.rate);
    // Applying the settings does not put this property, so the recorder must have worked it out
    // from the other three: 22050 * 16 / 8 * 1 = 44100.
    EXPECT_EQ(reads(RecorderHost::AvgBytesPerSec), c.rate * c.bitsPerSample / 8 * c.channelCount)
        << "the recorder's own rules ran";
    EXPECT_EQ(caption, QString::fromLatin1(c.caption));
}

const std::nullopt_t absent = std::nullopt;
QString text(const char *s)
{
    return QString::fromLatin1(s);
}

// Samples 0 to 3 mean 8000, 11025, 22050 and 44100; bits 0 and 1 mean 8 and 16; channels 0 and 1
// mean 1 and 2. A bad value falls back to the first choice for its own field alone: samples "-1"
// gives 8000 but keeps 16 bits and 2 channels. "4294967298" is 2^32 + 2, which would turn into
// index 2 and 22050 if cut to 32 bits. Surrounding spaces are accepted, hex and fractions are not.
// The names given to the cases must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredFormat,
    ::testing::Values(
        FormatCase{"all_absent", absent, absent, absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"first_indexes", text("0"), text("0"), text("0"), 8000, 8, 1, "8/8/1"},
        FormatCase{"samples_1", text("1"), absent, absent, 11025, 8, 1, "11/8/1"},
        FormatCase{"samples_2_bits_1", text("2"), text("1"), absent, 22050, 16, 1, "22/16/1"},
        FormatCase{"samples_3", text("3"), absent, absent, 44100, 8, 1, "44/8/1"},
        FormatCase{"last_indexes", text("3"), text("1"), text("1"), 44100, 16, 2, "44/16/2"},
        FormatCase{"samples_minus_1", text("-1"), text("1"), text("1"), 8000, 16, 2, "8/16/2"},
        FormatCase{"samples_7", text("7"), absent, absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"samples_not_a_number", text("fast"), absent, absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"samples_empty", text(""), absent, absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"samples_fraction", text("2.5"), absent, absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"samples_beyond_32_bits", text("4294967298"), absent, absent, 8000, 8, 1,
                   "8/8/1"},
        FormatCase{"samples_hex", text("0x3"), absent, absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"samples_with_spaces", text(" 3 "), absent, absent, 44100, 8, 1, "44/8/1"},
        FormatCase{"bits_2", absent, text("2"), text("1"), 8000, 8, 2, "8/8/2"},
        FormatCase{"bits_minus_1", absent, text("-1"), absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"bits_16_is_no_index", absent, text("16"), absent, 8000, 8, 1, "8/8/1"},
        FormatCase{"channels_2", absent, text("1"), text("2"), 8000, 16, 1, "8/16/1"},
        FormatCase{"channels_not_a_number", absent, absent, text("stereo"), 8000, 8, 1, "8/8/1"}),
    [](const auto &info) { return std::string(info.param.what); });

struct TriggerCase
{
    const char *what;
    // A vector of pairs rather than a map, because a map would sort the keys and lose the writing
    // order that position_not_key depends on.
    std::vector<std::pair<const char *, const char *>> stored; // in the order written
    TriggerTable table;
};

class StoredTriggers : public RecordingSettingsStore,
                       public ::testing::WithParamInterface<TriggerCase>
{
};

TEST_P(StoredTriggers, LoadIntoTheTableByPosition)
{
    for (const auto &[key, value] : GetParam().stored)
        store(Triggers, text(key), text(value));
    // Declared before the host that points to it, so it outlives the host.
    FakeRecorder fake;
    RecorderHost host(&fake);
    applyStored(&host, triggers);
    EXPECT_EQ(triggers, GetParam().table);
}

// Entries fill the table in the order written, whatever their keys, and a fifth is dropped. An
// invalid value still takes up its position as 0: "Stop All", "" and "3" give 0, 0, 3. The upper
// limit is 32767, the largest signed 16-bit number; 70001 cut to 16 bits would be 4465 and look
// valid, yet 0 is expected. Numbers above four are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredTriggers,
    ::testing::Values(
        TriggerCase{"absent", {}, {0, 0, 0, 0}},
        TriggerCase{"all_four",
                    {{"Trigger1", "1"}, {"Trigger2", "2"}, {"Trigger3", "3"}, {"Trigger4", "4"}},
                    {1, 2, 3, 4}},
        TriggerCase{"two_entries", {{"Trigger1", "2"}, {"Trigger2", "1"}}, {2, 1, 0, 0}},
        TriggerCase{"minus_one_is_inactive", {{"Trigger1", "-1"}, {"Trigger2", "4"}}, {0, 4, 0, 0}},
        TriggerCase{
            "above_four_stays", {{"Trigger1", "5"}, {"Trigger2", "32767"}}, {5, 32767, 0, 0}},
        TriggerCase{"beyond_16_bits_is_inactive",
                    {{"Trigger1", "32768"}, {"Trigger2", "70001"}},
                    {0, 0, 0, 0}},
        TriggerCase{"not_a_number_is_inactive",
                    {{"Trigger1", "Stop All"}, {"Trigger2", ""}, {"Trigger3", "3"}},
                    {0, 0, 3, 0}},
        TriggerCase{"position_not_key",
                    {{"Trigger4", "4"}, {"Trigger3", "3"}, {"Trigger2", "2"}, {"Trigger1", "1"}},
                    {4, 3, 2, 1}},
        TriggerCase{"any_keys", {{"Pedal", "3"}, {"Footswitch", "1"}}, {3, 1, 0, 0}},
        TriggerCase{"more_than_four",
                    {{"Trigger1", "1"},
                     {"Trigger2", "2"},
                     {"Trigger3", "3"},
                     {"Trigger4", "4"},
                     {"Trigger5", "1"}},
                    {1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.what); });

// Without the recorder module the program still knows its triggers and shows the format the
// operator chose.
TEST_F(RecordingSettingsStore, WithoutARecorderTheTriggersAndTheStoredFormatAreHad)
{
    LogCapture log("ondavox.settings");
    store(RecordProperties, Samples, QStringLiteral("3"));
    store(RecordProperties, Bits, QStringLiteral("1"));
    store(RecordProperties, Channels, QStringLiteral("1"));
    // Trigger keys count from 1 and the table from 0, so this value lands in the first slot.
    store(Triggers, setting_keys::triggerKey(1), QStringLiteral("4"));
    store(Triggers, setting_keys::triggerKey(2), QStringLiteral("1"));
    // With no recorder to ask, the caption comes from the stored indexes: 3, 1 and 1 are 44100, 16
    // and 2.
    EXPECT_EQ(applyStored(nullptr, triggers), QStringLiteral("44/16/2"));
    EXPECT_EQ(triggers, (TriggerTable{4, 1, 0, 0}));
    EXPECT_TRUE(log.lines().isEmpty())
        << log.lines().join(u'\n').toStdString() << ": no recorder is no failure";
}

TEST_F(RecordingSettingsStore, ARecorderThatRefusesEverythingStillGetsTheTriggersAndCaption)
{
    LogCapture log("ondavox.settings");
    store(RecordProperties, Samples, QStringLiteral("1"));
    store(Triggers, setting_keys::triggerKey(1), QStringLiteral("2"));
    // Not the same as passing a null host: here there is a host to call, so each failure is
    // logged, while the null host in the test above must leave the log empty.
    RecorderHost none(nullptr); // every call on it fails
    EXPECT_EQ(applyStored(&none, triggers), QStringLiteral("11/8/1"));
    EXPECT_EQ(triggers, (TriggerTable{2, 0, 0, 0}));
    // The count is exact, so adding or removing a logged step in ApplyRecordingSettings means
    // changing it here.
    EXPECT_EQ(log.lines().size(), 10)
        << log.lines().join(u'\n').toStdString() << ": each skipped step says so";
}

// A recorder that corrects what it is given: the buffer and the caption follow its report.
TEST_F(RecordingSettingsStore, TheBufferAndCaptionFollowWhatTheRecorderReports)
{
    store(RecordProperties, Samples, QStringLiteral("3"));
    FakeRecorder fake;
    // The stored index 3 asks for 44100, but the fake reports 22050 after the put.
    fake.corrections[RecorderHost::SamplesPerSec] = Variant::fromI4(22050);
    fake.properties[RecorderHost::BitsPerSample] = Variant::fromI2(8);
    fake.properties[RecorderHost::Channels] = Variant::fromI2(1);
    RecorderHost client(&fake);
    EXPECT_EQ(applyStored(&client, triggers), QStringLiteral("22/8/1"));
    // 4 * 22050, the reported rate; the stored 44100 would have given 176400.
    EXPECT_EQ(fake.properties[RecorderHost::BufferSize], Variant::fromI4(88200));
    // The whole sequence is compared, so an extra put fails as well. The rate goes before the
    // buffer, which is computed from what the recorder reports, and the input is opened last, once
    // the format, device, buffer and pre-roll have been put.
    EXPECT_EQ(fake.putOrder,
              (std::vector<DISPID>{RecorderHost::SamplesPerSec, RecorderHost::BitsPerSample,
                                   RecorderHost::Channels, RecorderHost::InputDevice,
                                   RecorderHost::BufferSize, RecorderHost::PreRollMs,
                                   RecorderHost::InputOpen}));
    EXPECT_EQ(fake.properties[RecorderHost::InputOpen], Variant::fromBool(true))
        << "the program keeps the input open";
    EXPECT_EQ(fake.properties[RecorderHost::PreRollMs], Variant::fromI4(0));
}

// The stored pre-roll goes to the recorder; a value that is no number from 0 to 5000 gives 0.
TEST_F(RecordingSettingsStore, ThePreRollIsTheStoredOneWithinItsBounds)
{
    // Both sides of the upper bound are tried: 5000 is kept, and 5001 becomes 0 rather than being
    // cut down to 5000.
    const std::pair<const char *, int> cases[] = {{"", 0},     {"1500", 1500}, {"5000", 5000},
                                                  {"5001", 0}, {"-1", 0},      {"two", 0}};
    for (const auto &[stored, ms] : cases) {
        SCOPED_TRACE(stored);
        store(RecordProperties, setting_keys::PreRollMs, QString::fromLatin1(stored));
        // A new fake for each case, so a pre-roll put in an earlier round cannot satisfy this one.
        FakeRecorder fake;
        RecorderHost client(&fake);
        applyStored(&client, triggers);
        EXPECT_EQ(fake.properties[RecorderHost::PreRollMs], Variant::fromI4(ms));
    }
}

TEST_F(RecordingSettingsStore, ARefusedPropertySkipsOnlyItsOwnStep)
{
    store(RecordProperties, Samples, QStringLiteral("3"));
    store(RecordProperties, Bits, QStringLiteral("1"));
    store(RecordProperties, Channels, QStringLiteral("1"));
    FakeRecorder fake;
    // The rate the recorder already has. The stored 44100 is refused, so this one must survive and
    // drive the caption and buffer.
    fake.properties[RecorderHost::SamplesPerSec] = Variant::fromI4(11025);
    fake.refusedPuts = {RecorderHost::SamplesPerSec};
    RecorderHost client(&fake);
    EXPECT_EQ(applyStored(&client, triggers), QStringLiteral("11/16/2"));
    EXPECT_EQ(fake.properties[RecorderHost::SamplesPerSec], Variant::fromI4(11025));
    EXPECT_EQ(fake.properties[RecorderHost::BitsPerSample], Variant::fromI2(16));
    EXPECT_EQ(fake.properties[RecorderHost::Channels], Variant::fromI2(2));
    // This is 4 * 11025, the buffer for the rate that was kept; that it equals the refused rate is
    // coincidence.
    EXPECT_EQ(fake.properties[RecorderHost::BufferSize], Variant::fromI4(44100));
}

TEST_F(RecordingSettingsStore, WhatTheRecorderCannotReportTheCaptionTakesFromTheStore)
{
    store(RecordProperties, Samples, QStringLiteral("2"));
    store(RecordProperties, Channels, QStringLiteral("1"));
    FakeRecorder fake;
    fake.corrections[RecorderHost::SamplesPerSec] = Variant::fromI4(11025);
    // Only reading is refused; the channels are still put. The caption thus mixes its sources: 11
    // from the recorder's corrected rate, 2 from the stored index 1.
    fake.refusedGets = {RecorderHost::Channels};
    RecorderHost client(&fake);
    EXPECT_EQ(applyStored(&client, triggers), QStringLiteral("11/8/2"));
    EXPECT_EQ(fake.properties[RecorderHost::BufferSize], Variant::fromI4(44100));
}

TEST_F(RecordingSettingsStore, ABufferBeyond32BitsIsNotPut)
{
    FakeRecorder fake;
    // Four times this rate is 2400000000, above the signed 32-bit limit of 2147483647.
    fake.corrections[RecorderHost::SamplesPerSec] = Variant::fromI4(600000000);
    // A known earlier value, so that a skipped put can be told from one that wrote a wrapped
    // number.
    fake.properties[RecorderHost::BufferSize] = Variant::fromI4(1024);
    RecorderHost client(&fake);
    applyStored(&client, triggers);
    EXPECT_EQ(fake.properties[RecorderHost::BufferSize], Variant::fromI4(1024));
}

struct CaptionCase
{
    int rate, bits, channels;
    const char *caption;
    const char *inWords;
};

class RecordFormatCaption : public ::testing::TestWithParam<CaptionCase>
{
};

// The short caption cuts digits instead of rounding or dividing, so 999 leaves nothing before the
// first slash, not a 0. The wording keeps the full rate in kHz without trailing zeros: 22050 is
// 22.05 and 8000 is 8. Channel counts other than 1 and 2 are expected as a number, as with "3
// channels".
TEST_P(RecordFormatCaption, IsTheRateLessItsLastThreeDigitsTheBitsAndTheChannels)
{
    const CaptionCase &c = GetParam();
    EXPECT_EQ(recordFormatCaption(c.rate, c.bits, c.channels), QString::fromLatin1(c.caption));
    EXPECT_EQ(recordFormatInWords(c.rate, c.bits, c.channels), QString::fromLatin1(c.inWords));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RecordFormatCaption,
    ::testing::Values(CaptionCase{44100, 16, 2, "44/16/2", "44.1 kHz, 16 bit, stereo"},
                      CaptionCase{8000, 8, 1, "8/8/1", "8 kHz, 8 bit, mono"},
                      CaptionCase{11025, 8, 2, "11/8/2", "11.025 kHz, 8 bit, stereo"},
                      CaptionCase{22050, 16, 1, "22/16/1", "22.05 kHz, 16 bit, mono"},
                      CaptionCase{123456, 8, 3, "123/8/3", "123.456 kHz, 8 bit, 3 channels"},
                      CaptionCase{999, 8, 1, "/8/1", "0.999 kHz, 8 bit, mono"}));

} // namespace
