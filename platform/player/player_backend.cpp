/*
 * Keeps the process-wide choice of backend and builds tickers on a Qt timer, which fires only
 * while its thread's event loop runs.
 */
#include "platform/player/player_backend.h"

#include <QTimer>

namespace player {
namespace {

Backend *chosenBackend = nullptr;

class TimerTicker final : public Ticker
{
public:
    explicit TimerTicker(std::function<void()> tick)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
    }

    void setInterval(int ms) override
    {
        // A QTimer with interval 0 would fire on every event loop pass, so 0 has to stop it.
        if (ms <= 0) {
            m_timer.stop();
            return;
        }
        // start() also restarts a running timer, so a new interval counts from now.
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

} // namespace

Backend &activeBackend()
{
    return chosenBackend ? *chosenBackend : pulseBackend();
}

void setActiveBackend(Backend *backend)
{
    // Not owned: it must outlive the players that refer to it.
    chosenBackend = backend;
}

std::unique_ptr<Ticker> timerTicker(std::function<void()> tick)
{
    return std::make_unique<TimerTicker>(std::move(tick));
}

} // namespace player
