// The call list: loading the folder, the grid's texts, sorting and its captions, and opening
// the call of the current row with its selection.
#include "tests/app/calllog/call_log_fixture.h"
#include "tests/app/transport/shown_picture.h"

#include <QElapsedTimer>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

using CallListTest = CallLogTest;

// Reads call names of the form "description» stamp µlength.wav". The entries are looked up by
// name, not by place, because a reload lists them in an order this test does not fix.
TEST_F(CallListTest, LoadsEveryCallOfTheFolderWithItsFields)
{
    // The file written here holds the fixture's default of 1000 ms while the name says 45230. The
    // 45230 expected below shows that a length in the name wins over what the file holds.
    addCall(QStringLiteral("Caller One» 960717143005 µ45230.wav"));
    addCall(QStringLiteral("NEW » 961231235959 .wav"));
    addCall(QStringLiteral("Odd name without separators.wav"));
    addCall(QStringLiteral("Second» 960717143005 µ12.wav"));
    log->library().reload();
    // An assertion that ends the test, as byName[] below would make an empty entry for a name that
    // is not there, and the checks would then fail on misleading values.
    ASSERT_EQ(log->callList().size(), 4u);
    std::map<QString, CallEntry> byName;
    for (const CallEntry &entry : log->callList())
        byName[entry.CallFileName] = entry;
    const CallEntry &one = byName[QStringLiteral("Caller One» 960717143005 µ45230.wav")];
    EXPECT_EQ(one.Description(), QStringLiteral("Caller One"));
    EXPECT_EQ(one.Stamp(), QStringLiteral("960717143005"));
    EXPECT_EQ(one.DateText(), QStringLiteral("Wed, 7/17/96 2:30:05 PM"));
    EXPECT_EQ(one.LengthMs, 45230);
    EXPECT_EQ(one.SelectionStart, 0);
    // -1 marks an entry whose selection was not set yet; the first successful opening replaces it
    // with the length of the call.
    EXPECT_EQ(one.SelectionEnd, -1);
    // A call still under its start name: the stamp of its start, and the length its file holds
    // (its name gives none; it was listed as 0, which looked empty).
    const CallEntry &unfinished = byName[QStringLiteral("NEW » 961231235959 .wav")];
    // The blank before the separator in "NEW » " is not part of the description.
    EXPECT_EQ(unfinished.Description(), QStringLiteral("NEW"));
    EXPECT_EQ(unfinished.Stamp(), QStringLiteral("961231235959"));
    EXPECT_EQ(unfinished.DateText(), QStringLiteral("Tue, 12/31/96 11:59:59 PM"));
    EXPECT_EQ(unfinished.LengthMs, 1000);
    // Fields a name does not give are empty, whatever the entry before had; with no date there
    // is no date text at all. The length is what the file holds.
    const CallEntry &odd = byName[QStringLiteral("Odd name without separators.wav")];
    EXPECT_EQ(odd.Description(), QString());
    EXPECT_EQ(odd.Stamp(), QString());
    EXPECT_EQ(odd.LengthMs, 1000);
    EXPECT_EQ(odd.DateText(), QString());
}

// Names shorter than ten characters, extension included, are left out: "12345.wav" has nine,
// "123456.wav" has ten. "Call.WAV" falls to the same limit and not to its capitals, since the long
// name ending in .WAV is listed. The blanks around "  12345.wav  " do not bring it in, though they
// make it 13 characters long.
TEST_F(CallListTest, SkipsShortNamesAndWhatIsNoCallFile)
{
    for (const char *name :
         {"a.wav", "12345.wav", "  12345.wav  ", "123456.wav", "Call.WAV",
          "UPPER» 960717143005 µ1.WAV", ".hidden» 960717143005 µ1.wav", "notes.txt"})
        addCall(QString::fromUtf8(name));
    // A folder whose name is a perfect call name: the name alone does not make a call.
    ASSERT_TRUE(QDir(callsFolder()).mkdir(QStringLiteral("Folder» 960717143005 µ1.wav")));
    log->library().reload();
    QStringList names;
    for (const CallEntry &entry : log->callList())
        names << entry.CallFileName;
    // Sorted so that the comparison does not depend on the order in which the folder was read.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("123456.wav"),
                                  QStringLiteral("UPPER» 960717143005 µ1.WAV")}));
}

