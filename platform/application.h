// The application object: title, forms, the message loop and the error report.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/exception.h"

class QApplication;
class QIcon;

namespace platform {

class TForm;

class Application {
public:
    // Sets up Qt: the classic Windows style, font substitutes for the faces the game names.
    Application(int& argc, char** argv);
    ~Application();  // destroys the forms in reverse order of creation
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();

    void setTitle(const QString& title);
    QString title() const;
    // The icon every window of the program shows.
    void setIcon(const QIcon& icon);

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

    // The report's text: a full stop is added when the last character's code is above '.'.
    static QString reportText(const QString& message);

private:
    void adopt(std::unique_ptr<TForm> form);

    std::unique_ptr<QApplication> m_qt;
    QString m_title;
    std::vector<std::unique_ptr<TForm>> m_forms;
};

// The start-up failure: a stop box titled "Application Error" reading
// "Exception <class> in module <module> at <address>." and the message; returns exit code 1.
int startupFailure(const Exception& e);
QString startupFailureText(const Exception& e);

}  // namespace platform
