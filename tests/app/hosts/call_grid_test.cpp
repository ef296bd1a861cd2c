/*
 * Drives a CallGrid in a shown window with made-up mouse, key and context-menu events, and checks
 * what it displays, which signals it sends and what it hands over for a drag. Each GridTest case
 * starts from the fixture's three columns and five rows with no row current, and looks at the
 * cells through the grid's inner QTableView and its model. Rows just added are looked for in the
 * model after Refresh() or a turn of the event loop. Drags end in an overridden runDrag(), except
 * in the GridDrag case, which lets a plain CallGrid run a real one.
 */
#include "app/hosts/call_grid.h"
#include "app/twips.h"
#include "platform/ole/automation_error.h"
#include "platform/ole/hresult.h"
#include "tests/support/log_capture.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A grid that keeps what each drag of a row would carry and offer, instead of running it in
// the window system's drag loop.
class DragKeepingGrid : public CallGrid
{
public:
    struct Drag
    {
        QString text;
        Qt::DropActions actions;
        // The pixmap's size in device pixels, so a test comparing it with a cell rectangle has to
        // multiply that by the view's device pixel ratio.
        QSize picture;
        QPoint hotSpot;
    };
    // In the order the drags began. Nothing here empties it, so a test that runs several rounds
    // clears it itself.
    std::vector<Drag> drags;

protected:
    void runDrag(QDrag *drag, Qt::DropActions actions) override
    {
        // Everything is copied out before the drag goes: the mime data belongs to the QDrag and
        // dies with it, so a kept pointer would dangle.
        drags.push_back(
            {drag->mimeData()->text(), actions, drag->pixmap().size(), drag->hotSpot()});
        // QDrag::exec(), which would see to the drag's deletion, is not called here, so this
        // override has to free it.
        delete drag;
    }
};

// A grid set up as the main window sets it up at start-up, shown in a window with one other
// control to take the focus from it, and holding `rows` rows "call i", "date i", "len i".
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layout installs itself on the window, and adding the grid and the line edit makes
        // them the window's children. The window therefore owns both, and the raw pointers in the
        // fixture hold as long as the fixture does.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new DragKeepingGrid;
        other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
        window.resize(600, 400);
        grid->setColumnCount(3);
        grid->Column(0).setCaption(QStringLiteral("Description"));
        // 5640 twips. At the 15 twips a pixel these tests run with, the columns take 376, 140 and
        // 46 pixels, 562 together, inside the window's 600. The clicks need this, since they are
        // aimed at the centres of cells.
        grid->Column(0).setWidth(9000 - 3360);
        grid->Column(1).setCaption(QStringLiteral("Date & Time"));
        grid->Column(1).setWidth(2100);
        grid->Column(1).setLocked(true);
        grid->Column(2).setCaption(QStringLiteral("Sec"));
        grid->Column(2).setWidth(700);
        grid->Column(2).setAlignment(1);
        grid->Column(2).setLocked(true);
        fill(5);
        window.show();
        // Qt gives keyboard focus only within the active window. Without this the edit tests could
        // not end an edit by moving the focus to the line edit.
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        // Lets the layout and the show take effect, so that cellCentre() works from the final cell
        // positions.
        QCoreApplication::processEvents();
    }

    // Replaces whatever rows there were, and so also leaves no row current and drops an edit in
    // progress; several tests call it in mid-action for just that. fill(0) leaves an empty grid.
    void fill(int rows)
    {
        grid->RemoveAllRows();
        for (int i = 0; i < rows; ++i)
            grid->AddRow(QStringLiteral("call %1\tdate %1\tlen %1").arg(i));
        // Puts the new rows into the model now, so callers may read cells or aim clicks without a
        // turn of the event loop.
        grid->Refresh();
    }

    QTableView *view() const { return grid->view(); }
    QAbstractItemModel *model() const { return view()->model(); }
    // In the viewport's coordinates, which is why the mouse events made from it go to the
    // viewport. A cell that does not exist has an empty rectangle, so the point is of use only for
    // existing cells in view.
    QPoint cellCentre(int row, int column) const
    {
        return view()->visualRect(model()->index(row, column)).center();
    }
    void click(int row, int column)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    // Press, release, and the second press that the system reports as a double click.
    void doubleClick(int row, int column)
    {
        click(row, column);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    // The editor open on a cell, or null when there is none: indexWidget() also finds the editors
    // the view opened itself, and the cast of a null pointer stays null. Tests use it both to
    // reach the editor and to show that none opened.
    QLineEdit *editorAt(int row, int column) const
    {
        return qobject_cast<QLineEdit *>(view()->indexWidget(model()->index(row, column)));
    }
    // Sent to the view, as keys are when the grid has the focus and no editor is open. Keys meant
    // for an open editor are sent to that editor instead.
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(view(), static_cast<Qt::Key>(k), mods);
    }
    QString cell(int row, int column) const
    {
        return model()->index(row, column).data().toString();
    }
    // Opens the editor on the description of a row and types over its text.
    QLineEdit *typeDescription(int row, const QString &text)
    {
        // The double click also makes the row current, so this may itself send RowChosen and
        // CellMoved. The edit is left open and uncommitted for the caller to end; null comes back
        // when the description takes no edits.
        doubleClick(row, 0);
        QLineEdit *editor = editorAt(row, 0);
        if (!editor)
            return nullptr;
        // The selection makes the first character typed replace the old text instead of joining
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }

    // A move of the pointer with buttons held, as the window system reports it.
    void moveHeld(QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // A move event has no button of its own, so that argument is NoButton and the held ones go
        // in the next. The event can live on the stack because sendEvent() delivers it before
        // returning and does not take ownership.
        QMouseEvent move(QEvent::MouseMove, at, view()->viewport()->mapToGlobal(at), Qt::NoButton,
                         buttons, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &move);
    }
    // Drag data "row i" for every row but those refused; the rows asked for are kept.
    void offerRows(std::vector<int> refused = {})
    {
        // The refused rows are captured by copy because the grid keeps the function after this
        // call has returned.
        grid->setRowDragData([this, refused](int row) -> std::unique_ptr<QMimeData> {
            // Noted before the refusal is looked at, so askedRows also shows how often a refused
            // row was asked for.
            askedRows.push_back(row);
            // A null pointer is how the program says that a row has nothing to drag.
            if (std::find(refused.begin(), refused.end(), row) != refused.end())
                return nullptr;
            auto data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("row %1").arg(row));
            return data;
        });
    }
    // Pressed on a cell and pulled `distance` pixels to the right, button still held.
    void pull(int row, int column, int distance)
    {
        // The move stays at the height of the pressed cell, so the distance alone decides whether
        // a drag begins. The button is left down, and the caller has to send the release before
        // the next press.
        const QPoint at = cellCentre(row, column);
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, at);
        moveHeld(at + QPoint(distance, 0));
    }
    std::vector<int> askedRows;

    // Enter commits once the editor has seen the key, at the next turn of the event loop.
    static void pressEnter(QLineEdit *editor, Qt::Key key = Qt::Key_Return)
    {
        QTest::keyClick(editor, key);
        QCoreApplication::processEvents();
    }

    QWidget window;
    DragKeepingGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

// Turns a call's outcome into a value to compare: the code of an AutomationError, or S_OK when
// nothing was thrown. An exception of another type passes through and fails the test by itself.
HRESULT codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AutomationError &e) {
        return e.code();
    }
    return S_OK;
}

// ---- rows from a source -------------------------------------------------------------------

