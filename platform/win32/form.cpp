// A form as a top-level window of a fixed client size: border kinds, placement,
// the focus and tab order, Enter and the default button.
#include "platform/form.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/application.h"
#include "platform/win32/backend.h"

namespace platform {

namespace detail {

namespace {

constexpr wchar_t kFormClass[] = L"SdvForm";

ATOM formClass()
{
    static const ATOM atom = [] {
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = &FormImpl::windowProc;
        form.hInstance = moduleInstance();
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.lpszClassName = kFormClass;
        return RegisterClassExW(&form);
    }();
    return atom;
}

DWORD styleFor(bool dialogBorder)
{
    // Single: a fixed frame with the system menu (and so close) and minimise. Dialog: no
    // system menu, so no close button either.
    return dialogBorder ? WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN
                        : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
}

DWORD extendedStyleFor(bool dialogBorder)
{
    return dialogBorder ? WS_EX_DLGMODALFRAME : 0;
}

// What the form's controls inherit when its font leaves something open.
Font resolvedFormFont(Font font)
{
    if (font.face.empty())
        font.face = "MS Sans Serif";
    if (font.height <= 0)
        font.height = 11;
    return font;
}

}  // namespace

FormImpl::FormImpl(TForm& form, const FormSpec& spec)
    : m_form(form),
      m_tag(widen(spec.name)),
      m_caption(widen(spec.caption)),
      m_color(spec.color),
      m_font(resolvedFormFont(spec.font)),
      m_client{spec.clientWidth, spec.clientHeight},
      m_dpi(systemDpi()),
      m_dialogBorder(spec.border == BorderStyle::Dialog)
{
    if (ApplicationImpl* app = ApplicationImpl::current())
        app->addForm(*this);
}

void FormImpl::makeWindow()
{
    if (window() != nullptr)
        return;
    formClass();
    ApplicationImpl* app = ApplicationImpl::current();
    const DWORD style = styleFor(m_dialogBorder);
    const DWORD extended = extendedStyleFor(m_dialogBorder);
    RECT frame{0, 0, scaled(m_client.cx, m_dpi), scaled(m_client.cy, m_dpi)};
    adjustFrame(frame, style, false, extended, m_dpi);
    CreateWindowExW(extended, kFormClass, m_caption.c_str(), style, 0, 0, frame.right - frame.left,
                    frame.bottom - frame.top, app ? app->ownerWindow() : nullptr, nullptr, moduleInstance(), this);
    m_dpi = dpiOf(window());  // the monitor it was made on
    tagWindow(window(), m_tag);
    fitClientArea();
    if (app != nullptr)
        app->applyIcons(window());
}

FormImpl::~FormImpl()
{
    const std::vector<ControlImpl*> controls = m_controls;
    for (ControlImpl* control : controls)
        control->orphan();
    if (ApplicationImpl* app = ApplicationImpl::current())
        app->removeForm(*this);
    HWND form = window();
    if (form != nullptr) {
        SetWindowLongPtrW(form, GWLP_USERDATA, 0);
        untagWindow(form);
        DestroyWindow(form);
    }
}

FormImpl* FormImpl::fromWindow(HWND window)
{
    if (window == nullptr || GetClassLongW(window, GCW_ATOM) != formClass())
        return nullptr;
    return reinterpret_cast<FormImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK FormImpl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<FormImpl*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->setClientWindow(window);
    }
    if (auto* form = reinterpret_cast<FormImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return form->handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT FormImpl::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    ApplicationImpl* app = ApplicationImpl::current();
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            saveFocus();
        } else {
            if (app != nullptr)
                app->formActivated(*this);
            if (!HIWORD(wParam))  // not minimised
                restoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        focusChanged();
        return 0;
    case WM_CLOSE:
        // Alt+F4 reaches a dialog border too, which has no close button to offer it.
        if (!m_dialogBorder)
            close();
        return 0;
    case WM_SYSCOMMAND:
        // The program minimises as a whole, to its taskbar button.
        if ((wParam & 0xfff0) == SC_MINIMIZE && app != nullptr) {
            app->minimize();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (lParam == 0) {  // a menu item, by the menu or by its shortcut
            if (MenuItemImpl* item = menuItemById(LOWORD(wParam)))
                clickMenuItem(*item);
            return 0;
        }
        break;
    case WM_ENTERMENULOOP:
        if (app != nullptr)
            app->setInMenuLoop(true);
        break;
    case WM_EXITMENULOOP:
        if (app != nullptr)
            app->setInMenuLoop(false);
        break;
    case WM_DPICHANGED:
        dpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case kMsgTab:
        moveFocus(wParam != 0);
        return 0;
    case kMsgMakeWindows:
        for (ControlImpl* control : std::vector<ControlImpl*>(m_controls))
            control->makeWindowNow();
        return 0;
    case WM_PAINT:
        if (!m_painted) {
            // The windows that waited for the first paint are made once it is on the screen.
            m_painted = true;
            PostMessageW(window(), kMsgMakeWindows, 0, 0);
        }
        break;
    case kMsgPress: {
        ControlImpl* button = ControlImpl::fromWindow(reinterpret_cast<HWND>(lParam));
        if (button != nullptr && button->form() == this && button->isPushButton() && button->usable())
            button->press();
        return 0;
    }
    case kMsgArrow: {
        ControlImpl* group = ControlImpl::fromWindow(reinterpret_cast<HWND>(lParam));
        if (group != nullptr && group->form() == this && group->kind() == ControlImpl::Kind::RadioGroup &&
            group->usable())
            static_cast<RadioGroupImpl*>(group)->step(reinterpret_cast<HWND>(lParam), wParam != 0);
        return 0;
    }
    default:
        break;
    }
    LRESULT result = 0;
    if (handleContainerMessage(message, wParam, lParam, result))
        return result;
    return DefWindowProcW(window(), message, wParam, lParam);
}

void FormImpl::fitClientArea()
{
    HWND form = window();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE));
    const DWORD extended = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE));
    const SIZE wanted{scaled(m_client.cx, m_dpi), scaled(m_client.cy, m_dpi)};
    RECT frame{0, 0, wanted.cx, wanted.cy};
    adjustFrame(frame, style, GetMenu(form) != nullptr, extended, m_dpi);
    SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar may take another height than the system's metric says (or two lines).
    RECT client;
    GetClientRect(form, &client);
    if (client.right != wanted.cx || client.bottom != wanted.cy)
        SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left + wanted.cx - client.right,
                     frame.bottom - frame.top + wanted.cy - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moved to a monitor of another DPI, or the DPI changed: every control placed and
