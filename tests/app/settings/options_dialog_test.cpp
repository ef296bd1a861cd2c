// The Options dialog over the recording settings of a temporary store: what it shows on opening,
// what its buttons change, what Done gives back and how it is stored, and Done handing the new
// format to the real recorder on the simulated capture device.
#include "app/hosts/recorder.h"
#include "app/settings/options_dialog.h"
#include "app/settings/recording_settings.h"
#include "app/settings/setting_keys.h"
#include "app/twips.h"
#include "platform/ole/class_registry.h"
#include "platform/ole/loader.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/support/log_capture.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/sound_server.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using namespace setting_keys;
using namespace std::chrono_literals;

// A dialog asks the sound server for its sources as it opens, on a thread of its own; no server
// answers these tests, so each dialog shows what is stored. Set before any test starts, so no
// dialog's thread reads the environment while it changes.
const bool noSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/ondavox-no-server");

// ASSERT_TRUE returns from this helper only. A failed write marks the test as failed, but the
// test's next lines still run.
void store(const QString &section, const QString &key, const QString &value)
{
    ASSERT_TRUE(settings_store::WriteSetting(Application, section, key, value));
}

// Keeps the order in which ReadSection gives the entries, so a comparison checks the order of the
// keys as well as their names.
QStringList keys(const QString &section)
{
    QStringList found;
    for (const settings_store::SettingEntry &entry :
         settings_store::ReadSection(Application, section))
        found << entry.key;
    return found;
}

// The fallback "absent" tells a key that was never written from one that holds empty text.
QString stored(const QString &section, const QString &key)
{
    return settings_store::ReadSetting(Application, section, key, QStringLiteral("absent"));
}

QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The field in which a list's box shows its current choice, as the style lays the box out.
QRect textField(const QComboBox *list)
{
    // QComboBox keeps its own initStyleOption protected, so the option is built by hand. initFrom
    // fills in only what all widgets share; the fields after it are those of a combo box.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    option.subControls = QStyle::SC_All;
    return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                         list);
}

// The width the text of a choice may take in its box: the style draws it a pixel in from either
// side of the field, clipped to it.
int textRoom(const QComboBox *list)
{
    return textField(list).width() - 2;
}

// In pixels and in the list's own font, so it can be set against textRoom; an empty list gives 0.
int longestChoice(const QComboBox *list)
{
    int longest = 0;
    for (int i = 0; i < list->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
    return longest;
}

// The selected index of each trigger's list in trigger order, with -1 for a list that shows no
// choice.
std::array<int, 4> triggerSelections(const ::OptionsDialog &dialog)
{
    std::array<int, 4> selections{};
    for (std::size_t n = 0; n < 4; ++n)
        selections[n] = dialog.comboTrigger[n]->currentIndex();
    return selections;
}

// The ground for the dialog's tests. The recording settings come from a store in a temporary
// directory and the trigger table from the triggers member, and open() puts both into a dialog.
// Whatever Done hands over lands in done, with applied counting the calls, while storeFile() shows
// whether the store itself was touched.
class SetupDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings_store::setFolder(dir.filePath(QStringLiteral("config")));
    }
    // Takes the store off the temporary folder before dir is destroyed and deletes it.
    void TearDown() override { settings_store::setFolder(QString()); }

    // The dialog over the stored settings and the table, as the program opens it.
    RecordingSettings shown() const
    {
        // The stored triggers are replaced by the fixture's table, so a test can show the dialog
        // values that would not come out of the store, such as 6 or 32767.
        RecordingSettings settings = storedRecordingSettings();
        settings.triggers = triggers;
        return settings;
    }
    std::unique_ptr<::OptionsDialog> open()
    {
        // The callback writes to the fixture through this, so a dialog must not outlive its test.
        // It stores nothing, which lets the tests tell the dialog's own writes from the program's.
        return std::make_unique<::OptionsDialog>(shown(), [this](const RecordingSettings &chosen) {
            ++applied;
            done = chosen;
        });
    }
    QByteArray storeFile() const
    {
        // The whole file as bytes, so that any change to it shows when two calls are compared.
        // Opening for reading does not create the file, and a file that is not there gives "no
        // store".
        QFile file(settings_store::filePath(Application));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no store");
    }

    QTemporaryDir dir;
    TriggerTable triggers = {TriggerInactive, TriggerInactive, TriggerInactive, TriggerInactive};
    // Counts the calls, so that giving back twice, or on Cancel, is noticed even if the values are
    // the same.
    int applied = 0;
    // What Done gave back.
    std::optional<RecordingSettings> done;
};

