#include "app/hosts/call_grid.h"

#include "app/hosts/grid_row_model.h"
#include "app/hosts/grid_view.h"
#include "app/twips.h"
#include "platform/ole/automation_error.h"
#include "platform/ole/hresult.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>

namespace {

// The errors a host raises for a bad index and a bad property value.
constexpr HRESULT SubscriptOutOfRange = controlError(9);
constexpr HRESULT InvalidPropertyValue = controlError(380);

} // namespace

// ---- G1Column ----------------------------------------------------------------------------

QString G1Column::Caption() const
{
    m_grid->checkColumn(m_index);
    return m_grid->m_model->caption(m_index);
}

void G1Column::setCaption(const QString &caption)
{
    m_grid->checkColumn(m_index);
    m_grid->m_model->setCaption(m_index, caption);
}

int G1Column::Width() const
{
    m_grid->checkColumn(m_index);
    return m_grid->columnWidth(m_index);
}

void G1Column::setWidth(int twips)
{
    m_grid->checkColumn(m_index);
    m_grid->setColumnWidth(m_index, twips);
}

bool G1Column::Locked() const
{
    m_grid->checkColumn(m_index);
    return m_grid->m_model->locked(m_index);
}

void G1Column::setLocked(bool locked)
{
    m_grid->checkColumn(m_index);
    m_grid->m_model->setLocked(m_index, locked);
}

int G1Column::Alignment() const
{
    m_grid->checkColumn(m_index);
    return m_grid->m_model->alignment(m_index);
}

void G1Column::setAlignment(int alignment)
{
    m_grid->checkColumn(m_index);
    m_grid->m_model->setAlignment(m_index, alignment);
}

void G1Column::setUnit(const QString &unit)
{
    m_grid->checkColumn(m_index);
    m_grid->m_model->setUnit(m_index, unit);
}

QString G1Column::Text() const
{
    m_grid->checkColumn(m_index);
    return m_grid->cellText(m_index);
}

void G1Column::setText(const QString &text)
{
    m_grid->checkColumn(m_index);
    m_grid->setCellText(m_index, text);
}

// ---- G1 ----------------------------------------------------------------------------------

CallGrid::CallGrid(QWidget *parent)
    : QWidget(parent), m_model(new GridRowModel(this)), m_view(new GridView(this))
{
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing into the description starts an edit with the typed character, as a double click
    // does; a single click only picks the row. The function keys and Esc belong to the
    // transport, so F2 starts no edit here (Esc still cancels one).
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid for the window's next control: moving between cells is for the
    // arrow keys, and Tab in an editor ends the edit on its cell.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    // Rows as tall as their text needs and all alike, so that a screen shows many calls and
    // the table never measures rows one by one.
    QHeaderView *rows = m_view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The widths the program sets hold, narrow ones too.
    header->setMinimumSectionSize(0);
    setFocusProxy(m_view);

    connect(m_view, &GridView::rowMovedByOperator, this, [this] { emit RowChosen(); });
    connect(m_view, &GridView::currentRowClicked, this, [this] { emit CurrentRowClicked(); });
    connect(m_view, &GridView::rowMenuRequested, this, &CallGrid::RowMenuRequested);
    connect(m_view, &GridView::editRequested, this, &CallGrid::EditDescription);
    connect(m_view, &GridView::inputHandled, this, &CallGrid::selectCurrent);
    connect(m_view, &GridView::rowPulled, this, &CallGrid::dragRow);
    connect(m_view, &GridView::characterTyped, this, [this](int code) { emit KeyTyped(code); });
    connect(m_model, &GridRowModel::cellEdited, this, [this](int, int column, const QString &text) {
        m_editedColumn = column;
        m_editedText = text;
    });
    // Rows replaced under an edit committed but not yet reported take the edit with them.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_editedColumn = -1; });
    connect(m_view, &GridView::editorClosed, this, [this] {
        if (m_editedColumn < 0)
            return;
        const int column = m_editedColumn;
        m_editedColumn = -1;
        emit CellEdited(column, m_editedText);
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the header normally ends an edit by taking the focus from the editor;
        // this covers one that moves no focus, so that the program never re-sorts and rebuilds
        // the rows under an open editor, which would lose what was typed.
        m_view->finishEdit();
        emit HeaderClicked(column);
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                emit CellMoved(previous.isValid() ? previous.row() : -1,
                               previous.isValid() ? previous.column() : -1);
            });
}

CallGrid::~CallGrid() = default;

