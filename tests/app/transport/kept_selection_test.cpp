// The selection kept with its call in the calls folder: set by Set Start and Set End or a Shift
// drag, there again after a rename, a restart and in a second program on the same folder,
// shown in the list beside the call's length, and gone with the call.
#include "app/calllog/kept_selections.h"
#include "tests/app/transport/transport_fixture.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QTableView>

namespace {

const QString Caller = QStringLiteral("Caller» 960717143005 µ60000.wav");

class KeptSelection : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        addLongCall();
        addCall(QStringLiteral("Second» 960718100000 µ30000.wav"), 30000);
        start();
    }
    // Selects 5.0 s to 47.5 s of the first call, as the operator does.
    void selectPart()
    {
        openWithSelection();
        ASSERT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("42.5"));
    }
    // The program started again on the folder, and the row of a call picked.
    void restartAndPick(const QString &name)
    {
        window.reset();
        start();
        pickName(name);
    }
    void pickName(const QString &name)
    {
        const std::optional<std::size_t> row = w().callLog()->library().find(name);
        ASSERT_TRUE(row) << name.toStdString();
        pick(int(*row));
    }
    QString selection() { return panelView(panel()).lblSelection->text(); }
    QVariant cell(const QString &name, int role = Qt::DisplayRole)
    {
        const std::optional<std::size_t> row = w().callLog()->library().find(name);
        return row ? w().G1()->view()->model()->index(int(*row), 2).data(role) : QVariant();
    }
    QStringList keptNames() const
    {
        return QDir(callsFolder() + u'/' + KeptSelections::folderName())
            .entryList(QDir::Files | QDir::Hidden);
    }
};

TEST_F(KeptSelection, IsThereAgainAfterARestart)
{
    selectPart();
    restartAndPick(Caller);
    EXPECT_EQ(selection(), QStringLiteral("42.5"));
    EXPECT_EQ(panelView(panel()).sldrPlayback->selStart(), 5000);
    pickName(QStringLiteral("Second» 960718100000 µ30000.wav"));
    EXPECT_EQ(selection(), QStringLiteral("30.0")) << "a call that keeps none has all of it";
    EXPECT_EQ(callFiles().size(), 2) << "nothing beside the calls but the hidden folder";
}

TEST_F(KeptSelection, TheListShowsTheKeptPartBesideTheWhole)
{
    EXPECT_EQ(cell(Caller).toString(), QStringLiteral("60.0  "));
    const int wholeWidth = w().G1()->Column(2).Width();
    const int width = w().G1()->Column(0).Width() + wholeWidth;
    selectPart();
    EXPECT_EQ(cell(Caller).toString(), QStringLiteral("42.5 / 60.0  "));
    EXPECT_EQ(cell(Caller, Qt::AccessibleTextRole).toString(),
              QStringLiteral("42.5 kept of 60.0 seconds"));
    EXPECT_EQ(cell(QStringLiteral("Second» 960718100000 µ30000.wav")).toString(),
              QStringLiteral("30.0  "));
    EXPECT_GT(w().G1()->Column(2).Width(), wholeWidth) << "the wider text shows whole";
    EXPECT_EQ(w().G1()->Column(0).Width() + w().G1()->Column(2).Width(), width);
    restartAndPick(Caller);
    EXPECT_EQ(cell(Caller).toString(), QStringLiteral("42.5 / 60.0  "));
    select(SelectButton::All);
    EXPECT_EQ(cell(Caller).toString(), QStringLiteral("60.0  ")) << "All keeps none";
    EXPECT_EQ(w().G1()->Column(2).Width(), wholeWidth);
    restartAndPick(Caller);
    EXPECT_EQ(selection(), QStringLiteral("60.0"));
    EXPECT_TRUE(keptNames().isEmpty());
}

TEST_F(KeptSelection, FollowsARename)
{
    selectPart();
    w().callLog()->CellEdited(0, QStringLiteral("Renamed"));
    const QString renamed = QStringLiteral("Renamed» 960717143005 µ60000.wav");
    ASSERT_TRUE(QFile::exists(pathOf(renamed)));
    EXPECT_EQ(cell(renamed).toString(), QStringLiteral("42.5 / 60.0  "));
    pickName(renamed);
    EXPECT_EQ(selection(), QStringLiteral("42.5"));
    restartAndPick(renamed);
    EXPECT_EQ(selection(), QStringLiteral("42.5"));
}

// A deletion moves the call to the trash, from which it can be restored with what it kept; the
// selection goes when the trash lets go of the call.
TEST_F(KeptSelection, GoesWithTheCallDeleted)
{
    selectPart();
    answer = QMessageBox::Yes;
    ASSERT_TRUE(w().callLog()->DeleteCallFile(Caller, QStringLiteral("Caller")));
    EXPECT_FALSE(keptNames().isEmpty()) << "the call is in the trash";
    EXPECT_EQ(w().callLog()->EmptyTrash(0).removed, 1);
    EXPECT_TRUE(keptNames().isEmpty());
    // The same call brought back from elsewhere starts with all of it again.
    addLongCall();
    restartAndPick(Caller);
    EXPECT_EQ(selection(), QStringLiteral("60.0"));
}

TEST_F(KeptSelection, AShiftDragIsKept)
{
    pick(0);
    emit panelView(panel()).sldrPlayback->SelectionDragged(10000, 22000);
    restartAndPick(Caller);
    EXPECT_EQ(selection(), QStringLiteral("12.0"));
}

// Another call of the same stamp and length, brought in from another studio's folder, is not
// given the selection kept for this one.
TEST_F(KeptSelection, IsNotGivenToAnotherCallOfTheSameStampAndLength)
{
    selectPart();
    window.reset();
    testwave::RawWave other;
    other.declaredData = other.dataBytes = 60000 * 16;
    QByteArray bytes = testwave::rawWave(other);
    bytes[100] = 'x';
    ASSERT_TRUE(QFile::remove(pathOf(Caller)));
    ASSERT_TRUE(testwave::writeBytes(pathOf(Caller), bytes));
    start();
    pickName(Caller);
    EXPECT_EQ(selection(), QStringLiteral("60.0"));
    EXPECT_EQ(cell(Caller).toString(), QStringLiteral("60.0  "));
}

// A second program on the same folder sees the selection after its next reload, and the last
// of two writes stands in both.
TEST_F(KeptSelection, ASecondProgramOnTheFolderSeesIt)
{
    MainWindow second(folder.path());
    selectPart();
    CallLibrary &other = second.callLog()->library();
    EXPECT_EQ(other.calls()[*other.find(Caller)].SelectionKept, false) << "not before its reload";
    other.reload();
    const CallEntry &seen = other.calls()[*other.find(Caller)];
    EXPECT_TRUE(seen.SelectionKept);
    EXPECT_EQ(seen.SelectionStart, 5000);
    EXPECT_EQ(seen.SelectionEnd, 47500);
    ASSERT_TRUE(other.keepSelection(Caller, 1000, 2000));
    w().callLog()->FollowFolder();
    pickName(Caller);
    EXPECT_EQ(selection(), QStringLiteral("1.0"));
    EXPECT_EQ(keptNames().size(), 1) << keptNames().join(u' ').toStdString();
}

} // namespace