TEST_F(SetupDialog, FromAnEmptyStoreShowsTheFirstChoicesAndTheTable)
{
    // Four different actions, so that lists in the wrong order would show.
    triggers = {TriggerStopAll, TriggerInactive, TriggerStartRecord, TriggerPausePlay};
    const auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ondavox Options"));
    EXPECT_EQ(dialog->SSTab1->count(), 3);
    EXPECT_EQ(dialog->SSTab1->tabText(0), QStringLiteral("Recording"));
    EXPECT_EQ(dialog->SSTab1->tabText(1), QStringLiteral("Triggers"));
    EXPECT_EQ(dialog->SSTab1->tabText(2), QStringLiteral("Folders"));
    EXPECT_EQ(dialog->SSTab1->currentIndex(), 1) << "opens on Triggers";

    EXPECT_EQ(items(dialog->Samples), QStringList({"8000", "11025", "22050", "44100"}));
    EXPECT_EQ(items(dialog->Bits), QStringList({"8", "16"}));
    EXPECT_EQ(items(dialog->Channels), QStringList({"1", "2"}));
    EXPECT_EQ(dialog->Samples->currentText(), QStringLiteral("8000"));
    EXPECT_EQ(dialog->Bits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(dialog->Channels->currentText(), QStringLiteral("1"));
    for (const QComboBox *list : dialog->comboTrigger)
        EXPECT_EQ(items(list), QStringList({"[INACTIVE]", "Start Record", "Start Play",
                                            "Pause Play", "Stop All", "Mark"}));
    // The lists follow the numbering of the actions, so an index is the action's number: Stop All
    // is 4, Inactive 0, Start Record 1 and Pause Play 3.
    EXPECT_EQ(triggerSelections(*dialog), (std::array<int, 4>{4, 0, 1, 3}));

    for (const QComboBox *list : {dialog->Samples, dialog->Bits, dialog->Channels})
        EXPECT_FALSE(list->isEditable()) << "lists to choose from, not to type in";
    for (const QComboBox *list : dialog->comboTrigger)
        EXPECT_FALSE(list->isEditable());

    // The first choices shown for missing keys are not written back to the store.
    EXPECT_EQ(storeFile(), QByteArray("no store")) << "opening writes nothing";
    EXPECT_EQ(applied, 0);
}

// Texts for the three format keys and the indexes that the lists must then show. The store holds
// the position in the list, not the quantity: "3" means 44100.
struct StoredIndexCase
{
    const char *what;
    std::optional<QString> samples, bits, channels; // nothing: not stored
    int samplesShown, bitsShown, channelsShown;
};

// GoogleTest finds this by argument lookup and names the case with it; without it, the parameter
// would be printed as raw bytes.
void PrintTo(const StoredIndexCase &c, std::ostream *os)
{
    *os << c.what;
}

class StoredIndex : public SetupDialog, public ::testing::WithParamInterface<StoredIndexCase>
{
};

TEST_P(StoredIndex, SelectsItsEntryOrTheFirst)
{
    const StoredIndexCase &c = GetParam();
    // A key without a value is left out of the store altogether, so the fallback for a missing key
    // is tried as well as the one for a bad text.
    if (c.samples)
        store(RecordProperties, Samples, *c.samples);
    if (c.bits)
        store(RecordProperties, Bits, *c.bits);
    if (c.channels)
        store(RecordProperties, Channels, *c.channels);
    const auto dialog = open();
    EXPECT_EQ(dialog->Samples->currentIndex(), c.samplesShown);
    EXPECT_EQ(dialog->Bits->currentIndex(), c.bitsShown);
    EXPECT_EQ(dialog->Channels->currentIndex(), c.channelsShown);
}

const std::nullopt_t absent = std::nullopt;

// The rates have indexes 0 to 3, so "4" is one too far and shows the first. "44100" and "16" are
// right as quantities but not as indexes, and give the first too. Each key falls back alone: a
// rate of "4" leaves the bits' "1" in force. Spaces are ignored, so " 3 " selects 44100.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredIndex,
    ::testing::Values(StoredIndexCase{"last_entries", "3", "1", "1", 3, 1, 1},
                      StoredIndexCase{"middle_rate", "2", "0", absent, 2, 0, 0},
                      StoredIndexCase{"rate_outside_the_list", "4", "1", absent, 0, 1, 0},
                      StoredIndexCase{"bits_outside_the_list", "1", "2", "1", 1, 0, 1},
                      StoredIndexCase{"channels_outside_the_list", absent, absent, "2", 0, 0, 0},
                      StoredIndexCase{"negative", "-1", "-5", "-1", 0, 0, 0},
                      StoredIndexCase{"not_a_number", "fast", "", "stereo", 0, 0, 0},
                      StoredIndexCase{"a_quantity_rather_than_an_index", "44100", "16", absent, 0,
                                      0, 0},
                      StoredIndexCase{"spaces_around", " 3 ", absent, absent, 3, 0, 0}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(SetupDialog, TheInputIsTheDefaultSourceUntilOneIsChosen)
{
    const auto dialog = open();
    EXPECT_EQ(items(dialog->Input), QStringList({"Default"}));
    EXPECT_EQ(dialog->Input->currentIndex(), 0);
    EXPECT_FALSE(dialog->Input->isEditable());
    dialog->Done[0]->click();
    ASSERT_TRUE(done);
    // The default source is given back as an empty name, not as the word shown in the list.
    EXPECT_EQ(done->inputDevice, QString());
}

// A source chosen once and not there now (unplugged, or no server at all) stays the choice:
// Done keeps it, and Record falls back to the default source while it is missing.
TEST_F(SetupDialog, AStoredSourceTheServerDoesNotListStaysChosenByItsName)
{
    const QString chosen = QStringLiteral("alsa_input.usb-Hybrid-00.mono-fallback");
    store(RecordProperties, InputDevice, chosen);
    // The capture has to stand before the dialog opens, since the query starts then and its
    // message could come before a later capture.
    LogCapture log("ondavox.settings");
    const auto dialog = open();
    // Waits until the query has failed. Checked sooner, the list might simply not have been
    // touched yet, and the test would pass without showing that the failure leaves the choice
    // alone.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !log.lines().filter(QStringLiteral("cannot be listed")).isEmpty(); }, 10s))
        << "the dialog never heard that the server cannot be reached";
    EXPECT_EQ(items(dialog->Input), QStringList({QStringLiteral("Default"), chosen}));
    EXPECT_EQ(dialog->Input->currentText(), chosen);
    // The store is changed behind the open dialog. Done must still give the name it showed, which
    // proves that it takes the source from the dialog and does not read the store again.
    store(RecordProperties, InputDevice, QStringLiteral("changed meanwhile"));
    dialog->Done[0]->click();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->inputDevice, chosen);
}

TEST_F(SetupDialog, AnActionWithoutTextLeavesItsListEmptyAndDoneStoresMinusOne)
{
    // The lists have entries 0 to 5, so 6, -1 and 32767 have no text, and only the third trigger
    // can show its action.
    triggers = {6, -1, TriggerStartPlay, 32767};
    const auto dialog = open();
    EXPECT_EQ(triggerSelections(*dialog), (std::array<int, 4>{-1, -1, 2, -1}));
    EXPECT_EQ(dialog->comboTrigger[0]->currentText(), QString());

    dialog->Done[0]->click();
    ASSERT_TRUE(done);
    // An unselected list has index -1, and that is what Done gives back: 6 and 32767 are not kept.
    EXPECT_EQ(done->triggers, (TriggerTable{-1, -1, TriggerStartPlay, -1}));
    ASSERT_TRUE(storeRecordingSettings(*done).saved());
    EXPECT_EQ(stored(Triggers, triggerKey(1)), QStringLiteral("-1"));
    EXPECT_EQ(stored(Triggers, triggerKey(2)), QStringLiteral("-1"));
    EXPECT_EQ(stored(Triggers, triggerKey(3)), QStringLiteral("2"));
    EXPECT_EQ(stored(Triggers, triggerKey(4)), QStringLiteral("-1"));
    // The -1 lives only in the settings and the store; triggerTableOf turns it into
    // TriggerInactive before the table takes it.
    EXPECT_EQ(triggerTableOf(*done),
              (TriggerTable{TriggerInactive, TriggerInactive, TriggerStartPlay, TriggerInactive}))
        << "the table takes them as the store gives them back";
}

// The button to press, as an index into btnTrigger, and the four list indexes that must follow.
struct TriggerButtonCase
{
    const char *what;
    int button;
    std::array<int, 4> selections;
};

void PrintTo(const TriggerButtonCase &c, std::ostream *os)
{
    *os << c.what;
}

class TriggerButton : public SetupDialog, public ::testing::WithParamInterface<TriggerButtonCase>
{
};

TEST_P(TriggerButton, SetsTheListsOnlyAndCancelKeepsEverything)
{
    // Something has to be stored first, so that there is a file whose bytes can be compared before
    // and after.
    store(RecordProperties, Samples, QStringLiteral("2"));
    store(Triggers, triggerKey(1), QStringLiteral("3"));
    // Shown as 3, 0, none and 1, which neither button's result equals, so a button that does
    // nothing fails the test.
    triggers = {TriggerPausePlay, TriggerInactive, 7, TriggerStartRecord};
    const QByteArray storedBefore = storeFile();

    const auto dialog = open();
    dialog->btnTrigger[GetParam().button]->click();
    EXPECT_EQ(triggerSelections(*dialog), GetParam().selections);
    EXPECT_EQ(storeFile(), storedBefore) << "the button stores nothing";
    EXPECT_EQ(applied, 0) << "nor gives anything back";

    dialog->Done[1]->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(storeFile(), storedBefore);
    EXPECT_EQ(applied, 0);
}

// The defaults go up through the actions: Start Record, Start Play, Pause Play and Stop All for
// triggers 1 to 4.
INSTANTIATE_TEST_SUITE_P(Buttons, TriggerButton,
                         ::testing::Values(TriggerButtonCase{"set_defaults", 1, {1, 2, 3, 4}},
                                           TriggerButtonCase{"set_all_inactive", 0, {0, 0, 0, 0}}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(SetupDialog, EscapeAndClosingAreCancel)
{
    for (const bool byEscape : {true, false}) {
        const auto dialog = open();
        // The dialog has to be visible: QDialog turns closing into a rejection only for a dialog
        // that is shown.
        dialog->show();
        // Changes on both tabs, so that there is something for cancelling to drop.
        dialog->Samples->setCurrentIndex(3);
        dialog->btnTrigger[1]->click();
        if (byEscape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    // Checked once after both ways out, since neither may have left a file or called back.
    EXPECT_EQ(storeFile(), QByteArray("no store"));
    EXPECT_EQ(applied, 0);
}

TEST_F(SetupDialog, DoneGivesBackTheChoicesBeforeClosing)
{
    triggers = {TriggerStopAll, 9, TriggerInactive, TriggerInactive};
    ::OptionsDialog *dialog = nullptr;
    // The callback is made before the dialog it asks about, so it reaches it through a pointer
    // that is set just after construction and must not run before that. The local dialog also
    // hides the fixture's shown(), hence this-> in its first argument.
    bool visibleWhenGiven = false;
    ::OptionsDialog shown(this->shown(), [&](const RecordingSettings &chosen) {
        ++applied;
        visibleWhenGiven = dialog->isVisible();
        done = chosen;
    });
    dialog = &shown;
    shown.Samples->setCurrentIndex(3);
    shown.Bits->setCurrentIndex(1);
    shown.comboTrigger[2]->setCurrentIndex(2);
    shown.comboTrigger[3]->setCurrentIndex(5);
    shown.PreRoll->setCurrentIndex(2);
    shown.show();
    // A real click on the shown button, so the closing that follows it is part of the test.
    QTest::mouseClick(shown.Done[0], Qt::LeftButton);

    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(visibleWhenGiven) << "given back before the dialog closes";
    EXPECT_FALSE(shown.isVisible());
    EXPECT_EQ(shown.result(), QDialog::Accepted);
    ASSERT_TRUE(done);
    // Starts from the defaults, so the input device, which nobody touched, is compared as well.
    RecordingSettings expected;
    expected.samplesPerSec = 44100;
    expected.bitsPerSample = 16;
    expected.channels = 1;
    expected.preRollMs = 2000;
    // The first trigger is untouched, 9 has no text and becomes -1, and the indexes 2 and 5 are
    // Start Play and Mark.
    expected.triggers = {TriggerStopAll, -1, TriggerStartPlay, TriggerMark};
    EXPECT_EQ(*done, expected);
    EXPECT_EQ(storeFile(), QByteArray("no store")) << "the dialog stores nothing itself";
}

TEST_F(SetupDialog, StoringWritesEveryKeyInOrderInOneSave)
{
    // The channels keep their default of one, which is stored as index 0.
    RecordingSettings settings;
    settings.samplesPerSec = 44100;
    settings.bitsPerSample = 16;
    settings.inputDevice = QStringLiteral("alsa_input.usb-Hybrid-00.mono-fallback");
    settings.preRollMs = 3000;
    settings.triggers = {TriggerStopAll, -1, TriggerStartPlay, TriggerInactive};
    ASSERT_TRUE(storeRecordingSettings(settings).saved());
    // The section's whole content in order: a key too many, missing or moved fails here.
    EXPECT_EQ(keys(RecordProperties),
              QStringList({"Samples", "Bits", "Channels", "InputDevice", "PreRollMs"}));
    // The format is stored as list indexes, 44100 as "3" and 16 bits as "1", while the device's
    // name and the pre-roll's milliseconds are stored as they are.
    EXPECT_EQ(stored(RecordProperties, Samples), QStringLiteral("3"));
    EXPECT_EQ(stored(RecordProperties, Bits), QStringLiteral("1"));
    EXPECT_EQ(stored(RecordProperties, Channels), QStringLiteral("0"));
    EXPECT_EQ(stored(RecordProperties, InputDevice), settings.inputDevice);
    EXPECT_EQ(stored(RecordProperties, setting_keys::PreRollMs), QStringLiteral("3000"));
    EXPECT_EQ(keys(Triggers), QStringList({"Trigger1", "Trigger2", "Trigger3", "Trigger4"}));
    EXPECT_EQ(stored(Triggers, triggerKey(1)), QStringLiteral("4"));
    EXPECT_EQ(stored(Triggers, triggerKey(2)), QStringLiteral("-1"));
    EXPECT_EQ(stored(Triggers, triggerKey(3)), QStringLiteral("2"));
    EXPECT_EQ(stored(Triggers, triggerKey(4)), QStringLiteral("0"));
    // Reading back is not quite the reverse of storing: a trigger stored as -1 returns as
    // TriggerInactive, so the expected table goes through triggerTableOf first.
    RecordingSettings readBack = settings;
    readBack.triggers = triggerTableOf(settings);
    EXPECT_EQ(storedRecordingSettings(), readBack);
}

TEST_F(SetupDialog, DoneWithNothingChangedGivesBackWhatItShowed)
{
    // None of these is the first choice, so a list that had not taken its stored value would give
    // back something else.
    store(RecordProperties, Samples, QStringLiteral("1"));
    store(RecordProperties, Bits, QStringLiteral("1"));
    store(RecordProperties, Channels, QStringLiteral("1"));
    store(RecordProperties, setting_keys::PreRollMs, QStringLiteral("4000"));
    triggers = {TriggerStartRecord, TriggerStartPlay, TriggerPausePlay, TriggerStopAll};
    // The unnamed dialog lives until the end of this statement, long enough for the click and the
    // callback.
    open()->Done[0]->click();
    EXPECT_EQ(applied, 1);
    ASSERT_TRUE(done);
    // shown() reads the store anew, which still holds the values from above because Done wrote
    // nothing.
    EXPECT_EQ(*done, shown());
}

enum class Unwritable { NoFolder, ReadOnlyFolder, NamedPipe };

// A way to make the store unwritable and a piece of the message that must name the cause.
struct UnwritableCase
{
    const char *name;
    Unwritable store;
    const char *reason;
};

void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnwritableStore : public SetupDialog, public ::testing::WithParamInterface<UnwritableCase>
{
};

// Storing says why it did not, and leaves the store as it was: none of the values is written.
TEST_P(UnwritableStore, StoringSaysWhyAndWritesNothing)
{
    // The folder of the store's file, which two of the cases have to prepare before the store
    // would make it itself.
    const QString folder = dir.filePath(QStringLiteral("config/Ondavox"));
    // Declared outside the switch, so that the mounted filesystem lasts until the values have been
    // read back.
    std::unique_ptr<SmallFilesystem> disk;
    switch (GetParam().store) {
    case Unwritable::NoFolder: {
        // A configuration folder beneath a plain file can never be made.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The store now has a plain file in the middle of its path, so making the folder fails,
        // whatever rights the test runs with.
        settings_store::setFolder(dir.filePath(QStringLiteral("blocker/config")));
        break;
    }
    case Unwritable::ReadOnlyFolder:
        ASSERT_TRUE(QDir().mkpath(folder));
        disk = std::make_unique<SmallFilesystem>(folder, 64 * 1024, SmallFilesystem::ReadOnly);
        // Mounting may not be allowed where the tests run. The case is then skipped with the
        // reason, since nothing about the store has been shown.
        if (!disk->mounted())
            GTEST_SKIP() << disk->refusal().toStdString();
        break;
    case Unwritable::NamedPipe:
        // mkfifo makes only the last part of a path, so the folder must be there first.
        ASSERT_TRUE(QDir().mkpath(folder));
        // Opening a pipe with nobody at its other end can block, so the store has to refuse it for
        // what it is and not wait on it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(settings_store::filePath(Application)), 0600), 0);
        break;
    }
    RecordingSettings settings;
    // Not the 8000 that an empty store gives, so a value that was written after all would show in
    // the last check.
    settings.samplesPerSec = 22050;
    settings.triggers = DefaultTriggerAssignments;
    const settings_store::WriteResult result = storeRecordingSettings(settings);
    EXPECT_FALSE(result.saved());
    // Only a part is compared, so the message may say more around the reason, such as the path.
    EXPECT_TRUE(result.error.contains(QString::fromLatin1(GetParam().reason)))
        << result.error.toStdString();
    EXPECT_EQ(storedRecordingSettings(), RecordingSettings()) << "nothing of it is read back";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnwritableStore,
    ::testing::Values(UnwritableCase{"NoFolder", Unwritable::NoFolder, "Not a directory"},
                      UnwritableCase{"ReadOnlyFolder", Unwritable::ReadOnlyFolder,
                                     "Read-only file system"},
                      UnwritableCase{"NamedPipe", Unwritable::NamedPipe, "not a regular file"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SetupDialog, EachOpeningShowsWhatItIsGivenNotAnEarlierCancelledVisit)
{
    store(RecordProperties, Samples, QStringLiteral("1"));
    {
        // The first dialog is cancelled and destroyed before the second opens, so anything that
        // carried over would have to be kept outside the dialog.
        const auto first = open();
        first->Samples->setCurrentIndex(3);
        first->btnTrigger[1]->click();
        first->Done[1]->click();
    }
    const auto second = open();
    EXPECT_EQ(second->Samples->currentIndex(), 1);
    // The table's four inactive triggers, not the 1, 2, 3, 4 which the defaults button had set in
    // the first dialog.
    EXPECT_EQ(triggerSelections(*second), (std::array<int, 4>{0, 0, 0, 0}));
}

// A control found by its object name and the place it must have.
struct PlacedCase
{
    const char *name;
    int left, top, width, height; // twips from the tabbed area's corner
};

void PrintTo(const PlacedCase &c, std::ostream *os)
{
    *os << c.name;
}

class SetupLayout : public SetupDialog, public ::testing::WithParamInterface<PlacedCase>
{
};

TEST_P(SetupLayout, PlacesTheControlInTwipsFromTheTabbedArea)
{
    const PlacedCase &c = GetParam();
    const auto dialog = open();
    dialog->show();
    // A control is visible only while its tab is in front, so the Recording and Triggers tabs are
    // tried in turn until it shows. The Folders tab is not looked at.
    for (int tab = 0; tab < 2; ++tab) {
        dialog->SSTab1->setCurrentIndex(tab);
        // Lets the change of tab take effect before the control's visibility and place are read.
        QCoreApplication::processEvents();
        auto *control = dialog->SSTab1->findChild<QWidget *>(QString::fromLatin1(c.name));
        if (!control || !control->isVisible())
            continue;
        // The width is corrected below for lists. What the box needs beside its text is its width
        // less textRoom; with the longest choice added, that is the least width that shows it
        // whole. If the arrow and frame take 25 pixels and the longest text 40, a box laid out as
        // 57 must be 65 wide.
        QRect placed = twipsRect(c.left, c.top, c.width, c.height);
        // A list's box keeps its width where its longest choice shows whole in it, and is
        // otherwise just as much wider as that choice needs.
        if (const auto *list = qobject_cast<const QComboBox *>(control))
            placed.setWidth(
                std::max(placed.width(), list->width() - textRoom(list) + longestChoice(list)));
        // The control sits on a page inside the tabbed area, so its corner is mapped to the area
        // before it is compared.
        EXPECT_EQ(QRect(control->mapTo(dialog->SSTab1, QPoint()), control->size()), placed);
        return;
    }
    // Reached only if neither tab showed the control; without it, a misspelt or missing name would
    // pass unnoticed.
    ADD_FAILURE() << c.name << " is on neither tab";
}

// The corners are not all in line: comboTrigger0 starts at 1065, 15 twips left of the other three.
INSTANTIATE_TEST_SUITE_P(Controls, SetupLayout,
                         ::testing::Values(PlacedCase{"Samples", 3030, 1260, 855, 315},
                                           PlacedCase{"Bits", 3030, 1920, 855, 315},
                                           PlacedCase{"Channels", 3030, 2550, 855, 315},
                                           PlacedCase{"Input", 3030, 3180, 2900, 315},
                                           PlacedCase{"comboTrigger0", 1065, 1110, 2200, 315},
                                           PlacedCase{"comboTrigger1", 1080, 1500, 2200, 315},
                                           PlacedCase{"comboTrigger2", 1080, 1890, 2200, 315},
                                           PlacedCase{"comboTrigger3", 1080, 2280, 2200, 315},
                                           PlacedCase{"btnTrigger1", 3600, 1260, 1905, 300},
                                           PlacedCase{"btnTrigger0", 3600, 1740, 1905, 300}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SetupDialog, IsAFixedWindowCentredOnTheScreen)
{
    const auto dialog = open();
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(twipsToPixels(6375), twipsToPixels(4710)));
    // Equal smallest and largest sizes keep the window from being resized.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "fixed";
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowSystemMenuHint));
    // The mask leaves only the window's type, without the hints checked above.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The centre is worked out in twips and only then turned into pixels, so that rounding falls
    // in the same place. With 15 twips to a pixel, a screen 1920 wide gives (28800 - 6375) / 2 =
    // 11212, the half being dropped.
    const int left = (pixelsToTwips(screen.width()) - 6375) / 2;
    const int top = (pixelsToTwips(screen.height()) - 4710) / 2;
    EXPECT_EQ(dialog->pos(), QPoint(twipsToPixels(left), twipsToPixels(top)));

    EXPECT_EQ(dialog->SSTab1->geometry(), twipsRect(120, 60, 6165, 3765));
    EXPECT_EQ(dialog->Done[0]->text(), QStringLiteral("Done"));
    // The buttons lie on the dialog itself, below the tabbed area, which ends at 60 + 3765 = 3825
    // twips. Done ends at 4230 and Cancel begins at 4320.
    EXPECT_EQ(dialog->Done[0]->geometry(), twipsRect(5100, 3930, 1185, 300));
    EXPECT_EQ(dialog->Done[1]->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->Done[1]->geometry(), twipsRect(5100, 4320, 1185, 300));
    // The order is easily mixed up: button 1 sets the defaults and button 0 clears.
    EXPECT_EQ(dialog->btnTrigger[1]->text(), QStringLiteral("Set defaults"));
    EXPECT_EQ(dialog->btnTrigger[0]->text(), QStringLiteral("Set all to [INACTIVE]"));
}

TEST_F(SetupDialog, EveryTextFitsTheRoomTheLayoutGivesIt)
{
    const auto dialog = open();
    dialog->show();
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        // The logo is a label too, but holds a picture and no text.
        if (label != dialog->imgLogo) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        }
    }
    // A button's own size hint has the style's smallest width in it, so its text is measured.
    for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // The style's margin is counted on both sides of the text, so a button passes only if its
        // text does not run into its edge.
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + margins,
                  button->contentsRect().width())
            << button->text().toStdString();
    }
}

// The pre-roll is chosen in whole seconds, 0 to 5, and stored in milliseconds; a stored figure
// the list has no place for shows as none.
TEST_F(SetupDialog, ThePreRollIsChosenInSecondsAndStoredInMilliseconds)
{
    // Part seconds are dropped, so 2500 shows as 2. A figure beyond the list is not cut down to
    // the longest: 9000 shows as 0 and not as 5.
    for (const auto &[text, shown] :
         std::vector<std::pair<QString, int>>{{QString(), 0},
                                              {QStringLiteral("3000"), 3},
                                              {QStringLiteral("2500"), 2},
                                              {QStringLiteral("9000"), 0},
                                              {QStringLiteral("x"), 0}}) {
        SCOPED_TRACE(text.toStdString());
        settings_store::WriteSetting(Application, RecordProperties, setting_keys::PreRollMs, text);
        const auto dialog = open();
        EXPECT_EQ(dialog->PreRoll->currentIndex(), shown);
        EXPECT_EQ(dialog->PreRoll->count(), 6);
    }
    const auto dialog = open();
    // Index and seconds are the same here, so entry 5 must come back as 5000.
    dialog->PreRoll->setCurrentIndex(5);
    dialog->Done[0]->click();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->preRollMs, 5000);
}

