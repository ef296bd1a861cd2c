#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

// The table inside the call grid. It tells the grid what the operator did in the terms the
// program works in: a character typed, the current row moved, an edit ended, a row pulled away.
// An edit always ends before the current cell moves, so that the program, hearing of the edit,
// still finds the edited row current.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(QWidget *parent = nullptr);

    // The character code of a key: Ctrl with a letter (or with @ [ \ ] ^ _) gives its control
    // code, so Ctrl+D is 4 whatever text the platform attaches; other keys give the first
    // character of their text; -1 for keys without one (arrows, function keys).
    static int characterCode(const QKeyEvent &event);

    // Ends an edit in progress as Enter does: what was typed is committed, the editor closes.
    void finishEdit();
    // The name a screen reader gives the editor of a cell, which the edit's field otherwise
    // lacks ("text").
    void setEditorName(const QString &name) { m_editorName = name; }
    bool editing() const { return state() == EditingState; }

    // Typing never jumps to a row starting with the typed text: a move would open another
    // call in the player behind the operator's back.
    void keyboardSearch(const QString &) override {}

    using QTableView::edit;

    // Where a row shows in the viewport, as far as it is in sight; empty when it is not.
    QRect rowRect(int row) const;
    // The least width, in pixels, of a column whose cells show `text` whole.
    int cellWidthFor(const QString &text) const;

signals:
    // A character typed while no editor was open, before the grid acts on the key.
    void characterTyped(int code);
    // A click, a key, or a drag begun below the rows made another row current. A click on
    // the current row, or a move within it, is none.
    void rowMovedByOperator();
    // A left press on the current row, which made no other row current.
    void currentRowClicked();
    // The current row's menu is asked for, to show at globalPos.
    void rowMenuRequested(QPoint globalPos);
    // Enter on a row, no editor open: its description is to be edited.
    void editRequested();
    // The operator pressed on the current row and moved QApplication::startDragDistance() or
    // more with the left button held, no editor open: the row is to be dragged out. pressedAt
    // is where the press was, in the viewport.
    void rowPulled(int row, QPoint pressedAt);
    // An editor closed, committed or not.
    void editorClosed();
    // A click or key has been dealt with, selection included. The program may have changed
    // how the grid highlights while the current cell moved, after the table had chosen what
    // to select.
    void inputHandled();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // Enter commits and closes its editor from the event loop; the program may have ended the
    // edit in between (by setting CurrentRow, say), and then there is nothing left to do.
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent *event) override;
    // The mouse's menu for the row under the pointer once it is current, the keyboard's for
    // the current row, shown at its cell.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A cell whose text its column cuts short shows the whole text as a tooltip.
    bool viewportEvent(QEvent *event) override;

private:
    bool isOpenEditor(QWidget *editor) const;
    void reportRowMove(int rowBefore);
    void requestMenuAtCurrentCell();

    QPersistentModelIndex m_editIndex;
    QString m_editorName;
    // While the left button is held after a press on a row, the moves belong to that row: they
    // may pull it out, and never make another row current.
    bool m_pressOnRow = false;
    // The cell pressed, until its row is pulled or the button released; the rows rebuilt
    // under it (a reload after a recording, say) invalidate it, and the row is not pulled.
    QPersistentModelIndex m_pressedCell;
    QPoint m_pressedAt;
};
