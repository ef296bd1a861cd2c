#pragma once

#include "app/calllog/opened_call.h"
#include "app/hosts/player_mode.h"
#include "app/transport/transport_buttons.h"
#include "app/transport/transport_pictures.h"
#include "app/transport/transport_state.h"
#include "platform/shape/call_shape.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPalette>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AutoSizeLabel;
class CommandButton;
class InputLevelBar;
class QLabel;
class QTimer;
class RecordTimeDisplay;
class SelectionSlider;

// pnlControl: the lower panel of the main window with the three time read-outs, the playback
// slider, the selection row, the transport row and the recording format. The panel is the one
// place that knows what it shows: it lays out and paints its controls, blinks the Play and
// Record buttons and paints the transport state on the six transport buttons, and offers what
// the program means to show. What the buttons do belongs to whoever listens to its signals;
// which of them can be pressed, to the transport state. It starts with the stopped look of a
// program that has no call open: only Record lit and enabled, no blinking, the position
// controls off.
class TransportPanel : public QFrame
{
    Q_OBJECT
public:
    // A panel over a transport state of its own.
    explicit TransportPanel(QWidget *parent = nullptr);
    // A panel that paints the given transport state, which outlives it.
    TransportPanel(TransportState &state, QWidget *parent);

    // The transport state the six transport buttons paint.
    TransportState &state() const { return m_state; }

    // The twelve pictures; the buttons show copies of them.
    const TransportPictures &pictures() const { return m_pictures; }

    // How the state's Stop learns whether the media player has a file open (see
    // TransportState::setPlayerModeReader).
    void setPlayerModeReader(std::function<std::optional<PlayerMode>()> reader)
    {
        m_state.setPlayerModeReader(std::move(reader));
    }

    // Gives the transport state a mode, which the buttons then show: an enabled button lit, a
    // disabled one dimmed, Play blinking in the play look and Record in the record look.
    void setTransportMode(TransportMode mode);
    // Off switches the slider, the six time labels and the five selection buttons off and
    // clears the slider's selection; on switches them on and leaves the selection as it is.
    void enablePositionControls(PositionControls state);
    // Whether a selection button can be pressed: keys act only through enabled ones.
    bool isEnabled(SelectButton button) const;
    // A click on a transport button, as the mouse gives it: nothing when it is disabled.
    void click(TransportCommand command);

    // A call opened in the player, stopped at its start: the stopped look with Play lit and
    // enabled, the position 0.0, the total
    // length, the position controls on, the thumb at the start and the call's selection drawn
    // and measured (a selection the slider refuses leaves the one drawn before).
    void showOpenedCall(const OpenedCall &call);
    // The player let go of its call: the stopped look with Play dimmed and disabled, the
    // position controls off and the thumb at the start.
    void showPlayerClosed();

    // The thumb on the open call, in milliseconds, and the call's length it runs to.
    int thumb() const;
    void setThumb(int ms);
    int callLength() const;
    // The position read-out, in seconds with one decimal.
    void showPosition(int ms);
    // The selection the slider draws, and its length in lblSelection. A negative start or
    // length is refused, and false says so.
    bool setSelectionStart(int ms);
    bool setSelectionLength(int ms);
    int selectionLength() const;
    void showSelectionLength();
    // The open call's shape along the slider's track, null for none; and its loudness, told in
    // the tooltip of the total length, empty for none.
    void showCallShape(std::shared_ptr<const shape::CallShape> shape);
    void showLoudness(const QString &text);
    // Whether a shape is shown, and the loudness told, for a caller that waits for them.
    bool showsCallShape() const;
    QString loudnessShown() const;

