// A top-level window with a fixed client area, optionally with a main menu.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

#include "platform/controls.h"

namespace platform {

enum class BorderStyle {
    Single,  // fixed size; system menu (with close) and minimise, no maximise
    Dialog,  // fixed size; no system menu and so no close button
};

struct FormSpec {
    QString name;
    QString caption;
    int clientWidth;
    int clientHeight;
    BorderStyle border;
    QColor color;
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

private:
    struct Window;
    std::unique_ptr<Window> m_window;
    friend class TMainMenu;
};

}  // namespace platform
