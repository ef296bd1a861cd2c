// Renaming a call for a new description and deleting a call, as the grid's notifications run
// them: the folder afterwards, the rebuilt list, the current row, the player and the messages.
#include "tests/app/calllog/call_log_fixture.h"
#include "tests/app/calllog/held_call_file.h"
#include "tests/app/transport/shown_picture.h"

#include "app/calllog/call_file_name.h"
#include "app/transport/transport_look.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using CallFileCommandsTest = CallLogTest;

// A finished call's file name holds the description up to "»", then the time stamp, then the
// length after "µ". This one still has the space before "»" that a rename drops.
const QString Stage2 = QStringLiteral("NEW » 960717143005 µ45230.wav");

// The operator's edit of the current row's description, as the grid reports it.
void editDescription(CallGrid &grid, CallLog &log, int row, const QString &text)
{
    // The row has to be made current first: CellEdited is given no row, so the current one decides
    // which call is renamed.
    grid.setCurrentRow(row);
    log.CellEdited(0, text);
}

// One edit and its outcome. The texts are UTF-8 and are converted where they are used, because
// they can hold "»" and "µ".
struct RenameCase
{
    const char *what;
    // The first name is the call that gets edited; further names are calls that may stand in its
    // way.
    QStringList before;
    const char *typed;
    // These may be listed in whatever order suits the case, as the test sorts them before it
    // compares them with the folder.
    QStringList after;
    const char *current; // the description of the current row afterwards
    const char *refusal; // why the operator is told the edit was refused; null: it was not
};

// A refusal as the operator sees it: the reason, then that the old description stays.
CallLogMessage refusalOf(const QString &reason)
{
    // The second sentence and the buttons are the same for each refusal, so a case states only its
    // reason.
    return CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                          reason + QStringLiteral(" The old description is kept."), QMessageBox::Ok,
                          QMessageBox::Ok};
}

// One text covers both characters, whichever of them was typed.
const char *const SeparatorRefusal = "A description cannot contain \"»\" or \"µ\".";
const char *const SlashRefusal = "A description cannot contain \"/\".";

// GoogleTest finds this overload by the argument's type and prints the case's own words in its
// reports, instead of the raw bytes of the struct.
void PrintTo(const RenameCase &c, std::ostream *out)
{
    *out << c.what;
}

class RenameTest : public CallLogTest, public ::testing::WithParamInterface<RenameCase>
{
};

// Opens a call, edits the description of the case's first call, and then checks the folder, the
// list, the current row, the player, the buttons and the messages. The same checks serve accepted
// and refused edits, since both end with the list reloaded and the player closed.
TEST_P(RenameTest, TheFolderAndTheListAfterAnEdit)
{
    const RenameCase &c = GetParam();
    for (const QString &name : c.before)
        addCall(name);
    start();
    // A call is opened first so that the closed player expected afterwards is a real change. It
    // need not be the edited one: with calls A and B, row 0 is A while the case edits B.
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    ASSERT_EQ(mci->mode(), PlayerMode::Stopped);
    // The look of the six transport buttons: enabled or not, and the picture shown.
    const auto look = [this] {
        // Enabled state and picture are taken together, so a button that is disabled but still
        // drawn as lit would be noticed.
        std::vector<std::pair<bool, Shown>> buttons;
        for (int b = 0; b < int(panelView(*panel).btnCommand.size()); ++b)
            buttons.emplace_back(panelView(*panel).btnCommand[std::size_t(b)]->isEnabled(),
                                 shownPicture(*panel, TransportCommand(b)));
        return buttons;
    };
    const auto lookBefore = look();
    ASSERT_TRUE(lookBefore[std::size_t(TransportCommand::Play)].first)
        << "an open call can be played";
    // The list is sorted, so the row of the edited call is looked up by its file name and not
    // assumed to be 0: in the case of B and A, B comes first in the table but stands in row 1.
    const int row =
        int(std::find_if(log->callList().begin(), log->callList().end(),
                         [&](const CallEntry &e) { return e.CallFileName == c.before[0]; }) -
            log->callList().begin());
    editDescription(*grid, *log, row, QString::fromUtf8(c.typed));
    QStringList after = c.after;
    after.sort();
    EXPECT_EQ(folderNames(), after);
    // A rename neither adds nor loses a call, so the rebuilt list has as many entries as the
    // folder is expected to have files.
    EXPECT_EQ(int(log->callList().size()), c.after.size());
    // The edited call is current, by its new name or, refused, by its old one.
    ASSERT_NE(log->currentEntry(), nullptr);
    // The description alone could belong to another call, so the next check also requires the
    // current file name to be one of those expected.
    EXPECT_EQ(log->currentEntry()->Description(), QString::fromUtf8(c.current));
    EXPECT_TRUE(c.after.contains(log->currentEntry()->CallFileName));
    // The player stays closed until a row is picked, and the look says so: only Record lit
    // and enabled, nothing to play.
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    // The expected look starts with every button disabled and dimmed, and then Record alone is
    // switched on. Its size comes from the earlier look, so both cover the same buttons.
    std::vector<std::pair<bool, Shown>> closedLook(lookBefore.size(), {false, Shown::Dimmed});
    closedLook[std::size_t(TransportCommand::Record)] = {true, Shown::Lit};
    EXPECT_EQ(look(), closedLook);
    // A refusal must give exactly one message. An edit that leaves the name as it was, such as " A
    // " for A, is no refusal and must stay silent.
    if (c.refusal) {
        EXPECT_EQ(asked, std::vector<CallLogMessage>{refusalOf(QString::fromUtf8(c.refusal))});
    } else {
        EXPECT_TRUE(asked.empty());
    }
    // The calls folder lies inside the program's folder, so a file moved by "../Away" would turn
    // up here.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList());
}

