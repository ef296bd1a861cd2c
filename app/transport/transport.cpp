#include "app/transport/transport.h"

#include "app/accessibility/announcer.h"
#include "app/calllog/call_log.h"
#include "app/format_seconds.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/joystick_host.h"
#include "app/hosts/media_player_host.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/settings/trigger_assignments.h"
#include "app/transport/newest_call.h"
#include "app/transport/tell_operator.h"
#include "app/transport/transport_keys.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_state.h"

#include <QTimer>

namespace {

// How far Rewind and Forward wind, in milliseconds.
constexpr int WindStep = 5000;

} // namespace

Transport::Transport(const Hosts &hosts, TransportContext context, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_context(std::move(context))
{
}

void Transport::connectHosts(JoystickHost *joystick)
{
    TransportPanel *panel = m_context.panel;
    connect(panel, &TransportPanel::commandClicked, this, &Transport::btnCommandClick);
    connect(panel, &TransportPanel::selectClicked, this,
            [this](SelectButton button) { m_selection.btnSelectClick(button); });
    connect(panel, &TransportPanel::sliderPressed, this,
            [this] { m_position.sldrPlaybackMouseDown(); });
    connect(panel, &TransportPanel::sliderReleased, this,
            [this] { m_position.sldrPlaybackMouseUp(); });
    connect(panel, &TransportPanel::sliderScrolled, this,
            [this] { m_position.sldrPlaybackScroll(); });
    connect(panel, &TransportPanel::stretchMarked, this, [this](int startMs, int endMs) {
        m_selection.sldrPlaybackSelectionDragged(startMs, endMs);
    });
    connect(m_hosts.player, &MediaPlayerHost::StatusTick, this,
            [this] { m_position.StatusTick(); });
    connect(m_hosts.player, &MediaPlayerHost::CommandDone, this,
            [this](int code) { m_position.CommandDone(code); });
    connect(m_context.tmrElapsed, &QTimer::timeout, this, [this] { m_recorder.tmrElapsedTick(); });
    m_position.followPlayer();
    if (joystick)
        connect(joystick, &JoystickHost::buttonPressed, this, &Transport::JoystickButton);
}

void Transport::setMilliseconds(std::function<quint32()> clock)
{
    m_context.milliseconds = std::move(clock);
}

void Transport::setRoomAsker(RoomAsker ask)
{
    m_context.offerRoom = std::move(ask);
}

void Transport::setLocalTime(std::function<QDateTime()> clock)
{
    m_context.localTime = std::move(clock);
}

std::optional<PlayerMode> Transport::playerMode() const
{
    return m_hosts.player->mode();
}

void Transport::pressIfEnabled(TransportCommand command)
{
    if (m_context.state->isEnabled(command))
        btnCommandClick(command);
    else
        announce(m_context.panel, whyNothingHappens(command));
}

QString Transport::whyNothingHappens(std::optional<TransportCommand> command) const
{
    if (m_recorder.Recording()) {
        return command == TransportCommand::Record
                   ? QStringLiteral("Already recording")
                   : QStringLiteral("Recording: Stop ends it first");
    }
    const std::optional<PlayerMode> mode = playerMode();
    if (!mode || *mode == PlayerMode::NotOpen)
        return QStringLiteral("No call is open");
    if (command == TransportCommand::Pause || command == TransportCommand::Stop)
        return QStringLiteral("Nothing is playing");
    if (command == TransportCommand::Play && *mode == PlayerMode::Playing)
        return QStringLiteral("Already playing");
    return QStringLiteral("Not while the call plays");
}

void Transport::btnCommandClick(TransportCommand command)
{
    switch (command) {
    case TransportCommand::Rewind:
    case TransportCommand::Forward:
        wind(command);
        break;
    case TransportCommand::Play:
        play();
        break;
    case TransportCommand::Pause:
        pause();
        break;
    case TransportCommand::Stop:
        stop();
        break;
    case TransportCommand::Record:
        record();
        break;
    }
}

// Winding moves the thumb and tells the player where to go on from. A play goes on from there
// at once, behind a "stop" whose report is not the end of playback; a paused call starts there
// at the next Play. With nothing stopped or playing there is nothing to wind, for Forward as
// for Rewind: the read-out is only refreshed.
void Transport::wind(TransportCommand direction)
{
    TransportPanel &panel = *m_context.panel;
    MediaPlayerHost &player = *m_hosts.player;
    const std::optional<PlayerMode> mode = playerMode();
    const int value = panel.thumb();
    const int end = panel.callLength();
    const int target = direction == TransportCommand::Rewind
                           ? (value > WindStep ? value - WindStep : 0)
                           : (value < end - WindStep ? value + WindStep : end);
    if (mode == PlayerMode::Playing) {
        m_position.playCutShortByCommand();
        programStep(lcTransport, "Stop", [&] { player.command(PlayerCommand::Stop); });
        windTo(target);
        m_position.playOn();
    } else if (mode == PlayerMode::Stopped) {
        windTo(target);
    }
    panel.showPosition(panel.thumb());
}

void Transport::windTo(int ms)
{
    programStep(lcTransport, "From", [&] { m_hosts.player->setFrom(ms); });
    m_context.panel->setThumb(ms);
}

void Transport::play()
{
    programStep(lcTransport, "Play", [&] { m_hosts.player->command(PlayerCommand::Play); });
    if (playerMode() == PlayerMode::Playing) {
        m_context.state->setMode(TransportMode::Play);
        m_position.showPlayerPosition();
    }
}

// The player keeps its position, so the next Play goes on from there. Only a "stop" that went
// through pauses: the report of the play it cut short is then not the end of playback.
void Transport::pause()
{
    if (!programStep(lcTransport, "Stop", [&] { m_hosts.player->command(PlayerCommand::Stop); }))
        return;
    m_position.playCutShortByCommand();
    m_context.state->setMode(TransportMode::Pause);
    m_position.showPlayerPosition();
}

// What the operator is told of a recording that ended comes last, once the transport shows
// where it stands: a message over a running record time and a blinking Record would have the
// operator take the call for one still recording.
void Transport::stop()
{
    std::vector<CallLogMessage> notices;
    if (m_recorder.Recording())
        notices = endRecording();
    if (const std::optional<PlayerMode> mode = playerMode(); mode && *mode != PlayerMode::NotOpen) {
        MediaPlayerHost &player = *m_hosts.player;
        programStep(lcTransport, "Stop", [&] { player.command(PlayerCommand::Stop); });
        programStep(lcTransport, "Prev", [&] { player.command(PlayerCommand::Prev); });
        m_position.showPlayerPosition();
        m_context.state->setMode(TransportMode::Stop);
    }
    tellOperator(m_context, notices);
}

// The new call is listed, highlighted and opened; the read-out goes back to the position.
std::vector<CallLogMessage> Transport::endRecording()
{
    TransportPanel &panel = *m_context.panel;
    CallLog &log = *m_context.callLog;
    EndedCall ended = m_recorder.StopRecording();
    const QString &recorded = ended.name;
    m_context.state->setMode(TransportMode::Stop);
    m_context.tmrElapsed->stop();
    panel.showRecordingEnded();
    CallLibrary &library = log.library();
    library.reload();
    const std::optional<MarkedPart> marked = markedPart(m_marks, ended.leadInMs, ended.lengthMs);
    if (const std::optional<int> row = RecordedCallIndex(library.calls(), recorded)) {
        library.setCurrentRow(*row);
        announce(&panel, QStringLiteral("New call: ") + m_hosts.grid->RowReading(*row));
        // A part marked only at its start runs to the call's end, which the opening measures.
        if (CallEntry *entry = library.current(); entry && marked) {
            entry->SelectionStart = marked->start;
            entry->SelectionEnd = marked->end.value_or(-1);
        }
    }
    log.OpenSelectedCall();
    if (const CallEntry *entry = library.current(); entry && marked) {
        // Kept with the call, as a selection set by hand is: copied first, since keeping it
        // writes the entry.
        const QString name = entry->CallFileName;
        const qint32 start = entry->SelectionStart;
        const qint32 end = entry->SelectionEnd;
        if (const files::SystemDone kept = library.keepSelection(name, start, end); !kept)
            qCWarning(lcTransport)
                << "the marked part of" << name << "cannot be kept:" << kept.error();
        announce(
            &panel,
            QStringLiteral("Marked part selected, %1 seconds").arg(FormatSeconds(end - start)));
    }
    return std::move(ended.notices);
}

void Transport::record()
{
    // The player lets go of the open call; it stays closed if the recording does not start.
    programStep(lcTransport, "Close", [&] { m_hosts.player->command(PlayerCommand::Close); });
    m_marks.clear();
    m_recorder.StartRecording();
    if (!m_recorder.Recording())
        m_context.panel->showPlayerClosed();
}

// A key or a trigger acts only through a button the transport state has enabled, exactly as a
// click on it would.
void Transport::KeyDown(int key)
{
    if (key == MarkKey) {
        mark();
        return;
    }
    const std::optional<TransportButton> button = transportButtonForKey(key);
    if (!button)
        return;
    if (const auto *command = std::get_if<TransportCommand>(&*button))
        pressIfEnabled(*command);
    else if (const SelectButton select = std::get<SelectButton>(*button);
             m_context.panel->isEnabled(select))
        m_selection.btnSelectClick(select);
    else
        announce(m_context.panel, whyNothingHappens(std::nullopt));
}

void Transport::JoystickButton(int button)
{
    // Buttons beyond the four triggers are wired to nothing.
    if (!m_context.triggers || button < 1 || button > int(std::tuple_size_v<TriggerTable>))
        return;
    const qint16 action = (*m_context.triggers)[std::size_t(button - 1)];
    if (action == TriggerMark)
        mark();
    else if (const std::optional<TransportCommand> command = commandForTriggerAction(action))
        pressIfEnabled(*command);
}

void Transport::mark()
{
    TransportPanel &panel = *m_context.panel;
    if (!m_recorder.Recording()) {
        qCDebug(lcTransport) << "mark refused: no call is being recorded";
        announce(&panel, QStringLiteral("Marks only while recording"));
        return;
    }
    const RecordingMarks::Placed placed = m_marks.mark(m_recorder.recordTime());
    panel.showMarks(m_marks.caption());
    announce(&panel, m_marks.spoken(placed));
}