// A table of made-up rows that notes every cell it is asked for.
class AskedRows : public QAbstractTableModel
{
public:
    // Large enough that a grid reading its whole source would stand out at once: 100000 rows of 3
    // columns are 300000 cells.
    int rows = 100000;
    // Row and column of each text asked for, in order and with repeats.
    std::vector<std::pair<int, int>> asked;

    int rowCount(const QModelIndex & = QModelIndex()) const override { return rows; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Questions about fonts, colours and the like are answered with nothing and not noted, so
        // the count stands for texts read.
        if (role != Qt::DisplayRole)
            return {};
        // data() is const by Qt's interface, yet has to note the question. Casting const away is
        // allowed because the test's source is not itself declared const.
        const_cast<AskedRows *>(this)->asked.emplace_back(index.row(), index.column());
        return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
    }
    // The count changes between the two reset calls, as Qt's models require; the second sends
    // modelReset, which is what a grid reading from this source has to follow.
    void resize(int count)
    {
        beginResetModel();
        rows = count;
        endResetModel();
    }
};

// Goes through the life of a row source in order: read on demand, edited on top, extended by an
// added row, reset, and at last removed. Each step builds on the state the one before it left.
TEST_F(GridTest, RowsFromASourceAreAskedForWhenReadAndKeepTheirEdits)
{
    AskedRows source;
    grid->setRowSource(&source);
    std::vector<std::pair<int, int>> &asked = source.asked;
    grid->Refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(model()->rowCount(), 100000);
    // Compared with 300000 cells in the source. The bound is loose, since how many rows show
    // depends on the style's row height and how often they are painted.
    EXPECT_LT(asked.size(), 1000u) << "only the rows shown are asked for";
    EXPECT_EQ(cell(99999, 2), QStringLiteral("r99999c2"));
    EXPECT_EQ(cell(0, 3), QString()) << "no column, no cell";

    QLineEdit *editor = typeDescription(1, QStringLiteral("Edited"));
    ASSERT_TRUE(editor);
    pressEnter(editor);
    EXPECT_EQ(cell(1, 0), QStringLiteral("Edited"));
    // The edit covers one cell only; its neighbour in the same row still comes from the source.
    EXPECT_EQ(cell(1, 1), QStringLiteral("r1c1"));
    grid->setCurrentRow(1);
    EXPECT_EQ(grid->Column(0).Text(), QStringLiteral("Edited"));

    // The source has rows 0 to 99999, so a row added by text becomes row 100000 and the count
    // 100001.
    grid->AddRow(QStringLiteral("stored\tafter\tthem"));
    grid->Refresh();
    EXPECT_EQ(model()->rowCount(), 100001);
    EXPECT_EQ(cell(100000, 1), QStringLiteral("after"));

    // The source's reset is followed: its rows as they are now, without the edit or the rows
    // added after them.
    source.resize(3);
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(cell(1, 0), QStringLiteral("r1c0"));
    // Row 1 was current and still exists among the 3 rows left, but it may now stand for something
    // else, so a reset leaves no row current.
    EXPECT_EQ(grid->CurrentRow(), -1);

    grid->RemoveAllRows();
    EXPECT_EQ(model()->rowCount(), 0);
    // Emptied after the source is removed, so that an entry found at the end could only come from
    // a grid still reading it.
    asked.clear();
    fill(2);
    EXPECT_EQ(cell(1, 0), QStringLiteral("call 1"));
    // The source still sends its reset. Were the grid still listening, it would show 5 rows or
    // lose the 2 just filled in.
    source.resize(5);
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_TRUE(asked.empty()) << "a source removed is asked no more";
}

// ---- columns -----------------------------------------------------------------------------

TEST_F(GridTest, NewColumnsAreEmptyUnlockedAndLeftAligned)
{
    grid->setColumnCount(5);
    EXPECT_EQ(grid->ColumnCount(), 5);
    EXPECT_EQ(model()->columnCount(), 5);
    for (int c = 3; c < 5; ++c) {
        EXPECT_EQ(grid->Column(c).Caption(), QString());
        EXPECT_FALSE(grid->Column(c).Locked());
        EXPECT_EQ(grid->Column(c).Alignment(), 0);
    }
    // The earlier columns keep what they had.
    EXPECT_EQ(grid->Column(2).Caption(), QStringLiteral("Sec"));
    EXPECT_EQ(grid->Column(2).Alignment(), 1);
}

// Three columns make 0 to 2 valid, so -1 and 3 are the nearest indexes on either side. The check
// has to be made on use as well as on lookup, because a column object can outlive its column.
TEST_F(GridTest, AnIndexWithNoColumnIsOutOfRange)
{
    for (int index : {-1, 3, 100})
        EXPECT_EQ(codeOf([&] { grid->Column(index); }), controlError(9)) << index;
    // A column kept past the count that removed it.
    G1Column kept = grid->Column(2);
    // Columns 0 and 1 remain, and the object kept still means column 2. Reading through it and
    // writing through it must both fail, not reach some other cell.
    grid->setColumnCount(2);
    EXPECT_EQ(codeOf([&] { kept.Caption(); }), controlError(9));
    EXPECT_EQ(codeOf([&] { kept.setText(QStringLiteral("x")); }), controlError(9));
}

// The refusal must come before anything is changed: the three columns are still there afterwards.
TEST_F(GridTest, ANegativeColumnCountIsRefused)
{
    EXPECT_EQ(codeOf([&] { grid->setColumnCount(-1); }), controlError(380));
    EXPECT_EQ(grid->ColumnCount(), 3);
}

TEST_F(GridTest, ColumnsRemovedAndAddedAgainStartEmpty)
{
    // Narrowing to one column throws away the cells of columns 1 and 2. Widening again brings back
    // empty columns, not the old dates and lengths.
    grid->setColumnCount(1);
    grid->setColumnCount(3);
    grid->setCurrentRow(2);
    EXPECT_EQ(grid->Column(0).Text(), QStringLiteral("call 2"));
    EXPECT_EQ(grid->Column(1).Text(), QString());
    EXPECT_EQ(grid->Column(2).Text(), QString());
}

TEST_F(GridTest, HeadersShowTheCaptions)
{
    const QStringList captions = {QStringLiteral("» Description"), QStringLiteral("Date & Time"),
                                  QStringLiteral("Sec")};
    for (int c = 0; c < 3; ++c)
        grid->Column(c).setCaption(captions[c]);
    // Read back in a second loop, after all three were set, so that a caption overwriting another
    // column's would show.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(grid->Column(c).Caption(), captions[c]);
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    }
}

TEST_F(GridTest, ColumnWidthsFollowTheTwipsSet)
{
    struct Case
    {
        int twips;
        int pixels;
        int reads;
    };
    // A width is cut down to whole pixels at 15 twips each: 700 / 15 gives 46 and 1507 / 15 gives
    // 100. Reading gives back the twips that were set, 1507 and not 100 * 15 = 1500. A negative
    // width counts as 0 in both.
    for (const Case &c : {Case{2100, 140, 2100}, Case{700, 46, 700}, Case{1507, 100, 1507},
                          Case{15, 1, 15}, Case{0, 0, 0}, Case{-30, 0, 0}}) {
        grid->Column(1).setWidth(c.twips);
        EXPECT_EQ(view()->horizontalHeader()->sectionSize(1), c.pixels) << c.twips;
        EXPECT_EQ(grid->Column(1).Width(), c.reads) << c.twips;
    }
}