// The sample rate's box once showed "4410" for 44100: every list shows each of its choices whole,
// in the default font, and within the dialog.
TEST_F(SetupDialog, EveryListShowsItsChoicesWhole)
{
    const auto dialog = open();
    dialog->show();
    const QList<QComboBox *> lists = dialog->findChildren<QComboBox *>();
    // The search reaches every tab. A list that is added or removed changes this count, which
    // keeps the loop from passing over fewer lists than it should.
    ASSERT_EQ(lists.size(), 10);
    for (const QComboBox *list : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_EQ(list->font(), QApplication::font(list)) << "in the default font";
        // Without a choice, the loop below would check nothing and still pass.
        ASSERT_GT(list->count(), 0);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)), textRoom(list))
                << list->itemText(i).toStdString();
        EXPECT_LE(list->fontMetrics().height(), textField(list).height());
        // The list's right edge, in the dialog's coordinates: a box made wider for its text must
        // not run out of the window.
        EXPECT_LE(list->mapTo(dialog.get(), QPoint(list->width(), 0)).x(), dialog->width());
    }
}

TEST_F(SetupDialog, TheLogoStandsOnItsDarkGreyShadow)
{
    const auto dialog = open();
    dialog->show();
    const QRect logo = twipsRect(120, 4050, 1875, 465);
    EXPECT_EQ(dialog->imgLogo->geometry(), logo);
    ASSERT_FALSE(dialog->imgLogo->pixmap().isNull());
    // In this format each pixel is opaque, so it can be compared directly with what qRgb gives.
    const QImage shown = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb shadow = qRgb(64, 64, 64);
    // The shadow shows only beyond the logo's right and bottom edges, 60 twips deep.
    const int depth = twipsToPixels(60);
    // right() is the logo's last column. With 15 twips to a pixel, the depth is 4 and this pixel
    // is the third beyond the logo, inside the shadow's band.
    EXPECT_EQ(shown.pixel(logo.right() + depth / 2 + 1, logo.center().y()), shadow);
    EXPECT_EQ(shown.pixel(logo.center().x(), logo.bottom() + depth / 2 + 1), shadow);
    // Two pixels past the band, so a shadow that is too deep is caught.
    EXPECT_NE(shown.pixel(logo.right() + depth + 2, logo.center().y()), shadow);
    EXPECT_NE(shown.pixel(logo.left() + 1, logo.top() + 1), shadow) << "the logo hides it";
    // Below the logo but at its left end. The shadow is moved to the right by its depth, so it has
    // not begun here.
    EXPECT_NE(shown.pixel(logo.left() + 1, logo.bottom() + depth / 2 + 1), shadow)
        << "set off to the right";
}

