// A Record that cannot start says why, in a warning box, and leaves no file behind: no sound
// server, the calls folder gone or read-only, no room on its disk.
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/small_filesystem.h"

#include <QFile>

namespace {

enum class Obstacle { NoSoundServer, OutOfMemory, FolderMissing, FolderReadOnly, NoRoom };

struct RefusalCase
{
    const char *what;
    Obstacle obstacle;
    const char *why;    // a part of the text that says why
    const char *notWhy; // a part it must not have: a cause that is not the one
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.what;
}

class StartRefused : public TransportTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(StartRefused, SaysWhyAndLeavesNoFile)
{
    std::unique_ptr<SmallFilesystem> disk;
    switch (GetParam().obstacle) {
    case Obstacle::NoSoundServer:
        wave.failAlways(wavein::Operation::Open);
        break;
    case Obstacle::OutOfMemory:
        wave.failAlways(wavein::Operation::Open, wavein::NoMemory);
        break;
    case Obstacle::FolderMissing:
        break;
    case Obstacle::FolderReadOnly:
        disk =
            std::make_unique<SmallFilesystem>(callsFolder(), 64 * 1024, SmallFilesystem::ReadOnly);
        break;
    case Obstacle::NoRoom: {
        disk = std::make_unique<SmallFilesystem>(callsFolder(), 64 * 1024);
        QFile filler(pathOf(QStringLiteral("filler")));
        ASSERT_TRUE(!disk->mounted() || (filler.open(QIODevice::WriteOnly) &&
                                         filler.write(QByteArray(64 * 1024, 'x')) == 64 * 1024));
        break;
    }
    }
    if (disk && !disk->mounted()) {
        GTEST_SKIP() << disk->refusal().toStdString();
    }
    start();
    if (GetParam().obstacle == Obstacle::FolderMissing) {
        ASSERT_TRUE(QDir(callsFolder()).removeRecursively());
    }
    const QStringList before = callFiles();

    click(TransportCommand::Record);
    EXPECT_FALSE(recording());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Record"));
    EXPECT_FALSE(w().tmrElapsed().isActive());
    EXPECT_EQ(callFiles(), before) << "no empty call is left";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[0].title, QStringLiteral("Ondavox"));
    EXPECT_EQ(shown[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(GetParam().why)))
        << shown[0].text.toStdString();
    EXPECT_FALSE(shown[0].text.contains(QString::fromUtf8(GetParam().notWhy)))
        << shown[0].text.toStdString();

    // Asked again, it says so again: nothing is remembered of the first press.
    click(TransportCommand::Record);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(callFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, StartRefused,
    ::testing::Values(
        RefusalCase{"NoSoundServer", Obstacle::NoSoundServer, "sound server", "memory"},
        RefusalCase{"OutOfMemory", Obstacle::OutOfMemory,
                    "The sound input could not be opened. There is not enough memory.",
                    "sound server"},
        RefusalCase{"FolderMissing", Obstacle::FolderMissing, "does not exist", "sound"},
        RefusalCase{"FolderReadOnly", Obstacle::FolderReadOnly, "is read-only", "sound"},
        RefusalCase{"NoRoom", Obstacle::NoRoom, "no room left", "sound"}),
    [](const auto &info) { return std::string(info.param.what); });

// The disk that filled up during one call refuses the next: said, and no empty call left.
TEST_F(TransportTest, AfterTheDiskFilledUpTheNextRecordSaysSo)
{
    SmallFilesystem disk(callsFolder(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();
    start();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    // Twelve seconds of 8000 Hz, 8-bit mono, far more than 64 KiB, a buffer's worth at a time
    // as the device delivers it.
    for (int second = 0; second < 12; second += 4)
        capture(32000);
    click(TransportCommand::Stop);
    const QStringList kept = callFiles();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? std::string() : shown[0].text.toStdString());

    for (int press = 1; press <= 2; ++press) {
        click(TransportCommand::Record);
        EXPECT_FALSE(recording());
        EXPECT_EQ(callFiles(), kept) << "press " << press;
        ASSERT_EQ(shown.size(), std::size_t(press));
        EXPECT_TRUE(shown.back().text.contains(QStringLiteral("no room left")))
            << shown.back().text.toStdString();
    }
}

// A program folder without the recorder module: Record says the program cannot record.
TEST_F(TransportTest, WithoutARecorderRecordSaysSo)
{
    QTemporaryDir bare;
    MainWindow program(bare.path());
    ASSERT_FALSE(program.tapevine());
    program.setAsker([this](const CallLogMessage &message) {
        shown.push_back(message);
        return QMessageBox::Ok;
    });
    panelView(*program.pnlControl()).btnCommand[TransportCommand::Record]->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("no recorder")))
        << shown[0].text.toStdString();
    EXPECT_FALSE(program.tmrElapsed().isActive());
}

} // namespace