// drawn anew, the client area of its size at the new DPI, where the system suggests.
void FormImpl::dpiChanged(UINT dpi, const RECT* suggested)
{
    if (dpi == 0 || dpi == m_dpi)
        return;
    m_dpi = dpi;
    if (suggested != nullptr)
        SetWindowPos(window(), nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    fitClientArea();
    const std::vector<ControlImpl*> controls = m_controls;
    for (ControlImpl* control : controls)
        control->dpiChanged();
    InvalidateRect(window(), nullptr, FALSE);
}

void FormImpl::show()
{
    makeWindow();
    HWND form = window();
    for (ControlImpl* control : std::vector<ControlImpl*>(m_controls))
        control->makeWindowIfShown();
    ApplicationImpl* app = ApplicationImpl::current();
    if (app != nullptr && app->minimized())
        ShowWindow(app->ownerWindow(), SW_RESTORE);  // shows again the forms the minimising hid
    if (!IsWindowVisible(form)) {
        if (!m_placed) {
            // Centred by its frame, title bar and border included, in the screen's work area.
            m_placed = true;
            RECT frame;
            GetWindowRect(form, &frame);
            RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
            const int left = area.left + ((area.right - area.left) - (frame.right - frame.left)) / 2;
            const int top = area.top + ((area.bottom - area.top) - (frame.bottom - frame.top)) / 2;
            SetWindowPos(form, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ShowWindow(form, SW_SHOW);
        SetForegroundWindow(form);
        if (onShow)
            Application::instance().dispatch(onShow);
        return;
    }
    if (IsIconic(form))
        ShowWindow(form, SW_RESTORE);
    SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(form);
}

void FormImpl::hide()
{
    if (window() == nullptr)
        return;
    saveFocus();
    ShowWindow(window(), SW_HIDE);
}

void FormImpl::close()
{
    hide();
    if (Application::instance().mainForm() == &m_form)
        if (ApplicationImpl* app = ApplicationImpl::current())
            app->quit();
}

bool FormImpl::visible() const
{
    return IsWindowVisible(window()) != FALSE;
}

void FormImpl::registerControl(ControlImpl& control)
{
    m_controls.push_back(&control);
}

void FormImpl::unregisterControl(ControlImpl& control)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), &control), m_controls.end());
    if (m_default == &control)
        m_default = nullptr;
}

void FormImpl::setDefaultButton(ButtonImpl* button)
{
    m_default = button;
    updateDefaultLooks(focusedControl());
}

