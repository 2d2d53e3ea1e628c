// What the controls, the forms and the menu share inside the platform layer; not for the game.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/controls.h"
#include "platform/form.h"

namespace platform {

struct TForm::Window {
    std::unique_ptr<QWidget> top;  // the window; owns the menu bar, the client and the controls
    QVBoxLayout* layout = nullptr;
    QWidget* client = nullptr;
};

// Sets the face, height, style and colour; what the font leaves open comes from the parent.
void applyFont(QWidget* widget, const Font& font);

// The face to ask for on this machine for one the game names.
QString localFace(const QString& face);

// The widgets of a form's controls, panels' children included: by tab order,
// then those without one in creation order.
std::vector<QWidget*> controlsInTabOrder(QWidget* client);

// The widget of a control that should take the focus: the checked item of a
// radio group, the control itself otherwise; null when it cannot.
QWidget* focusTarget(QWidget* controlWidget);

}  // namespace platform
