// What the back end asks of X11 itself where Qt has no call for it; nothing on other platforms.
#pragma once

#include <QMargins>
#include <QString>

class QWidget;

namespace platform::detail {

// The frame the window manager will put round this window once it is mapped, in the
// window's own pixels; null when there is no window manager that says so in time.
// Creates the window's native window.
QMargins frameExtentsBeforeMapping(QWidget* top);

// The ICCCM icon name, for window managers and taskbars that read no other; Qt writes
// only the UTF-8 one. Written once the native window exists; left alone for a name outside
// Latin-1, which that property cannot hold.
void setLegacyIconName(QWidget* top, const QString& name);

}  // namespace platform::detail
