#pragma once

#include "app/transport/auto_size_label.h"
#include "app/transport/command_button.h"
#include "app/transport/selection_slider.h"
#include "app/transport/transport_pictures.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <array>
#include <functional>

// pnlControl: the lower panel of the main window with the three time read-outs, the playback
// slider, the selection row, the transport row and the recording format. The panel lays out and
// paints its controls and blinks the Play and Record buttons; what the buttons do belongs to
// whoever connects them. It starts with the stopped look of a program that has no call open:
// only Record lit and enabled, no blinking, the position controls off.
class TransportPanel : public QFrame
{
    Q_OBJECT
public:
    // Transport buttons and selection buttons by index.
    enum Command { Rewind, Forward, Play, Pause, Stop, Record };
    enum Select { PlaySelection, SetStart, SetEnd, None, All };

    explicit TransportPanel(QWidget *parent = nullptr);

    // The twelve pictures; the buttons show copies of them.
    const TransportPictures pictures;

    // The captions fit their text, as the read-outs' captions did.
    AutoSizeLabel *const lblTotalCaption;
    AutoSizeLabel *const lblCurrentCaption;
    AutoSizeLabel *const lblSelectionCaption;
    QLabel *const lblTotal;
    QLabel *const lblCurrent;
    QLabel *const lblSelection;
    SelectionSlider *const sldrPlayback;
    const std::array<CommandButton *, 5> btnSelect;
    const std::array<CommandButton *, 6> btnCommand;
    // Set its text through this type: the label then fits the text, centred under Record.
    AutoSizeLabel *const lblRecord;

    // 200 ms each, stopped until the transport look starts them.
    QTimer *const tmrPlayBlink;
    QTimer *const tmrRecordBlink;

    // How the stopped look learns whether the media player has a file open: the player's Mode
    // (524 none open, 525 stopped, 526 playing). The reader may throw AutomationError. Without
    // one the player counts as empty.
    void setPlayerModeReader(std::function<int()> reader) { m_playerMode = std::move(reader); }
    const std::function<int()> &playerModeReader() const { return m_playerMode; }

public slots:
    // The blink ticks, each switching its button between lit and dimmed.
    void playBlinkTick();
    void recordBlinkTick();

private:
    std::function<int()> m_playerMode;
};

// Gives a read-out its ground colour, a Windows colour value &H00BBGGRR&. The ground keeps
// its colour when the read-out is disabled; only the text greys.
void setBackColour(QLabel *label, quint32 bgr);
// The ground colour a read-out shows.
QColor backColour(const QLabel *label);

// The panel as it looks now, at its own size, for screenshots; works on the offscreen
// platform and for a panel never shown.
QImage renderTransportPanel(TransportPanel &panel);
