#include "app/transport/transport_panel.h"

#include "app/accessibility/accessible_factory.h"
#include "app/transport/colour.h"
#include "app/transport/transport_keys.h"
#include "app/transport/transport_look.h"
#include "app/twips.h"

#include <QKeySequence>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

namespace {

constexpr int BlinkIntervalMs = 200;

// A control of the panel that stands where the layout put it, at the size it gave: fixed, so a
// new text or picture only repaints it and never asks the panel to lay out its labels again.
void place(QWidget *control, const QRect &rect)
{
    control->setGeometry(rect);
    control->setFixedSize(rect.size());
}

// The panel's own grey; it is also the ground of the button pictures, give or take one step.
constexpr quint32 PanelGrey = 0x00C0C0C0;

AutoSizeLabel *captionLabel(QWidget *panel, const char *name, const QString &text, int left,
                            int top)
{
    auto *label = new AutoSizeLabel(text, QPoint(twipsToPixels(left), twipsToPixels(top)),
                                    AutoSizeLabel::Anchor::TopLeft, panel);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *readout(QWidget *panel, const char *name, int left, quint32 background)
{
    auto *label = new QLabel(QStringLiteral("00.00"), panel);
    label->setObjectName(QLatin1String(name));
    place(label, twipsRect(left, 330, 1215, 285));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    setBackColour(label, background);
    label->setAutoFillBackground(true);
    return label;
}

SelectionSlider *playbackSlider(QWidget *panel)
{
    auto *slider = new SelectionSlider(panel);
    slider->setObjectName(QStringLiteral("sldrPlayback"));
    place(slider, twipsRect(120, 660, 5535, 375));
    // Filled with the panel's grey, it paints the whole of its rectangle, so a moving meter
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

void blink(CommandButton *button, const QPixmap &lit, const QPixmap &dimmed)
{
    // The Tag says which picture the last tick showed; anything but "1" counts as lit, so the
    // first tick after start-up dims.
    if (button->tag() == QLatin1String("1")) {
        button->setPicture(lit);
        button->setTag(QStringLiteral("0"));
    } else {
        button->setPicture(dimmed);
        button->setTag(QStringLiteral("1"));
    }
}

} // namespace

TransportPanel::TransportPanel(QWidget *parent)
    : QFrame(parent), pictures(TransportPictures::draw()),
      lblTotalCaption(
          captionLabel(this, "lblTotalCaption", QStringLiteral("Total Length"), 480, 90)),
      lblCurrentCaption(
          captionLabel(this, "lblCurrentCaption", QStringLiteral("Current Position"), 2340, 90)),
      lblSelectionCaption(
          captionLabel(this, "lblSelectionCaption", QStringLiteral("Selection Length"), 4320, 90)),
      lblTotal(readout(this, "lblTotal", 300, LightYellow)),
      lblCurrent(readout(this, "lblCurrent", 2280, LightGreen)),
      lblSelection(readout(this, "lblSelection", 4320, LightCyan)),
      sldrPlayback(playbackSlider(this)), btnSelect(selectButtons(this)),
      btnCommand(commandButtons(this)), lblRecord(recordLabel(this)),
      tmrPlayBlink(blinkTimer(this, "tmrPlayBlink")),
      tmrRecordBlink(blinkTimer(this, "tmrRecordBlink"))
{
    setObjectName(QStringLiteral("pnlControl"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    resize(twipsToPixels(5805), twipsToPixels(2475));

    // Built from the grey, so the bevels' light and shadow and the disabled text follow it.
    setPalette(QPalette(bgrColour(PanelGrey), bgrColour(PanelGrey)));
    setAutoFillBackground(true);

    // About the size of the 8-point sans serif the layout was made for, so every caption fits
    // the place it was given; the auto-sized labels fit themselves to it.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    // The classic style's flat bevels in button grey are the 3-D look the layout was drawn
    // for, and the pictures' ground disappears into them. A style is not inherited by the
    // children, so each of them gets it.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        classic->setParent(this);
        setStyle(classic);
        for (QWidget *child : findChildren<QWidget *>())
            child->setStyle(classic);
    }

    // What a screen reader reads of the panel: each button by its caption, with its key; each
    // read-out by the caption over it, with the seconds it shows; the slider by what it stands
    // for. Tab goes along each row from left to right, as the operator sees them.
    installAccessibleFactory();
    lblTotalCaption->setBuddy(lblTotal);
    lblCurrentCaption->setBuddy(lblCurrent);
    lblSelectionCaption->setBuddy(lblSelection);
    for (QWidget *control :
         std::initializer_list<QWidget *>{lblTotal, lblCurrent, lblSelection, sldrPlayback})
        renewAccessibleInterface(control);
    sldrPlayback->setAccessibleName(QStringLiteral("Position"));
    sldrPlayback->setAccessibleDescription(
        QStringLiteral("Position in the open call; Set Start and Set End take it"));
    lblRecord->setAccessibleDescription(QStringLiteral("Recording format"));
    for (const int key :
         {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
          Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12})
        if (const std::optional<TransportButton> button = transportButtonForKey(key))
            (button->row == TransportButton::Command ? btnCommand[button->index]
                                                     : btnSelect[button->index])
                ->setAccessibleDescription(QStringLiteral("Key ") +
                                           QKeySequence(key).toString(QKeySequence::NativeText));
    const std::array<QWidget *, 12> tabOrder = {
        sldrPlayback,     btnSelect[SetStart], btnSelect[None],    btnSelect[PlaySelection],
        btnSelect[All],   btnSelect[SetEnd],   btnCommand[Rewind], btnCommand[Forward],
        btnCommand[Play], btnCommand[Pause],   btnCommand[Stop],   btnCommand[Record]};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(tmrPlayBlink, &QTimer::timeout, this, &TransportPanel::playBlinkTick);
    connect(tmrRecordBlink, &QTimer::timeout, this, &TransportPanel::recordBlinkTick);

    SetTransportMode(*this, QStringLiteral("STOP"));
    EnablePositionControls(*this, 0);
}

void TransportPanel::playBlinkTick()
{
    blink(btnCommand[Play], pictures.imgPlay, pictures.imgPlayx);
}

void TransportPanel::recordBlinkTick()
{
    blink(btnCommand[Record], pictures.imgRecord, pictures.imgRecordx);
}

void setBackColour(QLabel *label, quint32 bgr)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::Window, bgrColour(bgr));
    label->setPalette(palette);
}

QColor backColour(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

QImage renderTransportPanel(TransportPanel &panel)
{
    return panel.grab().toImage();
}
