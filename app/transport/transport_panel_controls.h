#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

class AutoSizeLabel;
class CommandButton;
class QLabel;
class QObject;
class QTimer;
class QWidget;
class RecordTimeDisplay;
class SelectionSlider;

// The controls of the transport panel, each made where the layout puts it, at the size it gives,
// with its design name as its object name; the panel decides what they show.

namespace panel_controls {

// The panel's own grey; it is also the ground of the button pictures, give or take one step.
inline constexpr quint32 PanelGrey = 0x00C0C0C0;

// A caption over a read-out, at its top left in twips; it fits its text.
AutoSizeLabel *captionLabel(QWidget *panel, const char *name, const QString &text, int left,
                            int top);
// A time read-out at its left in twips, on a ground of a Windows colour value &H00BBGGRR&.
QLabel *readout(QWidget *panel, const char *name, int left, quint32 background);
// lblMarks: the marks of the call being recorded, hidden until there are any.
QLabel *marksLabel(QWidget *panel);
// lblCurrent, the same read-out, which draws its figures itself.
RecordTimeDisplay *currentReadout(QWidget *panel, int left, quint32 background);
SelectionSlider *playbackSlider(QWidget *panel);
// btnSelect(0) to btnSelect(4) and btnCommand(0) to btnCommand(5), by index.
std::array<CommandButton *, 5> selectButtons(QWidget *panel);
std::array<CommandButton *, 6> commandButtons(QWidget *panel);
// lblRecord, centred under Record.
AutoSizeLabel *recordLabel(QWidget *panel);
// A blink's timer, 200 ms, stopped.
QTimer *blinkTimer(QObject *panel, const char *name);

// Gives a read-out its ground colour, a Windows colour value &H00BBGGRR&. The ground keeps
// its colour when the read-out is disabled; only the text greys.
void setBackColour(QLabel *label, quint32 bgr);

} // namespace panel_controls
