// What a screen reader reads of each control of the main window, its dialogs and its message
// boxes: names, roles, descriptions and values through QAccessible.
#include "app/calllog/call_log_message.h"
#include "app/mainwindow/about_window.h"
#include "app/settings/options_dialog.h"
#include "tests/app/accessibility/accessible_events.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"

#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

// One row of the tables below. The strings are plain literals so that rows can be built without a
// running application; the test turns them into QString when it compares. The description field
// holds whatever is expected there: a shortcut key for the buttons, a value or a hint for the
// readouts.
struct Control
{
    const char *objectName;
    QAccessible::Role role;
    const char *name;
    const char *description;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Control. Without it a parameter is printed as raw bytes, which here are pointer values that tell
// nothing and can differ between runs.
void PrintTo(const Control &c, std::ostream *out)
{
    *out << c.objectName;
}

// Adds the parameter to the ordinary fixture, so the one test body below runs once for each row of
// both tables, each time with a fixture of its own.
class AccessibleControlTest : public TransportTest, public ::testing::WithParamInterface<Control>
{
};

TEST_P(AccessibleControlTest, HasItsNameRoleAndKey)
{
    start();
    QWidget *control = w().findChild<QWidget *>(QLatin1String(GetParam().objectName));
    // The assertions on pointers end the test before a null is dereferenced, while the
    // expectations further down carry on, so one run shows a wrong role, name and description
    // together.
    ASSERT_NE(control, nullptr);
    QAccessibleInterface *iface = accessibleOf(control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), GetParam().role);
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(GetParam().name));
    EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8(GetParam().description));
}

// Each case is numbered by its place in the list, so a row put in the middle renumbers those after
// it; filters that select a case by number then pick another control.
INSTANTIATE_TEST_SUITE_P(
    TransportButtons, AccessibleControlTest,
    ::testing::Values(Control{"btnCommand(0)", QAccessible::Button, "Rewind", "Key F6"},
                      Control{"btnCommand(1)", QAccessible::Button, "Forward", "Key F7"},
                      Control{"btnCommand(2)", QAccessible::Button, "Play", "Key F8"},
                      Control{"btnCommand(3)", QAccessible::Button, "Pause", "Key F9"},
                      Control{"btnCommand(4)", QAccessible::Button, "Stop", "Key Esc"},
                      Control{"btnCommand(5)", QAccessible::Button, "Record", "Key F11"},
                      Control{"btnSelect(0)", QAccessible::Button, "Play Selection", "Key F3"},
                      Control{"btnSelect(1)", QAccessible::Button, "Set Start", "Key F1"},
                      Control{"btnSelect(2)", QAccessible::Button, "Set End", "Key F5"},
                      Control{"btnSelect(3)", QAccessible::Button, "None", "Key F2"},
                      Control{"btnSelect(4)", QAccessible::Button, "All", "Key F4"}));

// These are the readings with no call picked, which is why the three times are zero. A test that
// needs a real length adds a call first, as ReadoutsReadTheSecondsTheyShow does.
INSTANTIATE_TEST_SUITE_P(
    Readouts, AccessibleControlTest,
    ::testing::Values(
        Control{"lblTotal", QAccessible::StaticText, "Total Length", "00.00 seconds"},
        Control{"lblCurrent", QAccessible::StaticText, "Current Position", "00.00 seconds"},
        Control{"lblSelection", QAccessible::StaticText, "Selection Length", "00.00 seconds"},
        Control{"sldrPlayback", QAccessible::Slider, "Position",
                "Position in the open call; Set Start and Set End take it"}));

