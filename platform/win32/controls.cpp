// The controls over Win32: windowed ones as real child windows, graphic ones painted
// and hit-tested by their parent, each kind's look and events.
#include "platform/controls.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/bmp_reader.h"
#include "platform/win32/backend.h"

namespace platform {

namespace detail {

namespace {

// A subclassed window's control is its user data, and the control keeps the system's
// procedure of each of its windows: no window property, which is a round trip to the
// window server under Wine, and every message of every control passes here.
constexpr wchar_t kPanelClass[] = L"SdvPanel";
constexpr wchar_t kRadioGroupClass[] = L"SdvRadioGroup";

std::uint64_t g_created = 0;

void registerClasses()
{
    static const bool registered = [] {
        WNDCLASSEXW panel{};
        panel.cbSize = sizeof panel;
        panel.lpfnWndProc = &PanelImpl::windowProc;
        panel.hInstance = moduleInstance();
        panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        panel.lpszClassName = kPanelClass;
        RegisterClassExW(&panel);
        WNDCLASSEXW group = panel;
        group.lpfnWndProc = &RadioGroupImpl::windowProc;
        group.lpszClassName = kRadioGroupClass;
        RegisterClassExW(&group);
        return true;
    }();
    (void)registered;
}

// Child window ids only have to differ from the dialog ids; notifications are told apart by window.
HMENU nextChildId()
{
    static UINT next = 1000;
    return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(next++ & 0x7fff));
}

HWND createChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, const RECT& r, HWND parent)
{
    return CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, nextChildId(), moduleInstance(), nullptr);
}

void dispatchEvent(const std::function<void()>& handler)
{
    if (handler)
        Application::instance().dispatch(handler);
}

// Every window of a control goes through here first: the form hears of each focus
// change, and a window that goes leaves nothing of ours behind.
LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    ControlImpl* control = ControlImpl::fromWindow(window);
    WNDPROC systemProc = control != nullptr ? control->systemProcOf(window) : nullptr;
    if (systemProc == nullptr)  // not reached: every subclassed window has its control
        systemProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        untagWindow(window);
        if (control != nullptr)
            control->windowGone(window);
        return CallWindowProcW(systemProc, window, message, wParam, lParam);
    }
    // A button takes a click that follows another within the double-click time as
    // a click of its own: the system would report it to the OK kind and to radio items
    // as a double click alone, which they do not act on.
    if (message == WM_LBUTTONDBLCLK && control != nullptr &&
        (control->kind() == ControlImpl::Kind::Button || control->kind() == ControlImpl::Kind::OkButton ||
         control->kind() == ControlImpl::Kind::RadioGroup))
        message = WM_LBUTTONDOWN;
    const LRESULT result = CallWindowProcW(systemProc, window, message, wParam, lParam);
    if (message == WM_SETFOCUS && control != nullptr && control->form() != nullptr)
        control->form()->focusChanged();
    return result;
}

COLORREF highlightColor() { return GetSysColor(COLOR_BTNHIGHLIGHT); }
COLORREF shadowColor() { return GetSysColor(COLOR_BTNSHADOW); }

Color toColor(COLORREF c)
{
    return Color{GetRValue(c), GetGValue(c), GetBValue(c)};
}

}  // namespace

// --- ControlImpl ----------------------------------------------------------------------

namespace {

// A control's form has its window from the first control on: the control's size
// follows the DPI of the monitor it is on.
FormImpl* formWithWindow(ContainerImpl& parent)
{
    FormImpl& form = parent.owningForm();
    form.makeWindow();
    return &form;
}

}  // namespace

ControlImpl::ControlImpl(ContainerImpl& parent, Kind kind, const std::string& name, const Bounds& bounds)
    : m_parent(&parent),
      m_form(formWithWindow(parent)),
      m_kind(kind),
      m_name(name),
      m_tag(widen(name)),
      m_bounds{bounds.left, bounds.top, bounds.left + bounds.width, bounds.top + bounds.height},
      m_rect(scaled(m_bounds, m_form->dpi())),
      m_font(parent.containerFont()),
      m_creation(++g_created)
{
    registerClasses();
    parent.add(*this);
    m_form->registerControl(*this);
}

ControlImpl::~ControlImpl()
{
    if (m_parent != nullptr && !windowed())
        invalidate();
    orphan();
    if (m_window != nullptr) {
        HWND window = m_window;
        m_window = nullptr;
        DestroyWindow(window);
    }
}

void ControlImpl::orphan()
{
    if (m_parent != nullptr)
        m_parent->remove(*this);
    if (m_form != nullptr)
        m_form->unregisterControl(*this);
    m_parent = nullptr;
    m_form = nullptr;
}

void ControlImpl::windowGone(HWND window)
{
    std::erase_if(m_systemProcs, [window](const auto& entry) { return entry.first == window; });
    if (window == m_window)
        m_window = nullptr;
}