    // A recording began: the position controls off, Total Length and Selection Length empty,
    // the thumb at the start, the record look with Record blinking on the record time, and the
    // record time on its light red ground under "Record Time".
    void showRecordingStarted();
    // The record time, with two decimals, shown at every record-time tick (102 ms); every
    // second one also blinks Record, about every 200 ms.
    void showRecordTime(quint32 ms);
    // The input level on barInputLevel, between calls as while one records, 0 to 32767, with
    // the clip mark when it clipped lately; and the bar left empty, no input being read.
    void showInputLevel(int level, bool clipped);
    void hideInputLevel();
    // A warning in place of "Record Time", in its colours; the caption's own look again, with
    // "Record Time"; and its own look alone, the text left to what comes next.
    void showRecordingWarning(const QString &text, const QColor &ground, const QColor &textColour);
    void showRecordTimeCaption();
    void clearRecordingWarning();
    // The recording ended: "Current Position" again, 0.00 on light green, both disabled, and
    // the marks gone.
    void showRecordingEnded();
    // The marks of the call being recorded, under the record time; an empty text hides them.
    void showMarks(const QString &text);
    // The recording format, under Record: its caption, and for a screen reader in words.
    void showRecordingFormat(const QString &caption, const QString &inWords);

signals:
    void commandClicked(TransportCommand command);
    void selectClicked(SelectButton button);
    // A mouse button pressed on the slider and released there, and the thumb moved by the
    // operator.
    void sliderPressed();
    void sliderReleased();
    void sliderScrolled();
    // A stretch of the call marked with a Shift drag along the slider, startMs before endMs;
    // the thumb has not moved.
    void stretchMarked(int startMs, int endMs);

public slots:
    // The blink ticks, each switching its button between lit and dimmed.
    void playBlinkTick();
    void recordBlinkTick();

private:
    enum class Picture { Lit, Dimmed };
    // What blinks Record in the record look: its own timer, or the record time of a recording.
    enum class RecordBlink { OwnTimer, OnRecordTime };
    static constexpr int RecordTimesPerBlink = 2;

    CommandButton *button(TransportCommand command) const;
    void showPicture(TransportCommand command, Picture picture);
    // The look of the state's mode on the buttons whose enabled state it decided, and the
    // blinks of the mode.
    void paintState(TransportCommands decided);
    void blinkRecordOn(RecordBlink blink);
    void connectControls();
    // What a screen reader reads of the panel and the order Tab takes through it.
    void makeReadable();
    // The transport's state in the words a screen reader says.
    QString stateShown() const;
    // Says the state when it differs from the one said before.
    void sayStateChange();

    TransportState &m_state;
    const TransportPictures m_pictures;
    // What was last said of the transport's state.
    QString m_stateSaid;

    // The captions fit their text, as the read-outs' captions did.
    AutoSizeLabel *const lblTotalCaption;
    AutoSizeLabel *const lblCurrentCaption;
    AutoSizeLabel *const lblSelectionCaption;
    QLabel *const lblTotal;
    RecordTimeDisplay *const lblCurrent;
    QLabel *const lblSelection;
    SelectionSlider *const sldrPlayback;
    const std::array<CommandButton *, SelectButtonCount> btnSelect;
    const std::array<CommandButton *, TransportCommandCount> btnCommand;
    // Fits its text, centred under Record.
    AutoSizeLabel *const lblRecord;
    // Under the transport row, clear of the slider and the call's shape on it.
    InputLevelBar *const barInputLevel;
    // Over the slider, which shows nothing while a call records.
    QLabel *const lblMarks;

    // 200 ms each, stopped until the transport look starts them.
    QTimer *const tmrPlayBlink;
    QTimer *const tmrRecordBlink;

    // Record times still to be shown before the next blink of a recording; 0 when the record
    // time blinks nothing.
    int m_recordTimesToBlink = 0;
    // lblCurrentCaption's own look, kept while a warning is shown in its place.
    bool m_warningShown = false;
    QPalette m_captionPalette;
    bool m_captionOwnPalette = false;
    bool m_captionFilled = false;
};

// The ground colour a read-out shows.
QColor backColour(const QLabel *label);

// The panel as it looks now, at its own size, for screenshots; works on the offscreen
// platform and for a panel never shown.
QImage renderTransportPanel(TransportPanel &panel);
