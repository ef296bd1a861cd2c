#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class CallGrid;
class GridRowModel;
class GridView;
class QAbstractItemModel;
class QDrag;
class QMimeData;
class QTableView;

// One column of the grid, by index: a handle that reads and writes the grid's own state, so it
// may be kept or made afresh with G1::Column() alike. Every member throws AutomationError
// (0x800A0009, subscript out of range) once the grid has no column at its index any more.
class G1Column
{
public:
    int index() const { return m_index; }

    // The header text.
    QString Caption() const;
    void setCaption(const QString &caption);
    // The column's width in twips. Reads give the twips last set while the column is still as
    // wide as they made it, else the shown width (after the operator dragged its edge).
    int Width() const;
    void setWidth(int twips);
    // True: the column's cells take no edits. Only column 0 takes edits at all.
    bool Locked() const;
    void setLocked(bool locked);
    // 0 left-aligned, 1 right-aligned, 2 centred.
    int Alignment() const;
    void setAlignment(int alignment);
    // The unit a screen reader says after the column's cells; none by default.
    void setUnit(const QString &unit);
    // The column's cell in the current row; empty, and writes do nothing, when no row is
    // current. A write is the program's own and is not reported as CellEdited.
    QString Text() const;
    void setText(const QString &text);

private:
    friend class CallGrid;
    G1Column(CallGrid &grid, int index) : m_grid(&grid), m_index(index) {}

    CallGrid *m_grid;
    int m_index;
};

// G1: the call grid of the main window. It lists rows of plain text, added one by one with
// AddRow, under a header of column captions; only the description in column 0 can be edited.
// Row and column indexes start at 0; sizes are in twips. The program keeps its call list beside
// the rows: row i shows list entry i.
//
// Notifications and when they come:
// - RowChosen: the operator made another row current, by a click (on its press), a key, or a
//   drag begun below the rows as it reaches them. Not for a click on the row already current:
//   the program would open its call again and stop its playback, also for a double click that
//   edits the description of the call playing. Not when the program sets CurrentRow.
// - KeyTyped(code): a character typed while no cell is being edited, before the grid acts on it
//   (a printable character in an editable cell then opens the editor with it). Ctrl+letter
//   gives the control code, Ctrl+D 4. While an editor is open its keys are the editor's.
// - CellEdited(column, text): an edit changed the cell's text to `text` and ended: by Enter
// (reported at the
//   next turn of the event loop, once the editor has taken the key), Tab, an arrow key, the
//   focus leaving the editor, a click elsewhere in the grid or on its header, the program
//   setting CurrentRow, or DescriptionSwitch cleared. It comes before any move of the current
//   cell, so the edited row is still current; the handler takes the new text from the
//   notification and may rebuild the rows. Escape, or ending without a change, reports nothing.
// - HeaderClicked(column): a header was clicked; an edit in progress ends first.
// - CellMoved(previousRow, previousColumn): the current cell moved, by the operator or the
//   program; -1, -1 when no cell was current.
// - CurrentRowClicked: a left click (on its press) on the row already current, which picks no
//   other row; the program decides whether the row's call is to be opened again.
// - RowMenuRequested(globalPos): the operator asked for the current row's menu: a right-click
//   on a row (which the press made current), or the Menu key or Shift+F10 with a row current;
//   the menu belongs at globalPos. Never while an editor is open.
//
// Enter, with a row current and no editor open, starts the edit of its description.
//
// Dragging a row out: a press on a row picks it as any click does; moving on by
// QApplication::startDragDistance() or more with the left button held then drags that row,
// and only it (passing over other rows makes none of them current), with the data the
// program's RowDragData gives for it. No drag starts while an editor is open, once the rows
// were rebuilt under the press or another row was made current, or for a row the program
// gives no data for. A drag offers copying only, so that no drop can move or delete what the
// row stands for.
class CallGrid : public QWidget
{
    Q_OBJECT

public:
    explicit CallGrid(QWidget *parent = nullptr);
    ~CallGrid() override;

    // ColumnCount: throws AutomationError (0x800A017C, invalid property value) when negative.
    // New columns are empty, unlocked, left-aligned, with no caption.
    void setColumnCount(int count);
    int ColumnCount() const;
    // Throws AutomationError (0x800A0009, subscript out of range) for an index with no column.
    G1Column Column(int index);