// A window is a control's while it runs through controlProc; its user data is then the
// control (the system's controls leave the user data to the program).
ControlImpl* ControlImpl::fromWindow(HWND window)
{
    if (window == nullptr ||
        GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&controlProc))
        return nullptr;
    return reinterpret_cast<ControlImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

WNDPROC ControlImpl::systemProcOf(HWND window) const
{
    for (const auto& [subclassed, proc] : m_systemProcs)
        if (subclassed == window)
            return proc;
    return nullptr;
}

void ControlImpl::adoptWindow(HWND window, Role role, HWND insertAfter)
{
    if (window == nullptr)
        return;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const auto systemProc = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&controlProc));
    std::erase_if(m_systemProcs, [window](const auto& entry) { return entry.first == window; });
    m_systemProcs.emplace_back(window, reinterpret_cast<WNDPROC>(systemProc));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(hfont()), FALSE);
    if (role == Role::Own) {
        m_window = window;
        tagWindow(window, m_tag);
        // Later windowed controls lie above earlier ones, as they are made.
        SetWindowPos(window, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

RECT ControlImpl::rect() const
{
    return m_rect;
}

UINT ControlImpl::dpi() const
{
    return m_form != nullptr ? m_form->dpi() : systemDpi();
}

void ControlImpl::setBounds(const RECT& r)
{
    invalidate();
    m_rect = r;
    m_bounds = unscaled(r, dpi());
    if (m_window != nullptr)
        MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    invalidate();
}

void ControlImpl::dpiChanged()
{
    invalidate();
    m_rect = scaled(m_bounds, dpi());
    if (m_window != nullptr)
        MoveWindow(m_window, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, TRUE);
    fontChanged();
    invalidate();
}

void ControlImpl::invalidate() const
{
    if (m_window != nullptr) {
        InvalidateRect(m_window, nullptr, TRUE);
    } else if (m_parent != nullptr && m_parent->clientWindow() != nullptr) {
        const RECT painted = paintedRect();
        InvalidateRect(m_parent->clientWindow(), &painted, FALSE);
    }
}

// A focused control that disappears leaves the focus with its form: the system
// would leave it on a hidden window, or hand it to the parent panel.
void ControlImpl::releaseFocus() const
{
    HWND focused = GetFocus();
    if (m_window != nullptr && m_form != nullptr && focused != nullptr &&
        (focused == m_window || IsChild(m_window, focused)))
        SetFocus(m_form->window());
}

void ControlImpl::setVisible(bool visible)
{
    if (!visible)
        releaseFocus();
    m_visible = visible;
    if (visible && m_window == nullptr)
        makeWindowIfShown();
    if (m_window != nullptr)
        ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
    else
        invalidate();
}

bool ControlImpl::showing() const
{
    if (m_window != nullptr)
        return IsWindowVisible(m_window) != FALSE;
    return m_visible && m_parent != nullptr && IsWindowVisible(m_parent->clientWindow());
}

void ControlImpl::setEnabled(bool enabled)
{
    if (!enabled)
        releaseFocus();
    m_enabled = enabled;
    if (m_window != nullptr)
        EnableWindow(m_window, enabled ? TRUE : FALSE);
    enabledChanged();
    invalidate();
}

bool ControlImpl::usable() const
{
    if (!showing() || !m_enabled)
        return false;
    HWND window = m_window ? m_window : (m_parent ? m_parent->clientWindow() : nullptr);
    for (; window != nullptr; window = GetAncestor(window, GA_PARENT)) {
        if (!IsWindowEnabled(window))
            return false;
        if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
            break;
    }
    return true;
}

void ControlImpl::setFont(const Font& font)
{
    Font resolved = font;
    if (m_parent != nullptr) {
        if (resolved.face.empty())
            resolved.face = m_parent->containerFont().face;
        if (resolved.height <= 0)
            resolved.height = m_parent->containerFont().height;
    }
    m_font = resolved;
    fontChanged();
}

void ControlImpl::fontChanged()
{
    if (m_window != nullptr)
        SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(hfont()), TRUE);
    else
        invalidate();
}

// --- PanelImpl ----------------------------------------------------------------------------

PanelImpl::PanelImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds)
    : ControlImpl(parent, Kind::Panel, name, bounds), m_color(toColor(GetSysColor(COLOR_BTNFACE)))
{
    HWND window = createChild(kPanelClass, L"", WS_VISIBLE | WS_CLIPCHILDREN, rect(), parent.clientWindow());
    setClientWindow(window);
    adoptWindow(window, Role::Own);
}

PanelImpl::~PanelImpl() = default;

