// The application object in the page: the windows, the error reports, the modal boxes
// and the timers. Modal boxes wait for their answer through Asyncify: the handler that
// asks is suspended while the page takes no other event, and goes on with the answer.
#include "platform/application.h"

#include <emscripten.h>

#include "platform/backend_hooks.h"
#include "platform/form.h"
#include "platform/message_box.h"
#include "platform/report_text.h"
#include "platform/timer.h"
#include "platform/web/web.h"

EM_JS(void, sdv_js_set_title, (const char* title), { SDV.setTitle(UTF8ToString(title)); });
EM_JS(void, sdv_js_set_icon, (const unsigned char* rgba, int width, int height),
      { SDV.setIcon(HEAPU8.slice(rgba, rgba + width * height * 4), width, height); });
EM_ASYNC_JS(int, sdv_js_message_box, (const char* kind, const char* caption, const char* text), {
    return await SDV.messageBox(UTF8ToString(kind), UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(void, sdv_js_started, (), { SDV.started(); });
EM_JS(void, sdv_js_failed, (), { SDV.failed(); });
EM_JS(void, sdv_js_timer, (int element, int interval, int handler, bool enabled),
      { SDV.timer(element, interval, handler, enabled); });

extern "C" EMSCRIPTEN_KEEPALIVE void sdv_fire(int id)
{
    platform::detail::fire(id);
}

namespace platform {

namespace detail {

class ApplicationImpl {};

std::unique_ptr<ApplicationImpl, ApplicationImplDeleter> makeApplicationImpl(int&, char**)
{
    return std::unique_ptr<ApplicationImpl, ApplicationImplDeleter>(new ApplicationImpl);
}

void ApplicationImplDeleter::operator()(ApplicationImpl* impl) const noexcept
{
    delete impl;
}

void showStopBox(const std::string& caption, const std::string& text)
{
    sdv_js_message_box("stop", caption.c_str(), text.c_str());
}

}  // namespace detail

void Application::setTitle(const std::string& title)
{
    m_title = title;
    sdv_js_set_title(title.c_str());
}

// The caption bars show the 16-pixel picture, the page's own icon the largest.
void Application::setIcon(const std::vector<Picture>& images)
{
    for (const Picture& image : images) {
        if (image.empty())
            continue;
        const std::vector<unsigned char> bytes = detail::rgbaBytes(image);
        sdv_js_set_icon(bytes.data(), image.width, image.height);
    }
}

// The page's own event loop runs the game from here on: main returns into it, leaving
// the application and its forms alive.
int Application::run()
{
    if (TForm* form = mainForm())
        form->show();
    sdv_js_started();
    emscripten_exit_with_live_runtime();
    return 0;
}

int startupFailure(const Exception& e)
{
    // WebAssembly gives no return address; the failure's place is this function's entry
    // in the program's function table.
    const auto address = reinterpret_cast<std::uintptr_t>(&startupFailure);
    sdv_js_failed();  // the page says so under the report
    detail::showStopBox("Application Error", startupFailureText(e, "sdvigayki.wasm", address));
    return 1;
}

std::int32_t confirmYesNo(std::string_view text)
{
    const int answer = sdv_js_message_box("confirm", "Confirm", std::string(text).c_str());
    return answer == kAnswerYes || answer == kAnswerNo ? answer : kAnswerClosed;
}

// --- TTimer -------------------------------------------------------------------

TTimer::TTimer(int intervalMs) : m_impl(std::make_unique<detail::TimerImpl>())
{
    m_impl->element = detail::newElement();
    m_impl->interval = intervalMs;
}

TTimer::~TTimer()
{
    sdv_js_timer(m_impl->element, 0, -1, false);
    detail::removeHandler(m_impl->handler);
}

bool TTimer::enabled() const
{
    return m_impl->enabled;
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_impl->enabled)
        return;
    m_impl->enabled = enabled;
    sdv_js_timer(m_impl->element, m_impl->interval, m_impl->handler, enabled);
}

void TTimer::onTimer(std::function<void()> handler)
{
    if (m_impl->handler < 0)
        m_impl->handler = detail::addHandler(std::move(handler));
    else
        detail::setHandler(m_impl->handler, std::move(handler));
    if (m_impl->enabled)
        sdv_js_timer(m_impl->element, m_impl->interval, m_impl->handler, true);
}

}  // namespace platform
