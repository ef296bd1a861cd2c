// A play that ends because the sound output went away under it: the transport shows the stopped
// look at the position heard last, the operator is told once why, and Record works as it does
// after any play.
#include "app/format_seconds.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/log_capture.h"

#include <ostream>
#include <string>

namespace {

class PlaybackLost;

struct LostCase
{
    const char *name;
    void (PlaybackLost::*lose)();
    // Where the player stands once the play is lost, and what the operator reads.
    int at;
    const char *told;
};

void PrintTo(const LostCase &c, std::ostream *out)
{
    *out << c.name;
}

class PlaybackLost : public TransportTest, public ::testing::WithParamInterface<LostCase>
{
public:
    void SetUp() override
    {
        TransportTest::SetUp();
        addLongCall();
        start();
        pick(0);
    }

    // F8, and the server goes three seconds into the play.
    void serverGoesDuringThePlay()
    {
        transport().KeyDown(Qt::Key_F8);
        pass(3000);
        output.loseServer();
        pass(0);
    }
    // The same with a selection played.
    void serverGoesDuringPlaySelection()
    {
        transport().KeyDown(Qt::Key_F3);
        pass(3000);
        output.loseServer();
        pass(0);
    }
    // The server goes, and before its report is handled the operator lets go of the thumb
    // further on: the seek's play finds no server.
    void serverGoneBeforeASeek()
    {
        transport().KeyDown(Qt::Key_F8);
        pass(3000);
        output.loseServer();
        transport().position().sldrPlaybackMouseDown();
        panelView(panel()).sldrPlayback->setValue(20000);
        transport().position().sldrPlaybackMouseUp();
        pass(0);
    }
    // The same with Forward.
    void serverGoneBeforeForward()
    {
        transport().KeyDown(Qt::Key_F8);
        pass(3000);
        output.loseServer();
        click(TransportCommand::Forward);
        pass(0);
    }
};

TEST_P(PlaybackLost, GivesTheStopLookTellsOnceAndRecordWorks)
{
    LogCapture log("ondavox.transport");
    (this->*GetParam().lose)();

    EXPECT_EQ(enabledButtons(), StopLook);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    EXPECT_EQ(w().MCI1()->mediaPosition(), GetParam().at);
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), GetParam().at);
    EXPECT_EQ(panelView(panel()).lblCurrent->text(), FormatSeconds(GetParam().at));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                                        QString::fromUtf8(GetParam().told), QMessageBox::Ok,
                                        QMessageBox::Ok}));
    EXPECT_EQ(log.lines().filter(QStringLiteral("playback stopped")).size(), 1)
        << log.lines().join(u'\n').toStdString();

    // Nothing more is said while the server stays away, whatever the operator tries.
    transport().KeyDown(Qt::Key_F8);
    pass(1000);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(enabledButtons(), StopLook);

    // The server back, the next call records, and after it the call plays again.
    output.setServerAvailable(true);
    transport().KeyDown(Qt::Key_F11);
    EXPECT_TRUE(recording());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));
    capture(8000);
    clock += 1000;
    transport().KeyDown(Qt::Key_Escape);
    EXPECT_FALSE(recording());
    EXPECT_EQ(enabledButtons(), StopLook);
    transport().KeyDown(Qt::Key_F8);
    EXPECT_EQ(enabledButtons(), PlayLook);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, PlaybackLost,
    ::testing::Values(
        LostCase{"ServerGoesDuringThePlay", &PlaybackLost::serverGoesDuringThePlay, 3000,
                 "Playback stopped at 3.0 seconds: the sound server went away."},
        LostCase{"ServerGoesDuringPlaySelection", &PlaybackLost::serverGoesDuringPlaySelection,
                 3000, "Playback stopped at 3.0 seconds: the sound server went away."},
        LostCase{"ServerGoneBeforeASeek", &PlaybackLost::serverGoneBeforeASeek, 3000,
                 "Playback stopped at 3.0 seconds: no sound server could be reached "
                 "(simulated)."},
        LostCase{"ServerGoneBeforeForward", &PlaybackLost::serverGoneBeforeForward, 3000,
                 "Playback stopped at 3.0 seconds: no sound server could be reached "
                 "(simulated)."}),
    [](const auto &info) { return std::string(info.param.name); });

// A call file that can no longer be read to the end of the play says so, not that the server
// went.
TEST_F(PlaybackLost, AFileCutShortUnderThePlaySaysSo)
{
    ASSERT_TRUE(QFile::resize(pathOf(QStringLiteral("Caller» 960717143005 µ60000.wav")),
                              44 + 8000 * 2 * 2)); // two seconds of the sixty are left
    transport().KeyDown(Qt::Key_F8);
    pass(5000);
    EXPECT_EQ(enabledButtons(), StopLook);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Playback stopped at 2.0 seconds: the file could not be read any "
                             "further."));
}

} // namespace