// In the accepted edits only the part before "»" changes, and the stamp and length stay. That is
// why B renamed to A can collide: both have 960717143005 and 45230, so the new name would be
// exactly the other call's. The refused edits expect the old name in the folder and the old
// description on the current row.
INSTANTIATE_TEST_SUITE_P(
    Edits, RenameTest,
    ::testing::Values(
        RenameCase{"a new description",
                   {Stage2},
                   "Caller One",
                   {QStringLiteral("Caller One» 960717143005 µ45230.wav")},
                   "Caller One",
                   nullptr},
        RenameCase{"NEW again loses the space before »",
                   {Stage2},
                   "NEW",
                   {QStringLiteral("NEW» 960717143005 µ45230.wav")},
                   "NEW",
                   nullptr},
        RenameCase{"spaces around the typed text",
                   {Stage2},
                   "  Caller One  ",
                   {QStringLiteral("Caller One» 960717143005 µ45230.wav")},
                   "Caller One",
                   nullptr},
        RenameCase{"an empty description",
                   {Stage2},
                   "",
                   {QStringLiteral("» 960717143005 µ45230.wav")},
                   "",
                   nullptr},
        // The next load would cut the name at the first of them: refused as "/" is.
        RenameCase{"a » would end the description early: refused",
                   {Stage2},
                   "A» B",
                   {Stage2},
                   "NEW",
                   SeparatorRefusal},
        RenameCase{"a µ would end the stamp early: refused",
                   {Stage2},
                   "A µ1",
                   {Stage2},
                   "NEW",
                   SeparatorRefusal},
        RenameCase{"a » alone: refused", {Stage2}, "»", {Stage2}, "NEW", SeparatorRefusal},
        RenameCase{"an unfinished call keeps its start name's tail",
                   {QStringLiteral("NEW » 960717143005 .wav")},
                   "Cut off",
                   {QStringLiteral("Cut off» 960717143005 .wav")},
                   "Cut off",
                   nullptr},
        RenameCase{"a name that exists is refused, nothing overwritten",
                   {QStringLiteral("B» 960717143005 µ45230.wav"),
                    QStringLiteral("A» 960717143005 µ45230.wav")},
                   "A",
                   {QStringLiteral("B» 960717143005 µ45230.wav"),
                    QStringLiteral("A» 960717143005 µ45230.wav")},
                   "B",
                   "Another call from the same time, of the same length, has this description "
                   "already."},
        RenameCase{"spaces added to the description only: nothing to rename",
                   {QStringLiteral("A» 960717143005 µ45230.wav")},
                   " A  ",
                   {QStringLiteral("A» 960717143005 µ45230.wav")},
                   "A",
                   nullptr},
        RenameCase{"a / would leave the folder: refused",
                   {Stage2},
                   "../Away",
                   {Stage2},
                   "NEW",
                   SlashRefusal},
        RenameCase{
            "a / into a folder below: refused", {Stage2}, "sub/In", {Stage2}, "NEW", SlashRefusal},
        RenameCase{
            "a name too long for the file system: refused",
            {Stage2},
            "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
            "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
            "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
            {Stage2},
            "NEW",
            "The file system refuses this description: File name too long."}));

