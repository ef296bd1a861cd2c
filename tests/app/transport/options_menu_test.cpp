// File > Options: the Options dialog opened modally from the menu, Done storing and applying at
// once, Cancel changing nothing.
#include "app/settings/options_dialog.h"
#include "app/settings/trigger_assignments.h"
#include "platform/ole/dispatch_client.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/small_filesystem.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// Drives the real menu action and dialog, then checks the choice in four places: the recorder's
// dispatch properties, the panel's format caption, the settings store and the window's trigger
// table. The window is started in SetUp, so each test begins with a running transport. openOptions
// returns only after the dialog has closed, so whatever follows it sees the state after Done or
// Cancel.
class OptionsMenu : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        start();
    }

    // Opens the dialog from the menu and lets `work` act in it while it is open; true when the
    // dialog was there, modal, to be worked.
    bool openOptions(const std::function<void(::OptionsDialog &)> &work)
    {
        // The work is queued before the menu is triggered because trigger() does not return while
        // the modal dialog is open; the zero timer fires inside the dialog's own event loop. The
        // work must therefore end by closing the dialog, or the test hangs here.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            // The cast gives null when no modal widget is active or another kind of dialog is, and
            // then the work is skipped and the caller gets false.
            auto *setup = dynamic_cast<::OptionsDialog *>(QApplication::activeModalWidget());
            if (!setup)
                return;
            seen = true;
            work(*setup);
        });
        w().mnuSetup()->trigger();
        return seen;
    }
    std::int32_t number(DISPID member)
    {
        std::int32_t n = 0;
        w().tapevine()->dispatch().get(member).toI4(&n);
        return n;
    }
    // The fallback "absent" tells a key that was never written from one stored with a default
    // value.
    QString stored(const QString &section, const QString &key)
    {
        return settings_store::ReadSetting(QStringLiteral("Ondavox"), section, key,
                                           QStringLiteral("absent"));
    }
};

