// The window's close box while a call records: the operator is asked first, and the answer
// decides: go on recording (the default), keep the call and close, or discard it and close.
#include "app/hosts/joystick_host.h"
#include "tests/app/transport/transport_fixture.h"

#include <QSignalSpy>

namespace {

struct AnswerCase
{
    const char *what;
    QMessageBox::StandardButton answer;
    bool closes;
    const char *left; // the call file left in the calls folder; null for none
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.what;
}

class CloseTest : public TransportTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TransportTest::SetUp());
        answer = QMessageBox::Cancel;
        start();
    }

    // Half a second of the default 8000 Hz, 8-bit mono, recorded as Record records it.
    void recordHalfASecond()
    {
        transport().btnCommandClick(TransportCommand::Record);
        capture(4000);
        clock += 500;
    }
    static bool placementSaved()
    {
        return !settings_store::ReadSection(QStringLiteral("Ondavox"), QStringLiteral("Display"))
                    .isEmpty();
    }
};

class CloseQuestion : public CloseTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(CloseQuestion, TheAnswerDecidesWhatBecomesOfTheCall)
{
    const AnswerCase &c = GetParam();
    answer = c.answer;
    ASSERT_TRUE(w().tapevine());
    w().show();
    recordHalfASecond();
    ASSERT_TRUE(w().tapevine()->recording().value_or(false));
    QSignalSpy closed(window.get(), &MainWindow::closed);

    w().close();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Ondavox"));
    EXPECT_EQ(shown[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(shown[0].defaultButton, QMessageBox::Cancel) << "the default loses nothing";
    EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
    EXPECT_EQ(w().isVisible(), !c.closes);
    EXPECT_EQ(w().tapevine()->recording().value_or(false), !c.closes);
    EXPECT_EQ(w().tmrElapsed().isActive(), !c.closes);
    EXPECT_EQ(w().Joystk1()->isEnabled(), !c.closes);
    EXPECT_EQ(placementSaved(), c.closes);
    EXPECT_EQ(callFiles(), c.left ? QStringList{QString::fromUtf8(c.left)} : QStringList{});
    if (c.left && c.closes) {
        EXPECT_EQ(framesOf(w().callsFolder() + u'/' + QString::fromUtf8(c.left)), 4000)
            << "complete, every frame";
    }
    if (!c.closes) {
        // The recording goes on, and what comes is kept.
        capture(4000);
        w().transport()->btnCommandClick(TransportCommand::Stop);
        // Named for the second of audio it holds, not the half second the clock measured.
        EXPECT_EQ(callFiles(), QStringList{QStringLiteral("NEW » 961231235959 µ1000.wav")});
        EXPECT_EQ(framesOf(w().callsFolder() + QStringLiteral("/NEW » 961231235959 µ1000.wav")),
                  8000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseQuestion,
    ::testing::Values(
        AnswerCase{"GoOnRecording", QMessageBox::Cancel, false, "NEW » 961231235959 .wav"},
        AnswerCase{"BoxClosedUnanswered", QMessageBox::NoButton, false, "NEW » 961231235959 .wav"},
        // Completed and named as Stop names it.
        AnswerCase{"KeepTheCall", QMessageBox::Save, true, "NEW » 961231235959 µ500.wav"},
        AnswerCase{"DiscardTheCall", QMessageBox::Discard, true, nullptr}),
    [](const auto &info) { return std::string(info.param.what); });

// Nothing to lose, nothing to ask: the window closes at once.
TEST_F(CloseTest, WithoutARecordingNothingIsAsked)
{
    w().show();
    QSignalSpy closed(window.get(), &MainWindow::closed);
    w().close();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(closed.count(), 1);
}

// The session ends the program (an ending signal, as at log-out) while the question is open:
// whatever the answer, the program ends as File > Exit does, and the call is kept.
TEST_F(CloseTest, AnEndingSignalDuringTheQuestionKeepsTheCall)
{
    w().show();
    recordHalfASecond();
    QSignalSpy exit(window.get(), &MainWindow::exitRequested);
    QSignalSpy closed(window.get(), &MainWindow::closed);
    whileAsked = [this] { w().exitProgram(); };
    answer = QMessageBox::Discard;
    w().close();
    EXPECT_EQ(exit.count(), 1);
    EXPECT_EQ(closed.count(), 0) << "no shutdown steps";
    EXPECT_TRUE(w().tapevine()->recording().value_or(false))
        << "the recorder completes it when it goes";
    EXPECT_FALSE(placementSaved());
    window.reset();
    EXPECT_EQ(framesOf(folder.path() + QStringLiteral("/Calls/") + QString::fromUtf8(StartName)),
              4000)
        << "kept, complete, under its start name";
}

} // namespace
