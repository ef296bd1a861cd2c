#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

// The table inside the call grid. It tells the grid what the operator did in the terms the
// program works in: a character typed, the current row moved by the keyboard, an edit ended.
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
    bool editing() const { return state() == EditingState; }

    // Typing never jumps to a row starting with the typed text: a move would open another
    // call in the player behind the operator's back.
    void keyboardSearch(const QString &) override {}

    using QTableView::edit;

signals:
    // A character typed while no editor was open, before the grid acts on the key.
    void characterTyped(int code);
    // A click, a drag or a key made another row current. A click on the current row, or a
    // move within it, is none.
    void rowMovedByOperator();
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
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool isOpenEditor(QWidget *editor) const;
    void reportRowMove(int rowBefore);

    QPersistentModelIndex m_editIndex;
};