TEST_F(GridTest, AColumnDraggedWiderReadsItsShownWidth)
{
    // 2107 twips show as 140 pixels and would read back as 2107. Once the header section is
    // resized to 50 pixels the remembered value no longer holds, and the width read is 50 * 15 =
    // 750.
    grid->Column(1).setWidth(2107);
    view()->horizontalHeader()->resizeSection(1, 50);
    EXPECT_EQ(grid->Column(1).Width(), 750);
}

TEST_F(GridTest, AlignmentPlacesTheCellText)
{
    struct Case
    {
        int alignment;
        Qt::Alignment horizontal;
    };
    // 0, 1 and 2 are left, right and centred. An unlisted value such as 7 reads back as it was set
    // but is shown as left.
    for (const Case &c : {Case{0, Qt::AlignLeft}, Case{1, Qt::AlignRight},
                          Case{2, Qt::AlignHCenter}, Case{7, Qt::AlignLeft}}) {
        grid->Column(2).setAlignment(c.alignment);
        EXPECT_EQ(grid->Column(2).Alignment(), c.alignment);
        const auto shown = Qt::Alignment(model()->index(3, 2).data(Qt::TextAlignmentRole).toInt());
        // Only the horizontal part is compared, since the role's value may also carry a vertical
        // alignment.
        EXPECT_EQ(shown & Qt::AlignHorizontal_Mask, c.horizontal) << c.alignment;
    }
}

// ---- rows --------------------------------------------------------------------------------

TEST_F(GridTest, AfterRemoveAllRowsAndNAddRowsTheGridHoldsExactlyNRowsInOrder)
{
    // The sizes go up and down, with an empty grid at both ends, so rows left over from a larger
    // filling would show in the count or the texts.
    for (int n : {0, 1, 2, 7, 3, 1000, 0}) {
        grid->RemoveAllRows();
        for (int i = 0; i < n; ++i)
            grid->AddRow(QStringLiteral("entry %1\t%2\t%3").arg(i).arg(n).arg(i * 2));
        // These reads come before Refresh(): a row has to be open to setCurrentRow() and Text() as
        // soon as it is added, even if the view does not show it yet.
        for (int i = 0; i < n; ++i) {
            grid->setCurrentRow(i);
            ASSERT_EQ(grid->CurrentRow(), i) << n;
            ASSERT_EQ(grid->Column(0).Text(), QStringLiteral("entry %1").arg(i)) << n;
            ASSERT_EQ(grid->Column(2).Text(), QString::number(i * 2)) << n;
        }
        grid->Refresh();
        EXPECT_EQ(model()->rowCount(), n);
    }
}

TEST_F(GridTest, AddedRowsShowByTheNextTurnOfTheEventLoop)
{
    grid->RemoveAllRows();
    grid->AddRow(QStringLiteral("a"));
    grid->AddRow(QStringLiteral("b"));
    // No Refresh() is called here; the event loop alone has to bring the rows into view.
    QCoreApplication::processEvents();
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(cell(1, 0), QStringLiteral("b"));
}

TEST_F(GridTest, AddRowSplitsItsTextAtTabs)
{
    struct Case
    {
        const char *line;
        QStringList cells;
    };
    // Each line becomes exactly one row of three cells. Missing cells are empty, so an empty line
    // still adds a row; what follows a third TAB is dropped, so "a\tb\tc\td" gives a, b and c.
    // Spaces around a cell's text are kept.
    const std::vector<Case> cases = {
        {"a\tb\tc", {"a", "b", "c"}},
        {"caller one\tWed, 7/17/96 2:30:05 PM\t45.2  ",
         {"caller one", "Wed, 7/17/96 2:30:05 PM", "45.2  "}},
        {"a\t\tc", {"a", "", "c"}},
        {"\tb\t", {"", "b", ""}},
        {"\t\t", {"", "", ""}},
        {"", {"", "", ""}},
        {"a", {"a", "", ""}},
        {"a\tb", {"a", "b", ""}},
        {"a\t", {"a", "", ""}},
        {"a\tb\tc\td", {"a", "b", "c"}},
        {"a\tb\tc\t", {"a", "b", "c"}},
        {"\t\t\t\t", {"", "", ""}},
        {" a \t b ", {" a ", " b ", ""}},
    };
    // The fixture's rows have to go first, because the checks take case r to be row r.
    grid->RemoveAllRows();
    for (const Case &c : cases)
        grid->AddRow(QString::fromUtf8(c.line));
    grid->Refresh();
    ASSERT_EQ(model()->rowCount(), static_cast<int>(cases.size()));
    for (int r = 0; r < static_cast<int>(cases.size()); ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cell(r, c), cases[r].cells[c]) << cases[r].line << " cell " << c;
    }
}

