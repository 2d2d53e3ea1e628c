// A timer that raises its event at a fixed interval while enabled.
#pragma once

#include <functional>
#include <memory>

namespace platform {

namespace detail {
class TimerImpl;
}

class TTimer {
public:
    explicit TTimer(int intervalMs);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool enabled() const;
    void setEnabled(bool enabled);  // enabling a running timer does not restart its interval
    void onTimer(std::function<void()> handler);  // bound through Application::dispatch

    detail::TimerImpl& impl() const { return *m_impl; }

private:
    std::unique_ptr<detail::TimerImpl> m_impl;
};

}  // namespace platform