// Makes names that a file system accepts but a parser of call names may stumble over, then opens
// and renames whatever was listed. The checks at the end look at the surroundings of the calls
// folder, to see that nothing there was added, removed or replaced.
TEST_F(CallListTest, HostileNamesAreListedOrSkippedWithoutHarm)
{
    // Creates the file from raw bytes, as a QString cannot carry a name that is not valid UTF-8.
    // O_EXCL makes a name that already stands fail instead of quietly counting once.
    const auto make = [this](const QByteArray &name) {
        const QByteArray path = QFile::encodeName(callsFolder()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    };
    make(QByteArray("bad \xff\xfe» 960717143005 µ1.wav"));
    // 251 bytes and the four of ".wav" make 255, the longest file name common Linux file systems
    // take. Any rename to a longer description has no room left.
    make(QByteArray(251, 'x') + ".wav");
    // Each of the 120 bytes becomes the two bytes of one separator, so the name is 240 bytes of
    // separators, then µ and the extension: 246 bytes in all, with no description or stamp between
    // them.
    make(QByteArray(120, '\xc2').replace("\xc2", "\xc2\xbb") + "µ.wav");
    make("»»»»»»µµµµ.wav");
    make("line\nbreak» 960717143005 µ2.wav");
    QFile outside(program.filePath(QStringLiteral("outside.wav")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A link with a call's name that leads out of the folder. Opening or renaming through it would
    // touch outside.wav, which the checks below guard.
    ASSERT_TRUE(QFile::link(outside.fileName(), pathOf(QStringLiteral("Link» 960717 µ1.wav"))));
    start();
    // Five files and one link were made, and four entries are expected, so two of the six names
    // must be left out.
    EXPECT_EQ(log->callList().size(), 4u);
    EXPECT_EQ(gridRows().size(), 4);
    // Every listed call can be opened and renamed, and none of it reaches outside the folder.
    for (int row = 0; row < 4; ++row) {
        // The current row is set again in each round, as the rename before it may have changed
        // which call is current. The new description holds a path upwards, so a rename that used
        // it as it stands would leave the calls folder.
        grid->setCurrentRow(row);
        log->OpenSelectedCall();
        log->CellEdited(0, QStringLiteral("../outside"));
    }
    EXPECT_TRUE(outside.exists());
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Link» 960717 µ1.wav"))).isSymLink());
    // outside.wav is the one file expected directly in the program folder; a call moved there by
    // its new description would be a second.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files).size(), 1);
}

// The folder gets 100005 files, four more than are taken. Which four are dropped is not checked,
// as that would hang on the order of the folder.
TEST_F(CallListTest, TakesAtMost100001Names)
{
    // Empty files under generated names; writing them takes a moment.
    for (int i = 0; i < 100005; ++i) {
        const QByteArray path = QFile::encodeName(
            pathOf(QStringLiteral("Call %1» 960717143005 µ%2.wav").arg(i).arg(i)));
        // Empty files will do, because each name carries its length, such as "Call 7» 960717143005
        // µ7.wav". Each descriptor is closed within its round; kept open, they would run out long
        // before the last file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    log->library().reload();
    EXPECT_EQ(log->callList().size(), 100001u);
}

TEST_F(CallListTest, TheGridShowsSecondsWithTwoSpaces)
{
    // The lengths are chosen for their rounding to tenths: 45230 ms gives 45.2 and 950 ms gives
    // 1.0. The double nearest to 0.95 lies slightly below it, so simply printing that with one
    // decimal would give 0.9. A change to how seconds are formatted shows up in row D first.
    addCall(QStringLiteral("A» 960717143005 µ45230.wav"));
    addCall(QStringLiteral("B» 961231235959 µ125000.wav"));
    // The year 00 must be read as 2000: 1 January was a Saturday in that year, but a Monday in
    // 1900.
    addCall(QStringLiteral("C» 000101000000 µ0.wav"));
    addCall(QStringLiteral("D» 000101000000 µ950.wav"));
    start();
    EXPECT_EQ(gridRows(), (QStringList{QStringLiteral("A|Wed, 7/17/96 2:30:05 PM|45.2  "),
                                       QStringLiteral("B|Tue, 12/31/96 11:59:59 PM|125.0  "),
                                       QStringLiteral("C|Sat, 1/1/00 12:00:00 AM|0.0  "),
                                       QStringLiteral("D|Sat, 1/1/00 12:00:00 AM|1.0  ")}));
    // The user's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    log->library().reload();
    EXPECT_TRUE(gridRows().at(0).endsWith(QStringLiteral("|45,2  ")));
}

// The date and time of a call: from its stamp, the stamp of its start while it has no length
// yet; a name that yields no date shows none at all.
TEST_F(CallListTest, TheDateOfEveryStageOfName)
{
    struct Case
    {
        const char *name;
        // The text the name gives as stamp, kept even where it is no date: month 13 and "not a
        // stamp" both come back as they stand, and only the date text is empty. With µ ahead of
        // the separator there is no stamp at all.
        const char *stamp;
        const char *date;
    };
    const Case cases[] = {
        {"Described» 960717143005 µ45230.wav", "960717143005", "Wed, 7/17/96 2:30:05 PM"},
        {"NEW » 961231235959 .wav", "961231235959", "Tue, 12/31/96 11:59:59 PM"},
        {"Edited unfinished» 000101000000 .wav", "000101000000", "Sat, 1/1/00 12:00:00 AM"},
        // A date without a time of day is a date at midnight.
        {"Short stamp» 960717 µ5.wav", "960717", "Wed, 7/17/96 12:00:00 AM"},
        {"No month» 961331000000 µ5.wav", "961331000000", ""},
        {"Words» not a stamp .wav", "not a stamp", ""},
        {"Reversed µ5 » 960717143005.wav", "", ""},
        {"No separators at all.wav", "", ""},
    };
    for (const Case &c : cases)
        addCall(QString::fromUtf8(c.name));
    log->library().reload();
    ASSERT_EQ(log->callList().size(), std::size(cases));
    for (const Case &c : cases) {
        const auto entry =
            std::find_if(log->callList().begin(), log->callList().end(), [&](const CallEntry &e) {
                return e.CallFileName == QString::fromUtf8(c.name);
            });
        ASSERT_NE(entry, log->callList().end()) << c.name;
        EXPECT_EQ(entry->Stamp(), QString::fromUtf8(c.stamp)) << c.name;
        EXPECT_EQ(entry->DateText(), QString::fromUtf8(c.date)) << c.name;
    }
}

// The call being recorded shows no seconds, as it has no length yet; a call cut off under its
// start name shows what its file holds, and so does the recorded call once recording ends.
TEST_F(CallListTest, TheCallBeingRecordedShowsNoSeconds)
{
    const QString running = QStringLiteral("NEW » 961231235959 .wav");
    addCall(running);
    addCall(QStringLiteral("NEW » 961231235958 .wav"));
    // The recorder gives a full path, and the library must match it against its own folder as well
    // as the file name; the "Elsewhere" step below uses the same file name to prove that.
    recorder.properties[RecorderHost::FileName] = Variant::fromText(pathOf(running));
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(true);
    log->library().reload();
    // Sorting by stamp puts the call of second 58 ahead of the one of second 59, so the running
    // call is the second row.
    log->library().sort(1);
    EXPECT_EQ(gridRows(), (QStringList{QStringLiteral("NEW|Tue, 12/31/96 11:59:58 PM|1.0  "),
                                       QStringLiteral("NEW|Tue, 12/31/96 11:59:59 PM|")}));
    // A FileName outside the calls folder names none of its calls.
    recorder.properties[RecorderHost::FileName] =
        Variant::fromText(program.filePath(QStringLiteral("Elsewhere/")) + running);
    log->library().reload();
    EXPECT_TRUE(gridRows().at(1).endsWith(QStringLiteral("|1.0  ")));
    recorder.properties[RecorderHost::FileName] = Variant::fromText(pathOf(running));
    // FileName points at the call again, so Recording alone is now what tells this state from the
    // first one: a file the recorder still names counts as finished once recording is off.
    recorder.properties[RecorderHost::Recording] = Variant::fromBool(false);
    log->library().reload();
    EXPECT_TRUE(gridRows().at(1).endsWith(QStringLiteral("|1.0  ")));
}

// A TAB in a call's file name stays in its description's cell.
TEST_F(CallListTest, ATabInANameStaysInItsCell)
{
    addCall(QStringLiteral("Tab\there» 960717143005 µ45230.wav"));
    // A tab is kept even where it is the whole description, unlike the blank at the end of "NEW ".
    // It sorts ahead of letters, which makes this call the first row.
    addCall(QStringLiteral("\t» 961231235959 µ1000.wav"));
    start();
    // gridRows() sets a bar between cells, so a tab taken for a cell boundary would show here as a
    // shifted date and length.
    EXPECT_EQ(gridRows(),
              (QStringList{QStringLiteral("\t|Tue, 12/31/96 11:59:59 PM|1.0  "),
                           QStringLiteral("Tab\there|Wed, 7/17/96 2:30:05 PM|45.2  ")}));
    // The description read back from the grid is the one the name gives.
    grid->setCurrentRow(1);
    EXPECT_EQ(grid->Column(0).Text(), QStringLiteral("Tab\there"));
}

TEST_F(CallListTest, AnEmptyFolderGivesAnEmptyGridWithPlainCaptions)
{
    start();
    EXPECT_TRUE(gridRows().isEmpty());
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Description"), QStringLiteral("Date & Time"),
                                       QStringLiteral("Sec")}));
    // Sorting nothing leaves the key and captions as they are.
    log->library().sort(2);
    EXPECT_EQ(log->library().sortKey(), 0);
    EXPECT_EQ(captions().at(2), QStringLiteral("Sec"));
}

// The sorts run one after another on the same list, so each starts from the order the last one
// left. The calls are picked so that a wrong comparison gives another order. By length, 500, 32000
// and 125000 would come out reversed if compared as text. By description, a comparison with regard
// to case would put "Beta" first.
TEST_F(CallListTest, SortsByEachKeyAndMarksItsCaption)
{
    addCall(QStringLiteral("caller one» 991231120000 µ32000.wav"));
    addCall(QStringLiteral("Beta» 000101120000 µ125000.wav"));
    addCall(QStringLiteral("alpha» 960717143005 µ500.wav"));
    log->library().reload();
    struct Case
    {
        qint16 key;
        // The key the library reports afterwards: 7 and -1 are not kept but turned into 0.
        qint16 sortKey;
        QStringList order;
        // Left empty where the captions are not checked.
        QStringList captions;
    };
    const QString one = QStringLiteral("caller one");
    for (const Case &c : {
             Case{2,
                  2,
                  {QStringLiteral("alpha"), one, QStringLiteral("Beta")},
                  {QStringLiteral("Description"), QStringLiteral("Date & Time"),
                   QStringLiteral("» Sec")}},
             Case{1,
                  1,
                  {QStringLiteral("Beta"), QStringLiteral("alpha"), one},
                  {QStringLiteral("Description"), QStringLiteral("» Date & Time"),
                   QStringLiteral("Sec")}},
             Case{0,
                  0,
                  {QStringLiteral("alpha"), QStringLiteral("Beta"), one},
                  {QStringLiteral("» Description"), QStringLiteral("Date & Time"),
                   QStringLiteral("Sec")}},
             Case{1, 1, {QStringLiteral("Beta"), QStringLiteral("alpha"), one}, {}},
             // Any other key sorts by description.
             Case{7,
                  0,
                  {QStringLiteral("alpha"), QStringLiteral("Beta"), one},
                  {QStringLiteral("» Description"), QStringLiteral("Date & Time"),
                   QStringLiteral("Sec")}},
             Case{-1, 0, {QStringLiteral("alpha"), QStringLiteral("Beta"), one}, {}},
         }) {
        log->library().sort(c.key);
        EXPECT_EQ(log->library().sortKey(), c.sortKey) << c.key;
        EXPECT_EQ(descriptions(), c.order) << c.key;
        if (!c.captions.isEmpty()) {
            EXPECT_EQ(captions(), c.captions) << c.key;
        }
    }
}

// Pins the order of equal items, which a stable sort would leave alone. The expected orders are
// those of a quicksort that swaps from both ends towards the middle, equal items included. With
// four equal items, e0 e1 e2 e3 first becomes e3 e2 e1 e0; then each half is swapped in turn,
// giving e2 e3 e0 e1. Replacing the algorithm, or its choice of when to swap, breaks this test
// even if the result is still sorted.
TEST_F(CallListTest, EqualKeysChangePlacesAsTheQuicksortLeavesThem)
{
    struct Case
    {
        qint16 key;
        QStringList names;
        QStringList order; // descriptions after one sort from the order of the names
    };
    for (const Case &c : {
             // Without regard to case: the two are equal.
             Case{0,
                  {QStringLiteral("CALLER ONE» 1 µ1.wav"), QStringLiteral("caller one» 2 µ2.wav")},
                  {QStringLiteral("caller one"), QStringLiteral("CALLER ONE")}},
             Case{2,
                  {QStringLiteral("e0» 1 µ5.wav"), QStringLiteral("e1» 2 µ5.wav"),
                   QStringLiteral("e2» 3 µ5.wav")},
                  {QStringLiteral("e2"), QStringLiteral("e1"), QStringLiteral("e0")}},
             Case{1,
                  {QStringLiteral("e0» 9 µ1.wav"), QStringLiteral("e1» 9 µ2.wav"),
                   QStringLiteral("e2» 9 µ3.wav"), QStringLiteral("e3» 9 µ4.wav")},
                  {QStringLiteral("e2"), QStringLiteral("e3"), QStringLiteral("e0"),
                   QStringLiteral("e1")}},
         }) {
        // Clears the calls of the case before, which would otherwise be sorted along with the new
        // ones.
        for (const QString &name : folderNames())
            QFile::remove(pathOf(name));
        for (const QString &name : c.names)
            addCall(name);
        log->library().reload();
        // From a known order rather than the file system's.
        std::vector<CallEntry> &list = log->callList();
        // Reorders the library's own list in place, as callList() gives a reference to it. The
        // plain comparison is by character code, so "CALLER ONE" starts ahead of "caller one".
        std::sort(list.begin(), list.end(), [](const CallEntry &a, const CallEntry &b) {
            return a.CallFileName < b.CallFileName;
        });
        // Sorted exactly once: a second sort would swap the equal items again and give yet another
        // order.
        log->library().sort(c.key);
        EXPECT_EQ(descriptions(), c.order) << c.key;
    }
}

TEST_F(CallListTest, OpensTheCallOfTheCurrentRowWithTheWholeCallSelected)
{
    // The second argument is the length in ms that the file really holds, here the same as in the
    // name, so the player and the list agree.
    addCall(QStringLiteral("A» 960717143005 µ2500.wav"), 2500);
    addCall(QStringLiteral("B» 960717143005 µ4000.wav"), 4000);
    start();
    grid->setCurrentRow(1);
    log->OpenSelectedCall();
    EXPECT_EQ(openCall(), pathOf(QStringLiteral("B» 960717143005 µ4000.wav")));
    // Opening a call only readies it; playing takes a command of its own.
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
    EXPECT_EQ(shownPicture(*panel, TransportCommand::Play), Shown::Lit);
    EXPECT_TRUE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    EXPECT_TRUE(panelView(*panel).btnCommand[TransportCommand::Record]->isEnabled());
    EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Stop]->isEnabled());
    EXPECT_EQ(panelView(*panel).lblTotal->text(), QStringLiteral("4.0"));
    EXPECT_TRUE(panelView(*panel).sldrPlayback->isEnabled());
    EXPECT_TRUE(panelView(*panel).lblTotal->isEnabled());
    EXPECT_TRUE(panelView(*panel).btnSelect[SelectButton::SetStart]->isEnabled());
    EXPECT_EQ(panelView(*panel).sldrPlayback->minimum(), 0);
    // The slider counts in milliseconds, while the labels show seconds: 4000 here is the "4.0"
    // above.
    EXPECT_EQ(panelView(*panel).sldrPlayback->maximum(), 4000);
    EXPECT_EQ(panelView(*panel).sldrPlayback->value(), 0);
    EXPECT_EQ(panelView(*panel).sldrPlayback->selStart(), 0);
    EXPECT_EQ(panelView(*panel).sldrPlayback->selLength(), 4000);
    EXPECT_EQ(panelView(*panel).lblSelection->text(), QStringLiteral("4.0"));
    // The selection is stored in the entry as well as shown on the slider; before the opening this
    // was -1.
    EXPECT_EQ(log->callList()[1].SelectionEnd, 4000);
}

