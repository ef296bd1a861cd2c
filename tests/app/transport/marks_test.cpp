// Marking the good part of a call while it records, by the mark key and by a trigger on Mark:
// shown under the record time, said to a screen reader, and the call's selection once it opens
// after Stop.
#include "app/accessibility/announcer.h"
#include "app/settings/trigger_assignments.h"
#include "tests/app/transport/transport_fixture.h"

#include <QTest>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// How the operator marks.
enum class By { Key, Trigger };

// The trigger wired to Mark in these tests; the others do what they do by default.
constexpr int MarkTrigger = 4;

class MarksTest : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        start();
        w().TriggerAssignments() = {TriggerStartRecord, TriggerStartPlay, TriggerPausePlay,
                                    TriggerMark};
        w().show();
    }

    void press(By by)
    {
        if (by == By::Key)
            QTest::keyClick(w().windowHandle(), Qt::Key_F12);
        else
            transport().JoystickButton(MarkTrigger);
    }
    // What the screen reader heard last, once the event loop has turned.
    QString heard()
    {
        QCoreApplication::processEvents();
        const Announcer *announcer = w().findChild<Announcer *>();
        return announcer ? announcer->said() : QString();
    }
    QLabel *marksShown() { return panel().findChild<QLabel *>(QStringLiteral("lblMarks")); }
    // The new call's entry once it is open, and the selection the panel shows for it.
    const CallEntry *opened() { return w().callLog()->library().current(); }
};

struct MarkCase
{
    const char *name;
    // The record-time ticks (102 ms of input each) after which the operator presses, counted
    // from Record; the recording is stopped after the last of `stopAfter` ticks.
    std::vector<int> pressesAfter;
    int stopAfter;
    const char *caption;
    const char *said;
    qint32 selectionStart;
    qint32 selectionEnd;
    const char *selectionShown;
};

void PrintTo(By by, std::ostream *out)
{
    *out << (by == By::Key ? "the key" : "a trigger");
}

void PrintTo(const MarkCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkCases : public MarksTest, public ::testing::WithParamInterface<std::tuple<By, MarkCase>>
{
};

TEST_P(MarkCases, MarksShowAreSaidAndBecomeTheCallsSelection)
{
    const auto &[by, c] = GetParam();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    int ticks = 0;
    for (const int after : c.pressesAfter) {
        for (; ticks < after; ++ticks)
            tickWithInput();
        press(by);
    }
    EXPECT_EQ(marksShown()->isVisible(), !c.pressesAfter.empty());
    EXPECT_EQ(marksShown()->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(heard(), QString::fromUtf8(c.said));
    for (; ticks < c.stopAfter; ++ticks)
        tickWithInput();
    click(TransportCommand::Stop);
    ASSERT_FALSE(recording());
    EXPECT_FALSE(marksShown()->isVisible()) << "the marks went with the recording";
    ASSERT_TRUE(opened());
    EXPECT_EQ(opened()->CallFileName, QStringLiteral("NEW » 961231235959 µ4080.wav"));
    EXPECT_EQ(opened()->SelectionStart, c.selectionStart);
    EXPECT_EQ(opened()->SelectionEnd, c.selectionEnd);
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QString::fromUtf8(c.selectionShown));
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    const QString selected =
        QStringLiteral("Marked part selected, %1 seconds").arg(QString::fromUtf8(c.selectionShown));
    EXPECT_EQ(heard().endsWith(selected), !c.pressesAfter.empty()) << heard().toStdString();
    // Kept with the call, as a selection set by hand is: there again after a reload.
    EXPECT_EQ(opened()->SelectionKept, !c.pressesAfter.empty());
    w().callLog()->library().reload();
    const auto at = w().callLog()->library().find(QStringLiteral("NEW » 961231235959 µ4080.wav"));
    ASSERT_TRUE(at);
    const CallEntry &again = w().callLog()->library().calls()[*at];
    EXPECT_EQ(again.SelectionKept, !c.pressesAfter.empty());
    if (!c.pressesAfter.empty())
        EXPECT_EQ(again.SelectionStart, c.selectionStart);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, MarkCases,
    ::testing::Combine(
        ::testing::Values(By::Key, By::Trigger),
        ::testing::Values(
            MarkCase{"None", {}, 40, "", "Recording", 0, 4080, "4.1"},
            MarkCase{"InOnly", {10}, 40, "Mark 1.0 –", "Mark in at 1.0 seconds", 1020, 4080, "3.1"},
            MarkCase{"InAndOut",
                     {10, 30},
                     40,
                     "Mark 1.0 – 3.1",
                     "Mark out at 3.1 seconds, 2.0 seconds",
                     1020,
                     3060,
                     "2.0"},
            MarkCase{"ThirdPressStartsANewPair",
                     {5, 10, 20},
                     40,
                     "Mark 2.0 –",
                     "Mark in at 2.0 seconds",
                     2040,
                     4080,
                     "2.0"},
            MarkCase{"FourthPressEndsIt",
                     {5, 10, 20, 35},
                     40,
                     "Mark 2.0 – 3.6",
                     "Mark out at 3.6 seconds, 1.5 seconds",
                     2040,
                     3570,
                     "1.5"})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == By::Key ? "Key_" : "Trigger_") +
               std::get<1>(info.param).name;
    });

