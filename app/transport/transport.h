#pragma once

#include "app/hosts/hosts.h"
#include "app/hosts/player_mode.h"
#include "app/transport/call_recorder.h"
#include "app/transport/playback_position.h"
#include "app/transport/recording_marks.h"
#include "app/transport/selection_buttons.h"
#include "app/transport/transport_buttons.h"
#include "app/transport/transport_context.h"

#include <QObject>

#include <vector>

class JoystickHost;

// The transport's handlers: the six transport buttons, the function keys and the hardware
// triggers, with the record time in its call recorder, the five selection buttons in its
// selection buttons, and the playback slider and the player's two notifications in its playback
// position. Where the transport stands is kept by the transport state: the handlers give it
// its mode, and the keys and the triggers ask it which commands can be given.
//
// Every step that drives a host and fails is skipped, and the handler goes on with its next
// step; the operator hears only of what ends a recording or a play against the operator's
// wish, once the look shows where the transport stands. Everything runs on the GUI thread: the
// player's notifications arrive as events of their own, after the handler that caused them has
// returned.
class Transport : public QObject
{
    Q_OBJECT
public:
    Transport(const Hosts &hosts, TransportContext context, QObject *parent = nullptr);

    // Connects the panel's buttons and slider, the player's notifications, tmrElapsed and the
    // joystick's button events to the handlers below.
    void connectHosts(JoystickHost *joystick);

    // Clocks other than the system's, for a test that needs to say what time it is.
    void setMilliseconds(std::function<quint32()> clock);
    void setLocalTime(std::function<QDateTime()> clock);
    void setRoomAsker(RoomAsker ask);

    CallRecorder &recorder() { return m_recorder; }
    // The slider, the player's notifications and the flags that pass over the reports the
    // program causes itself.
    PlaybackPosition &position() { return m_position; }

    // A click on a transport button: Rewind, Forward, Play, Pause, Stop or Record. Also run by
    // the keys and the triggers.
    void btnCommandClick(TransportCommand command);
    // A transport button pressed for the operator, as a click on it: nothing when the
    // transport state has it disabled, but a screen reader is told why.
    void pressIfEnabled(TransportCommand command);

    // A key pressed in the main window, by its Qt key code; shift, control and alt do not
    // matter. A key of the transport clicks its button if that button is enabled; the mark key
    // marks.
    void KeyDown(int key);
    // A hardware trigger (a joystick button, from 1): the action assigned to it clicks its
    // transport button if that button is enabled, or marks.
    void JoystickButton(int button);
    // The mark key or a trigger on Mark: while a call records, the start of its good part at
    // the first press, its end at the second, a new start at the third; shown under the record
    // time and said. The call opens after Stop with the marked part as its selection. Between
    // recordings nothing is marked, and a screen reader is told why.
    void mark();

private:
    // The player's Mode; none when it cannot be read.
    std::optional<PlayerMode> playerMode() const;
    // Why a command, or a selection button where none is given, can do nothing now, in words
    // for a listener who cannot see its button dimmed.
    QString whyNothingHappens(std::optional<TransportCommand> command) const;
    // The parts of the transport buttons' handler.
    void wind(TransportCommand direction);
    void windTo(int ms);
    void play();
    void pause();
    void stop();
    // What the operator is to be told of the call, once the transport has left its look.
    std::vector<CallLogMessage> endRecording();
    void record();

    const Hosts &m_hosts;
    TransportContext m_context;
    CallRecorder m_recorder{m_hosts, m_context};
    PlaybackPosition m_position{m_hosts, m_context};
    SelectionButtons m_selection{m_hosts, m_context, m_position};
    // The marks of the recording that runs, or of the last one until the next starts.
    RecordingMarks m_marks;
};
