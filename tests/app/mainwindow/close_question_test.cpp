// The window's close box while a call records: the operator is asked first, and the answer
// decides: go on recording (the default), keep the call and close, or discard it and close.
#include "app/calllog/call_log_message.h"
#include "app/hosts/joystk1.h"
#include "app/mainwindow/main_window.h"
#include "app/transport/transport.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString StartName = QStringLiteral("NEW » 961231235959 .wav");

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

sf_count_t framesOf(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

class CloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        settings_store::setFolder(config.path());
        w = std::make_unique<MainWindow>(folder.path());
        w->transport->setMilliseconds([this] { return clock; });
        w->transport->setLocalTime(
            [] { return QDateTime(QDate(1996, 12, 31), QTime(23, 59, 59)); });
        w->ask = [this](const CallLogMessage &message) {
            asked.push_back(message);
            if (whileAsked)
                whileAsked();
            return answer;
        };
    }
    void TearDown() override
    {
        w.reset();
        settings_store::setFolder(QString());
        wavein::setActiveDriver(nullptr);
    }

    // Half a second of the default 8000 Hz, 8-bit mono, recorded as Record records it.
    void recordHalfASecond()
    {
        w->transport->btnCommandClick(Transport::Record);
        sim.step(4000);
        QCoreApplication::sendPostedEvents();
        clock += 500;
    }
    QStringList callFiles() const
    {
        return QDir(w->callsFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    static bool placementSaved()
    {
        return !settings_store::ReadSection(QStringLiteral("Ondavox"), QStringLiteral("Display"))
                    .isEmpty();
    }

    wavein::SimulatedDriver sim;
    ProgramFolder folder;
    QTemporaryDir config;
    quint32 clock = 1000;
    std::vector<CallLogMessage> asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // What happens while the question is open.
    std::function<void()> whileAsked;
    std::unique_ptr<MainWindow> w;
};

class CloseQuestion : public CloseTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(CloseQuestion, TheAnswerDecidesWhatBecomesOfTheCall)
{
    const AnswerCase &c = GetParam();
    answer = c.answer;
    ASSERT_TRUE(w->tapevine());
    w->show();
    recordHalfASecond();
    ASSERT_TRUE(w->tapevine()->recording());
    QSignalSpy closed(w.get(), &MainWindow::closed);

    w->close();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Ondavox"));
    EXPECT_EQ(asked[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(asked[0].defaultButton, QMessageBox::Cancel) << "the default loses nothing";
    EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
    EXPECT_EQ(w->isVisible(), !c.closes);
    EXPECT_EQ(w->tapevine()->recording(), !c.closes);
    EXPECT_EQ(w->tmrElapsed.isActive(), !c.closes);
    EXPECT_EQ(w->Joystk1->isEnabled(), !c.closes);
    EXPECT_EQ(placementSaved(), c.closes);
    EXPECT_EQ(callFiles(), c.left ? QStringList{QString::fromUtf8(c.left)} : QStringList{});
    if (c.left && c.closes) {
        EXPECT_EQ(framesOf(w->callsFolder() + u'/' + QString::fromUtf8(c.left)), 4000)
            << "complete, every frame";
    }
    if (!c.closes) {
        // The recording goes on, and what comes is kept.
        sim.step(4000);
        QCoreApplication::sendPostedEvents();
        w->transport->btnCommandClick(Transport::Stop);
        EXPECT_EQ(callFiles(), QStringList{QStringLiteral("NEW » 961231235959 µ500.wav")});
        EXPECT_EQ(framesOf(w->callsFolder() + QStringLiteral("/NEW » 961231235959 µ500.wav")),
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
    w->show();
    QSignalSpy closed(w.get(), &MainWindow::closed);
    w->close();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(closed.count(), 1);
}

// The session ends the program (an ending signal, as at log-out) while the question is open:
// whatever the answer, the program ends as File > Exit does, and the call is kept.
TEST_F(CloseTest, AnEndingSignalDuringTheQuestionKeepsTheCall)
{
    w->show();
    recordHalfASecond();
    QSignalSpy exit(w.get(), &MainWindow::exitRequested);
    QSignalSpy closed(w.get(), &MainWindow::closed);
    whileAsked = [this] { w->exitProgram(); };
    answer = QMessageBox::Discard;
    w->close();
    EXPECT_EQ(exit.count(), 1);
    EXPECT_EQ(closed.count(), 0) << "no shutdown steps";
    EXPECT_TRUE(w->tapevine()->recording()) << "the recorder completes it when it goes";
    EXPECT_FALSE(placementSaved());
    w.reset();
    EXPECT_EQ(framesOf(folder.path() + QStringLiteral("/Calls/") + StartName), 4000)
        << "kept, complete, under its start name";
}

} // namespace
