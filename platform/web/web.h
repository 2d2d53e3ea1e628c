// What the browser back end's pieces share: the objects behind the interface's opaque
// handles, and the calls into the page's script (site/page.js and its modules), which owns the elements.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/types.h"

namespace platform::detail {

// A new number for an element of the page: a window, a control, a menu item.
int newElement();

// Handlers the page fires by number; each runs through Application::dispatch. What owns
// one removes it when it goes (a control, a form, a menu item, a timer), and its number
// is given to the next handler: the table holds the live ones only.
int addHandler(std::function<void()> handler);
void setHandler(int id, std::function<void()> handler);
void removeHandler(int id);  // -1, the number of none, is let be
int liveHandlers();          // how many are held
// Runs handler id, as the page asks when its event comes.
void fire(int id);

// What controls are placed on: a form's client area or a panel.
class ContainerImpl {
public:
    explicit ContainerImpl(int element) : element(element) {}
    virtual ~ContainerImpl() = default;
    const int element;
};

class ControlImpl {
public:
    ControlImpl(ContainerImpl& parent, const char* kind, const std::string& name, const Bounds& bounds,
                const std::string& text = {});
    virtual ~ControlImpl();
    ControlImpl(const ControlImpl&) = delete;
    ControlImpl& operator=(const ControlImpl&) = delete;

    const int element;
    int handler = -1;  // the click's, once one is set
    std::string caption;
    std::shared_ptr<const Picture> picture;
};

class PanelImpl final : public ControlImpl, public ContainerImpl {
public:
    PanelImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds)
        : ControlImpl(parent, "panel", name, bounds), ContainerImpl(ControlImpl::element) {}
};

class FormImpl final : public ContainerImpl {
public:
    FormImpl() : ContainerImpl(newElement()) {}
    int closeHandler = -1;
    std::function<void()> onShow;
    std::function<void()> buildControls;
};

class MenuImpl {
public:
    int element = 0;
};

class MenuItemImpl {
public:
    int element = 0;
    int handler = -1;
    bool checked = false;
};

class TimerImpl {
public:
    int element = 0;
    int interval = 0;
    int handler = -1;
    bool enabled = false;
};

// The pixels as the page's canvases take them: bytes R, G, B, A row by row.
std::vector<unsigned char> rgbaBytes(const Picture& picture);

}  // namespace platform::detail
