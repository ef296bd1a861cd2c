// What decides that a recording began: the recorder's own Recording, and a start that left
// the call file open. A recorder of the test's own says what the real one says in every case.
#include "app/calllog/call_log.h"
#include "app/calllog/calls_folder.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/hosts/recorder.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"
#include "platform/player/simulated_player_backend.h"
#include "tests/app/transport/panel_view.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

// How RecordStart ends: with a result, or with a control error; and what Recording reads then.
struct StartOutcome
{
    const char *name;
    // Without a value, RecordStart fails with DISP_E_EXCEPTION and carries error; with one, it
    // returns S_OK and error is not read.
    std::optional<std::int16_t> result;
    HRESULT error;
    // Set apart from the result, since a start can fail and still leave the device running, or
    // report success without recording.
    bool recordingAfter;
    // The verdict the test expects. The scripted recorder never reads it.
    bool started;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const StartOutcome &o, std::ostream *out)
{
    *out << o.name;
}

// Stands in for the recorder control behind RecorderHost. Invoke answers from outcome and keeps
// recording and fileName as live state, so a property read after RecordStart or RecordStop sees
// what that call left.
class ScriptedRecorder : public IDispatch
{
public:
    StartOutcome outcome{};
    bool recording = false;
    QString fileName;
    // Methods in the order they were invoked. Property reads and writes are not entered, so the
    // tests can count starts and stops exactly.
    std::vector<DISPID> calls;