struct HeadingCase
{
    int tab;
    const char *text;
    int left, top;
};

// The headings are found by their text on the tab's own page, so the right heading on the wrong
// tab fails.
TEST_F(SetupDialog, EachTabHasItsBlueBoldHeading)
{
    const auto dialog = open();
    dialog->show();
    for (const HeadingCase &c : {HeadingCase{0, "Recording Parameters", 1920, 690},
                                 HeadingCase{1, "Trigger Assignments", 1860, 690}}) {
        const QList<QLabel *> labels = dialog->SSTab1->widget(c.tab)->findChildren<QLabel *>();
        const auto found = std::find_if(labels.begin(), labels.end(), [&](const QLabel *label) {
            return label->text() == QString::fromLatin1(c.text);
        });
        // Must stop the test: the lines below follow the iterator, which may not be done at the
        // end of the list.
        ASSERT_NE(found, labels.end()) << c.text;
        EXPECT_TRUE((*found)->font().bold());
        // 9.75 is exact in binary, so comparing it as a double brings no rounding of its own.
        EXPECT_DOUBLE_EQ((*found)->font().pointSizeF(), 9.75);
        EXPECT_EQ((*found)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ((*found)->mapTo(dialog->SSTab1, QPoint()),
                  QPoint(twipsToPixels(c.left), twipsToPixels(c.top)));
    }
}

// Done on the program's road: the settings chosen go to the real recorder, here while it records.
class SetupDone : public SetupDialog
{
protected:
    // The order matters: the base gives the temporary folder and the store, then the simulated
    // driver and a registry file of the test's own are in place before the recorder is created, so
    // that it works with these.
    void SetUp() override
    {
        SetupDialog::SetUp();
        wavein::setActiveDriver(&sim);
        ole::setRegistryFilePath(dir.filePath(QStringLiteral("registry.ini")));
        QString why;
        recorder = RecorderHost::create(QStringLiteral(TAPEVINE_MODULE), &site, &why);
        // A failure here skips the test's body but not TearDown, where resetting an empty pointer
        // does no harm.
        ASSERT_TRUE(recorder) << why.toStdString();
        // The store is empty, so the recorder starts from the default format, as the caption
        // "8/8/1" in the last test shows.
        apply();
    }
    // The reverse of SetUp. The recorder goes first, since its module may be unloaded only when
    // none of its objects is left; the driver is withdrawn while sim still exists, and the base
    // takes the store off the folder last.
    void TearDown() override
    {
        recorder.reset();
        ole::freeUnusedModules();
        ole::setRegistryFilePath(QString());
        wavein::setActiveDriver(nullptr);
        SetupDialog::TearDown();
    }

    // What the program runs at start and for Done.
    void apply(const RecordingSettings &settings = storedRecordingSettings())
    {
        // Brings the table into the form the store would give back, with -1 made inactive; the
        // next dialog opened through shown() starts from it.
        triggers = triggerTableOf(settings);
        lblRecord.setText(ApplyRecordingSettings(recorder.get(), settings).caption);
    }
    // Unlike open(), this Done acts at once on the recorder, the table and the caption, but does
    // not touch applied or done.
    std::unique_ptr<::OptionsDialog> openApplying()
    {
        return std::make_unique<::OptionsDialog>(
            shown(), [this](const RecordingSettings &chosen) { apply(chosen); });
    }
    // A failed read fails the test and returns 0, so the comparison after it fails as well.
    std::int32_t reads(DISPID member)
    {
        std::int32_t n = 0;
        EXPECT_TRUE(succeeded(recorder->dispatch().get(member).toI4(&n)));
        return n;
    }
    void record(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            // Time passes for the simulated device only through these steps. No event loop runs
            // between them, so what a step posted is delivered by hand on the next line.
            sim.step(400);
            QCoreApplication::sendPostedEvents();
        }
    }

    // Members are destroyed from the last to the first, so the recorder goes before the widget it
    // was given and before the driver.
    wavein::SimulatedDriver sim;
    QWidget site;
    QLabel lblRecord;
    std::unique_ptr<RecorderHost> recorder;
};

