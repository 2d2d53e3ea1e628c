// The timer over a QTimer; its ticks enter the handler through the dispatch point.
#include "platform/timer.h"

#include <QTimer>

#include "platform/application.h"

namespace platform {

namespace detail {

class TimerImpl {
public:
    QTimer timer;
};

}  // namespace detail

TTimer::TTimer(int intervalMs) : m_impl(std::make_unique<detail::TimerImpl>())
{
    m_impl->timer.setInterval(intervalMs);
}

TTimer::~TTimer() = default;

bool TTimer::enabled() const
{
    return m_impl->timer.isActive();
}

void TTimer::setEnabled(bool enabled)
{
    QTimer& timer = m_impl->timer;
    // Starting a running QTimer would begin its interval again, so enabling twice leaves the
    // pending tick where it was.
    if (enabled && !timer.isActive())
        timer.start();
    else if (!enabled)
        timer.stop();
}

void TTimer::onTimer(std::function<void()> handler)
{
    QTimer& timer = m_impl->timer;
    // Null receiver and slot match everything connected to the timeout, so a new handler replaces
    // the previous one instead of running beside it.
    QObject::disconnect(&timer, &QTimer::timeout, nullptr, nullptr);
    // The handler is moved into the connection and lives until it is replaced or the timer goes.
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     [handler = std::move(handler)] { Application::instance().dispatch(handler); });
}

}  // namespace platform