TEST_F(TransportTest, TheFormatUnderRecordSaysWhatItIs)
{
    start();
    QAccessibleInterface *iface = accessibleOf(panelView(panel()).lblRecord);
    // Pins the visible text the description is derived from: 8/8/1 is read as 8 kHz, 8 bit and one
    // channel, said as mono. If the starting format changes, the test stops here instead of at a
    // puzzling description.
    ASSERT_EQ(panelView(panel()).lblRecord->text(), QStringLiteral("8/8/1"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Recording format"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("8 kHz, 8 bit, mono"));
}

TEST_F(TransportTest, ReadoutsReadTheSecondsTheyShow)
{
    addLongCall();
    start();
    pick(0);
    // Both labels are expected to read 60.0 because picking a call selects the whole of it, so
    // total and selection agree until the selection is changed.
    for (QLabel *readout : {panelView(panel()).lblTotal, panelView(panel()).lblSelection}) {
        QAccessibleInterface *iface = accessibleOf(readout);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("60.0 seconds"))
            << readout->objectName().toStdString();
    }
}

TEST_F(TransportTest, TheTimeReadoutIsNamedByItsCaptionWhileACallRecords)
{
    start();
    click(TransportCommand::Record);
    // Stops the test if recording did not begin; otherwise the label would still carry its idle
    // name, Current Position, and the failure would look like a naming fault.
    ASSERT_TRUE(recording());
    tick();
    QAccessibleInterface *iface = accessibleOf(panelView(panel()).lblCurrent);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Record Time"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("0.10 seconds"));
}

TEST_F(TransportTest, TheSliderReadsAndTakesSeconds)
{
    addLongCall();
    start();
    pick(0);
    // The slider counts milliseconds while its accessible interface speaks in seconds: 12345
    // becomes the value 12.345 and the text 12.3, the range of 60000 becomes 60.0, and the
    // smallest step of 0.1 stands for 100 positions.
    panelView(panel()).sldrPlayback->setValue(12345);
    QAccessibleInterface *iface = accessibleOf(panelView(panel()).sldrPlayback);
    QAccessibleValueInterface *value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("12.3 seconds"));
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 12.345);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.1);

    // Set from a screen reader, the thumb moves as a key moves it: the read-out follows and the
    // player stays where it stood.
    value->setCurrentValue(20.5);
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 20500);
    EXPECT_EQ(panelView(panel()).lblCurrent->text(), QStringLiteral("20.5"));
    EXPECT_EQ(w().MCI1()->mediaPosition(), 0);
    value->setCurrentValue(600.0);
    // 600 seconds would be position 600000, beyond the end of the 60-second call, so the slider is
    // expected to stop at its maximum of 60000.
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 60000);
}

// Each cell is read once, by its own text: a description that repeated the whole row had
// every row read twice. A description cut by its column is whole in its tooltip.
TEST_F(TransportTest, AGridCellIsReadOnceAndShowsItsWholeTextAsItsTooltip)
{
    addLongCall();
    start();
    // The rows reach the table at the next turn of the event loop.
    QCoreApplication::processEvents();
    QAccessibleInterface *table = accessibleOf(w().G1()->view());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Calls"));
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->columnDescription(0), QStringLiteral("» Description"));
    for (int column = 0; column < 3; ++column) {
        QAccessibleInterface *cell = cells->cellAt(0, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Description), QString()) << column;
    }
    EXPECT_EQ(cells->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Caller"));
    EXPECT_EQ(cells->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("60.0 seconds"));
    EXPECT_EQ(w().G1()->view()->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Caller"));

    // The description's editor is named for what it edits.
    QTableView *view = w().G1()->view();
    // Opening the editor creates a widget inside the view, and indexWidget() hands it back for the
    // same index. It is null when the cell cannot be edited, hence the assertion before it is
    // used.
    view->edit(view->model()->index(0, 0));
    QWidget *editor = view->indexWidget(view->model()->index(0, 0));
    ASSERT_TRUE(editor);
    EXPECT_EQ(accessibleOf(editor)->text(QAccessible::Name), QStringLiteral("Description"));
}

TEST_F(TransportTest, MenusReadTheirCommands)
{
    start();
    QAccessibleInterface *bar = accessibleOf(w().menuBar());
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (int i = 0; i < bar->childCount(); ++i)
        menus << bar->child(i)->text(QAccessible::Name);
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Help")}));
    QStringList items;
    for (QAction *entry : w().menuBar()->actions()) {
        // An action without a menu gives a null here, which accessibleOf() passes on as null, so
        // the assertion names the entry instead of the loop crashing on it.
        QAccessibleInterface *iface = accessibleOf(entry->menu());
        ASSERT_NE(iface, nullptr) << entry->text().toStdString();
        for (int i = 0; i < iface->childCount(); ++i) {
            // Qt gives a separator a role of its own, so adding one to either menu fails this line
            // and also puts an extra entry into the list compared below.
            EXPECT_EQ(iface->child(i)->role(), QAccessible::MenuItem);
            items << iface->child(i)->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("Save Selection as Clip..."),
                                  QStringLiteral("Options"), QStringLiteral("Exit"),
                                  QStringLiteral("Help Contents"), QStringLiteral("About")}));
}