// The two files differ in size, so an overwrite or a swap would show even though the names look
// right: A must keep 48044 bytes and B 16044.
TEST_F(CallFileCommandsTest, ARefusedRenameLeavesTheOtherCallsContent)
{
    addCall(QStringLiteral("B» 960717143005 µ45230.wav"), 1000);
    addCall(QStringLiteral("A» 960717143005 µ45230.wav"), 3000);
    start();
    // Sorted by description, A is in row 0 and B in row 1, so this tries to give B the name that A
    // has.
    editDescription(*grid, *log, 1, QStringLiteral("A"));
    EXPECT_EQ(QFileInfo(pathOf(QStringLiteral("A» 960717143005 µ45230.wav"))).size(),
              44 + 3000 * 16);
    EXPECT_EQ(QFileInfo(pathOf(QStringLiteral("B» 960717143005 µ45230.wav"))).size(),
              44 + 1000 * 16);
    // The reload shows the old description again.
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(CallFileCommandsTest, TheEditedCallIsCurrentWhereverTheSortPutsIt)
{
    for (const char *name : {"Alpha» 960717143005 µ1.wav", "Bravo» 960717143005 µ2.wav",
                             "Charlie» 960717143005 µ3.wav"})
        addCall(QString::fromUtf8(name));
    start();
    // Alpha leaves row 0 and becomes Zulu, which sorts last, so the current row has to follow it
    // to 2 and not stay at 0.
    editDescription(*grid, *log, 0, QStringLiteral("Zulu"));
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                           QStringLiteral("Zulu")}));
    EXPECT_EQ(grid->CurrentRow(), 2);
    // Two calls with the new description in different cases: the edited one is current.
    editDescription(*grid, *log, 1, QStringLiteral("zulu"));
    // Row 1 is Charlie by now, so the list ends with "Zulu" and "zulu". The order of these two is
    // left open, hence the comparison in capitals.
    ASSERT_EQ(descriptions().size(), 3);
    EXPECT_EQ(descriptions().at(1).toUpper(), QStringLiteral("ZULU"));
    EXPECT_EQ(descriptions().at(2).toUpper(), QStringLiteral("ZULU"));
    ASSERT_NE(log->currentEntry(), nullptr);
    // The length 3 in the name proves that this is the former Charlie and not the former Alpha,
    // whose name ends in 1.
    EXPECT_EQ(log->currentEntry()->CallFileName, QStringLiteral("zulu» 960717143005 µ3.wav"));
    // Sorted by length the edited call stays where its length puts it.
    log->HeaderClicked(2);
    // The new description has no part in a sort by length, so the edited call stays in row 0.
    editDescription(*grid, *log, 0, QStringLiteral("Bravo again"));
    EXPECT_EQ(grid->CurrentRow(), 0);
    // The reload after a rename must not fall back to sorting by description.
    EXPECT_EQ(log->library().sortKey(), 2);
}