LRESULT CALLBACK PanelImpl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (auto* panel = dynamic_cast<PanelImpl*>(ControlImpl::fromWindow(window))) {
        LRESULT result = 0;
        if (panel->handleContainerMessage(message, wParam, lParam, result))
            return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PanelImpl::setColor(Color color)
{
    m_color = color;
    if (window() != nullptr)
        InvalidateRect(window(), nullptr, FALSE);
}

void PanelImpl::fillParent()
{
    m_filling = true;
    parentResized();
}

void PanelImpl::parentResized()
{
    if (!m_filling || parent() == nullptr)
        return;
    RECT client;
    GetClientRect(parent()->clientWindow(), &client);
    setBounds(client);
}

void PanelImpl::paintFrame(HDC dc, const RECT& client)
{
    drawEdgeLines(dc, client, highlightColor(), shadowColor(), lineWidth(dpi()));
}

// --- ButtonImpl ---------------------------------------------------------------------------

namespace {

// The OK kind's glyph: a green check mark in a 16 x 16 cell at 96 DPI.
void drawCheckMark(HDC dc, int x, int y, bool enabled, UINT dpi)
{
    auto at = [&](int dx, int dy) { return POINT{x + scaled(dx, dpi), y + scaled(dy, dpi)}; };
    const POINT mark[] = {at(2, 8), at(6, 12), at(13, 3)};
    const int line = lineWidth(dpi);
    auto stroke = [&](COLORREF color, int thickness, int offsetX, int offsetY) {
        const int width = thickness * line;
        const int dx = offsetX * line;
        const int dy = offsetY * line;
        const LOGBRUSH brush{BS_SOLID, color, 0};
        const DWORD style = PS_GEOMETRIC | PS_SOLID | (width > 1 ? PS_ENDCAP_SQUARE | PS_JOIN_MITER : PS_ENDCAP_FLAT);
        HPEN pen = ExtCreatePen(style, static_cast<DWORD>(width), &brush, 0, nullptr);
        HGDIOBJ previous = SelectObject(dc, pen);
        POINT moved[3];
        for (int i = 0; i < 3; ++i)
            moved[i] = POINT{mark[i].x + dx, mark[i].y + dy};
        Polyline(dc, moved, 3);
        SelectObject(dc, previous);
        DeleteObject(pen);
    };
    if (enabled) {
        stroke(RGB(0x00, 0x40, 0x00), 3, 1, 1);
        stroke(RGB(0x00, 0xa0, 0x00), 3, 0, 0);
        stroke(RGB(0x80, 0xe8, 0x80), 1, 0, -1);
    } else {
        stroke(highlightColor(), 3, 1, 1);
        stroke(shadowColor(), 3, 0, 0);
    }
}

}  // namespace

ButtonImpl::ButtonImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
                       bool okKind)
    : ControlImpl(parent, okKind ? Kind::OkButton : Kind::Button, name, bounds),
      m_okKind(okKind),
      m_caption(okKind ? L"OK" : widen(caption))
{
    // A push button's window is made when it is first to be seen, or else right after its
    // form's first paint: the game's cells and its two game buttons, hidden until the
    // first deal, keep the first paint waiting for no window of theirs. The OK kind is
    // made at once.
    if (okKind || (form() != nullptr && form()->window() != nullptr && IsWindowVisible(form()->window())))
        makeWindow();
}