TEST_F(CallListTest, ASelectionSurvivesSwitchingCallsButNotAReload)
{
    addCall(QStringLiteral("A» 960717143005 µ2500.wav"), 2500);
    addCall(QStringLiteral("B» 960717143005 µ4000.wav"), 4000);
    start();
    grid->setCurrentRow(1);
    log->OpenSelectedCall();
    // As Set Start and Set End leave it.
    CallEntry *b = log->currentEntry();
    ASSERT_NE(b, nullptr);
    b->SelectionStart = 1000;
    b->SelectionEnd = 3000;
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    EXPECT_EQ(panelView(*panel).sldrPlayback->selStart(), 0);
    EXPECT_EQ(panelView(*panel).sldrPlayback->selLength(), 2500);
    grid->setCurrentRow(1);
    log->OpenSelectedCall();
    EXPECT_EQ(panelView(*panel).sldrPlayback->selStart(), 1000);
    // The slider takes a start and a length where the entry holds a start and an end: 3000 - 1000
    // = 2000.
    EXPECT_EQ(panelView(*panel).sldrPlayback->selLength(), 2000);
    EXPECT_EQ(panelView(*panel).lblSelection->text(), QStringLiteral("2.0"));
    // A header click only reorders: the selection stays with its call.
    log->HeaderClicked(0);
    EXPECT_EQ(log->callList()[1].SelectionStart, 1000);
    // A reload forgets it.
    start();
    grid->setCurrentRow(1);
    log->OpenSelectedCall();
    EXPECT_EQ(panelView(*panel).sldrPlayback->selStart(), 0);
    EXPECT_EQ(panelView(*panel).sldrPlayback->selLength(), 4000);
}