// Among many calls, some sharing descriptions in other cases, the current row after an edit is
// the edited call itself, whatever the sort.
TEST_F(CallFileCommandsTest, TheEditedCallIsCurrentAmongCallsOfTheSameDescription)
{
    // The pairs differ only in case, and "straße" becomes "STRASSE" in capitals, so a search for
    // the edited call by description alone could stop at the wrong one.
    const QStringList descriptions = {QStringLiteral("alpha"),   QStringLiteral("ALPHA"),
                                      QStringLiteral("Bravo"),   QStringLiteral("straße"),
                                      QStringLiteral("STRASSE"), QStringLiteral("zulu")};
    // The number goes into the seconds of the stamp, which makes the 60 names distinct although
    // descriptions and lengths repeat. For i = 13 the name is "ALPHA» 960717143013 µ0.wav", as 13
    // * 7 % 13 is 0.
    for (int i = 0; i < 60; ++i)
        addCall(QStringLiteral("%1» 9607171430%2 µ%3.wav")
                    .arg(descriptions[i % descriptions.size()])
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i * 7 % 13));
    start();
    int edit = 0;
    for (qint16 key : {0, 2, 1, 0}) {
        for (const QString &typed : {QStringLiteral("Alpha"), QStringLiteral("Strasse"),
                                     QStringLiteral("zulu"), QStringLiteral("Bravo")}) {
            log->HeaderClicked(key);
            // The step of 17 spreads the edits over the list: rows 0, 17, 34, 51, then 68 % 60 =
            // 8. As 17 and 60 share no factor, the sixteen edits use sixteen different rows.
            const int row = (edit++ * 17) % 60;
            // The expected name has to be worked out before the edit, since the edit reloads the
            // list and the row may hold another call afterwards.
            const QString renamed =
                CallEditedName(log->callList()[std::size_t(row)].CallFileName, typed);
            editDescription(*grid, *log, row, typed);
            ASSERT_NE(log->currentEntry(), nullptr);
            EXPECT_EQ(log->currentEntry()->CallFileName, renamed)
                << "key " << key << " " << typed.toStdString();
        }
    }
}

// The whole path is run with mouse and keyboard, from the click in the cell to the renamed file,
// where the other tests hand the edit to the log directly.
TEST_F(CallFileCommandsTest, AnEditTypedIntoTheGridRenamesTheCall)
{
    for (const char *name : {"Alpha» 960717143005 µ1.wav", "Bravo» 960717143005 µ2.wav"})
        addCall(QString::fromUtf8(name));
    start();
    grid->show();
    // The window is made active and focused before the mouse and keys are used, so that the editor
    // can take the keyboard.
    QApplication::setActiveWindow(grid.get());
    grid->setFocus();
    QCoreApplication::processEvents();
    const QTableView *view = grid->view();
    const QPoint cell = view->visualRect(view->model()->index(0, 0)).center();
    // A single click picks the row and opens its call, which the double click that follows must
    // leave open.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(mci->mode(), PlayerMode::Stopped);
    // The double click that opens the editor picks nothing: the open call stays open.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
    // The view returns the editor it has opened over the cell, or null if the double click opened
    // none.
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->model()->index(0, 0)));
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the typed keys replace it; otherwise they could be added to
    // "Alpha".
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Yankee"));
    // Return commits the edit. The events are then run, so that anything the commit has put off is
    // done before the folder is read.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("Bravo» 960717143005 µ2.wav"),
                                          QStringLiteral("Yankee» 960717143005 µ1.wav")}));
    // Yankee sorts after Bravo, so the edited call has moved from row 0 to row 1 and is still the
    // current one.
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
}

// ---- deleting ----------------------------------------------------------------------------

const CallLogMessage RecordingRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while recording is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};
const CallLogMessage PlaybackRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while Playback is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};

// The description goes in unquoted with a question mark behind it, so Bravo gives "Are you sure
// you want to permanently delete Bravo?".
CallLogMessage question(const QString &description)
{
    return CallLogMessage{QMessageBox::Question, QStringLiteral("Confirm Log Delete"),
                          QStringLiteral("Are you sure you want to permanently delete ") +
                              description + u'?',
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
}

// Three calls with the middle one current and open, so that after a deletion it is plain which
// neighbour takes the row.
class DeleteTest : public CallLogTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the calls folder and the hosts, so it runs first; the files are
        // added before start(), which loads the list.
        CallLogTest::SetUp();
        addCall(QStringLiteral("Alpha» 960717143005 µ1000.wav"), 1000);
        addCall(QStringLiteral("Bravo» 960717143005 µ2000.wav"), 2000);
        addCall(QStringLiteral("Charlie» 960717143005 µ3000.wav"), 3000);
        start();
        grid->setCurrentRow(1);
        log->OpenSelectedCall();
    }
    // Ctrl with a letter gives the letter's place in the alphabet as its character code, and D is
    // the fourth.
    void pressCtrlD() { emit grid->KeyTyped(4); }
};