// The call begins with the pre-roll, from before Record: the marks, taken on the record time the
// operator saw, lie that much later in the file.
TEST_F(MarksTest, TheMarksLieInTheFileAfterThePreRoll)
{
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("PreRollMs"), QStringLiteral("500"));
    window.reset();
    start();
    w().show();
    QCoreApplication::processEvents();
    capture(8000);
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    press(By::Key);
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    press(By::Key);
    EXPECT_EQ(marksShown()->text(), QStringLiteral("Mark 1.0 – 2.0"));
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    click(TransportCommand::Stop);
    ASSERT_TRUE(opened());
    EXPECT_EQ(opened()->CallFileName, QStringLiteral("NEW » 961231235959 µ3560.wav"));
    EXPECT_EQ(opened()->SelectionStart, 1520);
    EXPECT_EQ(opened()->SelectionEnd, 2540);
}

enum class Between { NoCall, Stopped, Playing, AfterARecording };

struct IgnoredCase
{
    const char *name;
    Between when;
};

void PrintTo(const IgnoredCase &c, std::ostream *out)
{
    *out << c.name;
}

class IgnoredMarks : public MarksTest,
                     public ::testing::WithParamInterface<std::tuple<By, IgnoredCase>>
{
};

// Between recordings there is nothing to mark: the transport and the open call stay as they
// were, nothing shows, and the listener hears why.
TEST_P(IgnoredMarks, AMarkBetweenRecordingsIsRefusedAndSaysWhy)
{
    const auto &[by, c] = GetParam();
    if (c.when != Between::NoCall && c.when != Between::AfterARecording) {
        window.reset();
        addLongCall();
        start();
        w().TriggerAssignments() = {0, 0, 0, TriggerMark};
        w().show();
        openWithSelection();
    }
    if (c.when == Between::Playing)
        playFor(2000);
    if (c.when == Between::AfterARecording) {
        click(TransportCommand::Record);
        for (int i = 0; i < 10; ++i)
            tickWithInput();
        click(TransportCommand::Stop);
    }
    pass(0);
    heard();
    const Observed before = observe();
    const std::optional<CallEntry> entry =
        opened() ? std::optional<CallEntry>(*opened()) : std::nullopt;
    press(by);
    pass(0);
    EXPECT_EQ(heard(), QStringLiteral("Marks only while recording"));
    EXPECT_EQ(observe(), before);
    EXPECT_FALSE(marksShown()->isVisible());
    ASSERT_EQ(opened() != nullptr, entry.has_value());
    if (entry) {
        EXPECT_EQ(opened()->SelectionStart, entry->SelectionStart);
        EXPECT_EQ(opened()->SelectionEnd, entry->SelectionEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Between, IgnoredMarks,
    ::testing::Combine(::testing::Values(By::Key, By::Trigger),
                       ::testing::Values(IgnoredCase{"NoCall", Between::NoCall},
                                         IgnoredCase{"Stopped", Between::Stopped},
                                         IgnoredCase{"Playing", Between::Playing},
                                         IgnoredCase{"AfterARecording", Between::AfterARecording})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == By::Key ? "Key_" : "Trigger_") +
               std::get<1>(info.param).name;
    });

// A new recording starts without the marks of the one before.
TEST_F(MarksTest, ANewRecordingStartsWithoutMarks)
{
    click(TransportCommand::Record);
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    press(By::Key);
    click(TransportCommand::Stop);
    clock += 2000;
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_FALSE(marksShown()->isVisible());
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    press(By::Trigger);
    EXPECT_EQ(marksShown()->text(), QStringLiteral("Mark 1.0 –")) << "a mark in, not a mark out";
}

} // namespace
