#include "app/hosts/grid_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>

namespace {

// Keys an open editor passes on that move the grid's cursor. They end the edit before the
// cursor moves; every other key the editor left alone is dropped, since typing belongs to the
// editor while it is open.
bool movesCursor(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

GridView::GridView(QWidget *parent) : QTableView(parent) {}

int GridView::cellWidthFor(const QString &text) const
{
    // The item delegate leaves the focus frame's margin and one pixel on either side of a
    // cell's text, and the grid line takes one more.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + (showGrid() ? 1 : 0);
}

bool GridView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.isValid() && cellWidthFor(text) > columnWidth(index.column())) {
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

int GridView::characterCode(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    if ((mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::MetaModifier)) &&
        key >= Qt::Key_At && key <= Qt::Key_Underscore)
        return key - Qt::Key_At;
    const QString text = event.text();
    if (text.isEmpty())
        return -1;
    return static_cast<int>(text.toUcs4().value(0, text.at(0).unicode()));
}

void GridView::finishEdit()
{
    if (!editing())
        return;
    QWidget *editor = m_editIndex.isValid() ? indexWidget(m_editIndex) : nullptr;
    if (!isOpenEditor(editor))
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && editing()) {
        m_editIndex = index;
        if (QWidget *editor = indexWidget(index))
            editor->setAccessibleName(m_editorName);
    }
    return opened;
}

bool GridView::isOpenEditor(QWidget *editor) const
{
    return editor && m_editIndex.isValid() && indexWidget(m_editIndex) == editor;
}

void GridView::commitData(QWidget *editor)
{
    if (isOpenEditor(editor))
        QTableView::commitData(editor);
}

void GridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!isOpenEditor(editor))
        return;
    // Tab and Backtab end an edit as Enter does and stay on the cell: no other column takes
    // edits, and moving on would be a move the program hears of before the edit.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::SubmitModelCache;
    QTableView::closeEditor(editor, hint);
    m_editIndex = QPersistentModelIndex();
    emit editorClosed();
}

void GridView::focusInEvent(QFocusEvent *event)
{
    if (currentIndex().isValid()) {
        QTableView::focusInEvent(event);
        return;
    }
    // The table would make its first cell current on taking the focus, unselected: a row the
    // program has not opened and the operator has not picked, which Ctrl+D would then delete.
    // The first arrow key picks the first row instead.
    const QSignalBlocker quiet(selectionModel());
    QTableView::focusInEvent(event);
    if (currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    if (editing()) {
        if (!movesCursor(event->key())) {
            event->ignore();
            return;
        }
        finishEdit();
    } else {
        if (const int code = characterCode(*event); code >= 0)
            emit characterTyped(code);
        // The window system turns the Menu key into a menu event; Shift+F10 is the same key
        // on keyboards without it.
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
            requestMenuAtCurrentCell();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            currentIndex().isValid()) {
            emit editRequested();
            return;
        }
    }
    // Read after the program has handled the character: a handler that rebuilt the grid and
    // set the current row itself has not had the row moved by the keyboard.
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    reportRowMove(before);
    emit inputHandled();
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    // The press is normally preceded by the editor losing focus, which ends the edit; this
    // covers presses that take no focus, so an edit never outlives the cell it belongs to.
    finishEdit();
    // Read after the edit has ended: a program that rebuilt the rows for it has set its row.
    const int before = currentIndex().row();
    QTableView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && before >= 0 && indexAt(at).row() == before &&
        currentIndex().row() == before)
        emit currentRowClicked();
    reportRowMove(before);
    emit inputHandled();
    // Read after the program has handled the pick, which may have rebuilt the rows.
    const QModelIndex pressed = indexAt(at);
    m_pressOnRow = event->buttons() == Qt::LeftButton && pressed.isValid();
    m_pressedCell = m_pressOnRow ? QPersistentModelIndex(pressed) : QPersistentModelIndex();
    m_pressedAt = at;
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressOnRow && (event->buttons() & Qt::LeftButton)) {
        // The row pressed is the one carried: passing over other rows on the way out of the
        // window must not open their calls, nor hand over another call than the one picked.
        const QPoint at = event->position().toPoint();
        if (m_pressedCell.isValid() &&
            (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = m_pressedCell.row();
            m_pressedCell = QPersistentModelIndex();
            // A double click that opened the editor may still hold the button down: a row is
            // never carried off from under an edit of its description. And only the current
            // row, the one the program opened, is carried.
            if (!editing() && row == currentIndex().row())
                emit rowPulled(row, m_pressedAt);
        }
        return;
    }
    // A drag begun below the rows moves the current row along as it reaches them.
    const int before = currentIndex().row();
    QTableView::mouseMoveEvent(event);
    reportRowMove(before);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressOnRow = false;
    m_pressedCell = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(event);
}

void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (editing()) {
        event->ignore();
        return;
    }
    if (event->reason() != QContextMenuEvent::Mouse) {
        requestMenuAtCurrentCell();
        return;
    }
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid() && at.row() == currentIndex().row())
        emit rowMenuRequested(event->globalPos());
}

void GridView::requestMenuAtCurrentCell()
{
    const QModelIndex current = currentIndex();
    if (editing() || !current.isValid())
        return;
    scrollTo(current);
    const QRect cell = visualRect(current);
    emit rowMenuRequested(viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom())));
}

QRect GridView::rowRect(int row) const
{
    QRect rect;
    const int columns = model() ? model()->columnCount() : 0;
    for (int column = 0; column < columns; ++column)
        rect |= visualRect(model()->index(row, column));
    return rect & viewport()->rect();
}

void GridView::reportRowMove(int rowBefore)
{
    const QModelIndex now = currentIndex();
    if (now.isValid() && now.row() != rowBefore)
        emit rowMovedByOperator();
}