// Deletion goes ahead only if it is known that nothing is recorded and nothing plays. A state that
// cannot be read, is of the wrong type or has no recorder behind it counts as busy and gets the
// same message.
TEST_F(DeleteTest, TheGuardsRefuseWithTheirMessages)
{
    struct Case
    {
        const char *what;
        // Brings about the one condition under test; the loop has put everything else back to idle
        // before it runs.
        std::function<void()> arrange;
        CallLogMessage message;
    };
    const std::vector<Case> cases = {
        {"recording",
         [this] { recorder.properties[RecorderHost::Recording] = Variant::fromBool(true); },
         RecordingRefusal},
        {"Recording cannot be read",
         [this] { recorder.refusedGets.insert(RecorderHost::Recording); }, RecordingRefusal},
        {"Recording is no Boolean",
         [this] {
             recorder.properties[RecorderHost::Recording] = Variant::fromText(QStringLiteral("?"));
         },
         RecordingRefusal},
        {"no recorder", [this] { hosts.recorder = nullptr; }, RecordingRefusal},
        {"playing", [this] { mci->command(PlayerCommand::Play); }, PlaybackRefusal},
        {"Mode cannot be read", [this] { makeModeUnreadable(); }, PlaybackRefusal},
    };
    for (const Case &c : cases) {
        // Each round first undoes what the one before arranged. A recorder left missing, for
        // example, would make the "playing" case refuse with the recording message instead of its
        // own.
        recorder.properties[RecorderHost::Recording] = Variant::fromBool(false);
        recorder.refusedGets.clear();
        hosts.recorder = &recorderHost;
        mci->setModeSource({});
        mci->command(PlayerCommand::Stop);
        asked.clear();
        c.arrange();
        // The mode is an optional, so the later comparison also holds for a mode that cannot be
        // read, where neither side has a value.
        const std::optional<PlayerMode> modeBefore = mci->mode();
        EXPECT_FALSE(log->DeleteCallFile(QStringLiteral("Bravo» 960717143005 µ2000.wav"),
                                         QStringLiteral("Bravo")))
            << c.what;
        // A single message means that the refusal came in place of the question, not before it.
        ASSERT_EQ(asked.size(), 1u) << c.what;
        EXPECT_EQ(asked[0], c.message) << c.what;
        EXPECT_EQ(folderNames().size(), 3) << c.what;
        EXPECT_EQ(mci->mode(), modeBefore) << c.what;
    }
}

TEST_F(DeleteTest, AfterStopOrPauseOrWithNothingOpenTheQuestionIsAsked)
{
    // Answering No keeps the file, so the second round can ask about the same call.
    answer = QMessageBox::No;
    // Stop leaves the call open but not playing, and Close leaves none open; neither may hold up
    // the question.
    for (const PlayerCommand command : {PlayerCommand::Stop, PlayerCommand::Close}) {
        SCOPED_TRACE(int(command));
        asked.clear();
        mci->command(command);
        EXPECT_FALSE(log->DeleteCallFile(QStringLiteral("Bravo» 960717143005 µ2000.wav"),
                                         QStringLiteral("Bravo")));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], question(QStringLiteral("Bravo")));
    }
}

TEST_F(DeleteTest, AnsweringNoLeavesEverythingAsItWas)
{
    answer = QMessageBox::No;
    // Taken before the key is pressed, to show that asking alone does not close the player.
    const QString open = openCall();
    pressCtrlD();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], question(QStringLiteral("Bravo")));
    EXPECT_EQ(folderNames().size(), 3);
    EXPECT_EQ(openCall(), open);
    EXPECT_TRUE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    EXPECT_EQ(grid->CurrentRow(), 1);
}

