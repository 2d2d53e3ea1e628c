// A top-level window with a fixed client area, optionally with a main menu.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/controls.h"

namespace platform {

namespace detail {
class FormImpl;
}

enum class BorderStyle {
    Single,  // fixed size; system menu (with close) and minimise, no maximise
    Dialog,  // fixed size; no system menu and so no close button
};

struct FormSpec {
    std::string name;
    std::string caption;
    int clientWidth;
    int clientHeight;
    BorderStyle border;
    Color color;
    Font font;  // default font of the form's controls
};

class TForm : public TContainer {
public:
    explicit TForm(const FormSpec& spec);
    ~TForm() override;

    void show();   // centred on the first show, where it was left afterwards; to the front
    void hide();
    void close();  // closing the main window ends the message loop
    bool visible() const;

    // Raised each time the form becomes visible (not on restore from minimised).
    void onShow(std::function<void()> handler);

    // Enter presses this button while it is shown and no other push button has the focus.
    void setDefaultButton(TButton* button);

    // Runs build the first time the form is shown, just before it shows, instead of
    // now: a window that may never be opened costs nothing at start. The controls it
    // makes exist from then on.
    void buildControlsOnFirstShow(std::function<void()> build);

    detail::FormImpl& formImpl() const { return *m_impl; }
    detail::ContainerImpl& containerImpl() const override;

private:
    std::unique_ptr<detail::FormImpl> m_impl;
};

}  // namespace platform