// A row added from its cells keeps each cell whole, whatever it holds: a TAB in a description
// never pushes the rest of the row into the next columns.
TEST_F(GridTest, ARowAddedFromItsCellsKeepsEachCellWhole)
{
    struct Case
    {
        std::vector<QString> cells;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {{"Tab\there", "Wed, 7/17/96 2:30:05 PM", "45.2  "},
         {"Tab\there", "Wed, 7/17/96 2:30:05 PM", "45.2  "}},
        {{"\t", "\t\t", "\t"}, {"\t", "\t\t", "\t"}},
        {{"a", "", "c"}, {"a", "", "c"}},
        {{"only"}, {"only", "", ""}},
        {{"a", "b", "c", "dropped"}, {"a", "b", "c"}},
        {{}, {"", "", ""}},
    };
    grid->RemoveAllRows();
    for (const Case &c : cases) {
        ASSERT_LE(c.cells.size(), 4u);
        const auto at = [&](std::size_t i) {
            // The views point into the strings of `cases`, which outlive the AddRow() call. A
            // position past the given cells yields a null view, which never reads beyond the
            // vector.
            return i < c.cells.size() ? QStringView(c.cells[i]) : QStringView();
        };
        switch (c.cells.size()) {
        case 0:
            // The type is written out because a bare pair of braces would also fit the overload
            // that takes one text.
            grid->AddRow(std::initializer_list<QStringView>{});
            break;
        case 1:
            grid->AddRow({at(0)});
            break;
        case 3:
            grid->AddRow({at(0), at(1), at(2)});
            break;
        default:
            grid->AddRow({at(0), at(1), at(2), at(3)});
            break;
        }
    }
    grid->Refresh();
    ASSERT_EQ(model()->rowCount(), static_cast<int>(cases.size()));
    for (int r = 0; r < static_cast<int>(cases.size()); ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cell(r, c), cases[std::size_t(r)].shown[c]) << "row " << r << " cell " << c;
    }
    // A cell written afterwards keeps the others whole too.
    grid->setCurrentRow(0);
    // Row 0 has a TAB in its description. If the row were joined with TABs and split again on a
    // write, "here" would slip into the next column.
    grid->Column(1).setText(QStringLiteral("changed"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("Tab\there"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("changed"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("45.2  "));
}

// What does not fit when a row is added is gone: row 0 comes in under one column and keeps only
// "a", and widening the grid later does not bring back "b". Row 1, added under three columns, has
// all its cells.
TEST_F(GridTest, RowsFollowTheColumnCountAtTheTimeTheyAreAdded)
{
    grid->setColumnCount(1);
    grid->RemoveAllRows();
    grid->AddRow(QStringLiteral("a\tb\tc"));
    grid->setColumnCount(3);
    grid->AddRow(QStringLiteral("d\te\tf"));
    grid->Refresh();
    EXPECT_EQ(cell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(cell(0, 1), QString());
    EXPECT_EQ(cell(1, 1), QStringLiteral("e"));
}

// ---- the current row and its cells -------------------------------------------------------

TEST_F(GridTest, TextReadsAndWritesTheCellsOfTheCurrentRow)
{
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    grid->setCurrentRow(2);
    EXPECT_EQ(grid->Column(1).Text(), QStringLiteral("date 2"));
    grid->Column(1).setText(QStringLiteral("changed"));
    grid->Column(0).setText(QStringLiteral("renamed"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("changed"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("renamed"));
    EXPECT_EQ(grid->Column(0).Text(), QStringLiteral("renamed"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("date 1"));
    EXPECT_EQ(cell(3, 0), QStringLiteral("call 3"));
    // The program's own writes are not edits of the operator's.
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(GridTest, WithNoCurrentRowTextIsEmptyAndWritesNothing)
{
    ASSERT_EQ(grid->CurrentRow(), -1);
    EXPECT_EQ(grid->Column(0).Text(), QString());
    // The write must neither throw nor fall back on some row such as the first, so all five
    // descriptions are checked below.
    grid->Column(0).setText(QStringLiteral("lost"));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(cell(r, 0), QStringLiteral("call %1").arg(r));
}

TEST_F(GridTest, SettingCurrentRowPicksARow)
{
    struct Case
    {
        int rows;
        int set;
        int current;
    };
    // A row past the end picks the last one, so 100 among 5 rows gives 4. Setting -1 clears the
    // current row, and in an empty grid the answer is -1 whatever was set.
    for (const Case &c :
         {Case{5, 0, 0}, Case{5, 3, 3}, Case{5, 4, 4}, Case{5, 5, 4}, Case{5, 100, 4},
          Case{5, -1, -1}, Case{1, 1, 0}, Case{0, 0, -1}, Case{0, 3, -1}}) {
        fill(c.rows);
        // Starts from a current row where there is one, so that clearing is seen to undo
        // something. With a single row this already picks row 0.
        grid->setCurrentRow(2);
        grid->setCurrentRow(c.set);
        EXPECT_EQ(grid->CurrentRow(), c.current) << c.rows << " rows, set " << c.set;
        const QModelIndexList selected = view()->selectionModel()->selectedIndexes();
        if (c.current < 0) {
            EXPECT_TRUE(selected.isEmpty()) << c.rows << " rows, set " << c.set;
        } else {
            // One cell, not the row's three: the switch that highlights a whole row has not been
            // set here.
            ASSERT_EQ(selected.size(), 1) << c.rows << " rows, set " << c.set;
            EXPECT_EQ(selected.front().row(), c.current);
        }
    }
}

TEST_F(GridTest, SettingCurrentRowIsNotTheOperatorChoosingARow)
{
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    QSignalSpy moved(grid, &CallGrid::CellMoved);
    grid->setCurrentRow(3);
    grid->setCurrentRow(1);
    EXPECT_EQ(chosen.count(), 0);
    // CellMoved does come for the program's own moves and carries the cell that was left. The
    // first leaves no cell, -1 and -1; the second leaves row 3, column 0, the column taken when
    // none was current.
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved[0], (QVariantList{-1, -1}));
    EXPECT_EQ(moved[1], (QVariantList{3, 0}));
}

TEST_F(GridTest, NoRowIsCurrentAfterRemoveAllRows)
{
    grid->setCurrentRow(3);
    // The new rows are as many as the old, so row 3 exists again, yet being current must not carry
    // over to it.
    fill(5);
    EXPECT_EQ(grid->CurrentRow(), -1);
    EXPECT_EQ(grid->CurrentColumn(), -1);
    EXPECT_EQ(grid->Column(0).Text(), QString());
}

TEST_F(GridTest, SettingCurrentRowKeepsTheCurrentColumn)
{
    // The click sets a column other than the default 0; otherwise keeping the column could not be
    // told from starting over.
    click(1, 2);
    ASSERT_EQ(grid->CurrentColumn(), 2);
    grid->setCurrentRow(3);
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_EQ(grid->CurrentColumn(), 2);
}

// ---- the operator's clicks and keys ------------------------------------------------------

TEST_F(GridTest, AClickChoosesARowOnlyWhenItMakesAnotherRowCurrent)
{
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    click(3, 1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_EQ(grid->CurrentColumn(), 1);
    // The current row clicked again, in the same cell or another one, or double-clicked to
    // edit its description: the call it opened is not opened again.
    click(3, 1);
    click(3, 2);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cellCentre(3, 0));
    EXPECT_EQ(chosen.count(), 1);
    // A click below the last row hits no row.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      QPoint(5, view()->viewport()->height() - 2));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(grid->CurrentRow(), 3);
    // The first click of a double click on another row picks it; the second does not.
    doubleClick(1, 0);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(grid->CurrentRow(), 1);
}

TEST_F(GridTest, AClickOnTheCurrentRowIsReportedApart)
{
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    QSignalSpy again(grid, &CallGrid::CurrentRowClicked);
    click(3, 1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(again.count(), 0);
    // Its own cell and another one of the row alike; the right button is the menu's.
    click(3, 1);
    click(3, 2);
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, cellCentre(3, 0));
    // Two left clicks were made on the row while it was current. The first click made it current
    // and counts as RowChosen instead, so one click is reported through one of the two signals.
    EXPECT_EQ(again.count(), 2);
    EXPECT_EQ(chosen.count(), 1);
    // Below the last row is no row.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      QPoint(5, view()->viewport()->height() - 2));
    EXPECT_EQ(again.count(), 2);
}

TEST_F(GridTest, TheRowMenuIsAskedForTheCurrentRowWhereItShows)
{
    QSignalSpy asked(grid, &CallGrid::RowMenuRequested);
    // A menu event as the keyboard's menu key causes it. Its position lies near the top left
    // corner, away from row 2, so a grid that simply passed the position on would fail the check
    // below.
    const auto menuKey = [this] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                view()->viewport()->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(view()->viewport(), &event);
    };
    menuKey();
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(asked.count(), 0) << "no row is current";
    grid->setCurrentRow(2);
    menuKey();
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(asked.count(), 2);
    const QRect row = view()->visualRect(model()->index(2, 0));
    for (const QList<QVariant> &call : asked) {
        // The signal carries a point on the screen, which is mapped back before it is compared
        // with the row's rectangle.
        const QPoint at = view()->viewport()->mapFromGlobal(call.at(0).toPoint());
        EXPECT_GE(at.y(), row.top());
        EXPECT_LE(at.y(), row.bottom() + 1);
    }
    // The mouse's menu comes where the pointer is, for the row under it once it is current.
    const QPoint at = cellCentre(2, 1);
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &onRow);
    ASSERT_EQ(asked.count(), 3);
    EXPECT_EQ(asked.at(2).at(0).toPoint(), view()->viewport()->mapToGlobal(at));
    // Row 4 is not current, and only the menu event is sent, without the press that would have
    // picked the row. The request is dropped so that a menu for row 2 does not open over row 4.
    const QPoint elsewhere = cellCentre(4, 1);
    QContextMenuEvent offRow(QContextMenuEvent::Mouse, elsewhere,
                             view()->viewport()->mapToGlobal(elsewhere));
    QApplication::sendEvent(view()->viewport(), &offRow);
    EXPECT_EQ(asked.count(), 3);
}

TEST_F(GridTest, EnterStartsTheEditOfTheCurrentRowsDescription)
{
    grid->setCurrentRow(1);
    // Moves to the last column first, so that Enter has to go back to column 0 to open the editor.
    grid->view()->setCurrentIndex(model()->index(1, 2));
    key(Qt::Key_Return);
    QLineEdit *editor = editorAt(1, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("call 1"));
    EXPECT_EQ(grid->CurrentColumn(), 0);
    // Closes the first editor, so that the null check at the end speaks of the second Enter alone.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Only while the description takes edits.
    grid->setDescriptionSwitch(false);
    key(Qt::Key_Enter);
    EXPECT_EQ(editorAt(1, 0), nullptr);
}

TEST_F(GridTest, AClickIsAPickWhenItIsPressedBeforeItIsReleased)
{
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 1));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(grid->CurrentRow(), 2);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 1));
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(GridTest, DraggingFromBelowTheRowsChoosesEachRowItMakesCurrent)
{
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    // Two pixels above the viewport's lower edge, below the five rows. The press hits no row, so
    // there is none to drag out, and the moves that follow are free to change the current row.
    const QPoint below(cellCentre(4, 1).x(), view()->viewport()->height() - 2);
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, below);
    ASSERT_EQ(grid->CurrentRow(), -1);
    // Row 4 becomes current, then the pointer moves within it, then row 3 becomes current: three
    // moves but two rows chosen.
    for (int row : {4, 4, 3}) {
        QMouseEvent move(QEvent::MouseMove, cellCentre(row, 1),
                         view()->viewport()->mapToGlobal(cellCentre(row, 1)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &move);
    }
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_TRUE(grid->drags.empty());
}

TEST_F(GridTest, KeysThatMoveTheCurrentRowChooseTheNewRow)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        int row;
        int column;
        bool chosen;
    };
    // All start from row 2, column 1. Left and Right change only the column and so choose nothing;
    // Ctrl+End and Ctrl+Home go to the far corners, 4 and 2 or 0 and 0, and choose the row they
    // reach.
    for (const Case &c : {Case{Qt::Key_Down, {}, 3, 1, true}, Case{Qt::Key_Up, {}, 1, 1, true},
                          Case{Qt::Key_Right, {}, 2, 2, false}, Case{Qt::Key_Left, {}, 2, 0, false},
                          Case{Qt::Key_End, Qt::ControlModifier, 4, 2, true},
                          Case{Qt::Key_Home, Qt::ControlModifier, 0, 0, true}}) {
        // Before the spy is made, so that the row this click may choose is not counted as the
        // key's doing.
        click(2, 1);
        QSignalSpy chosen(grid, &CallGrid::RowChosen);
        key(c.key, c.mods);
        EXPECT_EQ(grid->CurrentRow(), c.row) << c.key;
        EXPECT_EQ(grid->CurrentColumn(), c.column) << c.key;
        EXPECT_EQ(chosen.count(), c.chosen ? 1 : 0) << c.key;
    }
}