TEST_F(DeleteTest, AnsweringYesDeletesAndOpensTheCallNowAtThatRow)
{
    // The question names the call the deletion acts on, by its own description, whatever text
    // the grid's cell was given: it once showed the cell's text, which could name another call.
    grid->Column(0).setText(QStringLiteral("Bravo (shown)"));
    pressCtrlD();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], question(QStringLiteral("Bravo")));
    // Bravo is gone from row 1 and Charlie has moved up into it. The row number therefore stays 1,
    // while the open call and the total of 3.0 seconds are Charlie's.
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("Alpha» 960717143005 µ1000.wav"),
                                          QStringLiteral("Charlie» 960717143005 µ3000.wav")}));
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Charlie")}));
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(openCall(), pathOf(QStringLiteral("Charlie» 960717143005 µ3000.wav")));
    EXPECT_EQ(panelView(*panel).lblTotal->text(), QStringLiteral("3.0"));
}

TEST_F(DeleteTest, YesWithADeletionThatFailsStillReloads)
{
    // Gone behind the program's back, and a folder where the call was.
    QFile::remove(pathOf(QStringLiteral("Bravo» 960717143005 µ2000.wav")));
    // Deleting a file fails on a folder of that name, so the deletion cannot succeed although the
    // operator has agreed to it.
    ASSERT_TRUE(QDir(callsFolder()).mkdir(QStringLiteral("Bravo» 960717143005 µ2000.wav")));
    // The result says that the deletion was confirmed and carried through to its end, not that the
    // file is gone: it is true here as well.
    EXPECT_TRUE(log->DeleteCallFile(QStringLiteral("Bravo» 960717143005 µ2000.wav"),
                                    QStringLiteral("Bravo")));
    // Yes closes the player and gives the stopped look even so.
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Bravo» 960717143005 µ2000.wav"))).isDir());
}

// Row -1 stands for no current row, so there is no call that a question could name.
TEST_F(DeleteTest, CtrlDWithNoCurrentRowAsksNothing)
{
    grid->setCurrentRow(-1);
    pressCtrlD();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(folderNames().size(), 3);
}

TEST_F(DeleteTest, OtherKeysDoNothing)
{
    // The plain letters show that Ctrl is needed, and 3 and 5 are the codes on either side of the
    // 4 that deletes.
    for (int code : {int('d'), int('D'), 3, 5, 127})
        emit grid->KeyTyped(code);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(folderNames().size(), 3);
}

// A second program over the same calls folder, recording nothing itself, lists the call that
// the first one is recording: that file is in use, so an edit of its description renames
// nothing and a confirmed deletion deletes nothing, both as the file system refuses them.
class HeldCallCommandsTest : public CallLogTest,
                             public ::testing::WithParamInterface<HeldCallFile::By>
{
protected:
    // Both calls are in the folder before the list is loaded. The second one shows that only the
    // held file is affected.
    void SetUp() override
    {
        CallLogTest::SetUp();
        addCall(Running);
        addCall(QStringLiteral("Other» 960717143005 µ1000.wav"));
        start();
    }
    // Looked up anew each time, since every edit reloads the list. It gives -1 if the call is not
    // listed, which must be ruled out before the result is used as an index.
    int rowOfRunning() const
    {
        for (std::size_t i = 0; i < log->callList().size(); ++i) {
            if (log->callList()[i].CallFileName == Running)
                return int(i);
        }
        return -1;
    }

    // The start name of a recording still under way: it has no "µ" and no length yet.
    const QString Running = QStringLiteral("NEW » 961231235959 .wav");
};