void ButtonImpl::makeWindow()
{
    // The OK kind draws its glyph beside the caption, which a classic button cannot.
    const DWORD style = (visible() ? WS_VISIBLE : 0) | (enabled() ? 0 : WS_DISABLED) |
                        (m_okKind ? BS_OWNERDRAW : (m_defaultLook ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    // Among its siblings it lies where it would had it been made with its control: just
    // below the first windowed control made after it.
    HWND insertAfter = HWND_TOP;
    const auto& siblings = parent()->children();
    for (auto at = std::find(siblings.begin(), siblings.end(), this); at != siblings.end(); ++at)
        if (*at != this && (*at)->window() != nullptr) {
            insertAfter = (*at)->window();
            break;
        }
    adoptWindow(createChild(L"BUTTON", m_caption, style, rect(), parent()->clientWindow()), Role::Own, insertAfter);
}

void ButtonImpl::makeWindowIfShown()
{
    if (window() == nullptr && visible() && parent() != nullptr && parent()->clientWindow() != nullptr)
        makeWindow();
}

void ButtonImpl::makeWindowNow()
{
    if (window() == nullptr && parent() != nullptr && parent()->clientWindow() != nullptr)
        makeWindow();
}

std::string ButtonImpl::caption() const
{
    return window() != nullptr ? windowText(window()) : narrow(m_caption);
}

void ButtonImpl::setCaption(std::string_view text)
{
    m_caption = widen(text);
    if (window() != nullptr)
        SetWindowTextW(window(), m_caption.c_str());
}

void ButtonImpl::press()
{
    dispatchEvent(onClick);
}

void ButtonImpl::command(WORD code, HWND)
{
    if (code == BN_CLICKED)
        press();
}

// The default look: the dark frame inside the button's rectangle, so that the
// button keeps its size whether it is the default or not.
void ButtonImpl::setDefaultLook(bool isDefault)
{
    if (isDefault == m_defaultLook || (m_okKind && window() == nullptr))
        return;
    m_defaultLook = isDefault;
    if (window() == nullptr)
        return;  // its window is made with the look
    if (kind() == Kind::OkButton)
        InvalidateRect(window(), nullptr, FALSE);
    else
        SendMessageW(window(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool ButtonImpl::drawItem(const DRAWITEMSTRUCT& item)
{
    if (kind() != Kind::OkButton)
        return false;
    HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const int line = lineWidth(dpi());
    if (m_defaultLook) {
        drawEdgeLines(dc, face, RGB(0, 0, 0), RGB(0, 0, 0), line);
        InflateRect(&face, -line, -line);
    }
    if (pushed && m_defaultLook) {
        drawEdgeLines(dc, face, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW), line);
        InflateRect(&face, -line, -line);
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        RECT edge = face;
        DrawFrameControl(dc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    }

    // The glyph, four pixels, then the caption, centred together.
    const int kGlyph = scale(16);
    const int kSpacing = scale(4);
    HGDIOBJ previousFont = SelectObject(dc, hfont());
    const wchar_t caption[] = L"OK";
    SIZE text{};
    GetTextExtentPoint32W(dc, caption, 2, &text);
    const int shift = pushed ? line : 0;
    const int left = item.rcItem.left + (item.rcItem.right - item.rcItem.left - (kGlyph + kSpacing + text.cx)) / 2 + shift;
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2 + shift;
    drawCheckMark(dc, left, middle - kGlyph / 2, !disabled, dpi());
    SetBkMode(dc, TRANSPARENT);
    const int textLeft = left + kGlyph + kSpacing;
    const int textTop = middle - text.cy / 2;
    if (disabled) {
        SetTextColor(dc, highlightColor());
        TextOutW(dc, textLeft + line, textTop + line, caption, 2);
        SetTextColor(dc, shadowColor());
    } else {
        SetTextColor(dc, colorRef(font().color));
    }
    TextOutW(dc, textLeft, textTop, caption, 2);
    SelectObject(dc, previousFont);

    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = item.rcItem;
        const int inset = scale(3) + (m_defaultLook ? line : 0);
        InflateRect(&focus, -inset, -inset);
        DrawFocusRect(dc, &focus);
    }
    return true;
}

// --- RadioGroupImpl -----------------------------------------------------------------------

RadioGroupImpl::RadioGroupImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds,
                               std::string_view caption, const std::vector<std::string>& items)
    : ControlImpl(parent, Kind::RadioGroup, name, bounds), m_caption(widen(caption))
{
    HWND group = createChild(kRadioGroupClass, m_caption, WS_VISIBLE | WS_CLIPCHILDREN, rect(), parent.clientWindow());
    adoptWindow(group, Role::Own);
    for (const std::string& item : items) {
        HWND button = createChild(L"BUTTON", widen(item), WS_VISIBLE | BS_RADIOBUTTON, RECT{0, 0, 0, 0}, group);
        adoptWindow(button, Role::Inner);
        m_items.push_back(button);
    }
    arrange();
}

LRESULT CALLBACK RadioGroupImpl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    auto* group = dynamic_cast<RadioGroupImpl*>(ControlImpl::fromWindow(window));
    if (group != nullptr) {
        switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            group->paintGroup(dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            group->paintGroup(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_COMMAND:
            if (lParam != 0)
                group->command(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(group->controlColor(reinterpret_cast<HDC>(wParam), nullptr));
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Color RadioGroupImpl::background() const
{
    return parent() != nullptr ? parent()->color() : colors::Black;
}

// Opaque in the parent's colour, so a picture box behind the group stays hidden.
// Disabled, the caption greys with its items.
void RadioGroupImpl::paintGroup(HDC dc)
{
    RECT client;
    GetClientRect(window(), &client);
    FillRect(dc, &client, brushFor(background()));
    HGDIOBJ previousFont = SelectObject(dc, hfont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight;
    const int line = lineWidth(dpi());
    // An etched frame: a light one a line below and right of a dark one.
    RECT frame{0, lineHeight / 2 - line, client.right, client.bottom};
    const RECT light{frame.left + line, frame.top + line, frame.right, frame.bottom};
    drawEdgeLines(dc, light, highlightColor(), highlightColor(), line);
    const RECT dark{frame.left, frame.top, frame.right - line, frame.bottom - line};
    drawEdgeLines(dc, dark, shadowColor(), shadowColor(), line);
    if (!m_caption.empty()) {
        RECT text{scale(8), 0, scale(8), lineHeight};
        DrawTextW(dc, m_caption.c_str(), -1, &text, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        const RECT under{text.left, text.top, text.right + line, text.bottom};  // the greyed look's shadow included
        FillRect(dc, &under, brushFor(background()));
        SetBkMode(dc, TRANSPARENT);
        if (!enabled()) {
            // Greyed, as its items are.
            RECT shifted = text;
            OffsetRect(&shifted, line, line);
            SetTextColor(dc, highlightColor());
            DrawTextW(dc, m_caption.c_str(), -1, &shifted, DT_SINGLELINE | DT_NOPREFIX);
            SetTextColor(dc, shadowColor());
        } else {
            SetTextColor(dc, colorRef(font().color));
        }
        DrawTextW(dc, m_caption.c_str(), -1, &text, DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, previousFont);
}

HBRUSH RadioGroupImpl::controlColor(HDC dc, HWND)
{
    SetTextColor(dc, colorRef(font().color));
    SetBkColor(dc, colorRef(background()));
    return brushFor(background());
}

// The items share the height under the caption evenly, in one column.
void RadioGroupImpl::arrange()
{
    if (m_items.empty() || window() == nullptr)
        return;
    HDC dc = GetDC(window());
    HGDIOBJ previousFont = SelectObject(dc, hfont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previousFont);
    ReleaseDC(window(), dc);
    const RECT r = rect();
    const int count = static_cast<int>(m_items.size());
    const int available = (r.bottom - r.top) - metrics.tmHeight - scale(5);
    const int rowHeight = std::max(1, available / count);
    const int top = metrics.tmHeight + scale(1) + (available % count) / 2;
    for (int i = 0; i < count; ++i)
        MoveWindow(m_items[static_cast<std::size_t>(i)], scale(8), top + i * rowHeight, (r.right - r.left) - scale(10),
                   rowHeight, TRUE);
}

void RadioGroupImpl::fontChanged()
{
    ControlImpl::fontChanged();
    for (HWND item : m_items)
        SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(hfont()), TRUE);
    arrange();
}

void RadioGroupImpl::enabledChanged()
{
    for (HWND item : m_items)
        EnableWindow(item, enabled() ? TRUE : FALSE);
}

void RadioGroupImpl::setItemIndex(int index)
{
    m_index = (index >= 0 && index < static_cast<int>(m_items.size())) ? index : -1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        SendMessageW(m_items[i], BM_SETCHECK, static_cast<int>(i) == m_index ? BST_CHECKED : BST_UNCHECKED, 0);
}

int RadioGroupImpl::indexOf(HWND item) const
{
    auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

HWND RadioGroupImpl::focusTarget() const
{
    if (m_items.empty())
        return nullptr;
    return m_items[static_cast<std::size_t>(m_index >= 0 ? m_index : 0)];
}

void RadioGroupImpl::command(WORD code, HWND from)
{
    if (code == BN_CLICKED)
        choose(indexOf(from));
}

void RadioGroupImpl::choose(int index)
{
    if (index < 0 || index == m_index)
        return;
    setItemIndex(index);
    dispatchEvent(onClick);
}

void RadioGroupImpl::step(HWND from, bool backwards)
{
    const int count = static_cast<int>(m_items.size());
    const int current = indexOf(from);
    if (current < 0 || count == 0)
        return;
    const int next = (current + (backwards ? count - 1 : 1)) % count;
    SetFocus(m_items[static_cast<std::size_t>(next)]);
    choose(next);
}

// --- Graphic controls -----------------------------------------------------------------------

class ImageImpl final : public ControlImpl {
public:
    ImageImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds)
        : ControlImpl(parent, Kind::Image, name, bounds)
    {
    }
    ~ImageImpl() override { releaseBitmap(); }

    void setPicture(Picture picture)
    {
        Picture copy = std::move(picture);  // the bitmap is made before anything changes
        showPicture(copy);
        m_picture = std::move(copy);
    }

    // Shown at the form's DPI; the picture itself stays as it was given.
    void showPicture(const Picture& given)
    {
        Picture enlarged;
        if (dpi() != kBaseDpi)
            enlarged = scaledPicture(given, dpi());
        const Picture& copy = dpi() != kBaseDpi ? enlarged : given;
        HBITMAP bitmap = nullptr;
        bool translucent = false;
        if (!copy.empty()) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = copy.width;
            info.bmiHeader.biHeight = -copy.height;  // top-down, like the picture
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (bitmap != nullptr) {
                // Each 0xAARRGGBB is B, G, R, A in memory, as the DIB wants; GdiAlphaBlend
                // wants the colour premultiplied.
                auto* out = static_cast<std::uint32_t*>(bits);
                for (std::size_t i = 0; i < copy.pixels.size(); ++i) {
                    const std::uint32_t p = copy.pixels[i];
                    const std::uint32_t alpha = p >> 24;
                    if (alpha == 0xff) {
                        out[i] = p;
                        continue;
                    }
                    translucent = true;
                    auto scale = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
                    out[i] = (alpha << 24) | (scale((p >> 16) & 0xff) << 16) | (scale((p >> 8) & 0xff) << 8) |
                             scale(p & 0xff);
                }
            }
        }
        releaseBitmap();
        m_bitmap = bitmap;
        m_translucent = translucent;
        m_shown = SIZE{copy.width, copy.height};
        invalidate();
    }

    void dpiChanged() override
    {
        ControlImpl::dpiChanged();
        showPicture(m_picture);
    }
    const Picture& picture() const { return m_picture; }
    void setCentered(bool centered)
    {
        m_centered = centered;
        invalidate();
    }
    std::string accessibleName;
    std::function<void()> onClick;

    void paint(HDC dc) override
    {
        if (m_bitmap == nullptr)
            return;
        const RECT r = rect();
        int left = r.left;
        int top = r.top;
        if (m_centered) {
            left += ((r.right - r.left) - m_shown.cx) / 2;
            top += ((r.bottom - r.top) - m_shown.cy) / 2;
        }
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, m_bitmap);
        if (m_translucent) {
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            GdiAlphaBlend(dc, left, top, m_shown.cx, m_shown.cy, source, 0, 0, m_shown.cx, m_shown.cy, blend);
        } else {
            BitBlt(dc, left, top, m_shown.cx, m_shown.cy, source, 0, 0, SRCCOPY);
        }
        SelectObject(source, previous);
        DeleteDC(source);
    }
    // A picture box takes the clicks at its place, with a handler or without.
    bool takesClicks() const override { return enabled(); }
    void click() override { dispatchEvent(onClick); }

private:
    void releaseBitmap()
    {
        if (m_bitmap != nullptr)
            DeleteObject(m_bitmap);
        m_bitmap = nullptr;
    }

    Picture m_picture;
    HBITMAP m_bitmap = nullptr;
    SIZE m_shown{0, 0};  // the bitmap's size
    bool m_translucent = false;
    bool m_centered = false;
};

class LabelImpl final : public ControlImpl {
public:
    LabelImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds)
        : ControlImpl(parent, Kind::Label, name, bounds)
    {
    }

    std::wstring text;
    Alignment alignment = Alignment::Left;
    bool autoSize = false;

    // Measured with the font it is drawn in, as it is drawn; sized to it from its
    // top-left corner when it sizes itself.
    void fit()
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, hfont());
        RECT measured{0, 0, 0, 0};
        if (text.empty()) {
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            measured.bottom = metrics.tmHeight;
        } else {
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags() | DT_CALCRECT);
        }
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        m_textSize = SIZE{measured.right, measured.bottom};
        if (!autoSize)
            return;
        const RECT r = rect();
        setBounds(RECT{r.left, r.top, r.left + measured.right, r.top + measured.bottom});
    }

    // A text wider or taller than the label shows whole, placed as its alignment says.
    RECT paintedRect() const override
    {
        RECT r = rect();
        const int extraWidth = m_textSize.cx - (r.right - r.left);
        if (extraWidth > 0) {
            if (alignment == Alignment::Center) {
                r.left -= extraWidth / 2;
                r.right += extraWidth - extraWidth / 2;
            } else {
                r.right += extraWidth;
            }
        }
        r.bottom = std::max<LONG>(r.bottom, r.top + m_textSize.cy);
        return r;
    }

    void paint(HDC dc) override
    {
        RECT r = paintedRect();
        // Opaque: the parent's colour under the text.
        if (parent() != nullptr)
            FillRect(dc, &r, brushFor(parent()->color()));
        HGDIOBJ previous = SelectObject(dc, hfont());
        SetBkMode(dc, TRANSPARENT);
        if (!enabled()) {
            RECT shifted = r;
            OffsetRect(&shifted, lineWidth(dpi()), lineWidth(dpi()));
            SetTextColor(dc, highlightColor());
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, flags());
            SetTextColor(dc, shadowColor());
        } else {
            SetTextColor(dc, colorRef(font().color));
        }
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags());
        SelectObject(dc, previous);
    }

private:
    UINT flags() const
    {
        return DT_NOPREFIX | DT_EXPANDTABS | DT_TOP | (alignment == Alignment::Center ? DT_CENTER : DT_LEFT);
    }
    void fontChanged() override
    {
        invalidate();
        fit();
        invalidate();
    }

    SIZE m_textSize{0, 0};
};

class BevelImpl final : public ControlImpl {
public:
    BevelImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds, TBevel::Shape shape,
              TBevel::Style style)
        : ControlImpl(parent, Kind::Bevel, name, bounds), m_shape(shape), m_style(style)
    {
    }

    void paint(HDC dc) override
    {
        const RECT r = rect();
        const bool lowered = m_style == TBevel::Style::Lowered;
        const int line = lineWidth(dpi());
        const COLORREF topLeft = lowered ? shadowColor() : highlightColor();
        const COLORREF bottomRight = lowered ? highlightColor() : shadowColor();
        if (m_shape == TBevel::Shape::Box) {
            drawEdgeLines(dc, r, topLeft, bottomRight, line);
        } else {
            // Two rectangles one line apart: an etched line when lowered, a ridge when raised.
            drawEdgeLines(dc, RECT{r.left + line, r.top + line, r.right, r.bottom}, bottomRight, bottomRight, line);
            drawEdgeLines(dc, RECT{r.left, r.top, r.right - line, r.bottom - line}, topLeft, topLeft, line);
        }
    }

private:
    TBevel::Shape m_shape;
    TBevel::Style m_style;
};

