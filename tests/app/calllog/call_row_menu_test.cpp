// The menu of a row of the call grid: what it offers, how it is opened from the mouse and the
// keyboard, and what each of its actions does.
#include "app/calllog/call_row_menu.h"
#include "tests/app/calllog/call_log_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

class CallRowMenuTest : public CallLogTest
{
protected:
    void SetUp() override
    {
        CallLogTest::SetUp();
        for (const QString &name : {Alpha, Bravo})
            addCall(name);
        start();
        grid->show();
        // Key events and the in-place editor depend on focus, so the window is made active and
        // pending events are handled before a test sends its first key.
        QApplication::setActiveWindow(grid.get());
        grid->setFocus();
        QCoreApplication::processEvents();
    }
    QTableView *view() const { return grid->view(); }
    QPoint cellCentre(int row, int column) const
    {
        // visualRect() is in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the view.
        return view()->visualRect(view()->model()->index(row, column)).center();
    }
    // A right-click on a cell, as the window system reports it: the press, then the menu.
    void rightClick(int row, int column)
    {
        const QPoint at = cellCentre(row, column);
        // QTest sends just the press and release; no context menu event follows from them, so the
        // helper sends that one itself.
        QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
    }
    // The Menu key, which the window system reports as a menu asked for from the keyboard.
    void menuKey()
    {
        // The point is a fixed spot near the top left corner, whichever row is current. Tests that
        // make row 1 current thus show that the keyboard menu goes by the current row and not by
        // the point.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                view()->viewport()->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(view()->viewport(), &event);
    }
    QString currentName()
    {
        const CallEntry *entry = log->currentEntry();
        return entry ? entry->CallFileName : QString();
    }

    const QString Alpha = QStringLiteral("Alpha» 960717143005 µ1000.wav");
    const QString Bravo = QStringLiteral("Bravo» 960717143006 µ2000.wav");
    const QStringList Offered = {QStringLiteral("Play"),
                                 QStringLiteral("Save Selection as Clip...\tCtrl+S"),
                                 QStringLiteral("Rename\tEnter"),
                                 QStringLiteral("Keep"),
                                 QStringLiteral("Delete...\tCtrl+D"),
                                 QStringLiteral("Restore from Trash..."),
                                 QStringLiteral("Copy path")};
};

TEST_F(CallRowMenuTest, ARightClickOnARowPicksItAndOffersItsActions)
{
    rightClick(1, 1);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], Offered);
    EXPECT_EQ(currentName(), Bravo);
    // The right-click does more than move the current row: the call of that row is opened too.
    EXPECT_EQ(openCall(), pathOf(Bravo));
    // Below the last row there is no row to act on.
    const QPoint below(5, view()->viewport()->height() - 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below,
                            view()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(view()->viewport(), &event);
    // Still the one menu from the click on the row; the event below the rows added none.
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(CallRowMenuTest, TheMenuKeyAndShiftF10OpenTheMenuOfTheCurrentRow)
{
    menuKey();
    QTest::keyClick(view(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menus.empty()) << "no row is current";
    grid->setCurrentRow(0);
    menuKey();
    QTest::keyClick(view(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0], Offered);
    EXPECT_EQ(menus[1], Offered);
    // F10 alone is no menu.
    QTest::keyClick(view(), Qt::Key_F10);
    EXPECT_EQ(menus.size(), 2u);
}

TEST(CallRowMenu, OpensOnItsFirstEntryThatCanBeTaken)
{
    const std::pair<bool, QString> cases[] = {
        {true, QStringLiteral("Play")},
        // While recording Play and Save Selection as Clip... are offered disabled.
        {false, QStringLiteral("Rename")},
    };
    for (const auto &[canPlay, first] : cases) {
        const std::unique_ptr<QMenu> menu = makeCallRowMenu(canPlay, false);
        menu->popup(QPoint(20, 20));
        QTRY_VERIFY(menu->activeAction());
        EXPECT_TRUE(menu->activeAction()->text().startsWith(first))
            << menu->activeAction()->text().toStdString();
        menu->hide();
    }
}

TEST_F(CallRowMenuTest, PlayOpensTheCallAndPlaysIt)
{
    // Play has to go through the panel's own button, so its click is counted. The spy is in place
    // before the menu opens.
    QSignalSpy played(panelView(*panel).btnCommand[TransportCommand::Play],
                      &QAbstractButton::clicked);
    grid->setCurrentRow(1);
    menuChoice = QStringLiteral("Play");
    menuKey();
    EXPECT_EQ(openCall(), pathOf(Bravo));
    EXPECT_EQ(played.count(), 1);
}

TEST_F(CallRowMenuTest, PlayIsOfferedDisabledWhileRecording)
{
    grid->setCurrentRow(0);
    // Set before the menu is asked for, because the entry's state is taken from the recorder when
    // the menu is built.
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(true);
    QSignalSpy played(panelView(*panel).btnCommand[TransportCommand::Play],
                      &QAbstractButton::clicked);
    menuChoice = QStringLiteral("Play");
    menuKey();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].at(0), QStringLiteral("Play (disabled)"));
    // Choosing the disabled entry must have no effect at all: no call is opened and the panel's
    // button is not clicked.
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_EQ(played.count(), 0);
}

