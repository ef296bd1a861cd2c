#include "app/transport/transport_panel_controls.h"

#include "app/transport/auto_size_label.h"
#include "app/transport/colour.h"
#include "app/transport/command_button.h"
#include "app/transport/record_time_display.h"
#include "app/transport/selection_slider.h"
#include "app/twips.h"

#include <QLabel>
#include <QPalette>
#include <QTimer>

namespace {

constexpr int BlinkIntervalMs = 200;

// A control of the panel that stands where the layout put it, at the size it gave: fixed, so a
// new text or picture only repaints it and never asks the panel to lay out its labels again.
void place(QWidget *control, const QRect &rect)
{
    control->setGeometry(rect);
    control->setFixedSize(rect.size());
}

} // namespace

namespace panel_controls {

// Gives a read-out its ground colour, a Windows colour value &H00BBGGRR&. The ground keeps
// its colour when the read-out is disabled; only the text greys.
void setBackColour(QLabel *label, quint32 bgr)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::Window, bgrColour(bgr));
    label->setPalette(palette);
}

AutoSizeLabel *captionLabel(QWidget *panel, const char *name, const QString &text, int left,
                            int top)
{
    auto *label = new AutoSizeLabel(text, QPoint(twipsToPixels(left), twipsToPixels(top)),
                                    AutoSizeLabel::Anchor::TopLeft, panel);
    label->setObjectName(QLatin1String(name));
    return label;
}

template <typename Label>
Label *readoutAs(QWidget *panel, const char *name, int left, quint32 background)
{
    auto *label = new Label(panel);
    label->setText(QStringLiteral("00.00"));
    label->setObjectName(QLatin1String(name));
    place(label, twipsRect(left, 330, 1215, 285));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    setBackColour(label, background);
    label->setAutoFillBackground(true);
    return label;
}

QLabel *readout(QWidget *panel, const char *name, int left, quint32 background)
{
    return readoutAs<QLabel>(panel, name, left, background);
}

RecordTimeDisplay *currentReadout(QWidget *panel, int left, quint32 background)
{
    return readoutAs<RecordTimeDisplay>(panel, "lblCurrent", left, background);
}

QLabel *marksLabel(QWidget *panel)
{
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("lblMarks"));
    // Under the record time, on its ground, over the middle of the slider, which has no call to
    // show while one records.
    place(label, twipsRect(1785, 720, 2205, 255));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    setBackColour(label, LightRed);
    label->setAutoFillBackground(true);
    label->hide();
    return label;
}

SelectionSlider *playbackSlider(QWidget *panel)
{
    auto *slider = new SelectionSlider(panel);
    slider->setObjectName(QStringLiteral("sldrPlayback"));
    place(slider, twipsRect(120, 660, 5535, 375));
    // Filled with the panel's grey, it paints the whole of its rectangle, so a change on it
    // repaints only the slider.
    slider->setAutoFillBackground(true);
    slider->setRange(0, 0);
    return slider;
}

CommandButton *selectButton(QWidget *panel, int index, const QString &caption, int left, int width)
{
    auto *button = new CommandButton(panel);
    button->setObjectName(QStringLiteral("btnSelect(%1)").arg(index));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    place(button, twipsRect(left, 1140, width, 300));
    return button;
}

std::array<CommandButton *, 5> selectButtons(QWidget *panel)
{
    // By index; on the panel they stand Set Start, None, Play Selection, All, Set End.
    return {
        selectButton(panel, 0, QStringLiteral("Play Selection"), 2040, 1755),
        selectButton(panel, 1, QStringLiteral("Set Start"), 300, 900),
        selectButton(panel, 2, QStringLiteral("Set End"), 4650, 900),
        selectButton(panel, 3, QStringLiteral("None"), 1170, 900),
        selectButton(panel, 4, QStringLiteral("All"), 3780, 900),
    };
}

CommandButton *commandButton(QWidget *panel, int index, const QString &caption, quint32 colour)
{
    static constexpr int Lefts[] = {300, 1170, 2040, 2910, 3780, 4650};
    auto *button = new CommandButton(panel);
    button->setObjectName(QStringLiteral("btnCommand(%1)").arg(index));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // One icon size for all six, so the captions stand on one line.
    button->setIconSize(QSize(25, 23));
    place(button, twipsRect(Lefts[index], 1500, 900, 705));
    // The caption is in the symbol's colour; disabled, it greys like any other caption.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, bgrColour(colour));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, bgrColour(colour));
    button->setPalette(palette);
    return button;
}

std::array<CommandButton *, 6> commandButtons(QWidget *panel)
{
    return {
        commandButton(panel, 0, QStringLiteral("Rewind"), 0x00C000C0),
        commandButton(panel, 1, QStringLiteral("Forward"), 0x00C000C0),
        commandButton(panel, 2, QStringLiteral("Play"), 0x00008000),
        commandButton(panel, 3, QStringLiteral("Pause"), 0x00C0C000),
        commandButton(panel, 4, QStringLiteral("Stop"), 0x00FF0000),
        commandButton(panel, 5, QStringLiteral("Record"), 0x000000C0),
    };
}

AutoSizeLabel *recordLabel(QWidget *panel)
{
    // Centred on the middle of the Record button, 5100 twips across, whatever the format text.
    auto *label = new AutoSizeLabel(QString(), QPoint(twipsToPixels(5100), twipsToPixels(2220)),
                                    AutoSizeLabel::Anchor::TopCentre, panel);
    label->setObjectName(QStringLiteral("lblRecord"));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, bgrColour(0x00808080));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, bgrColour(0x00808080));
    label->setPalette(palette);
    return label;
}

QTimer *blinkTimer(QObject *panel, const char *name)
{
    auto *timer = new QTimer(panel);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(BlinkIntervalMs);
    return timer;
}

} // namespace panel_controls