    // Empties the grid; no row is current afterwards, and an edit in progress is dropped.
    void RemoveAllRows();
    // Appends one row; its cells are separated by TAB. Missing cells are empty, cells beyond
    // the last column are dropped.
    void AddRow(const QString &cells);
    // Appends one row from its cells, each shown whole whatever it holds: a TAB in a cell is
    // part of its text, never the start of the next cell. Missing cells are empty, cells
    // beyond the last column are dropped.
    void AddRow(std::initializer_list<QStringView> cells);
    // Shows the rows as they are now.
    void Refresh();
    // Puts the rows of a table model in place of all the rows, each cell (its display text)
    // asked of it whenever it is shown or read, and kept nowhere: for a list the program holds
    // anyway. The rows follow the model's resets, which end an edit in progress, and changes; a
    // cell written (an edit) is kept until the next reset. The model must outlive its use here
    // until the rows are removed or replaced.
    void setRowSource(const QAbstractItemModel *rows);

    // The current row, -1 when none is. Setting it makes that row current and selected and
    // scrolls it into view, keeping the current column (0 when none was current). A row past the
    // last selects the last row; a negative one, or any row of an empty grid, leaves no row
    // current. An edit in progress ends first.
    int CurrentRow() const;
    void setCurrentRow(int row);
    // The current column, -1 when no cell is current.
    int CurrentColumn() const;
    // Starts the edit of the current row's description, its cell made current first; false,
    // and nothing started, when no row is current or the description takes no edits now.
    bool EditDescription();

    // DescriptionSwitch, true at first: column 0 takes edits only while it is set (and the
    // column is not Locked). Clearing it ends an edit in progress.
    void setDescriptionSwitch(bool on);
    bool DescriptionSwitch() const { return m_descriptionSwitch; }
    // OtherColumnSwitch, false at first: while set, the whole current row is highlighted
    // rather than only the current cell, as suits the columns that are only looked at.
    void setOtherColumnSwitch(bool on);
    bool OtherColumnSwitch() const { return m_otherColumnSwitch; }

    // The least column width, in twips, at which a cell shows `text` whole in the grid's font.
    int cellWidthFor(const QString &text) const;

    // The grid's size in twips (QWidget::width() and height() are pixels). Reads give the
    // twips last set while the grid is still the size they made, else the shown size.
    int Width() const;
    void setWidth(int twips);
    int Height() const;
    void setHeight(int twips);

    // What a drag of a row carries, made by the program for the row; null when that row is
    // not to be dragged. Without one no row is dragged.
    using RowDragData = std::function<std::unique_ptr<QMimeData>(int row)>;
    void setRowDragData(RowDragData data);
    // The data a drag of a row would carry now; null when it is not to be dragged.
    std::unique_ptr<QMimeData> rowDragData(int row) const;

    // A row as a screen reader reads it: its cells with their units, separated by commas.
    QString RowReading(int row) const;

    // The table inside, for the window's focus order and for tests that click and type.
    QTableView *view() const;
    // The name a screen reader gives the editor of a cell.
    void setEditorName(const QString &name);

signals:
    void RowChosen();
    void KeyTyped(int charCode);
    void CellEdited(int column, const QString &text);
    void HeaderClicked(int column);
    void CellMoved(int previousRow, int previousColumn);
    void CurrentRowClicked();
    void RowMenuRequested(QPoint globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Runs a drag of a row, offering `actions`, until it is dropped or given up; the drag is
    // the grid's child and goes once it has run. Tests take it here without running the
    // window system's drag loop.
    virtual void runDrag(QDrag *drag, Qt::DropActions actions);

private:
    friend class G1Column;

    void checkColumn(int index) const;
    int columnWidth(int index) const;
    void setColumnWidth(int index, int twips);
    QString cellText(int column) const;
    void setCellText(int column, const QString &text);
    void selectCurrent();
    void dragRow(int row, QPoint pressedAt);

    GridRowModel *m_model;
    GridView *m_view;
    // Twips last set per column, -1 where none was.
    std::vector<int> m_widthTwips;
    int m_widthSet = -1;
    int m_heightSet = -1;
    bool m_descriptionSwitch = true;
    bool m_otherColumnSwitch = false;
    // The column of an edit committed but not yet reported: it is reported once the editor
    // has closed, so the program may rebuild the rows in its handler.
    int m_editedColumn = -1;
    QString m_editedText;
    RowDragData m_rowDragData;
};
