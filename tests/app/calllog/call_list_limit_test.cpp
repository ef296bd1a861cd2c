// A calls folder with more calls than the list shows: the newest by their stamp are listed, a
// call just recorded always among them, and the operator is told once how many are not.
#include "tests/app/calllog/call_log_fixture.h"

#include "app/calllog/call_file_name.h"
#include "app/transport/newest_call.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

constexpr int Limit = 20;

class CallListLimitTest : public CallLogTest
{
protected:
    void SetUp() override
    {
        listLimit = Limit;
        CallLogTest::SetUp();
    }

    // Calls 200 days apart from 1990 on, across the turn of the century the two-digit years
    // hide, the oldest first: call i is older than call i + 1.
    QStringList addOldCalls(int count, int from = 0)
    {
        QStringList names;
        for (int i = from; i < from + count; ++i) {
            const QDateTime start(QDate(1990, 1, 1).addDays(i * 200), QTime(10, 0, 0));
            names << CallEditedName(CallFinalName(CallStartName(start), 1000),
                                    QStringLiteral("Caller %1").arg(i));
            addCall(names.back(), 10);
        }
        return names;
    }
    QStringList listedNames() const
    {
        QStringList names;
        for (const CallEntry &entry : log->callList())
            names << entry.CallFileName;
        names.sort();
        return names;
    }
    // The notes shown so far: they go out once the handler that loaded the list is done.
    QStringList notes()
    {
        QCoreApplication::processEvents();
        QStringList texts;
        for (const CallLogMessage &message : told)
            texts << message.text;
        return texts;
    }
};

struct FolderCase
{
    int calls;
    const char *note; // none when every call is listed
};

void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.calls << " calls";
}

class CallListLimitCases : public CallListLimitTest,
                           public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(CallListLimitCases, TheNewestByTheirStampAreListed)
{
    const QStringList calls = addOldCalls(GetParam().calls);
    start();
    QStringList newest = calls.mid(std::max(0, GetParam().calls - Limit));
    newest.sort();
    EXPECT_EQ(listedNames(), newest);
    EXPECT_EQ(gridRows().size(), newest.size());
    const QStringList expected =
        GetParam().note ? QStringList{QString::fromUtf8(GetParam().note)} : QStringList();
    EXPECT_EQ(notes(), expected);
    EXPECT_TRUE(asked.empty()) << "a note, not a question";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CallListLimitCases,
    ::testing::Values(
        FolderCase{Limit, nullptr},
        FolderCase{Limit + 1, "The calls folder holds more calls than the list shows. It shows "
                              "the newest 20 by the time they were recorded; 1 older call is not "
                              "shown."},
        FolderCase{50, "The calls folder holds more calls than the list shows. It shows the "
                       "newest 20 by the time they were recorded; 30 older calls are not "
                       "shown."}),
    [](const ::testing::TestParamInfo<FolderCase> &info) {
        return "Calls" + std::to_string(info.param.calls);
    });

TEST_F(CallListLimitTest, TheOperatorIsToldOnce)
{
    addOldCalls(50);
    start();
    ASSERT_EQ(notes().size(), 1);
    addOldCalls(10, 50);
    start();
    log->FollowFolder();
    EXPECT_EQ(notes().size(), 1) << "told once a run, not at every reload";
}

// The call a recording ended in is the newest: it is listed, and it is the row made current
// and opened, whatever the two-digit years of the calls before it say as text.
TEST_F(CallListLimitTest, ACallJustRecordedIsListedAndOpened)
{
    addOldCalls(50);
    const QString recorded = CallFinalName(CallStartName(QDateTime::currentDateTime()), 2000);
    addCall(recorded, 2000);
    start();
    const std::optional<int> row = RecordedCallIndex(log->callList(), recorded);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(log->callList()[std::size_t(*row)].CallFileName, recorded);
    grid->setCurrentRow(*row);
    log->OpenSelectedCall();
    EXPECT_EQ(openCall(), pathOf(recorded));
    EXPECT_EQ(notes().size(), 1);
}

// A recording that runs is under its start name, and listed too.
TEST_F(CallListLimitTest, ACallBeingRecordedIsListed)
{
    addOldCalls(50);
    const QString running = CallStartName(QDateTime::currentDateTime());
    addCall(running, 100);
    start();
    EXPECT_TRUE(listedNames().contains(running));
}

} // namespace