TEST_P(HeldCallCommandsTest, TheCallBeingRecordedIsNeitherRenamedNorDeleted)
{
    // The file is held in the way the parameter names, by another open file description or by
    // another process, and both must lead to the same refusals. Without a successful hold the
    // checks below would prove nothing.
    HeldCallFile holder(pathOf(Running), GetParam());
    ASSERT_TRUE(holder.held());
    const QStringList before = folderNames();

    editDescription(*grid, *log, rowOfRunning(), QStringLiteral("Caller"));
    EXPECT_EQ(folderNames(), before);
    ASSERT_GE(rowOfRunning(), 0);
    EXPECT_EQ(log->callList()[std::size_t(rowOfRunning())].Description(), QStringLiteral("NEW"))
        << "the reload shows the old description";
    EXPECT_EQ(asked, std::vector<CallLogMessage>{refusalOf(
                         QStringLiteral("The call is being recorded; it can be renamed once the "
                                        "recording has stopped."))});
    // The refusal of the rename is cleared away, so that the two messages counted below belong to
    // the deletion.
    asked.clear();

    // The reload after the refused edit may have moved the current row, so it is set again before
    // the key acts on it.
    grid->setCurrentRow(rowOfRunning());
    emit grid->KeyTyped(4);
    // Answered Yes, the deletion finds the recorder's lock: the operator is told so, where the
    // call once stayed without a word.
    ASSERT_EQ(asked.size(), 2u);
    // The question comes first because the recorder of this program is idle; only the attempt to
    // delete meets the other holder.
    EXPECT_EQ(asked[0], question(QStringLiteral("NEW")));
    EXPECT_EQ(asked[1].text, QStringLiteral("The call NEW is being recorded; it can be deleted "
                                            "once the recording has stopped."));
    EXPECT_EQ(folderNames(), before);
    EXPECT_EQ(log->callList().size(), 2u);

    // Once the recording has ended, the call is the operator's again.
    holder.letGo();
    // The same edit as before now succeeds, so it was the hold and not the name that stood in its
    // way. The result keeps the unfinished tail, without a length.
    editDescription(*grid, *log, rowOfRunning(), QStringLiteral("Caller"));
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("Caller» 961231235959 .wav"),
                                          QStringLiteral("Other» 960717143005 µ1000.wav")}));
}

// The last argument makes readable test names out of the parameter. GoogleTest requires such names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Holders, HeldCallCommandsTest,
                         ::testing::Values(HeldCallFile::By::OpenFileDescription,
                                           HeldCallFile::By::OtherProcess),
                         [](const auto &info) { return std::string(heldByName(info.param)); });

// After the last call there is no row left to open, so the player stays closed and Play is
// disabled, while Record must remain usable.
TEST_F(CallFileCommandsTest, DeletingTheOnlyCallLeavesAnEmptyGridAndNothingOpen)
{
    addCall(QStringLiteral("Only» 960717143005 µ1000.wav"));
    start();
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    emit grid->KeyTyped(4);
    EXPECT_TRUE(folderNames().isEmpty());
    EXPECT_TRUE(gridRows().isEmpty());
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    EXPECT_TRUE(panelView(*panel).btnCommand[TransportCommand::Record]->isEnabled());
    // The captions keep the marker of the last sort.
    EXPECT_EQ(captions().at(0), QStringLiteral("» Description"));
}

// ---- picking a row -----------------------------------------------------------------------

TEST_F(CallFileCommandsTest, APickedRowOpensItsCall)
{
    addCall(QStringLiteral("Alpha» 960717143005 µ1000.wav"), 1000);
    addCall(QStringLiteral("Bravo» 960717143005 µ2000.wav"), 2000);
    start();
    // The row is set before the signal, because RowChosen carries no row and the current one
    // decides which call is opened.
    grid->setCurrentRow(1);
    emit grid->RowChosen();
    EXPECT_EQ(openCall(), pathOf(QStringLiteral("Bravo» 960717143005 µ2000.wav")));
}

// A pick during a recording must leave both player and panel alone: opening the call would put the
// panel into its stopped look, with Stop disabled while the recorder still runs.
TEST_F(CallFileCommandsTest, ARowPickedWhileRecordingDoesNothing)
{
    addCall(QStringLiteral("Alpha» 960717143005 µ1000.wav"), 1000);
    start();
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(true);
    // The recorder's property and the panel's look are set separately here, since no real
    // recording is started that would change both.
    SetTransportMode(*panel, QStringLiteral("RECORD"));
    grid->setCurrentRow(0);
    emit grid->RowChosen();
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(panelView(*panel).btnCommand[TransportCommand::Stop]->isEnabled());
    EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Record]->isEnabled());
    EXPECT_TRUE(panelView(*panel).tmrRecordBlink->isActive());
    // Once the recording is over a pick opens the call.
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(false);
    // The row is still current, so the signal alone is enough, and the same pick that was ignored
    // before now opens the call.
    emit grid->RowChosen();
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
}

} // namespace
