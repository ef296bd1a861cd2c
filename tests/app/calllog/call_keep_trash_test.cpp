// Keeping a call and the trash as the operator meets them in the call log: Ctrl+D moves a call
// to the trash after the same question, the row menu puts it back, Keep marks it in its
// description cell, and the trash is emptied and old calls aged out by the log's clock.
#include "app/calllog/call_trash.h"
#include "app/calllog/keep_marks.h"
#include "tests/app/calllog/call_log_fixture.h"

#include <QFileInfo>

namespace {

const QString Alpha = QStringLiteral("Alpha» 261220100000 µ1000.wav");
const QString Bravo = QStringLiteral("Bravo» 261229100000 µ2000.wav");
const QString Charlie = QStringLiteral("Charlie» 270104100000 µ3000.wav");

class KeepTrashTest : public CallLogTest
{
protected:
    void SetUp() override
    {
        CallLogTest::SetUp();
        for (const QString &name : {Alpha, Bravo, Charlie})
            addCall(name);
        start();
    }
    void pick(int row, const QString &choice)
    {
        grid->setCurrentRow(row);
        menuChoice = choice;
        log->RowMenuRequested(QPoint());
    }
    QStringList shownDescriptions() const
    {
        QStringList out;
        for (const QString &row : gridRows())
            out << row.section(u'|', 0, 0);
        return out;
    }
};

TEST_F(KeepTrashTest, CtrlDMovesTheCallToTheTrashAfterTheSameQuestion)
{
    grid->setCurrentRow(1);
    emit grid->KeyTyped(4);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Are you sure you want to permanently delete Bravo?"));
    EXPECT_EQ(folderNames(), (QStringList{Alpha, Charlie}));
    EXPECT_EQ(trashedCalls(callsFolder()), (std::vector<TrashedCall>{{Bravo, now.date()}}));
    // No kept call is asked about any differently.
    answer = QMessageBox::No;
    grid->setCurrentRow(0);
    emit grid->KeyTyped(4);
    EXPECT_EQ(folderNames(), (QStringList{Alpha, Charlie}));
}

TEST_F(KeepTrashTest, TheRowMenuRestoresATrashedCall)
{
    pick(0, QStringLiteral("Restore from Trash"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("The trash is empty."));
    EXPECT_TRUE(trashOffers.empty());

    grid->setCurrentRow(1);
    emit grid->KeyTyped(4);
    now = now.addDays(1);
    grid->setCurrentRow(0);
    emit grid->KeyTyped(4);
    ASSERT_EQ(descriptions(), QStringList{QStringLiteral("Charlie")});
    trashPick = 1;
    pick(0, QStringLiteral("Restore from Trash"));
    ASSERT_EQ(trashOffers.size(), 1u);
    // The last trashed first, each by its description, date and day of deletion.
    ASSERT_EQ(trashOffers[0].size(), 2);
    EXPECT_TRUE(trashOffers[0][0].startsWith(QStringLiteral("Alpha, ")))
        << trashOffers[0][0].toStdString();
    EXPECT_TRUE(trashOffers[0][1].startsWith(QStringLiteral("Bravo, ")))
        << trashOffers[0][1].toStdString();
    EXPECT_EQ(folderNames(), (QStringList{Bravo, Charlie}));
    ASSERT_NE(log->currentEntry(), nullptr);
    EXPECT_EQ(log->currentEntry()->CallFileName, Bravo);

    // Picking none puts nothing back.
    trashPick.reset();
    pick(0, QStringLiteral("Restore from Trash"));
    EXPECT_EQ(folderNames(), (QStringList{Bravo, Charlie}));
}

TEST_F(KeepTrashTest, KeepMarksTheCallInItsDescriptionCellAndSurvivesARename)
{
    pick(0, QStringLiteral("Keep"));
    EXPECT_EQ(shownDescriptions(),
              (QStringList{QStringLiteral("Alpha (kept)"), QStringLiteral("Bravo"),
                           QStringLiteral("Charlie")}));
    // Its description as edited keeps the mark out of the name.
    grid->setCurrentRow(0);
    log->CellEdited(0, QStringLiteral("Zulu (kept)"));
    EXPECT_EQ(folderNames(),
              (QStringList{Bravo, Charlie, QStringLiteral("Zulu» 261220100000 µ1000.wav")}));
    EXPECT_EQ(shownDescriptions(), (QStringList{QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                                QStringLiteral("Zulu (kept)")}));
    // Picked again, the mark goes.
    pick(2, QStringLiteral("Keep"));
    EXPECT_EQ(shownDescriptions().at(2), QStringLiteral("Zulu"));
    KeepMarks marks(callsFolder());
    marks.load();
    EXPECT_FALSE(marks.isKept(QStringLiteral("Zulu» 261220100000 µ1000.wav")));
}

TEST_F(KeepTrashTest, OldCallsNotKeptAgeOutAndTheTrashEmptiesByTheClock)
{
    pick(0, QStringLiteral("Keep"));
    EXPECT_EQ(log->AgeOutCalls(0), 0);
    EXPECT_EQ(log->AgeOutCalls(7), 1);
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Charlie")}));
    EXPECT_EQ(trashedCalls(callsFolder()), (std::vector<TrashedCall>{{Bravo, now.date()}}));

    EXPECT_EQ(log->EmptyTrash(7).removed, 0);
    now = now.addDays(7);
    EXPECT_EQ(log->EmptyTrash(7).removed, 1);
    EXPECT_TRUE(trashedCalls(callsFolder()).empty());
}

} // namespace