// A list is read by the caption beside it: on this desktop a list's own name is its choice, and
// its caption comes as the label it is labelled by.
TEST_F(TransportTest, TheOptionsDialogLabelsItsLists)
{
    start();
    ::OptionsDialog setup(RecordingSettings(), nullptr, &w());
    QStringList names;
    for (QComboBox *list : setup.findChildren<QComboBox *>()) {
        const auto labels = accessibleOf(list)->relations(QAccessible::Label);
        // Exactly one label is required: front() on an empty list is undefined, and with two
        // labels a list would be read with two captions.
        ASSERT_EQ(labels.size(), 1) << list->objectName().toStdString();
        names << labels.front().first->text(QAccessible::Name);
    }
    // findChildren() follows the order of the widget tree. Sorting keeps the test independent of
    // the layout, so the expected names have to be written in sorted order too.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bits Per Sample"), QStringLiteral("Channels"),
                                  QStringLiteral("Hand clips over"), QStringLiteral("Input"),
                                  QStringLiteral("Pre-roll"), QStringLiteral("Sample Rate"),
                                  QStringLiteral("Trigger 1"), QStringLiteral("Trigger 2"),
                                  QStringLiteral("Trigger 3"), QStringLiteral("Trigger 4")}));
    // The choice each list shows is heard as its description, and follows it.
    for (QComboBox *list : {setup.Samples, setup.PreRoll, setup.comboTrigger[0]}) {
        // The choice is changed before the description is read, so a description set once when the
        // dialog was built does not pass for one that follows the list.
        list->setCurrentIndex(1);
        EXPECT_EQ(accessibleOf(list)->text(QAccessible::Description), list->itemText(1))
            << list->objectName().toStdString();
    }
    QAccessibleInterface *dialog = accessibleOf(&setup);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Ondavox Options"));
    EXPECT_EQ(accessibleOf(setup.imgLogo)->text(QAccessible::Name), QStringLiteral("Ondavox logo"));
}

TEST_F(TransportTest, TheAboutWindowReadsItsTexts)
{
    start();
    // Built on the stack with the main window as parent: it is destroyed at the end of the test
    // and leaves its parent's children then, so the window does not delete it again.
    AboutWindow about(&w());
    QAccessibleInterface *window = accessibleOf(&about);
    EXPECT_EQ(window->text(QAccessible::Name),
              QStringLiteral("About ") + QCoreApplication::applicationName());
    // Compared with the label's own text instead of a literal, so the test holds whatever the
    // label shows.
    EXPECT_EQ(accessibleOf(about.lblnumbers)->text(QAccessible::Name), about.lblnumbers->text());
    EXPECT_EQ(accessibleOf(about.imgOrvaneLogo)->text(QAccessible::Name),
              QStringLiteral("Maker's logo"));
}

TEST_F(TransportTest, AMessageBoxIsReadAsAnAlertWithItsText)
{
    start();
    // The box is only constructed, never executed, so no modal loop waits for an answer.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ondavox"), QStringLiteral("Delete?"),
                    QMessageBox::Yes | QMessageBox::No, &w());
    QAccessibleInterface *iface = accessibleOf(&box);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Ondavox"));
    QStringList texts;
    // The texts sit at different depths of the box, so the whole tree is walked, each node before
    // its children. The lambda calls itself through the named std::function, which it captures by
    // reference.
    const std::function<void(QAccessibleInterface *)> read = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            texts << node->child(i)->text(QAccessible::Name);
            read(node->child(i));
        }
    };
    read(iface);
    EXPECT_TRUE(texts.contains(QStringLiteral("Delete?"))) << texts.join(u'|').toStdString();
    // Whether the mnemonic's ampersand remains in a button's name may differ, so both forms are
    // accepted; the joined list of texts shows what was read when neither is there.
    EXPECT_TRUE(texts.contains(QStringLiteral("&Yes")) || texts.contains(QStringLiteral("Yes")))
        << texts.join(u'|').toStdString();
}

} // namespace
