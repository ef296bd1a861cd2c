#include "app/transport/transport.h"

#include "app/hosts/joystk1.h"
#include "app/hosts/mci1.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"

#include <QTimer>

Transport::Transport(TransportHosts hosts, QObject *parent)
    : QObject(parent), m_hosts(std::move(hosts))
{
}

void Transport::connectHosts(Joystk1 *joystick)
{
    TransportPanel *panel = m_hosts.panel;
    connect(panel, &TransportPanel::commandClicked, this, &Transport::btnCommandClick);
    connect(panel, &TransportPanel::selectClicked, this, &Transport::btnSelectClick);
    connect(panel, &TransportPanel::sliderPressed, this, &Transport::sldrPlaybackMouseDown);
    connect(panel, &TransportPanel::sliderReleased, this, &Transport::sldrPlaybackMouseUp);
    connect(panel, &TransportPanel::sliderScrolled, this, &Transport::sldrPlaybackScroll);
    connect(m_hosts.player, &MCI1::StatusTick, this, &Transport::StatusTick);
    connect(m_hosts.player, &MCI1::CommandDone, this, &Transport::CommandDone);
    connect(m_hosts.tmrElapsed, &QTimer::timeout, this, [this] { m_recorder.tmrElapsedTick(); });
    if (joystick)
        connect(joystick, &Joystk1::buttonPressed, this, &Transport::JoystickButton);
}

void Transport::setMilliseconds(std::function<quint32()> clock)
{
    m_hosts.milliseconds = std::move(clock);
}

void Transport::setLocalTime(std::function<QDateTime()> clock)
{
    m_hosts.localTime = std::move(clock);
}

int Transport::playerMode() const
{
    int mode = 0;
    transportStep(
        "Mode", [&] { mode = m_hosts.playerMode ? m_hosts.playerMode() : m_hosts.player->mode(); });
    return mode;
}

void Transport::pressIfEnabled(TransportCommand command)
{
    if (m_hosts.panel->isEnabled(command))
        btnCommandClick(command);
}
