// The timer on the message loop, kept to its interval by a steady clock: each tick is
// armed for the time left to the next due moment, so late ticks never add up. While it
// runs the system's timer ticks every millisecond rather than every 15.6, so that a tick
// comes within the message loop's latency of its moment; that is asked for at the first
// tick, not when the timer starts, so that loading winmm for it never delays a window's
// first paint (the splash timer starts as the main window shows).
#include "platform/timer.h"

#include "platform/application.h"
#include "platform/win32/backend.h"
#include "platform/win32/winmm.h"

namespace platform {

namespace detail {

class TimerImpl {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimerImpl(int intervalMs) : m_interval(intervalMs > 0 ? intervalMs : 1) {}
    ~TimerImpl() { setEnabled(false); }
    TimerImpl(const TimerImpl&) = delete;
    TimerImpl& operator=(const TimerImpl&) = delete;

    bool enabled() const { return m_enabled; }

    void setEnabled(bool enabled)
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (enabled) {
            m_due = Clock::now() + m_interval;
            arm();
        } else {
            disarm();
            if (m_fine) {
                winmm().timeEndPeriod(kResolutionMs);
                m_fine = false;
            }
        }
    }

    std::function<void()> handler;

private:
    void arm()
    {
        ApplicationImpl* app = ApplicationImpl::current();
        if (app == nullptr)
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_due - Clock::now());
        m_pending = app->after(left, [this] { tick(); });
    }

    void disarm()
    {
        if (ApplicationImpl* app = ApplicationImpl::current())
            app->cancel(m_pending);
        m_pending = 0;
    }

    void tick()
    {
        m_pending = 0;
        if (!m_enabled)
            return;
        if (!m_fine && winmm().loaded()) {
            winmm().timeBeginPeriod(kResolutionMs);
            m_fine = true;
        }
        const Clock::time_point now = Clock::now();
        if (now < m_due) {  // the system's timer came a little early
            arm();
            return;
        }
        m_due += m_interval;
        if (m_due <= now)  // missed ticks are not made up
            m_due = now + m_interval;
        arm();
        // Last: the handler may disable, or even destroy, this timer.
        const std::function<void()> run = handler;
        if (run)
            Application::instance().dispatch(run);
    }

    static constexpr UINT kResolutionMs = 1;

    std::chrono::milliseconds m_interval;
    bool m_enabled = false;
    bool m_fine = false;  // the system's timer ticks every millisecond for this timer
    Clock::time_point m_due;
    ApplicationImpl::CallbackId m_pending = 0;
};

}  // namespace detail

TTimer::TTimer(int intervalMs) : m_impl(std::make_unique<detail::TimerImpl>(intervalMs)) {}

TTimer::~TTimer() = default;

bool TTimer::enabled() const
{
    return m_impl->enabled();
}

void TTimer::setEnabled(bool enabled)
{
    m_impl->setEnabled(enabled);
}

void TTimer::onTimer(std::function<void()> handler)
{
    m_impl->handler = std::move(handler);
}

}  // namespace platform