TEST_F(CallListTest, WithNoEntryAtTheCurrentRowNothingIsOpened)
{
    addCall(QStringLiteral("A» 960717143005 µ2500.wav"), 2500);
    start();
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    // Makes sure a call is open first; otherwise NotOpen below would hold without anything having
    // been closed.
    ASSERT_EQ(mci->mode(), PlayerMode::Stopped);
    grid->setCurrentRow(-1);
    // With no current row, opening still acts: it closes the call that was open and takes the Play
    // button back.
    log->OpenSelectedCall();
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    EXPECT_EQ(shownPicture(*panel, TransportCommand::Play), Shown::Dimmed);
}

TEST_F(CallListTest, AFileThePlayerCannotOpenStopsAfterTheStoppedLook)
{
    addCall(QStringLiteral("A» 960717143005 µ2500.wav"), 2500);
    QFile broken(pathOf(QStringLiteral("B» 960717143005 µ4000.wav")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name is that of a sound call of 4000 ms, so the file is listed as usual and fails only
    // when the player tries to read it.
    broken.write("no wave file");
    broken.close();
    start();
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    grid->setCurrentRow(1);
    log->OpenSelectedCall();
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
    // The read-outs no longer describe the call that was open (they kept its figures, and a
    // screen reader read them as this call's).
    EXPECT_EQ(panelView(*panel).lblTotal->text(), QStringLiteral("00.00"));
    // The slider keeps the range of call A, 2500, even though the label is cleared; only the label
    // is reset on this path.
    EXPECT_EQ(panelView(*panel).sldrPlayback->maximum(), 2500);
    // The failure comes before a selection is made, so the entry stays as it was loaded.
    EXPECT_EQ(log->callList()[1].SelectionEnd, -1);
}

// A recording cut off before it was named carries no length in its name: it lists with what
// its file holds, as the player gives it, not as 0.0 (which looked empty and sorted it first).
TEST_F(CallListTest, ACallCutOffBeforeItWasNamedListsWhatItsFileHolds)
{
    addCall(QStringLiteral("NEW » 961231235959 .wav"), 5080);
    addCall(QStringLiteral("A» 960717143005 µ2500.wav"), 2500);
    addCall(QStringLiteral("Empty» 960717143006 µ0.wav"), 0);
    start();
    const auto length = [&](const QString &name) {
        for (const CallEntry &entry : log->callList())
            if (entry.CallFileName == name)
                return entry.LengthMs;
        // Stands for a name that is not listed. It cannot be 0, as that is the length expected of
        // the empty call.
        return -1;
    };
    EXPECT_EQ(length(QStringLiteral("NEW » 961231235959 .wav")), 5080);
    EXPECT_EQ(length(QStringLiteral("A» 960717143005 µ2500.wav")), 2500);
    EXPECT_EQ(length(QStringLiteral("Empty» 960717143006 µ0.wav")), 0);
    // The call is found by its length, which no other call here has, and its place in the list
    // serves as its grid row, as both are in the same order.
    const auto at = std::find_if(log->callList().begin(), log->callList().end(),
                                 [](const CallEntry &e) { return e.LengthMs == 5080; });
    ASSERT_NE(at, log->callList().end());
    grid->setCurrentRow(int(at - log->callList().begin()));
    log->OpenSelectedCall();
    // 5080 ms is 5.08 s, shown as 5.1 both here and in the grid; cutting off instead of rounding
    // would give 5.0 in one of them.
    EXPECT_EQ(panelView(*panel).lblTotal->text(), QStringLiteral("5.1"));
    EXPECT_EQ(grid->view()->model()->index(int(at - log->callList().begin()), 2).data().toString(),
              QStringLiteral("5.1  "))
        << "one length, one rounding";
}

TEST_F(CallListTest, AHeaderClickSortsAndKeepsTheOpenCall)
{
    // B has the earlier stamp and A the earlier description, so sorting by date turns the two rows
    // round.
    addCall(QStringLiteral("B» 960717143005 µ1000.wav"));
    addCall(QStringLiteral("A» 990717143005 µ2000.wav"));
    start();
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    const QString open = openCall();
    // Sent as the grid's signal, so the connection from the grid to the call log is tested too,
    // not just the sort.
    emit grid->HeaderClicked(1);
    EXPECT_EQ(log->library().sortKey(), 1);
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // Checks the grid's own first cell besides the list, as the two could come apart if the rows
    // were not refreshed.
    EXPECT_EQ(gridRows().at(0).section(u'|', 0, 0), QStringLiteral("B"));
    EXPECT_EQ(openCall(), open);
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
}

TEST_F(CallListTest, OnlyTheDescriptionColumnTakesEdits)
{
    addCall(QStringLiteral("A» 960717143005 µ1000.wav"));
    start();
    grid->setCurrentRow(0);
    struct Case
    {
        int column;
        bool descriptionSwitch;
    };
    // The description column comes second on purpose: the switches have to turn on when it is
    // entered and off again when it is left.
    for (const Case &c : {Case{1, false}, Case{0, true}, Case{2, false}}) {
        // Set on the view itself, as the column matters here and setCurrentRow() takes only a row.
        grid->view()->setCurrentIndex(grid->view()->model()->index(0, c.column));
        EXPECT_EQ(grid->DescriptionSwitch(), c.descriptionSwitch) << c.column;
        EXPECT_EQ(grid->OtherColumnSwitch(), !c.descriptionSwitch) << c.column;
    }
}

} // namespace