void CallGrid::setColumnCount(int count)
{
    if (count < 0)
        throw AutomationError(InvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_model->setColumns(count);
    m_widthTwips.resize(count, -1);
}

int CallGrid::ColumnCount() const
{
    return m_model->columns();
}

G1Column CallGrid::Column(int index)
{
    checkColumn(index);
    return G1Column(*this, index);
}

void CallGrid::checkColumn(int index) const
{
    if (index < 0 || index >= m_model->columns())
        throw AutomationError(SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

void CallGrid::RemoveAllRows()
{
    m_model->removeAllRows();
}

void CallGrid::AddRow(const QString &cells)
{
    m_model->appendRow(cells);
}

void CallGrid::AddRow(std::initializer_list<QStringView> cells)
{
    m_model->appendCells(cells);
}

void CallGrid::setRowSource(const QAbstractItemModel *rows)
{
    m_model->setRowSource(rows);
}

void CallGrid::Refresh()
{
    m_model->commitRows();
    m_view->viewport()->update();
    m_view->horizontalHeader()->viewport()->update();
}

int CallGrid::CurrentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CallGrid::setCurrentRow(int row)
{
    // The program's own move: the edit ends, and is reported, while its row is still current.
    m_view->finishEdit();
    m_model->commitRows();
    QItemSelectionModel *selection = m_view->selectionModel();
    const int rows = m_model->rowCount();
    if (row < 0 || rows == 0 || m_model->columns() == 0) {
        selection->clear();
        return;
    }
    const QModelIndex current = m_view->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = m_model->index(std::min(row, rows - 1), column);
    selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    selectCurrent();
    m_view->scrollTo(target);
}

bool CallGrid::EditDescription()
{
    const int row = CurrentRow();
    if (row < 0 || m_model->columns() == 0 || m_model->locked(0))
        return false;
    m_view->finishEdit();
    // The description's own cell becomes current first, as a click on it would make it: the
    // program, hearing of the move, decides whether the description takes edits.
    const QModelIndex description = m_model->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(description, QItemSelectionModel::NoUpdate);
    selectCurrent();
    if (!m_descriptionSwitch)
        return false;
    m_view->edit(description);
    return m_view->editing();
}

int CallGrid::CurrentColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

void CallGrid::selectCurrent()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_otherColumnSwitch)
        flags |= QItemSelectionModel::Rows;
    m_view->selectionModel()->select(current, flags);
}

void CallGrid::setDescriptionSwitch(bool on)
{
    m_descriptionSwitch = on;
    if (!on)
        m_view->finishEdit();
    m_model->setEditingAllowed(on);
}

void CallGrid::setOtherColumnSwitch(bool on)
{
    if (on == m_otherColumnSwitch)
        return;
    m_otherColumnSwitch = on;
    m_view->setSelectionBehavior(on ? QAbstractItemView::SelectRows
                                    : QAbstractItemView::SelectItems);
    selectCurrent();
}

int CallGrid::cellWidthFor(const QString &text) const
{
    return pixelsToTwips(m_view->cellWidthFor(text));
}

int CallGrid::Width() const
{
    return m_widthSet >= 0 && twipsToPixels(m_widthSet) == width() ? m_widthSet
                                                                   : pixelsToTwips(width());
}

void CallGrid::setWidth(int twips)
{
    m_widthSet = std::max(twips, 0);
    resize(twipsToPixels(m_widthSet), height());
}

int CallGrid::Height() const
{
    return m_heightSet >= 0 && twipsToPixels(m_heightSet) == height() ? m_heightSet
                                                                      : pixelsToTwips(height());
}

void CallGrid::setHeight(int twips)
{
    m_heightSet = std::max(twips, 0);
    resize(width(), twipsToPixels(m_heightSet));
}

void CallGrid::setRowDragData(RowDragData data)
{
    m_rowDragData = std::move(data);
}

std::unique_ptr<QMimeData> CallGrid::rowDragData(int row) const
{
    return m_rowDragData ? m_rowDragData(row) : nullptr;
}

void CallGrid::dragRow(int row, QPoint pressedAt)
{
    std::unique_ptr<QMimeData> data = rowDragData(row);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data.release());
    // The row itself goes with the pointer, held where it was pressed, so the operator sees
    // which row is being carried.
    const QRect rect = m_view->rowRect(row);
    if (!rect.isEmpty()) {
        drag->setPixmap(m_view->viewport()->grab(rect));
        drag->setHotSpot(pressedAt - rect.topLeft());
    }
    // Copy only: a drop target that would move what the row stands for (a file manager's
    // default for a file dragged within one disk) copies it instead.
    runDrag(drag, Qt::CopyAction);
}

void CallGrid::runDrag(QDrag *drag, Qt::DropActions actions)
{
    // The drag deletes itself once it has run.
    drag->exec(actions);
}

QString CallGrid::RowReading(int row) const
{
    m_model->commitRows();
    return row >= 0 && row < m_model->rowCount() ? m_model->rowReading(row) : QString();
}

QTableView *CallGrid::view() const
{
    return m_view;
}

void CallGrid::setEditorName(const QString &name)
{
    m_view->setEditorName(name);
}

void CallGrid::resizeEvent(QResizeEvent *)
{
    // No layout: a layout would give a top-level grid a minimum size, and the window sets
    // the grid's size exactly.
    m_view->setGeometry(rect());
}

int CallGrid::columnWidth(int index) const
{
    const int shown = m_view->horizontalHeader()->sectionSize(index);
    const int set = m_widthTwips[index];
    return set >= 0 && twipsToPixels(set) == shown ? set : pixelsToTwips(shown);
}

void CallGrid::setColumnWidth(int index, int twips)
{
    m_widthTwips[index] = std::max(twips, 0);
    m_view->horizontalHeader()->resizeSection(index, twipsToPixels(m_widthTwips[index]));
}

QString CallGrid::cellText(int column) const
{
    return m_model->cell(CurrentRow(), column);
}

void CallGrid::setCellText(int column, const QString &text)
{
    const int row = CurrentRow();
    if (row >= 0)
        m_model->setCell(row, column, text);
}