// The focused push button looks like the default; while no push button has the
// focus, the default button does.
void FormImpl::updateDefaultLooks(const ControlImpl* focused)
{
    const bool buttonFocused = focused != nullptr && focused->isPushButton();
    for (ControlImpl* control : m_controls)
        if (control->isPushButton())
            control->setDefaultLook(control == focused || (control == m_default && !buttonFocused));
}

void FormImpl::focusChanged()
{
    HWND focused = GetFocus();
    if (focused != window() && !IsChild(window(), focused))
        return;
    updateDefaultLooks(focusedControl());
}

ControlImpl* FormImpl::focusedControl() const
{
    HWND focused = GetFocus();
    if (focused == nullptr || !IsChild(window(), focused))
        return nullptr;
    ControlImpl* control = ControlImpl::fromWindow(focused);
    return control != nullptr && control->form() == this ? control : nullptr;
}

HWND FormImpl::enterTarget() const
{
    const ControlImpl* focused = focusedControl();
    if (focused != nullptr && focused->kind() == ControlImpl::Kind::Memo)
        return nullptr;  // the memo keeps Enter, read-only or not
    if (focused != nullptr && focused->isPushButton())
        return focused->window();
    if (m_default != nullptr && m_default->usable())
        return m_default->window();
    return nullptr;
}

// By tab order, then those without one in creation order; panels' children included.
std::vector<ControlImpl*> FormImpl::tabStops() const
{
    std::vector<ControlImpl*> stops;
    for (ControlImpl* control : m_controls)
        if (control->focusTarget() != nullptr)
            stops.push_back(control);
    auto key = [](const ControlImpl* c) { return std::make_tuple(c->tabOrder() < 0, c->tabOrder(), c->creation()); };
    std::stable_sort(stops.begin(), stops.end(), [&](const ControlImpl* a, const ControlImpl* b) { return key(a) < key(b); });
    return stops;
}

// From the focused control to the next one that can take the focus; with the focus
// on the form itself (its control was hidden), from the first or the last.
void FormImpl::moveFocus(bool backwards)
{
    std::vector<ControlImpl*> stops = tabStops();
    stops.erase(std::remove_if(stops.begin(), stops.end(), [](const ControlImpl* c) { return !c->usable(); }),
                stops.end());
    if (stops.empty())
        return;
    const ControlImpl* current = focusedControl();
    const auto found = std::find(stops.begin(), stops.end(), current);
    const std::size_t count = stops.size();
    std::size_t next = backwards ? count - 1 : 0;
    if (found != stops.end()) {
        const auto at = static_cast<std::size_t>(found - stops.begin());
        next = backwards ? (at + count - 1) % count : (at + 1) % count;
    }
    // Moving by the keyboard shows where the focus is.
    SendMessageW(window(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(stops[next]->focusTarget());
}

void FormImpl::focusFirstControl()
{
    for (ControlImpl* control : tabStops())
        if (control->usable()) {
            SetFocus(control->focusTarget());
            return;
        }
    SetFocus(window());
}

// The focus goes back where it was when the form was left: the first time to the
// first control in tab order, afterwards to the control that had it, or to the form.
void FormImpl::restoreFocus()
{
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        focusFirstControl();
        return;
    }
    HWND saved = m_savedFocus;
    if (saved != nullptr && IsWindow(saved) && IsChild(window(), saved) && IsWindowVisible(saved) &&
        IsWindowEnabled(saved))
        SetFocus(saved);
    else
        SetFocus(window());
}

void FormImpl::saveFocus()
{
    HWND focused = GetFocus();
    if (focused == window())
        m_savedFocus = nullptr;
    else if (focused != nullptr && IsChild(window(), focused))
        m_savedFocus = focused;
}

}  // namespace detail

// --- TForm ------------------------------------------------------------------------------------

TForm::TForm(const FormSpec& spec) : m_impl(std::make_unique<detail::FormImpl>(*this, spec)) {}

TForm::~TForm() = default;

void TForm::show()
{
    if (std::function<void()> build = std::exchange(m_impl->buildControls, nullptr))
        build();
    m_impl->show();
}

void TForm::buildControlsOnFirstShow(std::function<void()> build)
{
    m_impl->buildControls = std::move(build);
}
void TForm::hide() { m_impl->hide(); }
void TForm::close() { m_impl->close(); }
bool TForm::visible() const { return m_impl->visible(); }
void TForm::onShow(std::function<void()> handler) { m_impl->onShow = std::move(handler); }

void TForm::setDefaultButton(TButton* button)
{
    m_impl->setDefaultButton(button ? static_cast<detail::ButtonImpl*>(&button->impl()) : nullptr);
}

detail::ContainerImpl& TForm::containerImpl() const
{
    return *m_impl;
}

}  // namespace platform