// --- MemoImpl ------------------------------------------------------------------------------

class MemoImpl final : public ControlImpl {
public:
    MemoImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds, const std::vector<std::string>& lines)
        : ControlImpl(parent, Kind::Memo, name, bounds)
    {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += "\r\n";
            text += lines[i];
        }
        rebuild(widen(text));
    }

    std::vector<std::string> lines() const
    {
        const std::string text = windowText(window());
        std::vector<std::string> result;
        if (text.empty())
            return result;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            result.push_back(std::move(line));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return result;
    }

    void setReadOnly(bool readOnly)
    {
        m_readOnly = readOnly;
        SendMessageW(window(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    }
    // An edit control takes these two only as it is made: it is made again, with its text.
    void setVerticalScrollBar(bool shown)
    {
        if (shown != m_scrollBar) {
            m_scrollBar = shown;
            rebuild(widen(windowText(window())));
        }
    }
    void setCentered(bool centered)
    {
        if (centered != m_centered) {
            m_centered = centered;
            rebuild(widen(windowText(window())));
        }
    }
    void setColor(Color background)
    {
        m_color = background;
        invalidate();
    }

    HWND focusTarget() const override { return window(); }
    // Read-only, the edit control asks as a static one does.
    HBRUSH controlColor(HDC dc, HWND) override
    {
        SetTextColor(dc, colorRef(font().color));
        SetBkColor(dc, colorRef(m_color));
        return brushFor(m_color);
    }

private:
    void rebuild(const std::wstring& text)
    {
        HWND old = window();
        const bool focused = old != nullptr && GetFocus() == old;
        DWORD style = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | (m_centered ? ES_CENTER : ES_LEFT);
        if (m_scrollBar)
            style |= WS_VSCROLL;
        if (m_readOnly)
            style |= ES_READONLY;
        if (visible())
            style |= WS_VISIBLE;
        if (!enabled())
            style |= WS_DISABLED;
        HWND created = createChild(L"EDIT", text, style, rect(), parent()->clientWindow());
        // In the old one's place among its siblings.
        adoptWindow(created, Role::Own, old != nullptr ? old : HWND_TOP);
        if (old != nullptr)
            DestroyWindow(old);
        if (focused)
            SetFocus(created);
    }

    bool m_readOnly = false;
    bool m_scrollBar = false;
    bool m_centered = true;
    Color m_color = colors::White;
};

}  // namespace detail

