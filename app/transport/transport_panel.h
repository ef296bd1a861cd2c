#pragma once

#include "app/calllog/opened_call.h"
#include "app/hosts/player_mode.h"
#include "app/transport/transport_buttons.h"
#include "app/transport/transport_pictures.h"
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
class QLabel;
class QTimer;
class RecordTimeDisplay;
class SelectionSlider;

// pnlControl: the lower panel of the main window with the three time read-outs, the playback
// slider, the selection row, the transport row and the recording format. The panel is the one
// place that knows what it shows: it lays out and paints its controls, blinks the Play and
// Record buttons and gives them the look of a mode, and offers what the program means to show.
// What the buttons do belongs to whoever listens to its signals. It starts with the stopped
// look of a program that has no call open: only Record lit and enabled, no blinking, the
// position controls off.
class TransportPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TransportPanel(QWidget *parent = nullptr);

    // The twelve pictures; the buttons show copies of them.
    const TransportPictures &pictures() const { return m_pictures; }

    // How the stopped look learns whether the media player has a file open: the player's Mode,
    // none when it cannot be read. Without a reader the player counts as empty.
    void setPlayerModeReader(std::function<std::optional<PlayerMode>()> reader)
    {
        m_playerMode = std::move(reader);
    }

    // The transport state lives only in the look of the six transport buttons: which are
    // enabled and which show their lit picture. Play, Pause, Stop and Record each have their
    // look; Rewind and Forward leave the look as it is. The stopped look asks the player mode
    // reader whether a call is open, and only then lights and enables Play.
    void setTransportMode(TransportMode mode);
    // Off switches the slider, the six time labels and the five selection buttons off and
    // clears the slider's selection; on switches them on and leaves the selection as it is.
    void enablePositionControls(PositionControls state);
    // Whether a button can be pressed: keys and triggers act only through enabled ones.
    bool isEnabled(TransportCommand command) const;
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
    // The input level of the recording on the slider's track, 0 to 32767, with the clip mark
    // when it clipped lately; and the meter taken away.
    void showInputLevel(int level, bool clipped);
    void hideInputLevel();
    // A warning in place of "Record Time", in its colours; the caption's own look again, with
    // "Record Time"; and its own look alone, the text left to what comes next.
    void showRecordingWarning(const QString &text, const QColor &ground, const QColor &textColour);
    void showRecordTimeCaption();
    void clearRecordingWarning();
    // The recording ended: "Current Position" again, 0.00 on light green, both disabled.
    void showRecordingEnded();
    // The recording format, under Record.
    void showRecordingFormat(const QString &text);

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
    void look(TransportCommand command, Picture picture, bool enabled);
    void showPicture(TransportCommand command, Picture picture);
    void playLook();
    void pauseLook();
    void stopLook();
    void recordLook(RecordBlink blink);
    void connectControls();
    // What a screen reader reads of the panel and the order Tab takes through it.
    void makeReadable();
    // The transport's state as the look shows it, in the words a screen reader says.
    QString stateShown() const;
    // Says the state the look shows now when it differs from the one before.
    void sayStateChange(const QString &before);

    const TransportPictures m_pictures;
    std::function<std::optional<PlayerMode>()> m_playerMode;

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