TEST_F(GridTest, KeysThatCannotMoveTheRowChooseNothing)
{
    click(4, 1);
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->CurrentRow(), 4);
    click(0, 1);
    // The click on row 0 chose that row; the spy is emptied so that what it holds afterwards comes
    // from the Up key.
    chosen.clear();
    key(Qt::Key_Up);
    EXPECT_EQ(grid->CurrentRow(), 0);
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(GridTest, CharactersTypedAreReportedWithTheirCodes)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int code; // -1: nothing reported
    };
    // Ctrl with a letter gives the letter's place in the alphabet, D being 4, whether the event's
    // text is empty, the control character or the plain letter. Other keys give the code of their
    // character, é being 0xE9, and keys without text report nothing.
    const std::vector<Case> cases = {
        {Qt::Key_D, Qt::ControlModifier, QString(), 4},
        {Qt::Key_D, Qt::ControlModifier, QStringLiteral("\x04"), 4},
        {Qt::Key_D, Qt::ControlModifier, QStringLiteral("d"), 4},
        {Qt::Key_A, Qt::ControlModifier, QString(), 1},
        {Qt::Key_D, {}, QStringLiteral("d"), 'd'},
        {Qt::Key_D, Qt::ShiftModifier, QStringLiteral("D"), 'D'},
        {Qt::Key_5, {}, QStringLiteral("5"), '5'},
        {Qt::Key_Space, {}, QStringLiteral(" "), ' '},
        {Qt::Key_Eacute, {}, QStringLiteral("é"), 0xE9},
        {Qt::Key_Escape, {}, QStringLiteral("\x1b"), 27},
        {Qt::Key_Down, {}, QString(), -1},
        {Qt::Key_F5, {}, QString(), -1},
        {Qt::Key_Shift, Qt::ShiftModifier, QString(), -1},
    };
    // In a locked column, where typing opens no editor.
    click(1, 1);
    for (const Case &c : cases) {
        QSignalSpy typed(grid, &CallGrid::KeyTyped);
        // Built by hand because the text that comes with the key is part of the case;
        // QTest::keyClick() would choose it itself.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
        QApplication::sendEvent(view(), &press);
        if (c.code < 0) {
            EXPECT_EQ(typed.count(), 0) << c.key;
        } else {
            ASSERT_EQ(typed.count(), 1) << c.key;
            EXPECT_EQ(typed[0][0].toInt(), c.code) << c.key;
        }
        // Undoes what a key did to the current row; Down, for one, moves it to row 2. The column
        // stays 1, the locked one.
        grid->setCurrentRow(1);
    }
}

TEST_F(GridTest, CtrlDAsTheKeyboardSendsItIsFour)
{
    click(1, 1);
    QSignalSpy typed(grid, &CallGrid::KeyTyped);
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed[0][0].toInt(), 4);
    // Also in the description column, where Ctrl+D opens no editor.
    click(1, 0);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(typed.count(), 2);
    EXPECT_EQ(editorAt(1, 0), nullptr);
}

TEST_F(GridTest, TypingInTheDescriptionIsReportedAndStartsAnEditWithTheCharacter)
{
    click(1, 0);
    QSignalSpy typed(grid, &CallGrid::KeyTyped);
    QTest::keyClick(view(), 'Q');
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed[0][0].toInt(), 'Q');
    QLineEdit *editor = editorAt(1, 0);
    ASSERT_NE(editor, nullptr);
    // The character replaces "call 1", as typing over a selection would, so it is neither lost nor
    // added to the old text.
    EXPECT_EQ(editor->text(), QStringLiteral("Q"));
}

TEST_F(GridTest, WhileAnEditorIsOpenKeysAreTheEditors)
{
    doubleClick(1, 0);
    QLineEdit *editor = editorAt(1, 0);
    ASSERT_NE(editor, nullptr);
    QSignalSpy typed(grid, &CallGrid::KeyTyped);
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("xy"));
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(typed.count(), 0);
    EXPECT_EQ(chosen.count(), 0);
    // The very same editor, so none of the keys closed it and opened another. Left moved within
    // the text and Ctrl+D did not reach the grid.
    EXPECT_EQ(editorAt(1, 0), editor);
}

TEST_F(GridTest, HeaderClicksCarryTheColumn)
{
    QHeaderView *header = view()->horizontalHeader();
    QSignalSpy clicked(grid, &CallGrid::HeaderClicked);
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    for (int c : {2, 0, 1}) {
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(clicked.count(), 1) << c;
        // Taking the entry out leaves the spy empty, so each pass can expect a count of exactly 1.
        EXPECT_EQ(clicked.takeFirst()[0].toInt(), c);
    }
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(grid->CurrentRow(), -1);
}

