/*
 * Polls the recorder on a repeating timer from construction on and passes what it reads to the
 * panel's level bar. Each tick goes one of three ways: it leaves the bar alone while a call
 * records, empties it when there is no peak, or shows the peak.
 */
#include "app/transport/idle_input_level.h"

#include "app/hosts/hosts.h"
#include "app/hosts/recorder.h"
#include "app/transport/input_watch.h"
#include "app/transport/transport_panel.h"

#include <QTimer>

IdleInputLevel::IdleInputLevel(const Hosts &hosts, TransportPanel &panel, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_panel(panel), tmrInputLevel(new QTimer(this))
{
    tmrInputLevel->setObjectName(QStringLiteral("tmrInputLevel"));
    tmrInputLevel->setInterval(IntervalMs);
    connect(tmrInputLevel, &QTimer::timeout, this, &IdleInputLevel::tick);
    tmrInputLevel->start();
}

void IdleInputLevel::tick()
{
    RecorderHost *recorder = m_hosts.recorder;
    if (recorder && recorder->recording().value_or(false)) {
        // The recording's watch shows the level now; a clip of before the call is not its.
        m_clipTicks = 0;
        return;
    }
    const std::optional<std::int16_t> peak =
        recorder && recorder->inputOpen().value_or(false) ? recorder->inputPeak() : std::nullopt;
    if (!peak) {
        m_clipTicks = 0;
        m_panel.hideInputLevel();
        return;
    }
    // A full-scale peak sets the count to 20 and each lower one takes one off, so the mark goes at
    // the twentieth lower peak.
    if (*peak >= 32767)
        m_clipTicks = InputWatch::ClipHoldTicks;
    else if (m_clipTicks > 0)
        --m_clipTicks;
    m_panel.showInputLevel(*peak, m_clipTicks > 0);
}