TEST_F(OptionsMenu, DoneStoresAndAppliesAtOnce)
{
    ASSERT_TRUE(w().mnuSetup()->isEnabled());
    ASSERT_TRUE(openOptions([](::OptionsDialog &setup) {
        EXPECT_EQ(setup.windowTitle(), QStringLiteral("Ondavox Options"));
        EXPECT_EQ(setup.SSTab1->tabText(setup.SSTab1->currentIndex()), QStringLiteral("Triggers"));
        EXPECT_EQ(setup.Samples->currentText(), QStringLiteral("8000"));
        // The combo boxes are set by index: 3 is 44100 here. The store keeps that index, "3", not
        // the rate.
        setup.Samples->setCurrentIndex(3);
        setup.Bits->setCurrentIndex(1);
        setup.Channels->setCurrentIndex(1);
        setup.btnTrigger[1]->click(); // Set defaults
        setup.Done[0]->click();
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Done closes the dialog";
    EXPECT_EQ(number(RecorderHost::SamplesPerSec), 44100);
    EXPECT_EQ(number(RecorderHost::BitsPerSample), 16);
    EXPECT_EQ(number(RecorderHost::Channels), 2);
    // One second of audio in the new format: 44100 samples x 2 channels x 2 bytes = 176400.
    EXPECT_EQ(number(RecorderHost::BufferSize), 176400);
    // Thousands of samples per second with the rest dropped, then bits, then channels: 44100 shows
    // as 44.
    EXPECT_EQ(panelView(panel()).lblRecord->text(), QStringLiteral("44/16/2"));
    EXPECT_EQ(stored(QStringLiteral("RecordProperties"), QStringLiteral("Samples")),
              QStringLiteral("3"));
    // The stored keys count triggers from 1 while the dialog's combo array counts from 0, so
    // Trigger4 is comboTrigger[3] below.
    EXPECT_EQ(stored(QStringLiteral("Triggers"), QStringLiteral("Trigger4")), QStringLiteral("4"));
    EXPECT_EQ(w().TriggerAssignments(), (TriggerTable{1, 2, 3, 4}));

    // The triggers act at once: trigger 1 now starts a recording in the new format.
    transport().JoystickButton(1);
    ASSERT_TRUE(recording());
    capture(441);
    click(TransportCommand::Stop);
    ASSERT_EQ(callFiles().size(), 1u);
    QFile file(pathOf(callFiles()[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A 44-byte WAV header, then 441 frames of 4 bytes each (2 channels x 16 bits): 1808 bytes. In
    // the default 8-bit mono the frames would take one byte each, so the size proves that the
    // recording used the new format.
    EXPECT_EQ(file.size(), 44 + 441 * 4);

    // Opened again, the dialog shows what is stored now.
    EXPECT_TRUE(openOptions([](::OptionsDialog &setup) {
        EXPECT_EQ(setup.Samples->currentText(), QStringLiteral("44100"));
        EXPECT_EQ(setup.comboTrigger[3]->currentText(), QStringLiteral("Stop All"));
        setup.Done[1]->click();
    }));
}

TEST_F(OptionsMenu, CancelChangesNothing)
{
    ASSERT_TRUE(openOptions([](::OptionsDialog &setup) {
        setup.Samples->setCurrentIndex(3);
        setup.btnTrigger[1]->click();
        // Done[0] accepts and Done[1] cancels; the edits made just above must be dropped with the
        // dialog.
        setup.Done[1]->click();
    }));
    EXPECT_EQ(number(RecorderHost::SamplesPerSec), 8000);
    EXPECT_EQ(panelView(panel()).lblRecord->text(), QStringLiteral("8/8/1"));
    EXPECT_EQ(stored(QStringLiteral("RecordProperties"), QStringLiteral("Samples")),
              QStringLiteral("absent"));
    EXPECT_EQ(w().TriggerAssignments(), (TriggerTable{0, 0, 0, 0}));
}

// A store that cannot be written loses nothing of this run: what Done chose is what the
// recorder, the caption and the triggers take, what the dialog shows when opened again, and the
// operator is told why it will not be there at the next start.
enum class Unwritable { ReadOnlyFolder, FullDisk, NamedPipe };

struct UnwritableCase
{
    const char *name;
    Unwritable store;
    // Matched as a substring of the message, so the wording around it may change.
    const char *reason; // what the operator is told of the cause
};

void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs the same Done scenario against each kind of store that refuses writing, reusing the dialog
// helpers of the base fixture.
class UnwritableStore : public OptionsMenu, public ::testing::WithParamInterface<UnwritableCase>
{
protected:
    void SetUp() override
    {
        // Calls the base of OptionsMenu directly, because OptionsMenu::SetUp would start the
        // window before the store has been made unwritable.
        TransportTest::SetUp();
        const QString folder = config.path() + QStringLiteral("/Ondavox");
        ASSERT_TRUE(QDir().mkpath(folder));
        switch (GetParam().store) {
        case Unwritable::ReadOnlyFolder:
            disk = std::make_unique<SmallFilesystem>(folder, 64 * 1024, SmallFilesystem::ReadOnly);
            break;
        case Unwritable::FullDisk: {
            disk = std::make_unique<SmallFilesystem>(folder, 64 * 1024);
            QFile filler(folder + QStringLiteral("/filler"));
            // Filling all 64 KiB leaves no room for the settings. When the mount was refused the
            // filler is not written at all, and the check after the switch skips the test.
            ASSERT_TRUE(!disk->mounted() ||
                        (filler.open(QIODevice::WriteOnly) &&
                         filler.write(QByteArray(64 * 1024, 'x')) == 64 * 1024));
            break;
        }
        case Unwritable::NamedPipe:
            // A pipe stands at the settings file's own path. This case needs no mount, so disk
            // stays null and the skip below cannot apply.
            ASSERT_EQ(
                ::mkfifo(QFile::encodeName(settings_store::filePath(QStringLiteral("Ondavox"))),
                         0600),
                0);
            break;
        }
        if (disk && !disk->mounted())
            GTEST_SKIP() << disk->refusal().toStdString();
        start();
    }
    void TearDown() override
    {
        // The window goes before the filesystem that holds its settings folder, and both go before
        // the base fixture cleans up. This also runs after a skipped SetUp, when start() was never
        // reached.
        window.reset();
        disk.reset();
        TransportTest::TearDown();
    }

    std::unique_ptr<SmallFilesystem> disk;
};

TEST_P(UnwritableStore, DoneAppliesTheChoiceForThisRunAndSaysItWasNotSaved)
{
    // What the start said of the store is the store's own business; Done adds one message.
    const std::size_t before = shown.size();
    ASSERT_TRUE(openOptions([](::OptionsDialog &setup) {
        setup.Samples->setCurrentIndex(3);
        setup.Bits->setCurrentIndex(1);
        setup.Channels->setCurrentIndex(1);
        // The combo index is the action number itself, so this choice appears unchanged as the
        // first entry of the trigger table.
        setup.comboTrigger[0]->setCurrentIndex(TriggerStartPlay);
        setup.Done[0]->click();
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Done closes the dialog";
    EXPECT_EQ(number(RecorderHost::SamplesPerSec), 44100);
    EXPECT_EQ(number(RecorderHost::BitsPerSample), 16);
    EXPECT_EQ(number(RecorderHost::Channels), 2);
    EXPECT_EQ(number(RecorderHost::BufferSize), 176400);
    EXPECT_EQ(panelView(panel()).lblRecord->text(), QStringLiteral("44/16/2"));
    EXPECT_EQ(w().TriggerAssignments(), (TriggerTable{TriggerStartPlay, 0, 0, 0}));

    // Several settings fail to save at once, yet they must produce a single message. The assertion
    // also guarantees that back() below has an element to return.
    ASSERT_EQ(shown.size(), before + 1) << "the operator is told once";
    const CallLogMessage &told = shown.back();
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    EXPECT_EQ(told.title, QStringLiteral("Ondavox"));
    EXPECT_TRUE(told.text.startsWith(QStringLiteral(
        "The recording settings could not be saved. Ondavox uses them until it ends")))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QString::fromLatin1(GetParam().reason)))
        << told.text.toStdString();

    // The store could not take the choice, so these values can only come from what the running
    // program holds.
    EXPECT_TRUE(openOptions([](::OptionsDialog &setup) {
        EXPECT_EQ(setup.Samples->currentText(), QStringLiteral("44100"));
        EXPECT_EQ(setup.Bits->currentText(), QStringLiteral("16"));
        EXPECT_EQ(setup.Channels->currentText(), QStringLiteral("2"));
        EXPECT_EQ(setup.comboTrigger[0]->currentText(), QStringLiteral("Start Play"));
        setup.Done[1]->click();
    })) << "opened again, the dialog shows what this run uses";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnwritableStore,
    ::testing::Values(UnwritableCase{"ReadOnlyFolder", Unwritable::ReadOnlyFolder,
                                     "Read-only file system"},
                      UnwritableCase{"FullDisk", Unwritable::FullDisk, "No space left on device"},
                      UnwritableCase{"NamedPipe", Unwritable::NamedPipe, "not a regular file"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