TEST_F(CallRowMenuTest, SaveSelectionAsClipAsksForTheClipOfTheCurrentRow)
{
    grid->setCurrentRow(1);
    menuChoice = QStringLiteral("Save Selection as Clip");
    menuKey();
    EXPECT_EQ(clipsSaved, 1);
}

TEST_F(CallRowMenuTest, SaveSelectionAsClipIsOfferedDisabledWhileRecording)
{
    grid->setCurrentRow(0);
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(true);
    menuKey();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].at(1), QStringLiteral("Save Selection as Clip...\tCtrl+S (disabled)"));
}

TEST_F(CallRowMenuTest, RenameStartsTheEditOfTheDescriptionAsEnterDoes)
{
    rightClick(1, 2);
    // Set after the right-click, so the menu which that click opens does not start the edit
    // already.
    menuChoice = QStringLiteral("Rename");
    menuKey();
    // The click was in column 2, yet the editor belongs in column 0, where the description is.
    // indexWidget() gives the open editor of a cell, or null if there is none.
    auto *editor = qobject_cast<QLineEdit *>(view()->indexWidget(view()->model()->index(1, 0)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Bravo"));
    // Ends the first edit without a change, so that Enter below starts from a grid that is not
    // being edited.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Enter on a row starts the same edit.
    grid->setCurrentRow(0);
    QTest::keyClick(view(), Qt::Key_Return);
    editor = qobject_cast<QLineEdit *>(view()->indexWidget(view()->model()->index(0, 0)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Alpha"));
}

TEST_F(CallRowMenuTest, DeleteAsksAsCtrlDDoesAndKeepsItsGuards)
{
    rightClick(0, 0);
    menuChoice = QStringLiteral("Delete");
    // While a call plays, refused as Ctrl+D is.
    mci->command(PlayerCommand::Play);
    menuKey();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              QStringLiteral("Files cannot be deleted while Playback is in progress."));
    mci->command(PlayerCommand::Stop);
    menuKey();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, QStringLiteral("Are you sure you want to permanently delete Alpha?"));
    EXPECT_EQ(folderNames(), QStringList{Bravo});
    // The call now at the row is opened, as after Ctrl+D.
    EXPECT_EQ(openCall(), pathOf(Bravo));
}

TEST_F(CallRowMenuTest, CopyPathPutsTheCallFilesPathOnTheClipboard)
{
    // Emptied first, so that the path found later can only have come from the action.
    QGuiApplication::clipboard()->clear();
    rightClick(1, 0);
    menuChoice = QStringLiteral("Copy path");
    menuKey();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), pathOf(Bravo));
    EXPECT_TRUE(asked.empty());
}

TEST_F(CallRowMenuTest, NoMenuWhileTheDescriptionIsEdited)
{
    grid->setCurrentRow(0);
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_NE(view()->indexWidget(view()->model()->index(0, 0)), nullptr);
    // The key goes to the view and not to the editor, so it is the view itself that has to refuse
    // the menu during an edit.
    QTest::keyClick(view(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menus.empty());
}

} // namespace
