// The timer over a QTimer; its ticks enter the handler through the dispatch point.
#include "platform/timer.h"

#include <QTimer>

#include "platform/application.h"

namespace platform {

TTimer::TTimer(int intervalMs) : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(intervalMs);
}

TTimer::~TTimer() = default;

bool TTimer::enabled() const
{
    return m_timer->isActive();
}

// Enabling a running timer does not restart its interval.
void TTimer::setEnabled(bool enabled)
{
    if (enabled && !m_timer->isActive())
        m_timer->start();
    else if (!enabled)
        m_timer->stop();
}

void TTimer::onTimer(std::function<void()> handler)
{
    QObject::disconnect(m_timer.get(), &QTimer::timeout, nullptr, nullptr);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                     [handler = std::move(handler)] { Application::instance().dispatch(handler); });
}

}  // namespace platform