TEST_F(GridTest, CellMovedCarriesThePreviousCell)
{
    QSignalSpy moved(grid, &CallGrid::CellMoved);
    click(1, 1);
    click(3, 2);
    key(Qt::Key_Left);
    key(Qt::Key_Up);
    // The path is none, (1,1), (3,2), (3,1), (2,1). Each signal carries the cell before the move,
    // so the last cell reached shows up only in the next signal, checked further down.
    ASSERT_EQ(moved.count(), 4);
    EXPECT_EQ(moved[0], (QVariantList{-1, -1}));
    EXPECT_EQ(moved[1], (QVariantList{1, 1}));
    EXPECT_EQ(moved[2], (QVariantList{3, 2}));
    EXPECT_EQ(moved[3], (QVariantList{3, 1}));
    // A click on the current cell moves nothing.
    click(4, 1);
    click(4, 1);
    ASSERT_EQ(moved.count(), 5);
    EXPECT_EQ(moved[4], (QVariantList{2, 1}));
}

// ---- editing -----------------------------------------------------------------------------

TEST_F(GridTest, OnlyColumnZeroTakesEditsAndOnlyWhileAllowed)
{
    struct Case
    {
        int column;
        bool locked;
        bool descriptionSwitch;
        bool editable;
    };
    // Column 0 needs to be unlocked and the description switch on. The other columns take no edit
    // even when unlocked, so the lock alone does not decide it.
    for (const Case &c :
         {Case{0, false, true, true}, Case{0, true, true, false}, Case{0, false, false, false},
          Case{1, false, true, false}, Case{2, false, true, false}, Case{1, true, true, false}}) {
        grid->Column(c.column).setLocked(c.locked);
        grid->setDescriptionSwitch(c.descriptionSwitch);
        doubleClick(2, c.column);
        QLineEdit *editor = editorAt(2, c.column);
        EXPECT_EQ(editor != nullptr, c.editable)
            << "column " << c.column << " locked " << c.locked << " switch " << c.descriptionSwitch;
        // The model's flags have to agree with what the view does, because the view asks them
        // before it opens an editor.
        EXPECT_EQ(bool(model()->flags(model()->index(2, c.column)) & Qt::ItemIsEditable),
                  c.editable);
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
        // Typing a character opens the editor where a double click does.
        key(Qt::Key_X);
        editor = editorAt(2, c.column);
        EXPECT_EQ(editor != nullptr, c.editable) << "typing in column " << c.column;
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
        grid->Column(c.column).setLocked(false);
    }
}

// Every way an edit of row 1's description can end reports it once, while row 1 is current.
TEST_F(GridTest, AnEditIsReportedWhileItsRowIsStillCurrent)
{
    struct Ending
    {
        const char *name;
        std::function<void(QLineEdit *)> end;
    };
    QHeaderView *header = view()->horizontalHeader();
    const std::vector<Ending> endings = {
        {"Enter", [](QLineEdit *e) { pressEnter(e); }},
        {"keypad Enter", [](QLineEdit *e) { pressEnter(e, Qt::Key_Enter); }},
        {"Tab", [](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"arrow down", [](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Down); }},
        {"focus elsewhere", [this](QLineEdit *) { other->setFocus(); }},
        {"click on another row", [this](QLineEdit *) { click(3, 1); }},
        {"header click",
         [header](QLineEdit *) {
             QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                               QPoint(header->sectionViewportPosition(2) + 5, 5));
         }},
        {"program sets the row", [this](QLineEdit *) { grid->setCurrentRow(4); }},
    };
    for (const Ending &ending : endings) {
        // Gives row 1 its old text again. Otherwise typing "renamed" would change nothing from the
        // second ending on, and an unchanged edit is not reported.
        fill(5);
        // Some endings leave the focus elsewhere, in the line edit for one, and the next edit has
        // to start from the grid.
        grid->setFocus();
        QLineEdit *editor = typeDescription(1, QStringLiteral("renamed"));
        ASSERT_NE(editor, nullptr) << ending.name;
        std::vector<int> columns;
        std::vector<std::pair<int, QString>> seen;
        std::vector<QString> carried;
        auto connection =
            QObject::connect(grid, &CallGrid::CellEdited, [&](int column, const QString &text) {
                columns.push_back(column);
                carried.push_back(text);
                // Read inside the handler, since the order is the point: the new text must already
                // be in the cell and the row must not have moved on yet. A program that renames by
                // the current row would otherwise rename the wrong one.
                seen.emplace_back(grid->CurrentRow(), grid->Column(0).Text());
            });
        ending.end(editor);
        // The handler holds references to vectors that end with this pass, so it must not stay
        // connected into the next one.
        QObject::disconnect(connection);
        ASSERT_EQ(columns.size(), 1u) << ending.name;
        EXPECT_EQ(columns[0], 0) << ending.name;
        EXPECT_EQ(seen[0].first, 1) << ending.name;
        EXPECT_EQ(seen[0].second, QStringLiteral("renamed")) << ending.name;
        EXPECT_EQ(carried[0], QStringLiteral("renamed")) << ending.name;
        EXPECT_EQ(cell(1, 0), QStringLiteral("renamed")) << ending.name;
        EXPECT_EQ(editorAt(1, 0), nullptr) << ending.name;
    }
}

TEST_F(GridTest, AnEditEndedByTheProgramRightAfterEnterIsReportedOnce)
{
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    // Plain Qt warnings go to the logging category "default". An item view warns there when it is
    // told to commit or close an editor it no longer has, which is what a late commit would cause
    // here.
    LogCapture warnings("default");
    QLineEdit *editor = typeDescription(1, QStringLiteral("renamed"));
    ASSERT_NE(editor, nullptr);
    // Neither a row nor the -1 of no row, so a handler that was never called can be told from one
    // that saw no current row.
    int rowSeen = -2;
    QObject::connect(grid, &CallGrid::CellEdited, [&] { rowSeen = grid->CurrentRow(); });
    // Enter's commit waits for the event loop; the program moves the row before it.
    QTest::keyClick(editor, Qt::Key_Return);
    // Ends the edit itself, while row 1 is still current. The commit that Enter left waiting then
    // runs in processEvents() and must find nothing to do.
    grid->setCurrentRow(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(rowSeen, 1);
    EXPECT_EQ(cell(1, 0), QStringLiteral("renamed"));
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
}

TEST_F(GridTest, AnEditAbandonedOrUnchangedIsNotReported)
{
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    QLineEdit *editor = typeDescription(1, QStringLiteral("abandoned"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(cell(1, 0), QStringLiteral("call 1"));
    // Typed anew but equal to the old text, so Enter closes the editor without a report.
    editor = typeDescription(1, QStringLiteral("call 1"));
    ASSERT_NE(editor, nullptr);
    pressEnter(editor);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(editorAt(1, 0), nullptr);
}

TEST_F(GridTest, TheProgramMayRebuildTheRowsWhenItHearsOfAnEdit)
{
    // As the call list does: rename, reload, refill and pick the renamed call, which sorts
    // first here.
    QObject::connect(grid, &CallGrid::CellEdited, [this](int, const QString &renamed) {
        grid->RemoveAllRows();
        grid->Refresh();
        // The text is used after the rows are gone, so the signal must not hand out a reference
        // into the rows it was taken from.
        grid->AddRow(renamed + QStringLiteral("\tdate\tlen"));
        for (int i = 0; i < 3; ++i)
            grid->AddRow(QStringLiteral("other %1\tdate\tlen").arg(i));
        grid->setCurrentRow(0);
    });
    struct Ending
    {
        const char *name;
        std::function<void(QLineEdit *)> end;
        // Enter, Tab and a lost focus leave the row the handler set, 0. The arrow acts after the
        // rebuild and goes from 0 to 1, and the click lands on the new row 3.
        int currentAfter;
    };
    const std::vector<Ending> endings = {
        {"Enter", [](QLineEdit *e) { pressEnter(e); }, 0},
        {"Tab", [](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Tab); }, 0},
        {"focus elsewhere", [this](QLineEdit *) { other->setFocus(); }, 0},
        // The click lands on the rebuilt rows.
        {"click on another row", [this](QLineEdit *) { click(3, 1); }, 3},
        {"arrow down", [](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Down); }, 1},
    };
    for (const Ending &ending : endings) {
        fill(5);
        grid->setFocus();
        LogCapture warnings("default");
        QLineEdit *editor = typeDescription(2, QStringLiteral("new name"));
        ASSERT_NE(editor, nullptr) << ending.name;
        ending.end(editor);
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings.lines().isEmpty())
            << ending.name << ": " << warnings.lines().join('\n').toStdString();
        // The renamed row and three others, against five before: the rebuilt rows stayed, and
        // nothing of the old filling came back.
        EXPECT_EQ(model()->rowCount(), 4) << ending.name;
        EXPECT_EQ(cell(0, 0), QStringLiteral("new name")) << ending.name;
        EXPECT_EQ(grid->CurrentRow(), ending.currentAfter) << ending.name;
        // The grid goes on taking edits.
        grid->setFocus();
        editor = typeDescription(1, QStringLiteral("again"));
        ASSERT_NE(editor, nullptr) << ending.name;
        pressEnter(editor);
        // Row 1 was edited, but the handler ran again and put the renamed row first, so the new
        // text is looked for in row 0.
        EXPECT_EQ(cell(0, 0), QStringLiteral("again")) << ending.name;
    }
}

