// A timer that raises its event at a fixed interval while enabled.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace platform {

class TTimer {
public:
    explicit TTimer(int intervalMs);
    ~TTimer();
    bool enabled() const;
    void setEnabled(bool enabled);
    void onTimer(std::function<void()> handler);  // bound through Application::dispatch

private:
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace platform
