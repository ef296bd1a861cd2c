#include "app/transport/transport_look.h"

#include "app/accessibility/announcer.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"

#include <QString>

#include <optional>

namespace {

// The media player's Mode with no file open; anything above means a call is there to play.
constexpr int PlayerModeNotOpen = 524;

enum class Picture { Lit, Dimmed };

void show(TransportPanel &panel, int button, Picture picture)
{
    panel.btnCommand[button]->setPicture(picture == Picture::Lit ? panel.pictures.lit(button)
                                                                 : panel.pictures.dimmed(button));
}

void look(TransportPanel &panel, int button, Picture picture, bool enabled)
{
    show(panel, button, picture);
    panel.btnCommand[button]->setEnabled(enabled);
}

// Starting a running timer would move its next tick; a blink that is going on stays in step.
void start(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}

std::optional<int> playerMode(const TransportPanel &panel)
{
    if (!panel.playerModeReader())
        return PlayerModeNotOpen;
    try {
        return panel.playerModeReader()();
    } catch (const AutomationError &error) {
        qCDebug(lcTransport) << "reading the player's mode failed:" << error.description();
        return std::nullopt;
    }
}

void playLook(TransportPanel &panel)
{
    start(panel.tmrPlayBlink);
    look(panel, TransportPanel::Rewind, Picture::Lit, true);
    look(panel, TransportPanel::Forward, Picture::Lit, true);
    // Play is left to its blink, enabled or not as it was.
    look(panel, TransportPanel::Pause, Picture::Lit, true);
    look(panel, TransportPanel::Stop, Picture::Lit, true);
    look(panel, TransportPanel::Record, Picture::Dimmed, false);
}

void pauseLook(TransportPanel &panel)
{
    panel.tmrPlayBlink->stop();
    look(panel, TransportPanel::Rewind, Picture::Lit, true);
    look(panel, TransportPanel::Forward, Picture::Lit, true);
    look(panel, TransportPanel::Play, Picture::Lit, true);
    look(panel, TransportPanel::Pause, Picture::Dimmed, false);
    look(panel, TransportPanel::Stop, Picture::Lit, true);
    look(panel, TransportPanel::Record, Picture::Dimmed, false);
}

void stopLook(TransportPanel &panel)
{
    panel.tmrRecordBlink->stop();
    panel.tmrPlayBlink->stop();
    look(panel, TransportPanel::Rewind, Picture::Dimmed, false);
    look(panel, TransportPanel::Forward, Picture::Dimmed, false);
    // A mode that cannot be read decides nothing: Play keeps the look it had.
    if (const std::optional<int> mode = playerMode(panel)) {
        const bool open = *mode > PlayerModeNotOpen;
        look(panel, TransportPanel::Play, open ? Picture::Lit : Picture::Dimmed, open);
    }
    look(panel, TransportPanel::Pause, Picture::Dimmed, false);
    look(panel, TransportPanel::Stop, Picture::Dimmed, false);
    look(panel, TransportPanel::Record, Picture::Lit, true);
}

void recordLook(TransportPanel &panel)
{
    look(panel, TransportPanel::Rewind, Picture::Dimmed, false);
    look(panel, TransportPanel::Forward, Picture::Dimmed, false);
    look(panel, TransportPanel::Play, Picture::Dimmed, false);
    look(panel, TransportPanel::Pause, Picture::Dimmed, false);
    look(panel, TransportPanel::Stop, Picture::Lit, true);
    // Record is left to its blink, which goes on while it is disabled.
    panel.btnCommand[TransportPanel::Record]->setEnabled(false);
    start(panel.tmrRecordBlink);
}

// The transport's state as the look shows it, in the words a screen reader says: Stop disabled
// is stopped; Pause enabled, playing; Play enabled with Stop, paused; Stop alone, recording.
QString stateShown(const TransportPanel &panel)
{
    if (!panel.btnCommand[TransportPanel::Stop]->isEnabled())
        return QStringLiteral("Stopped");
    if (panel.btnCommand[TransportPanel::Pause]->isEnabled())
        return QStringLiteral("Playing");
    if (panel.btnCommand[TransportPanel::Play]->isEnabled())
        return QStringLiteral("Paused");
    return QStringLiteral("Recording");
}

} // namespace

void SetTransportMode(TransportPanel &panel, const QString &mode)
{
    // What the look says is said aloud when it changes; a look given again says nothing.
    const QString before = stateShown(panel);
    const QString upper = mode.toUpper();
    if (upper == QLatin1String("PLAY"))
        playLook(panel);
    else if (upper == QLatin1String("PAUSE"))
        pauseLook(panel);
    else if (upper == QLatin1String("STOP"))
        stopLook(panel);
    else if (upper == QLatin1String("RECORD"))
        recordLook(panel);
    // REWIND and FORWARD are modes too, but winding never changes the look; nor does a text
    // that names no mode.
    if (const QString after = stateShown(panel); after != before)
        announce(&panel, after);
}

void EnablePositionControls(TransportPanel &panel, qint16 state)
{
    if (state != 0 && state != 1)
        return;
    const bool on = state == 1;
    panel.sldrPlayback->setEnabled(on);
    // Switching off forgets the selection; switching on leaves it to whoever opens the call.
    if (!on) {
        panel.sldrPlayback->setSelStart(0);
        panel.sldrPlayback->setSelLength(0);
    }
    for (QLabel *label : {static_cast<QLabel *>(panel.lblTotal), panel.lblCurrent,
                          panel.lblSelection, static_cast<QLabel *>(panel.lblTotalCaption),
                          static_cast<QLabel *>(panel.lblCurrentCaption),
                          static_cast<QLabel *>(panel.lblSelectionCaption)})
        label->setEnabled(on);
    for (CommandButton *button : panel.btnSelect)
        button->setEnabled(on);
}
