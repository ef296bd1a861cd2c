// The program's reads of the recorder take each value as automation converts it to the type
// asked for, whatever type the recorder gave it: a number written as text is the number, a
// Boolean is -1 or 0, and a value that does not fit is no value.
#include "app/hosts/recorder.h"
#include "tests/app/settings/fake_recorder.h"

#include <gtest/gtest.h>

namespace {

Variant text(const char *t)
{
    return Variant::fromText(QString::fromUtf8(t));
}

TEST(RecorderHostReads, TakeValuesAsAutomationConvertsThem)
{
    FakeRecorder fake;
    fake.properties[RecorderHost::SamplesPerSec] = text("44100");
    fake.properties[RecorderHost::Channels] = text(" 2 ");
    fake.properties[RecorderHost::AvgBytesPerSec] = Variant::fromI2(8000);
    fake.properties[RecorderHost::BitsPerSample] = text("16.0");
    fake.properties[RecorderHost::Recording] = Variant::fromI4(1);
    fake.properties[RecorderHost::DiskFull] = text("False");
    fake.properties[RecorderHost::InputLost] = text("-1");
    fake.properties[RecorderHost::InputMissingMs] = Variant::fromBool(true);
    fake.properties[RecorderHost::FileName] = Variant::fromI4(7);
    RecorderHost host(&fake);

    EXPECT_EQ(host.samplesPerSec(), 44100);
    EXPECT_EQ(host.channels(), 2);
    EXPECT_EQ(host.avgBytesPerSec(), 8000);
    EXPECT_EQ(host.bitsPerSample(), 16);
    EXPECT_EQ(host.recording(), true);
    EXPECT_EQ(host.diskFull(), false);
    EXPECT_EQ(host.inputLost(), true);
    EXPECT_EQ(host.inputMissingMs(), -1);
    EXPECT_EQ(host.fileName(), QStringLiteral("7"));
}

TEST(RecorderHostReads, GiveNoneForWhatDoesNotConvert)
{
    FakeRecorder fake;
    fake.properties[RecorderHost::InputPeak] = Variant::fromI4(40000);
    fake.properties[RecorderHost::SamplesPerSec] = text("fast");
    fake.properties[RecorderHost::Recording] = text("maybe");
    RecorderHost host(&fake);

    EXPECT_EQ(host.inputPeak(), std::nullopt) << "beyond 16 bits";
    EXPECT_EQ(host.samplesPerSec(), std::nullopt);
    EXPECT_EQ(host.recording(), std::nullopt);
}

} // namespace
