// The application object: title, forms, the message loop and the error report.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/types.h"

namespace platform {

class TForm;

namespace detail {
class ApplicationImpl;
// Each back end's own: its ApplicationImpl is complete only there.
struct ApplicationImplDeleter {
    void operator()(ApplicationImpl* impl) const noexcept;
};
}  // namespace detail

class Application {
public:
    // Sets up the system's side: the classic look, fonts for the faces the game names.
    Application(int& argc, char** argv);
    ~Application();  // destroys the forms in reverse order of creation
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();

    // What the taskbar shows for the program and the error report's caption.
    void setTitle(const std::string& title);
    std::string title() const;
    // The icon every window of the program shows, one picture per size.
    void setIcon(const std::vector<Picture>& images);

    // Creates a form; the first one created is the main window.
    template <class Form>
    void createForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        adopt(std::move(form));
    }

    TForm* mainForm() const;

    // Shows the main window and runs the message loop until it closes.
    int run();

    // Every event enters its handler here; the platform's errors become the error report.
    void dispatch(const std::function<void()>& handler);

    // The standard error report: stop icon, one OK, the title as caption.
    void showException(const Exception& e);

private:
    void adopt(std::unique_ptr<TForm> form);

    std::unique_ptr<detail::ApplicationImpl, detail::ApplicationImplDeleter> m_impl;
    std::string m_title;
    std::vector<std::unique_ptr<TForm>> m_forms;
};

// The start-up failure: a stop box titled "Application Error" reading
// "Exception <class> in module <module> at <address>." and the message; returns exit code 1.
int startupFailure(const Exception& e);

}  // namespace platform
