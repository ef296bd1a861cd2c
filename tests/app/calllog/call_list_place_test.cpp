// Where the operator is in the call list: the call open in the player stays the current row
// through sorts and reloads, an edited call is current by its own name, and a click on the
// current row opens its call when nothing is open.
#include "tests/app/calllog/call_log_fixture.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

namespace {

class CallListPlaceTest : public CallLogTest
{
protected:
    void editDescription(int row, const QString &text)
    {
        grid->setCurrentRow(row);
        log->CellEdited(0, text);
    }
    int rowOf(const QString &name) const
    {
        for (std::size_t i = 0; i < log->callList().size(); ++i) {
            if (log->callList()[i].CallFileName == name)
                return int(i);
        }
        return -1;
    }
    QString currentName()
    {
        const CallEntry *entry = log->currentEntry();
        return entry ? entry->CallFileName : QString();
    }
    bool currentRowSelected() const
    {
        const QTableView *view = grid->view();
        return view->currentIndex().isValid() &&
               view->selectionModel()->isSelected(view->currentIndex());
    }
    void showGrid()
    {
        grid->show();
        QApplication::setActiveWindow(grid.get());
        grid->setFocus();
        QCoreApplication::processEvents();
    }
    void clickRow(int row)
    {
        const QTableView *view = grid->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 1)).center());
    }

    const QString Alpha = QStringLiteral("Alpha» 960717143005 µ3000.wav");
    const QString Bravo = QStringLiteral("Bravo» 990717143005 µ1000.wav");
    const QString Charlie = QStringLiteral("Charlie» 970717143005 µ2000.wav");
};

// The grid's row and the library's current call are one: whichever of them moves, the other
// follows, and the library finds a call by its name alone.
TEST_F(CallListPlaceTest, TheGridsRowAndTheLibrarysCurrentCallFollowEachOther)
{
    for (const QString &name : {Alpha, Bravo, Charlie})
        addCall(name);
    start();
    CallLibrary &library = log->library();
    struct Case
    {
        const char *what;
        std::function<void()> move;
        int row; // the row both show afterwards
    };
    const std::vector<Case> cases = {
        {"the grid's row set", [&] { grid->setCurrentRow(2); }, 2},
        {"a call shown by name", [&] { EXPECT_TRUE(library.showCall(Bravo)); }, 1},
        {"a row past the last", [&] { library.setCurrentRow(7); }, 2},
        {"a click", [&] { clickRow(0); }, 0},
        // The click opened its call, which the reload makes current again.
        {"a call not listed", [&] { EXPECT_FALSE(library.showCall(QStringLiteral("x.wav"))); }, 0},
        {"none", [&] { library.setCurrentRow(-1); }, -1},
    };
    showGrid();
    for (const Case &c : cases) {
        c.move();
        EXPECT_EQ(grid->CurrentRow(), c.row) << c.what;
        EXPECT_EQ(library.currentRow(), c.row) << c.what;
        EXPECT_EQ(log->currentEntry() ? rowOf(log->currentEntry()->CallFileName) : -1, c.row)
            << c.what;
    }
    EXPECT_EQ(library.find(Charlie), std::optional<std::size_t>(2));
    EXPECT_EQ(library.find(QStringLiteral("Charlie")), std::nullopt);
    EXPECT_EQ(library.find(QString()), std::nullopt);
}

TEST_F(CallListPlaceTest, TheOpenCallIsCurrentAfterEverySortAndReload)
{
    for (const QString &name : {Alpha, Bravo, Charlie})
        addCall(name);
    start();
    grid->setCurrentRow(rowOf(Bravo));
    log->OpenSelectedCall();
    for (qint16 key : {1, 2, 0, 2}) {
        emit grid->HeaderClicked(key);
        EXPECT_EQ(currentName(), Bravo) << "sorted by " << key;
        EXPECT_TRUE(currentRowSelected()) << "sorted by " << key;
    }
    // A reload, as after a recording or at start-up.
    log->library().reload();
    log->library().sort(1);
    EXPECT_EQ(currentName(), Bravo);
    EXPECT_EQ(openCall(), pathOf(Bravo));
    // Ctrl+D now asks about the call that is open.
    answer = QMessageBox::No;
    emit grid->KeyTyped(4);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Are you sure you want to permanently delete Bravo?"));
}

TEST_F(CallListPlaceTest, WithNothingOpenASortMakesNoRowCurrent)
{
    for (const QString &name : {Alpha, Bravo})
        addCall(name);
    start();
    emit grid->HeaderClicked(1);
    EXPECT_EQ(grid->CurrentRow(), -1);
}

// "abc" and "ABC" sort together in either order; the current row afterwards is the call that
// was edited, never its namesake in another case.
TEST_F(CallListPlaceTest, TheEditedCallIsCurrentByItsExactName)
{
    struct Case
    {
        const char *typed;
        QString renamed;
    };
    addCall(QStringLiteral("abc» 960717143001 µ1000.wav"));
    addCall(QStringLiteral("x» 960717143002 µ1000.wav"));
    addCall(QStringLiteral("y» 960717143003 µ1000.wav"));
    addCall(QStringLiteral("z» 960717143004 µ1000.wav"));
    start();
    const Case cases[] = {{"ABC", QStringLiteral("ABC» 960717143002 µ1000.wav")},
                          {"Abc", QStringLiteral("Abc» 960717143003 µ1000.wav")},
                          {"aBC", QStringLiteral("aBC» 960717143004 µ1000.wav")}};
    const char *from[] = {"x» 960717143002 µ1000.wav", "y» 960717143003 µ1000.wav",
                          "z» 960717143004 µ1000.wav"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        editDescription(rowOf(QString::fromUtf8(from[i])), QString::fromUtf8(cases[i].typed));
        EXPECT_EQ(currentName(), cases[i].renamed) << cases[i].typed;
        // The grid's current row shows the edited call too.
        EXPECT_EQ(grid->Column(0).Text(), QString::fromUtf8(cases[i].typed));
    }
}

TEST_F(CallListPlaceTest, AClickOnTheCurrentRowOpensItsCallWhenNothingIsOpen)
{
    for (const QString &name : {Alpha, Bravo})
        addCall(name);
    start();
    showGrid();
    editDescription(rowOf(Alpha), QStringLiteral("Yankee"));
    const QString renamed = QStringLiteral("Yankee» 960717143005 µ3000.wav");
    ASSERT_EQ(currentName(), renamed);
    ASSERT_EQ(mci->mode(), PlayerMode::NotOpen);
    clickRow(grid->CurrentRow());
    EXPECT_EQ(openCall(), pathOf(renamed));
    EXPECT_TRUE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    // Clicked again while it plays, the call is not opened again: it plays on.
    mci->command(PlayerCommand::Play);
    ASSERT_EQ(mci->mode(), PlayerMode::Playing);
    clickRow(grid->CurrentRow());
    EXPECT_EQ(mci->mode(), PlayerMode::Playing);
}

TEST_F(CallListPlaceTest, AClickOnTheCurrentRowWhileRecordingOpensNothing)
{
    addCall(Alpha);
    start();
    showGrid();
    grid->setCurrentRow(0);
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(true);
    clickRow(0);
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
}

} // namespace
