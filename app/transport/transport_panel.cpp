#include "app/transport/transport_panel.h"

#include "app/accessibility/announcer.h"
#include "app/format_seconds.h"
#include "app/transport/auto_size_label.h"
#include "app/transport/colour.h"
#include "app/transport/command_button.h"
#include "app/transport/input_level_bar.h"
#include "app/transport/record_time_display.h"
#include "app/transport/selection_slider.h"
#include "app/transport/transport_panel_controls.h"
#include "app/twips.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <optional>

using namespace panel_controls;

namespace {

// Starting a running timer would move its next tick; a blink that is going on stays in step.
void startBlink(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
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

TransportPanel::TransportPanel(QWidget *parent) : TransportPanel(*new TransportState, parent)
{
    m_state.setParent(this);
}

TransportPanel::TransportPanel(TransportState &state, QWidget *parent)
    : QFrame(parent), m_state(state), m_pictures(TransportPictures::draw()),
      lblTotalCaption(
          captionLabel(this, "lblTotalCaption", QStringLiteral("Total Length"), 480, 90)),
      lblCurrentCaption(
          captionLabel(this, "lblCurrentCaption", QStringLiteral("Current Position"), 2340, 90)),
      lblSelectionCaption(
          captionLabel(this, "lblSelectionCaption", QStringLiteral("Selection Length"), 4320, 90)),
      lblTotal(readout(this, "lblTotal", 300, LightYellow)),
      lblCurrent(currentReadout(this, 2280, LightGreen)),
      lblSelection(readout(this, "lblSelection", 4320, LightCyan)),
      sldrPlayback(playbackSlider(this)), btnSelect(selectButtons(this)),
      btnCommand(commandButtons(this)), lblRecord(recordLabel(this)),
      barInputLevel(new InputLevelBar(this)), lblMarks(marksLabel(this)),
      tmrPlayBlink(blinkTimer(this, "tmrPlayBlink")),
      tmrRecordBlink(blinkTimer(this, "tmrRecordBlink"))
{
    setObjectName(QStringLiteral("pnlControl"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    resize(twipsToPixels(5805), twipsToPixels(2475));
    // From the left of Rewind to the right of Stop, in the strip under the transport row, beside
    // the recording format under Record.
    barInputLevel->setGeometry(twipsRect(300, 2250, 4380, 105));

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

    makeReadable();
    connectControls();
    setTransportMode(TransportMode::Stop);
    enablePositionControls(PositionControls::Off);
}

void TransportPanel::connectControls()
{
    connect(&m_state, &TransportState::changed, this, &TransportPanel::paintState);
    connect(tmrPlayBlink, &QTimer::timeout, this, &TransportPanel::playBlinkTick);
    connect(tmrRecordBlink, &QTimer::timeout, this, &TransportPanel::recordBlinkTick);
    for (int i = 0; i < TransportCommandCount; ++i)
        connect(btnCommand[std::size_t(i)], &CommandButton::clicked, this,
                [this, i] { emit commandClicked(TransportCommand(i)); });
    for (int i = 0; i < SelectButtonCount; ++i)
        connect(btnSelect[std::size_t(i)], &CommandButton::clicked, this,
                [this, i] { emit selectClicked(SelectButton(i)); });
    connect(sldrPlayback, &SelectionSlider::MouseDown, this, &TransportPanel::sliderPressed);
    connect(sldrPlayback, &SelectionSlider::MouseUp, this, &TransportPanel::sliderReleased);
    connect(sldrPlayback, &SelectionSlider::Scroll, this, &TransportPanel::sliderScrolled);
    connect(sldrPlayback, &SelectionSlider::SelectionDragged, this, &TransportPanel::stretchMarked);
}

void TransportPanel::playBlinkTick()
{
    blink(button(TransportCommand::Play), m_pictures.imgPlay, m_pictures.imgPlayx);
}

void TransportPanel::recordBlinkTick()
{
    blink(button(TransportCommand::Record), m_pictures.imgRecord, m_pictures.imgRecordx);
}

CommandButton *TransportPanel::button(TransportCommand command) const
{
    return btnCommand[std::size_t(command)];
}

bool TransportPanel::isEnabled(SelectButton select) const
{
    return btnSelect[std::size_t(select)]->isEnabled();
}

void TransportPanel::click(TransportCommand command)
{
    button(command)->click();
}

// ---- the look of a mode ------------------------------------------------------------------

void TransportPanel::showPicture(TransportCommand command, Picture picture)
{
    button(command)->setPicture(picture == Picture::Lit ? m_pictures.lit(command)
                                                        : m_pictures.dimmed(command));
}

void TransportPanel::setTransportMode(TransportMode mode)
{
    m_state.setMode(mode);
}

void TransportPanel::paintState(TransportCommands decided)
{
    const TransportMode mode = m_state.mode();
    for (int i = 0; i < TransportCommandCount; ++i) {
        if (!decided[std::size_t(i)])
            continue;
        const auto command = TransportCommand(i);
        const bool enabled = m_state.isEnabled(command);
        button(command)->setEnabled(enabled);
        // Record is left to its blink, which goes on while it is disabled.
        if (mode != TransportMode::Record || command != TransportCommand::Record)
            showPicture(command, enabled ? Picture::Lit : Picture::Dimmed);
    }
    switch (mode) {
    case TransportMode::Play:
        startBlink(tmrPlayBlink);
        break;
    case TransportMode::Pause:
        tmrPlayBlink->stop();
        break;
    case TransportMode::Stop:
        tmrRecordBlink->stop();
        m_recordTimesToBlink = 0;
        tmrPlayBlink->stop();
        break;
    case TransportMode::Record:
        blinkRecordOn(RecordBlink::OwnTimer);
        break;
    case TransportMode::Rewind:
    case TransportMode::Forward:
        break;
    }
    // What the look says is said aloud when it changes; a look given again says nothing.
    sayStateChange();
}

void TransportPanel::sayStateChange()
{
    if (const QString now = stateShown(); now != m_stateSaid) {
        m_stateSaid = now;
        announce(this, now);
    }
}

void TransportPanel::blinkRecordOn(RecordBlink blink)
{
    if (blink == RecordBlink::OnRecordTime) {
        tmrRecordBlink->stop();
        m_recordTimesToBlink = RecordTimesPerBlink;
    } else {
        m_recordTimesToBlink = 0;
        startBlink(tmrRecordBlink);
    }
}

void TransportPanel::enablePositionControls(PositionControls state)
{
    const bool on = state == PositionControls::On;
    sldrPlayback->setEnabled(on);
    // Switching off forgets the selection; switching on leaves it to whoever opens the call.
    if (!on) {
        sldrPlayback->setSelStart(0);
        sldrPlayback->setSelLength(0);
    }
    for (QLabel *label :
         {lblTotal, static_cast<QLabel *>(lblCurrent), lblSelection,
          static_cast<QLabel *>(lblTotalCaption), static_cast<QLabel *>(lblCurrentCaption),
          static_cast<QLabel *>(lblSelectionCaption)})
        label->setEnabled(on);
    for (CommandButton *select : btnSelect)
        select->setEnabled(on);
}

// ---- an opened call ----------------------------------------------------------------------

void TransportPanel::showOpenedCall(const OpenedCall &call)
{
    m_state.callOpened();
    lblTotal->setText(FormatSeconds(call.lengthMs));
    enablePositionControls(PositionControls::On);
    sldrPlayback->setMaximum(call.lengthMs);
    sldrPlayback->setMinimum(0);
    sldrPlayback->setValue(0);
    showPosition(0);
    sldrPlayback->setSelStart(call.selectionStart);
    sldrPlayback->setSelLength(call.selectionEnd - call.selectionStart);
    showSelectionLength();
}

void TransportPanel::showPlayerClosed()
{
    setTransportMode(TransportMode::Stop);
    // Nothing is there to play, seek or select in, and nothing shown or said of the call
    // that was open may stay to mislead: the read-outs show what they show at start, and the
    // last announcement, which may name that call, is forgotten.
    enablePositionControls(PositionControls::Off);
    sldrPlayback->setValue(0);
    sldrPlayback->setSelLength(0);
    for (QLabel *readout : {lblTotal, lblSelection})
        readout->setText(QStringLiteral("00.00"));
    forgetAnnouncement(this);
}

int TransportPanel::thumb() const
{
    return sldrPlayback->value();
}

void TransportPanel::setThumb(int ms)
{
    sldrPlayback->setValue(ms);
}

int TransportPanel::callLength() const
{
    return sldrPlayback->maximum();
}

void TransportPanel::showPosition(int ms)
{
    lblCurrent->showText(FormatSeconds(ms));
}

bool TransportPanel::setSelectionStart(int ms)
{
    return sldrPlayback->setSelStart(ms);
}

bool TransportPanel::setSelectionLength(int ms)
{
    return sldrPlayback->setSelLength(ms);
}

int TransportPanel::selectionLength() const
{
    return sldrPlayback->selLength();
}

void TransportPanel::showSelectionLength()
{
    lblSelection->setText(FormatSeconds(sldrPlayback->selLength()));
}

void TransportPanel::showCallShape(std::shared_ptr<const shape::CallShape> shape)
{
    sldrPlayback->setCallShape(std::move(shape));
}

void TransportPanel::showLoudness(const QString &text)
{
    lblTotal->setToolTip(text);
}

bool TransportPanel::showsCallShape() const
{
    return sldrPlayback->callShape() != nullptr;
}

QString TransportPanel::loudnessShown() const
{
    return lblTotal->toolTip();
}

// ---- a recording -------------------------------------------------------------------------

void TransportPanel::showRecordingStarted()
{
    enablePositionControls(PositionControls::Off);
    // The call closed for the recording has gone from the player: its figures would be read
    // as the new call's.
    lblTotal->setText(QString());
    lblSelection->setText(QString());
    sldrPlayback->setValue(0);
    m_state.setMode(TransportMode::Record);
    blinkRecordOn(RecordBlink::OnRecordTime);
    lblCurrent->setEnabled(true);
    lblCurrentCaption->setEnabled(true);
    lblCurrentCaption->setText(QStringLiteral("Record Time"));
    setBackColour(lblCurrent, LightRed);
    showMarks(QString());
}

void TransportPanel::showMarks(const QString &text)
{
    lblMarks->setText(text);
    lblMarks->setVisible(!text.isEmpty());
}

void TransportPanel::showRecordTime(quint32 ms)
{
    lblCurrent->showText(FormatRecordTime(ms));
    // Every window repaint costs a flush of the backing store to the display: the blink
    // changes Record in the same repaint as the record time and the meter.
    if (m_recordTimesToBlink > 0 && --m_recordTimesToBlink == 0) {
        recordBlinkTick();
        m_recordTimesToBlink = RecordTimesPerBlink;
    }
}

void TransportPanel::showInputLevel(int level, bool clipped)
{
    barInputLevel->showLevel(level, clipped);
}

void TransportPanel::hideInputLevel()
{
    barInputLevel->showNothing();
}

void TransportPanel::showRecordingWarning(const QString &text, const QColor &ground,
                                          const QColor &textColour)
{
    if (!m_warningShown) {
        m_captionPalette = lblCurrentCaption->palette();
        m_captionOwnPalette = lblCurrentCaption->testAttribute(Qt::WA_SetPalette);
        m_captionFilled = lblCurrentCaption->autoFillBackground();
        m_warningShown = true;
    }
    QPalette palette = m_captionPalette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, ground);
        palette.setColor(group, QPalette::WindowText, textColour);
    }
    lblCurrentCaption->setPalette(palette);
    lblCurrentCaption->setAutoFillBackground(true);
    lblCurrentCaption->setText(text);
}

void TransportPanel::clearRecordingWarning()
{
    if (!m_warningShown)
        return;
    lblCurrentCaption->setAutoFillBackground(m_captionFilled);
    lblCurrentCaption->setPalette(m_captionOwnPalette ? m_captionPalette : QPalette());
    m_warningShown = false;
}

void TransportPanel::showRecordTimeCaption()
{
    clearRecordingWarning();
    lblCurrentCaption->setText(QStringLiteral("Record Time"));
}

void TransportPanel::showRecordingEnded()
{
    lblCurrent->setEnabled(false);
    lblCurrentCaption->setEnabled(false);
    lblCurrentCaption->setText(QStringLiteral("Current Position"));
    setBackColour(lblCurrent, LightGreen);
    lblCurrent->showText(QStringLiteral("0.00"));
    showMarks(QString());
}

void TransportPanel::showRecordingFormat(const QString &caption, const QString &inWords)
{
    lblRecord->setText(caption);
    lblRecord->setAccessibleDescription(inWords);
}

QColor backColour(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

QImage renderTransportPanel(TransportPanel &panel)
{
    return panel.grab().toImage();
}