TEST_F(GridTest, RemoveAllRowsDropsAnEditInProgress)
{
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    ASSERT_NE(typeDescription(1, QStringLiteral("dropped")), nullptr);
    // The refill comes while the editor is open. Row 1 exists again afterwards, and the check that
    // it reads "call 1" shows that the typed text was not written into its successor.
    fill(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(cell(1, 0), QStringLiteral("call 1"));
}

TEST_F(GridTest, RowsRebuiltRightAfterEnterDropTheEdit)
{
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    LogCapture warnings("default");
    QLineEdit *editor = typeDescription(1, QStringLiteral("dropped"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // Unlike a move of the current row, which completes the edit, a rebuild leaves the waiting
    // commit no row to write to, so nothing is reported.
    fill(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(cell(1, 0), QStringLiteral("call 1"));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
}

// ---- the two switches, as the program works them ------------------------------------------

TEST_F(GridTest, TheSwitchesAsTheProgramSetsThemOnEveryMove)
{
    // Changes the switches and refreshes from inside the grid's own signal, so the grid has to
    // stand being called back in the middle of a move. The first two calls set the state for the
    // description column and the block below turns it round for the others.
    QObject::connect(grid, &CallGrid::CellMoved, [this] {
        grid->setDescriptionSwitch(true);
        grid->setOtherColumnSwitch(false);
        grid->Refresh();
        if (grid->CurrentColumn() > 0) {
            grid->setDescriptionSwitch(false);
            grid->setOtherColumnSwitch(true);
        }
    });
    click(2, 1);
    EXPECT_FALSE(grid->DescriptionSwitch());
    EXPECT_TRUE(grid->OtherColumnSwitch());
    // In another column the whole row shows picked.
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(2, QModelIndex()));
    // Back in the description the cell alone is picked, and it takes edits.
    key(Qt::Key_Left);
    EXPECT_TRUE(grid->DescriptionSwitch());
    EXPECT_FALSE(grid->OtherColumnSwitch());
    // The whole row was selected a moment ago; clearing the other switch in the handler has to
    // shrink that to the current cell.
    const QModelIndexList selected = view()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front(), model()->index(2, 0));
    key(Qt::Key_X);
    EXPECT_NE(editorAt(2, 0), nullptr);
}

// The function keys and Esc belong to the transport: on the grid they neither start an edit
// nor move the current cell, and they are typed as no character.
TEST_F(GridTest, TheFunctionKeysAndEscDoNothingHere)
{
    QSignalSpy typed(grid, &CallGrid::KeyTyped);
    QSignalSpy moved(grid, &CallGrid::CellMoved);
    click(2, 0);
    // The click made a cell current and was reported; only moves made by the keys below should
    // count.
    moved.clear();
    for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k) {
        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            key(k, mods);
            EXPECT_EQ(editorAt(2, 0), nullptr) << "F" << k - Qt::Key_F1 + 1;
        }
    }
    key(Qt::Key_Escape);
    EXPECT_EQ(editorAt(2, 0), nullptr);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(grid->CurrentRow(), 2);
    // Being typed as some code is not ruled out, since Esc is reported as 27 elsewhere in these
    // tests. Only 4, the code of Ctrl+D, must not come from these keys.
    for (const QList<QVariant> &code : typed)
        EXPECT_NE(code.at(0).toInt(), 4) << "no key of these asks for a deletion";
}

TEST_F(GridTest, ClearingDescriptionSwitchEndsAnEditKeepingWhatWasTyped)
{
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    ASSERT_NE(typeDescription(1, QStringLiteral("kept")), nullptr);
    // The edit is committed within this call: the checks follow without a turn of the event loop.
    // RemoveAllRows() does the opposite and drops the text.
    grid->setDescriptionSwitch(false);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(cell(1, 0), QStringLiteral("kept"));
    EXPECT_EQ(editorAt(1, 0), nullptr);
}

TEST_F(GridTest, OtherColumnSwitchHighlightsTheWholeCurrentRow)
{
    click(3, 1);
    grid->setOtherColumnSwitch(true);
    EXPECT_TRUE(grid->OtherColumnSwitch());
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(3, QModelIndex()));
    grid->setCurrentRow(1);
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_FALSE(view()->selectionModel()->isRowSelected(3, QModelIndex()));
    grid->setOtherColumnSwitch(false);
    EXPECT_FALSE(view()->selectionModel()->isRowSelected(1, QModelIndex()));
    // With the switch off the selection falls back to the current cell alone. Its column is 1,
    // kept from the click on row 3.
    EXPECT_TRUE(view()->selectionModel()->isSelected(model()->index(1, 1)));
}

// ---- dragging a row out -------------------------------------------------------------------

