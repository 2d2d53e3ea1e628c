// The application object's part that is the same on every system: the one instance,
// the forms it owns, its title, and the error report every event's handler is wrapped in.
#include "platform/application.h"

#include "platform/backend_hooks.h"
#include "platform/form.h"
#include "platform/report_text.h"

namespace platform {

namespace {

Application* g_instance = nullptr;

}  // namespace

Application::Application(int& argc, char** argv) : m_impl(detail::makeApplicationImpl(argc, argv))
{
    g_instance = this;
}

// The forms first, newest first (a later one may refer to an earlier), then the system's side.
Application::~Application()
{
    while (!m_forms.empty())
        m_forms.pop_back();
    g_instance = nullptr;
    m_impl.reset();
}

Application& Application::instance()
{
    return *g_instance;
}

std::string Application::title() const
{
    return m_title;
}

TForm* Application::mainForm() const
{
    return m_forms.empty() ? nullptr : m_forms.front().get();
}

void Application::dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        showException(e);
    } catch (const std::exception& e) {
        // Not ours, but it must not leave the handler into the system's event loop
        // (a Qt slot, a window procedure): reported the same way.
        detail::showStopBox(m_title, reportText(e.what()));
    }
}

void Application::showException(const Exception& e)
{
    detail::showStopBox(m_title, reportText(e.what()));
}

void Application::adopt(std::unique_ptr<TForm> form)
{
    m_forms.push_back(std::move(form));
}

}  // namespace platform
