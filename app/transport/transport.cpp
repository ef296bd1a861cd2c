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
    TransportPanel &panel = *m_hosts.panel;
    for (int i = 0; i < int(panel.btnCommand.size()); ++i)
        connect(panel.btnCommand[std::size_t(i)], &CommandButton::clicked, this,
                [this, i] { btnCommandClick(i); });
    for (int i = 0; i < int(panel.btnSelect.size()); ++i)
        connect(panel.btnSelect[std::size_t(i)], &CommandButton::clicked, this,
                [this, i] { btnSelectClick(i); });
    connect(panel.sldrPlayback, &SelectionSlider::MouseDown, this,
            &Transport::sldrPlaybackMouseDown);
    connect(panel.sldrPlayback, &SelectionSlider::MouseUp, this, &Transport::sldrPlaybackMouseUp);
    connect(panel.sldrPlayback, &SelectionSlider::Scroll, this, &Transport::sldrPlaybackScroll);
    connect(panel.sldrPlayback, &SelectionSlider::SelectionDragged, this,
            &Transport::sldrPlaybackSelectionDragged);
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

CommandButton *Transport::commandButton(int index) const
{
    return m_hosts.panel->btnCommand[std::size_t(index)];
}

CommandButton *Transport::selectButton(int index) const
{
    return m_hosts.panel->btnSelect[std::size_t(index)];
}