using detail::ControlImpl;

// --- TControl ----------------------------------------------------------------------------------

TControl::TControl(std::unique_ptr<detail::ControlImpl> impl) : m_impl(std::move(impl)) {}

TControl::~TControl() = default;

void TControl::show() { m_impl->setVisible(true); }
void TControl::hide() { m_impl->setVisible(false); }
void TControl::setVisible(bool visible) { m_impl->setVisible(visible); }
bool TControl::visible() const { return m_impl->visible(); }
void TControl::setEnabled(bool enabled) { m_impl->setEnabled(enabled); }
bool TControl::enabled() const { return m_impl->enabled(); }
void TControl::setFont(const Font& font) { m_impl->setFont(font); }
void TControl::setTabOrder(int order) { m_impl->setTabOrder(order); }

// --- TButton, TBitBtn ----------------------------------------------------------------------------

TButton::TButton(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption)
    : TControl(std::make_unique<detail::ButtonImpl>(parent.containerImpl(), name, bounds, caption, false))
{
}

TButton::TButton(std::unique_ptr<detail::ControlImpl> impl) : TControl(std::move(impl)) {}

std::string TButton::caption() const
{
    return static_cast<const detail::ButtonImpl&>(impl()).caption();
}

void TButton::setCaption(std::string_view text)
{
    static_cast<detail::ButtonImpl&>(impl()).setCaption(text);
}