TEST_F(GridTest, APressedRowDragsOutAloneOfferingCopyOnly)
{
    offerRows();
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    const QPoint pressed = cellCentre(1, 1);
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, pressed);
    // On its way out of the window the pointer passes over rows 2 and 3.
    moveHeld(cellCentre(2, 1));
    moveHeld(cellCentre(3, 1));
    // Above the viewport's top edge, so the pointer has left the rows altogether.
    moveHeld(QPoint(cellCentre(3, 1).x(), -20));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    // Asked once, for the row pressed, although three moves were sent and two of them lay over
    // other rows.
    EXPECT_EQ(askedRows, std::vector<int>{1});
    ASSERT_EQ(grid->drags.size(), 1u);
    const DragKeepingGrid::Drag &drag = grid->drags.front();
    EXPECT_EQ(drag.text, QStringLiteral("row 1"));
    EXPECT_EQ(drag.actions, Qt::DropActions(Qt::CopyAction));
    // The row's picture, held where it was pressed.
    const QRect row =
        view()->visualRect(model()->index(1, 0)).united(view()->visualRect(model()->index(1, 2)));
    EXPECT_EQ(drag.picture, row.size() * view()->devicePixelRatio());
    // The point pressed, measured from the row's top left corner, so the picture does not jump
    // under the pointer when the drag begins.
    EXPECT_EQ(drag.hotSpot, pressed - row.topLeft());
    // The press picked the row; the pull made no other row current.
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(GridTest, ADragStartsOnceThePointerHasMovedFarEnough)
{
    offerRows();
    const int far = QApplication::startDragDistance();
    struct Case
    {
        bool currentFirst;
        int distance;
        int drags;
    };
    // The distance counts from Qt's own limit on: one pixel less starts nothing, the limit itself
    // does. Each is tried on a row the press makes current and on one that was current already.
    for (const Case &c : {Case{false, far - 1, 0}, Case{false, far, 1}, Case{true, far - 1, 0},
                          Case{true, far, 1}, Case{true, 3 * far, 1}}) {
        grid->setCurrentRow(c.currentFirst ? 2 : 0);
        grid->drags.clear();
        QSignalSpy chosen(grid, &CallGrid::RowChosen);
        pull(2, 0, c.distance);
        EXPECT_EQ(int(grid->drags.size()), c.drags) << c.currentFirst << " " << c.distance;
        // Moving on with the button still down starts the drag once, and only once.
        moveHeld(cellCentre(2, 0) + QPoint(c.distance + far, 0));
        moveHeld(cellCentre(2, 0) + QPoint(c.distance + 2 * far, 0));
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
        EXPECT_EQ(grid->drags.size(), 1u) << c.currentFirst << " " << c.distance;
        EXPECT_EQ(grid->CurrentRow(), 2) << c.currentFirst << " " << c.distance;
        EXPECT_EQ(chosen.count(), c.currentFirst ? 0 : 1) << c.currentFirst << " " << c.distance;
        // Nothing was typed into the description on the way.
        EXPECT_EQ(editorAt(2, 0), nullptr);
    }
}

TEST_F(GridTest, ARowTheProgramGivesNoDataForIsNotDragged)
{
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    // No drag data at all, then none for row 3.
    pull(3, 1, 40);
    moveHeld(cellCentre(1, 1));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    offerRows({3});
    pull(3, 1, 40);
    moveHeld(cellCentre(1, 1));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    // The first pull had nobody to ask. In the second the refusal holds for the rest of the press:
    // the move over row 1 asks neither for row 3 again nor for row 1.
    EXPECT_EQ(askedRows, std::vector<int>{3});
    EXPECT_TRUE(grid->drags.empty());
    // The pointer passing over row 1 made it no current row either.
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(GridTest, NoDragStartsFromAnEditAnotherButtonOrARowNoLongerCurrent)
{
    offerRows();
    // The button still down after the double click that opened the editor: the second press
    // comes as a press and then a double click.
    click(2, 0);
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    ASSERT_NE(editorAt(2, 0), nullptr);
    moveHeld(cellCentre(2, 0) + QPoint(40, 0));
    EXPECT_NE(editorAt(2, 0), nullptr);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    // The edit goes on as ever.
    QSignalSpy edited(grid, &CallGrid::CellEdited);
    QLineEdit *editor = editorAt(2, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed"));
    pressEnter(editor);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(cell(2, 0), QStringLiteral("renamed"));

    // The right button.
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, cellCentre(1, 1));
    moveHeld(cellCentre(1, 1) + QPoint(40, 0), Qt::RightButton);
    QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, cellCentre(1, 1));

    // The rows rebuilt while the button is down (a recording ended, say): the row pressed may
    // now show another call.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    fill(5);
    // Makes the same row number current again, so comparing numbers would not notice the change.
    // The rebuild itself has to cancel the press.
    grid->setCurrentRow(3);
    moveHeld(cellCentre(3, 1) + QPoint(40, 0));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(3, 1));

    // The program making another row current while the button is down.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    grid->setCurrentRow(4);
    moveHeld(cellCentre(1, 1) + QPoint(40, 0));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));

    EXPECT_TRUE(grid->drags.empty());
    // Not even asked: these presses are ruled out before the program is called on for data.
    EXPECT_TRUE(askedRows.empty());
}

TEST(GridDrag, ARealDragEndsAndLeavesTheGridWorking)
{
    // The offscreen platform ends every drag at once, unaccepted, as a drop on nothing ends.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The plain class, so its own runDrag() is run here and not the one that only keeps notes.
    auto *grid = new CallGrid;
    layout->addWidget(grid);
    window.resize(600, 400);
    grid->setColumnCount(2);
    for (int i = 0; i < 3; ++i)
        grid->AddRow(QStringLiteral("call %1\tdate %1").arg(i));
    grid->Refresh();
    window.show();
    int asked = 0;
    grid->setRowDragData([&asked](int) {
        ++asked;
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("carried"));
        return data;
    });
    QWidget *viewport = grid->view()->viewport();
    const auto centre = [&](int row) {
        return grid->view()->visualRect(grid->view()->model()->index(row, 1)).center();
    };
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(1));
    QMouseEvent move(QEvent::MouseMove, centre(1) + QPoint(60, 0),
                     viewport->mapToGlobal(centre(1) + QPoint(60, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(asked, 1);
    // The drag that ran, offering copying only, gone once the events it left are handled.
    const QDrag *drag = grid->findChild<QDrag *>();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->text(), QStringLiteral("carried"));
    EXPECT_EQ(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    // Objects given to deleteLater() wait for this kind of event, and processEvents() called
    // outside a running event loop would leave them be, so it is sent by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->findChild<QDrag *>(), nullptr);
    QSignalSpy chosen(grid, &CallGrid::RowChosen);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(grid->CurrentRow(), 2);
    EXPECT_EQ(chosen.count(), 1);
}

// ---- size --------------------------------------------------------------------------------

TEST(GridSize, WidthAndHeightAreTwips)
{
    struct Case
    {
        int twips;
        int pixels;
        int reads;
    };
    CallGrid grid;
    // Qt holds back the resize event of a hidden widget until it is shown. Shown first, the grid
    // can fit its view to each new size at once.
    grid.show();
    // The same rule as for columns: whole pixels are shown and the exact value is read back. 14
    // twips are less than a pixel, so the grid is 0 wide but still reads 14; negative values count
    // as 0.
    for (const Case &c : {Case{6000, 400, 6000}, Case{6007, 400, 6007}, Case{14, 0, 14},
                          Case{0, 0, 0}, Case{-15, 0, 0}}) {
        grid.setWidth(c.twips);
        grid.setHeight(c.twips);
        EXPECT_EQ(grid.width(), c.pixels) << c.twips;
        EXPECT_EQ(grid.height(), c.pixels) << c.twips;
        EXPECT_EQ(grid.Width(), c.reads) << c.twips;
        EXPECT_EQ(grid.Height(), c.reads) << c.twips;
        EXPECT_EQ(grid.view()->geometry(), grid.rect()) << c.twips;
    }
    // Resized by its window's layout, the grid reads its shown size.
    grid.setWidth(6007);
    // A resize from outside replaces the remembered 6007, so both sizes are worked out from the
    // pixels again.
    grid.resize(300, 200);
    EXPECT_EQ(grid.Width(), pixelsToTwips(300));
    EXPECT_EQ(grid.Height(), pixelsToTwips(200));
}

} // namespace
