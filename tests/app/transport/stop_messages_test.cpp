// What Stop tells the operator about the call just ended comes once the recording's look has
// gone: the stopped look, the record time stopped, the new call listed and open, so the time
// does not run on and Record does not blink behind the message.
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"

#include <QTableView>
#include <QTimer>

#include <optional>
#include <ostream>
#include <string>

namespace {

// What the panel shows at a moment.
struct Moment
{
    QString enabled;
    bool recordTimeRuns = false;
    QString caption;
    QString current;
    bool recording = false;
    std::optional<PlayerMode> mode;
    int listed = 0;

    friend bool operator==(const Moment &, const Moment &) = default;
};

void PrintTo(const Moment &m, std::ostream *out)
{
    *out << "{\"" << m.enabled.toStdString() << "\", record time "
         << (m.recordTimeRuns ? "running" : "stopped") << ", \"" << m.caption.toStdString()
         << "\" \"" << m.current.toStdString() << "\", "
         << (m.recording ? "recording" : "not recording") << ", mode "
         << (m.mode ? int(*m.mode) : 0) << ", " << m.listed << " listed}";
}

class StopMessages;

struct StopCase
{
    const char *name;
    // What happens to the call while it records.
    void (StopMessages::*during)();
    const char *told;
};

void PrintTo(const StopCase &c, std::ostream *out)
{
    *out << c.name;
}

class StopMessages : public TransportTest, public ::testing::WithParamInterface<StopCase>
{
public:
    Moment moment()
    {
        return Moment{enabledButtons(),
                      w().tmrElapsed().isActive(),
                      caption(),
                      panelView(panel()).lblCurrent->text(),
                      recording(),
                      w().MCI1()->mode(),
                      w().G1()->view()->model()->rowCount()};
    }

    // The sound server goes for three seconds of the call.
    void inputMissing()
    {
        wave.serverGone();
        for (int i = 0; i < 30; ++i) {
            wave.advanceClock(102);
            capture(816);
            tick();
        }
        wave.serverBack();
        for (int i = 0; i < 12; ++i)
            tickWithInput();
    }
    // The calls folder goes under the call: it is saved in the spool.
    void folderGone() { ASSERT_TRUE(QDir(callsFolder()).removeRecursively()); }
};

TEST_P(StopMessages, ComeOnceTheRecordingsLookHasGone)
{
    start();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    (this->*GetParam().during)();
    ASSERT_TRUE(shown.empty());

    std::optional<Moment> atMessage;
    whileAsked = [&] {
        if (!atMessage)
            atMessage = moment();
    };
    click(TransportCommand::Stop);
    whileAsked = nullptr;

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(GetParam().told)))
        << shown[0].text.toStdString();
    const Moment after = moment();
    EXPECT_FALSE(after.recordTimeRuns);
    EXPECT_EQ(after.enabled, StopLook);
    EXPECT_EQ(after.caption, QStringLiteral("Current Position"));
    EXPECT_EQ(after.listed, 1);
    EXPECT_EQ(after.mode, PlayerMode::Stopped) << "the new call is open";
    ASSERT_TRUE(atMessage);
    EXPECT_EQ(*atMessage, after);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, StopMessages,
    ::testing::Values(StopCase{"InputMissing", &StopMessages::inputMissing,
                               "Input was missing for 3.1 seconds of this call"},
                      StopCase{"FolderGone", &StopMessages::folderGone,
                               "was gone when the call ended"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