void TButton::onClick(std::function<void()> handler)
{
    static_cast<detail::ButtonImpl&>(impl()).onClick = std::move(handler);
}

TBitBtn::TBitBtn(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TButton(std::make_unique<detail::ButtonImpl>(parent.containerImpl(), name, bounds, "OK", true))
{
}

// --- TImage ------------------------------------------------------------------------------------

namespace {
detail::ImageImpl& imageOf(const TImage& image)
{
    return static_cast<detail::ImageImpl&>(image.impl());
}
}  // namespace

TImage::TImage(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(std::make_unique<detail::ImageImpl>(parent.containerImpl(), name, bounds))
{
}

void TImage::loadFromFile(const std::string& fileName)
{
    setPicture(readBmpFile(fileName));  // throws before anything changes
}

void TImage::setPicture(Picture picture)
{
    imageOf(*this).setPicture(std::move(picture));
}

const Picture& TImage::picture() const
{
    return imageOf(*this).picture();
}

void TImage::copyPictureFrom(const TImage& other)
{
    setPicture(other.picture());
}

void TImage::setCentered(bool centered)
{
    imageOf(*this).setCentered(centered);
}

void TImage::setAccessibleName(std::string_view name)
{
    imageOf(*this).accessibleName = std::string(name);
}

void TImage::onClick(std::function<void()> handler)
{
    imageOf(*this).onClick = std::move(handler);
}

// --- TLabel ------------------------------------------------------------------------------------

namespace {
detail::LabelImpl& labelOf(const TLabel& label)
{
    return static_cast<detail::LabelImpl&>(label.impl());
}
}  // namespace

TLabel::TLabel(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(std::make_unique<detail::LabelImpl>(parent.containerImpl(), name, bounds))
{
}

std::string TLabel::caption() const
{
    return detail::narrow(labelOf(*this).text);
}

void TLabel::setCaption(std::string_view text)
{
    detail::LabelImpl& label = labelOf(*this);
    label.invalidate();  // where the old text was
    label.text = detail::widen(text);
    label.fit();
    label.invalidate();
}

void TLabel::setAlignment(Alignment alignment)
{
    labelOf(*this).invalidate();
    labelOf(*this).alignment = alignment;
    labelOf(*this).invalidate();
}

void TLabel::setAutoSize(bool autoSize)
{
    labelOf(*this).autoSize = autoSize;
    labelOf(*this).fit();
}

// --- TBevel, TPanel -----------------------------------------------------------------------------

TBevel::TBevel(TContainer& parent, const std::string& name, const Bounds& bounds, Shape shape, Style style)
    : TControl(std::make_unique<detail::BevelImpl>(parent.containerImpl(), name, bounds, shape, style))
{
}

TPanel::TPanel(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(std::make_unique<detail::PanelImpl>(parent.containerImpl(), name, bounds))
{
}

void TPanel::setColor(Color color)
{
    static_cast<detail::PanelImpl&>(impl()).setColor(color);
}

void TPanel::fillParent()
{
    static_cast<detail::PanelImpl&>(impl()).fillParent();
}

detail::ContainerImpl& TPanel::containerImpl() const
{
    return static_cast<detail::PanelImpl&>(impl());
}

// --- TRadioGroup ----------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
                         const std::vector<std::string>& items)
    : TControl(std::make_unique<detail::RadioGroupImpl>(parent.containerImpl(), name, bounds, caption, items))
{
}

int TRadioGroup::itemIndex() const
{
    return static_cast<detail::RadioGroupImpl&>(impl()).itemIndex();
}

void TRadioGroup::setItemIndex(int index)
{
    static_cast<detail::RadioGroupImpl&>(impl()).setItemIndex(index);
}

void TRadioGroup::onClick(std::function<void()> handler)
{
    static_cast<detail::RadioGroupImpl&>(impl()).onClick = std::move(handler);
}

// --- TMemo ------------------------------------------------------------------------------------------

namespace {
detail::MemoImpl& memoOf(const TMemo& memo)
{
    return static_cast<detail::MemoImpl&>(memo.impl());
}
}  // namespace

TMemo::TMemo(TContainer& parent, const std::string& name, const Bounds& bounds, const std::vector<std::string>& lines)
    : TControl(std::make_unique<detail::MemoImpl>(parent.containerImpl(), name, bounds, lines))
{
}

std::vector<std::string> TMemo::lines() const { return memoOf(*this).lines(); }
void TMemo::setReadOnly(bool readOnly) { memoOf(*this).setReadOnly(readOnly); }
void TMemo::setVerticalScrollBar(bool shown) { memoOf(*this).setVerticalScrollBar(shown); }
void TMemo::setCentered(bool centered) { memoOf(*this).setCentered(centered); }
void TMemo::setColor(Color background) { memoOf(*this).setColor(background); }

}  // namespace platform