TEST_F(SetupDone, DuringARecordingHandsTheNewFormatToTheRecorder)
{
    const QString file = dir.filePath(QStringLiteral("call.wav"));
    DispatchClient &rec = recorder->dispatch();
    rec.put(RecorderHost::FileName, Variant::fromText(file));
    rec.call(RecorderHost::RecordStart);
    record(5);
    // The test means nothing unless a recording is under way when Done is pressed, so it stops
    // here if none is.
    ASSERT_TRUE(recorder->recording());

    const auto dialog = openApplying();
    dialog->Samples->setCurrentIndex(3);
    dialog->Bits->setCurrentIndex(1);
    dialog->Channels->setCurrentIndex(1);
    dialog->Done[0]->click();

    EXPECT_EQ(reads(RecorderHost::SamplesPerSec), 44100);
    EXPECT_EQ(reads(RecorderHost::BitsPerSample), 16);
    EXPECT_EQ(reads(RecorderHost::Channels), 2);
    // One second of sound in the new format: 44100 samples of 2 bytes on 2 channels make 176400
    // bytes.
    EXPECT_EQ(reads(RecorderHost::BufferSize), 176400);
    // The rate in whole kilohertz, then the bits and the channels: 44100 is shown as 44.
    EXPECT_EQ(lblRecord.text(), QStringLiteral("44/16/2"));
    EXPECT_TRUE(recorder->recording()) << "the recording goes on";

    // More sound after the change, so that a file affected by the new format would have the chance
    // to show it.
    record(5);
    rec.call(RecorderHost::RecordStop);
    // The running file keeps the format it was started with.
    SF_INFO info{};
    SNDFILE *wave = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
    // Must stop the test, since a null handle may not be closed and info would hold nothing to
    // check.
    ASSERT_TRUE(wave) << sf_strerror(nullptr);
    sf_close(wave);
    EXPECT_EQ(info.samplerate, 8000);
    EXPECT_EQ(info.channels, 1);
    // WAV keeps 8-bit samples unsigned, hence PCM_U8 for the format that the recording began with.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_GT(info.frames, 0);
}

TEST_F(SetupDone, AnActionWithoutTextComesBackInactive)
{
    // 6 and -3 have no entry in the lists. They show as no choice, leave the dialog as -1 and
    // become inactive when apply() takes them into the table.
    triggers = {TriggerStopAll, 6, TriggerStartPlay, -3};
    openApplying()->Done[0]->click();
    EXPECT_EQ(triggers,
              (TriggerTable{TriggerStopAll, TriggerInactive, TriggerStartPlay, TriggerInactive}));
    // Nothing was changed on the Recording tab, so the recorder is handed the default format
    // again: 8000, 8 bits, one channel.
    EXPECT_EQ(lblRecord.text(), QStringLiteral("8/8/1"));
}

} // namespace
