#include "app/transport/transport.h"

#include "app/hosts/joystk1.h"
#include "app/hosts/mci1.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/transport_panel.h"

#include <QTimer>

Transport::Transport(const Hosts &hosts, TransportContext context, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_context(std::move(context))
{
}

void Transport::connectHosts(JoystickHost *joystick)
{
    TransportPanel *panel = m_context.panel;
    connect(panel, &TransportPanel::commandClicked, this, &Transport::btnCommandClick);
    connect(panel, &TransportPanel::selectClicked, this, &Transport::btnSelectClick);
    connect(panel, &TransportPanel::sliderPressed, this,
            [this] { m_position.sldrPlaybackMouseDown(); });
    connect(panel, &TransportPanel::sliderReleased, this,
            [this] { m_position.sldrPlaybackMouseUp(); });
    connect(panel, &TransportPanel::sliderScrolled, this,
            [this] { m_position.sldrPlaybackScroll(); });
    connect(panel, &TransportPanel::stretchMarked, this, &Transport::sldrPlaybackSelectionDragged);
    connect(m_hosts.player, &MediaPlayer::StatusTick, this, [this] { m_position.StatusTick(); });
    connect(m_hosts.player, &MediaPlayer::CommandDone, this,
            [this](int code) { m_position.CommandDone(code); });
    connect(m_context.tmrElapsed, &QTimer::timeout, this, [this] { m_recorder.tmrElapsedTick(); });
    if (joystick)
        connect(joystick, &JoystickHost::buttonPressed, this, &Transport::JoystickButton);
}

void Transport::setMilliseconds(std::function<quint32()> clock)
{
    m_context.milliseconds = std::move(clock);
}

void Transport::setLocalTime(std::function<QDateTime()> clock)
{
    m_context.localTime = std::move(clock);
}

std::optional<PlayerMode> Transport::playerMode() const
{
    return m_hosts.player->mode();
}

void Transport::pressIfEnabled(TransportCommand command)
{
    if (m_context.panel->isEnabled(command))
        btnCommandClick(command);
}