    HRESULT QueryInterface(const IID &, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts, because the fixture owns this object as a member: a Release must never delete
    // it.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT GetIDOfName(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }

    HRESULT Invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                   Variant *result, ExceptionInfo *exception) override
    {
        if (kind == InvokeKind::PropertyGet && member == RecorderHost::Recording) {
            *result = Variant::fromBool(recording);
            return S_OK;
        }
        if (kind == InvokeKind::PropertyGet && member == RecorderHost::FileName) {
            *result = Variant::fromText(fileName);
            return S_OK;
        }
        if (kind == InvokeKind::PropertyPut && member == RecorderHost::FileName) {
            arguments.at(0).toText(&fileName);
            return S_OK;
        }
        if (kind != InvokeKind::Method)
            return DISP_E_MEMBERNOTFOUND;
        // Entered before the member is looked at, so a method the script does not know also shows
        // up in the count.
        calls.push_back(member);
        if (member == RecorderHost::RecordStart) {
            // This comes before the failure branch, so that a start that raises an error can still
            // leave Recording true, as FileNotCreated does.
            recording = outcome.recordingAfter;
            if (!outcome.result) {
                *exception = ExceptionInfo{outcome.error, QStringLiteral("scripted failure")};
                return DISP_E_EXCEPTION;
            }
            *result = Variant::fromI2(*outcome.result);
            return S_OK;
        }
        if (member == RecorderHost::RecordStop) {
            recording = false;
            *result = Variant::fromI2(-1);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

// A transport on its own, with the scripted recorder.
class ScriptedStart : public ::testing::Test
{
protected:
    // The order matters: the simulated backend is active before the player host is made, and the
    // log exists before the transport, whose context takes a pointer to it.
    ScriptedStart()
    {
        player::setActiveBackend(&output);
        // The call file is made in it before the recorder is started.
        QDir(program.path()).mkdir(QStringLiteral("Calls"));
        mci = std::make_unique<MediaPlayerHost>();
        hosts.grid = &grid;
        hosts.player = mci.get();
        hosts.recorder = &recorderHost;
        CallLogContext logContext;
        logContext.callsFolder = CallsFolder(program.path());
        log = std::make_unique<CallLog>(hosts, std::move(logContext));
        TransportContext context;
        context.callsFolder = CallsFolder(program.path());
        context.panel = &panel;
        context.state = &panel.state();
        context.callLog = log.get();
        context.tmrElapsed = &tmrElapsed;
        context.triggers = &triggers;
        // A fixed clock lets the start time be compared exactly, and 777 cannot be mistaken for
        // the 0 expected when nothing started.
        context.milliseconds = [] { return 777u; };
        // Collects the message and answers at once, where a real box would wait for a click.
        context.ask = [this](const CallLogMessage &message) {
            shown.push_back(message);
            return QMessageBox::Ok;
        };
        transport = std::make_unique<Transport>(hosts, std::move(context));
    }
    // Taken down in reverse: the transport was given pointers to the log and the player host, so
    // it goes first. The backend is unset last, while output still exists.
    ~ScriptedStart() override
    {
        transport.reset();
        log.reset();
        mci.reset();
        player::setActiveBackend(nullptr);
    }

    // Captions of the enabled buttons, joined by spaces, so a result of just "Stop" also proves
    // that every other button is disabled.
    QString enabledButtons()
    {
        QStringList names;
        for (CommandButton *button : panelView(panel).btnCommand)
            if (button->isEnabled())
                names << button->text();
        return names.join(u' ');
    }

    player::SimulatedBackend output;
    QTemporaryDir program;
    ScriptedRecorder recorder;
    // Declared after recorder, whose address it takes.
    RecorderHost recorderHost{&recorder};
    Hosts hosts;
    CallGrid grid;
    TransportPanel panel;
    QTimer tmrElapsed;
    TriggerTable triggers{};
    std::vector<CallLogMessage> shown;
    std::unique_ptr<MediaPlayerHost> mci;
    std::unique_ptr<CallLog> log;
    std::unique_ptr<Transport> transport;
};

class StartConfirmation : public ScriptedStart, public ::testing::WithParamInterface<StartOutcome>
{
};

TEST_P(StartConfirmation, OnlyAStartWithItsFileShowsARecording)
{
    const StartOutcome &o = GetParam();
    recorder.outcome = o;
    transport->recorder().StartRecording();
    EXPECT_EQ(recorder.calls.front(), RecorderHost::RecordStart);
    EXPECT_EQ(tmrElapsed.isActive(), o.started);
    EXPECT_EQ(enabledButtons(), o.started ? QStringLiteral("Stop") : QStringLiteral("Record"));
    EXPECT_EQ(panelView(panel).lblCurrentCaption->text(),
              o.started ? QStringLiteral("Record Time") : QStringLiteral("Current Position"));
    EXPECT_EQ(transport->recorder().recordingStartedAt(), o.started ? 777u : 0u);
    // A device left running without a file is ended at once; nothing else is stopped.
    const bool ended = o.recordingAfter && !o.started;
    // NoFormatChunk leaves the device running without a started recording, so RecordStart is
    // followed by RecordStop: two calls. FileOpen and NoDevice both end with RecordStart alone.
    EXPECT_EQ(recorder.calls.size(), ended ? 2u : 1u);
    if (ended) {
        EXPECT_EQ(recorder.calls.back(), RecorderHost::RecordStop);
    }
    // Holds for the ended cases too, because RecordStop clears the flag.
    EXPECT_EQ(recorder.recording, o.started);
    // A start that failed says so, and why.
    ASSERT_EQ(shown.size(), o.started ? 0u : 1u);
    // The size asserted above guarantees that shown[0] exists here.
    if (!o.started) {
        EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
        EXPECT_EQ(shown[0].title, QStringLiteral("Ondavox"));
        EXPECT_EQ(shown[0].buttons, QMessageBox::Ok);
    }
}

// The last argument turns each case's name into the end of its test name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartConfirmation,
    ::testing::Values(
        StartOutcome{"FileOpen", std::int16_t(-1), S_OK, true, true},
        // The format chunk could not be written: the device runs into no file.
        StartOutcome{"NoFormatChunk", std::int16_t(0), S_OK, true, false},
        StartOutcome{"FileNotCreated", std::nullopt, controlError(1005), true, false},
        StartOutcome{"NoDevice", std::nullopt, controlError(1001), false, false},
        StartOutcome{"DeviceDoesNotStart", std::nullopt, controlError(1003), false, false},
        // What the recorder reports decides, not what RecordStart returned.
        StartOutcome{"SaysStartedButIsNotRecording", std::int16_t(-1), S_OK, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A second recording is never started over the first.
TEST_F(ScriptedStart, NothingStartsWhileRecording)
{
    // Set directly, as if a call were already running, so calls stays empty unless StartRecording
    // itself invokes something.
    recorder.recording = true;
    recorder.fileName = QStringLiteral("/elsewhere/NEW » 961231235959 .wav");
    transport->recorder().StartRecording();
    EXPECT_TRUE(recorder.calls.empty());
    // An unchanged name shows that the attempt ended before a new call file was handed to the
    // recorder.
    EXPECT_EQ(recorder.fileName, QStringLiteral("/elsewhere/NEW » 961231235959 .wav"));
    EXPECT_FALSE(tmrElapsed.isActive());
    EXPECT_TRUE(shown.empty()) << "the button is disabled while recording: nothing to say";
}

} // namespace
