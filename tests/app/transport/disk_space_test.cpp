// A call recorded onto a disk that fills up, or under a file-size limit: the warnings on
// lblCurrentCaption, the final name for the audio the file kept, and a Record that cannot start.
#include "app/transport/input_watch.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/platform/ini/file_size_limit.h"
#include "tests/support/small_filesystem.h"

namespace {

constexpr std::uint64_t Room = 100 * 1024;
// One second of 44100 Hz, 16-bit stereo, the format of these tests.
constexpr std::size_t Second = 44100;

struct RoomCase
{
    const char *what;
    bool smallDisk; // a 100 KiB file system for the calls folder; otherwise a 100 KiB file limit
};

void PrintTo(const RoomCase &c, std::ostream *os)
{
    *os << c.what;
}

class NoRoomForTheCall : public TransportTest, public ::testing::WithParamInterface<RoomCase>
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        for (const auto &[key, value] :
             {std::pair{"Samples", "3"}, {"Bits", "1"}, {"Channels", "1"}})
            settings_store::WriteSetting(QStringLiteral("Ondavox"),
                                         QStringLiteral("RecordProperties"),
                                         QString::fromLatin1(key), QString::fromLatin1(value));
        if (GetParam().smallDisk) {
            disk = std::make_unique<SmallFilesystem>(callsFolder(), Room);
            if (!disk->mounted())
                GTEST_SKIP() << disk->refusal().toStdString();
        } else {
            limit = std::make_unique<FileSizeLimit>(Room);
            if (!limit->set())
                GTEST_SKIP() << "no file-size limit could be set";
        }
    }
    void TearDown() override
    {
        TransportTest::TearDown();
        limit.reset();
        disk.reset();
    }

    std::unique_ptr<SmallFilesystem> disk;
    std::unique_ptr<FileSizeLimit> limit;
};

TEST_P(NoRoomForTheCall, DiskFullIsShownAndTheCallIsNamedForWhatItKept)
{
    start();
    AutoSizeLabel &label = *panelView(panel()).lblCurrentCaption;
    const QPalette paletteBefore = label.palette();
    const bool filledBefore = label.autoFillBackground();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    const quint32 started = clock;
    tick();
    if (GetParam().smallDisk) {
        // 100 KiB holds well under ten minutes of the call.
        EXPECT_EQ(caption(), QStringLiteral("DISK LOW"));
        EXPECT_EQ(ground(), InputWatch::AmberGround);
    } else {
        EXPECT_EQ(caption(), QStringLiteral("Record Time"));
    }

    // The first second is more than there is room for.
    capture(Second);
    tick();
    EXPECT_EQ(caption(), QStringLiteral("DISK FULL"));
    EXPECT_EQ(ground(), InputWatch::RedGround);
    EXPECT_TRUE(label.autoFillBackground());
    for (int i = 0; i < 2; ++i) {
        capture(Second);
        tick();
    }
    EXPECT_EQ(caption(), QStringLiteral("DISK FULL"));
    EXPECT_TRUE(recording()) << "the recording goes on";
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));

    clock = started + 3038;
    click(TransportCommand::Stop);
    // The whole frames of 100 KiB less the header: 25589 frames, 580 ms, not the clock's 3038.
    const QString name = QStringLiteral("NEW » 961231235959 µ580.wav");
    EXPECT_EQ(callFiles(), QStringList{name});
    EXPECT_EQ(framesOf(pathOf(name)), 25589);
    ASSERT_EQ(w().callLog()->callList().size(), 1u);
    EXPECT_EQ(w().G1()->Column(2).Text(), QStringLiteral("0.6  "));
    EXPECT_EQ(caption(), QStringLiteral("Current Position"));
    EXPECT_EQ(label.palette(), paletteBefore);
    EXPECT_EQ(label.autoFillBackground(), filledBefore);
    EXPECT_TRUE(shown.empty()) << "nothing is asked of the operator while a call records";

    // The full disk refuses the next calls, each time with the reason, leaving no empty file.
    if (!GetParam().smallDisk)
        return;
    for (std::size_t press = 1; press <= 2; ++press) {
        click(TransportCommand::Record);
        EXPECT_FALSE(recording());
        EXPECT_EQ(callFiles(), QStringList{name});
        ASSERT_EQ(shown.size(), press);
        EXPECT_EQ(shown.back().icon, QMessageBox::Warning);
        EXPECT_TRUE(shown.back().text.contains(QStringLiteral("no room left")))
            << shown.back().text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, NoRoomForTheCall,
                         ::testing::Values(RoomCase{"SmallDisk", true},
                                           RoomCase{"FileSizeLimit", false}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
