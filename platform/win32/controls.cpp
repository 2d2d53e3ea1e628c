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

// Raised before it is read, so the first control gets 1 and a later control has a higher number
// than an earlier one.
std::uint64_t g_created = 0;

void registerClasses()
{
    // The initialiser of a static local runs once, however many controls are made, so the two
    // classes are registered with the first control and later calls cost a check. The group's
    // class is a copy of the panel's with its own procedure and name.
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
    // The mask keeps an id within 15 bits, so it fits the low word in which WM_COMMAND reports it.
    static UINT next = 1000;
    return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(next++ & 0x7fff));
}

HWND createChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, const RECT& r, HWND parent)
{
    // The window wants a width and a height where the rectangle holds edges, hence the
    // subtractions. A failed creation comes back as null, which adoptWindow() ignores.
    return CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, nextChildId(), moduleInstance(), nullptr);
}

void dispatchEvent(const std::function<void()>& handler)
{
    // An event without a handler is normal, and calling an empty std::function would throw.
    if (handler)
        Application::instance().dispatch(handler);
}

// Every window of a control goes through here first: the form hears of each focus
// change, and a window that goes leaves nothing of ours behind.
LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // The system procedure is fetched into a local before anything else: at WM_NCDESTROY,
    // windowGone() drops the entry it comes from, and the last call below still needs it.
    ControlImpl* control = ControlImpl::fromWindow(window);
    WNDPROC systemProc = control != nullptr ? control->systemProcOf(window) : nullptr;
    if (systemProc == nullptr)  // not reached: every subclassed window has its control
        systemProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC));
    if (message == WM_NCDESTROY) {
        // Put back in this order, the window is a plain system one again before the control
        // forgets it: from here on fromWindow() returns null for it. The message still has to
        // reach the system procedure, which frees what it holds for the window.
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
    // Told after the system procedure has run, so the window has already dealt with its focus when
    // the form looks at it.
    if (message == WM_SETFOCUS && control != nullptr && control->form() != nullptr)
        control->form()->focusChanged();
    // The hook for what a control draws over the system's own painting, as RadioGroupImpl and
    // MemoImpl do; called before the system procedure, their drawing would be painted over.
    if (control != nullptr)
        control->handled(window, message);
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

// Bounds come as a place and a size at 96 DPI and are kept as edges: left 10 and width 70 become
// 10 and 80, which at 144 DPI are 15 and 120 in m_rect. m_rect is scaled with m_form's DPI, so
// m_form has to be declared before it in the class, as members are initialised in the order of
// declaration.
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
    // Done here, in the base, so that the classes exist before the constructor of a panel or a
    // radio group asks for a window of them.
    registerClasses();
    parent.add(*this);
    m_form->registerControl(*this);
}

ControlImpl::~ControlImpl()
{
    // Asked for while m_parent is still set: a graphic control is repainted through its parent's
    // window, which orphan() cuts off. A windowed one leaves this to the system, which uncovers
    // the parent when the window goes.
    if (m_parent != nullptr && !windowed())
        invalidate();
    orphan();
    if (m_window != nullptr) {
        // m_window is cleared first, so what runs during the destruction finds no window to act
        // on. DestroyWindow() sends its messages through controlProc before it returns, which
        // still works here because m_systemProcs lives until this body ends.
        HWND window = m_window;
        m_window = nullptr;
        DestroyWindow(window);
    }
}

// Reached from the control's destructor or from that of its container, whichever goes first. Both
// pointers end up null, so a second call does nothing, and a control that outlives its parent no
// longer refers to it.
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
    // Compared, not just cleared: a memo made again has already adopted its new window when the
    // old one goes, and an inner radio item can go while the group's own window stays.
    if (window == m_window)
        m_window = nullptr;
}

// A window is a control's while it runs through controlProc; its user data is then the
// control (the system's controls leave the user data to the program).
ControlImpl* ControlImpl::fromWindow(HWND window)
{
    // The procedure is checked before the user data is trusted as a pointer: a window that is not
    // ours may hold something else there. Callers therefore have to expect null, as for a child
    // window the program did not adopt.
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
    // The user data goes in before the procedure, since fromWindow() takes any window that runs
    // through controlProc to have its control there.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const auto systemProc = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&controlProc));
    // An entry left under the same handle would be found first by systemProcOf(), so it is dropped
    // before the new one is added. The new entry has to be in place before WM_SETFONT below, which
    // already passes through controlProc and looks it up.
    std::erase_if(m_systemProcs, [window](const auto& entry) { return entry.first == window; });
    m_systemProcs.emplace_back(window, reinterpret_cast<WNDPROC>(systemProc));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(hfont()), FALSE);
    // An inner window, such as a radio item, is subclassed and gets the font, but m_window stays
    // the group's.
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
    // A control whose form is gone has no monitor to ask about, so it falls back on the system's
    // DPI.
    return m_form != nullptr ? m_form->dpi() : systemDpi();
}

void ControlImpl::setBounds(const RECT& r)
{
    // Once for the old place and once, at the end, for the new one: a graphic control leaves its
    // picture on the parent until that area is painted again.
    invalidate();
    m_rect = r;
    // The 96 DPI bounds follow from the pixels given, so that a later DPI change scales the place
    // set here and not the one from the constructor.
    m_bounds = unscaled(r, dpi());
    if (m_window != nullptr)
        MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    invalidate();
}

void ControlImpl::dpiChanged()
{
    invalidate();
    // Scaled from the 96 DPI bounds, not from the old pixels, so rounding does not add up: a width
    // of 75 is no whole number of pixels at 144 DPI, yet is 75 again back at 96.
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
        // The painted rectangle, not the plain one: a label's text may reach beyond its bounds. No
        // erase is asked for, as the container's painting fills the background itself.
        const RECT painted = paintedRect();
        InvalidateRect(m_parent->clientWindow(), &painted, FALSE);
    }
}

// A focused control that disappears leaves the focus with its form: the system
// would leave it on a hidden window, or hand it to the parent panel.
void ControlImpl::releaseFocus() const
{
    // IsChild() covers a radio group, where the focus lies on one of the items and not on the
    // group's own window.
    HWND focused = GetFocus();
    if (m_window != nullptr && m_form != nullptr && focused != nullptr &&
        (focused == m_window || IsChild(m_window, focused)))
        SetFocus(m_form->window());
}

void ControlImpl::setVisible(bool visible)
{
    // Before the window is hidden, while the focus is still on it and can be found there.
    if (!visible)
        releaseFocus();
    m_visible = visible;
    // After m_visible is set, because a button's makeWindowIfShown() reads it. A window made here
    // already has the visible style, and the ShowWindow() below changes nothing for it.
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
    // A graphic control has no window to ask, so its own flag and its parent's window decide
    // together: on a hidden panel it is not showing even with m_visible set.
    return m_visible && m_parent != nullptr && IsWindowVisible(m_parent->clientWindow());
}

void ControlImpl::setEnabled(bool enabled)
{
    if (!enabled)
        releaseFocus();
    m_enabled = enabled;
    if (m_window != nullptr)
        EnableWindow(m_window, enabled ? TRUE : FALSE);
    // Lets a control with inner windows pass the state on before the repaint is asked for.
    enabledChanged();
    invalidate();
}

bool ControlImpl::usable() const
{
    if (!showing() || !m_enabled)
        return false;
    HWND window = m_window ? m_window : (m_parent ? m_parent->clientWindow() : nullptr);
    // Climbs from the control, or from the window a graphic one is painted in, up to the first
    // window that is not a child, which is itself still checked. A button is thus unusable while
    // its panel is disabled, or its form, as under a modal dialog.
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
    // A font may leave parts open: an empty face or a height of zero or less is taken from the
    // container as it stands now. A later change of the container's font does not reach m_font by
    // itself.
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
    // WS_CLIPCHILDREN keeps the panel's own painting off the windowed controls on it. The client
    // window is set before the adoption: from then on messages find this panel, and
    // handleContainerMessage() paints and measures through m_client. Those sent during creation go
    // to DefWindowProcW.
    HWND window = createChild(kPanelClass, L"", WS_VISIBLE | WS_CLIPCHILDREN, rect(), parent.clientWindow());
    setClientWindow(window);
    adoptWindow(window, Role::Own);
}

PanelImpl::~PanelImpl() = default;

LRESULT CALLBACK PanelImpl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // Messages come here from controlProc, for which this is the system procedure. While
    // ~ControlImpl destroys the window the object is no longer a PanelImpl, so the cast gives null
    // and the container code stays out of it.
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
    // The flag comes first, as parentResized() does nothing without it. It stays set, so each
    // later WM_SIZE of the parent fits the panel again.
    m_filling = true;
    parentResized();
}

void PanelImpl::parentResized()
{
    if (!m_filling || parent() == nullptr)
        return;
    RECT client;
    // A client rectangle starts at 0, 0, so it serves directly as the panel's place in its parent.
    GetClientRect(parent()->clientWindow(), &client);
    setBounds(client);
}

void PanelImpl::paintFrame(HDC dc, const RECT&)
{
    // The bounds are in the parent's coordinates and the DC in the panel's own, so just the size
    // is taken, from 0, 0.
    const RECT r = bounds96();
    drawEdgeLines96(dc, RECT{0, 0, r.right - r.left, r.bottom - r.top}, highlightColor(), shadowColor(), dpi());
}

// --- ButtonImpl ---------------------------------------------------------------------------

namespace {

// The OK kind's glyph: a green check mark in a 16 x 16 cell at 96 DPI.
void drawCheckMark(HDC dc, int x, int y, bool enabled, UINT dpi)
{
    // Places a point of the 96 DPI cell: with x 10 and y 20 the mark runs through 12,28, then
    // 16,32, then 23,23. At 192 DPI the offsets double while x and y, already in the DC's pixels,
    // stay.
    auto at = [&](int dx, int dy) { return POINT{x + scaled(dx, dpi), y + scaled(dy, dpi)}; };
    const POINT mark[] = {at(2, 8), at(6, 12), at(13, 3)};
    const int line = lineWidth(dpi);
    // Thickness and offset are given in lines and multiplied by the line width, so the parts of
    // the mark keep their proportions. The pen is taken out of the DC before it is deleted, and
    // one is made for each stroke.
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
        // From back to front: a dark shadow a line right and down, the body over it, then a thin
        // light line along its upper side. Another order would cover the highlight.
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
    // The OK kind draws its glyph beside the caption, which a classic button cannot. Above
    // 96 DPI a push button is drawn here as well: the system draws its bevel one pixel wide
    // at every DPI.
    m_ownerDrawn = m_okKind || dpi() != kBaseDpi;
    // Carries what was set while there was no window: setVisible(), setEnabled() and
    // setDefaultLook() then just record the state. Owner-drawn and default are two values of the
    // same button type, so an owner-drawn button gets its default frame from m_defaultLook in
    // drawItem().
    const DWORD style = (visible() ? WS_VISIBLE : 0) | (enabled() ? 0 : WS_DISABLED) |
                        (m_ownerDrawn ? BS_OWNERDRAW : (m_defaultLook ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    // Among its siblings it lies where it would had it been made with its control: just
    // below the first windowed control made after it.
    HWND insertAfter = HWND_TOP;
    // Graphic siblings and buttons still without a window are passed over. With A, B and C made in
    // that order and B's window made last, B goes right below C's and so above A's; with no later
    // window it goes on top.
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
    // Before the container has its client window there is nothing to be a child of, and after
    // orphan() no parent at all. A hidden button is left for a later setVisible(), or for
    // makeWindowNow(), which does not ask whether it is visible.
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
    // Once there is a window its text counts; until then m_caption stands in for it.
    return window() != nullptr ? windowText(window()) : narrow(m_caption);
}

void ButtonImpl::setCaption(std::string_view text)
{
    // Kept in either case: makeWindow() takes the caption from here if the window is yet to be
    // made.
    m_caption = widen(text);
    if (window() != nullptr)
        SetWindowTextW(window(), m_caption.c_str());
}

void ButtonImpl::press()
{
    // A click of the mouse or the keyboard gets here from WM_COMMAND by way of the container's
    // handler and command().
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
    // BM_SETSTYLE would replace the owner-drawn type with a system-drawn one, so such a button is
    // just painted again, and drawItem() reads the new look.
    if (m_ownerDrawn)
        InvalidateRect(window(), nullptr, FALSE);
    else
        SendMessageW(window(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

namespace {

// Where a TrueType caption starts at 96 DPI, as the system places it: centred in the face
// inside the default frame, shifted when pushed.
POINT captionPlace(HFONT font, SIZE size, const std::wstring& caption, const PushButtonLook& look)
{
    // For a default button of 75 x 25, pushed, with a text of 20 x 13: the face is 1,1 to 74,24,
    // the text starts at 1 + (73 - 20) / 2 + 1 = 28 across and 1 + (23 - 13) / 2 + 1 = 7 down.
    RECT face{0, 0, size.cx, size.cy};
    if (look.isDefault)
        InflateRect(&face, -1, -1);
    SIZE extent{};
    HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    const int shift = look.pushed ? 1 : 0;
    return POINT{face.left + ((face.right - face.left) - extent.cx) / 2 + shift,
                 face.top + ((face.bottom - face.top) - extent.cy) / 2 + shift};
}

// The system's push button, hidden, that draws every push button of ours at 96 DPI in
// turn, set to its state each time: made once, as each window made is a round trip to
// the window server under Wine.
HWND twinButton()
{
    // The popup is there to be the parent that a child button must have; without WS_VISIBLE
    // neither shows. As static locals both are made at the first use and then stay.
    static HWND stage = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        moduleInstance(), nullptr);
    static HWND twin = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, stage, nullptr,
                                       moduleInstance(), nullptr);
    return twin;
}

void setTwin(HWND twin, SIZE size, const std::wstring& caption, HFONT font, const PushButtonLook& look)
{
    // These start as the twin was made, without size or text, so they describe it from the first
    // call on. They hold only while nothing else resizes the twin or sets its caption.
    static SIZE shownSize{0, 0};
    static std::wstring shownCaption;
    if (size.cx != shownSize.cx || size.cy != shownSize.cy) {
        SetWindowPos(twin, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        shownSize = size;
    }
    if (caption != shownCaption) {
        SetWindowTextW(twin, caption.c_str());
        shownCaption = caption;
    }
    SendMessageW(twin, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(twin, BM_SETSTYLE, look.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, FALSE);
    // True when the state is the wrong one: an enabled twin with look.disabled set compares true
    // with true and is switched off.
    if ((IsWindowEnabled(twin) != FALSE) == look.disabled)
        EnableWindow(twin, look.disabled ? FALSE : TRUE);
    SendMessageW(twin, WM_UPDATEUISTATE, MAKEWPARAM(look.hideAccelerators ? UIS_SET : UIS_CLEAR, UISF_HIDEACCEL), 0);
    SendMessageW(twin, BM_SETSTATE, look.pushed ? TRUE : FALSE, 0);
    // The focus is played by sending the message, as SetFocus() would take the real focus away
    // from the window the player is using. The twin's own state tells whether it is needed, so two
    // focused buttons in a row send nothing.
    const bool focused = (SendMessageW(twin, BM_GETSTATE, 0, 0) & BST_FOCUS) != 0;
    if (focused != look.focused)
        SendMessageW(twin, look.focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

}  // namespace

void drawPushButton(HDC dc, const RECT& target, SIZE size96, UINT dpi, const std::wstring& caption, const Font& font,
                    const PushButtonLook& look, const std::function<void(HDC, int shift)>& content96)
{
    // Two ways from here. With content96 the face is built by hand at 96 DPI and the caller fills
    // it; without it, the hidden system button is asked for its picture.
    const HFONT small = fontFor(font, kBaseDpi);
    if (content96) {
        drawEnlarged(dc, target, size96, [&](HDC face96) {
            RECT face{0, 0, size96.cx, size96.cy};
            FillRect(face96, &face, GetSysColorBrush(COLOR_BTNFACE));
            // The default frame takes one pixel on each side, and what follows is drawn inside
            // what is left. A pushed default button has a flat rim in the shadow colour instead of
            // the sunken edge the others get.
            if (look.isDefault) {
                drawEdgeLines(face96, face, RGB(0, 0, 0), RGB(0, 0, 0));
                InflateRect(&face, -1, -1);
            }
            if (look.pushed && look.isDefault) {
                drawEdgeLines(face96, face, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
                InflateRect(&face, -1, -1);
                FillRect(face96, &face, GetSysColorBrush(COLOR_BTNFACE));
            } else {
                RECT edge = face;
                DrawFrameControl(face96, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (look.pushed ? DFCS_PUSHED : 0));
            }
            // Selected around the call, so content96 measures and draws in the 96 DPI font without
            // choosing one itself. The shift of 1 moves its drawing along with a pushed face.
            const HGDIOBJ previous = SelectObject(face96, small);
            SetBkMode(face96, TRANSPARENT);
            content96(face96, look.pushed ? 1 : 0);
            SelectObject(face96, previous);
            if (look.focused) {
                RECT focus{0, 0, size96.cx, size96.cy};
                // 3 pixels in from the edge, or 4 inside a default frame: on a default 75 x 25
                // button the rectangle is 4,4 to 71,21. DrawFocusRect() inverts what is there, so
                // it comes after the face and its content.
                const int inset = 3 + (look.isDefault ? 1 : 0);
                InflateRect(&focus, -inset, -inset);
                DrawFocusRect(face96, &focus);
            }
        });
        return;
    }

    // The system's own button at 96 DPI, in the same state, drawn and enlarged. A TrueType
    // caption is left out of it and drawn at the DPI, from where it starts at 96 DPI; a
    // raster one enlarges with the rest.
    const bool raster = isRasterFont(small);
    if (HWND twin = twinButton()) {
        // With a TrueType font the twin gets a blank as its text, so its face comes out bare and
        // the caption is not drawn twice.
        setTwin(twin, size96, raster ? caption : L" ", small, look);
        drawEnlarged(dc, target, size96, [&](HDC face96) {
            SendMessageW(twin, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(face96), PRF_CLIENT | PRF_ERASEBKGND);
        });
    }
    if (raster || caption.empty())
        return;
    // Worked out at 96 DPI and then scaled: a caption that starts 28 pixels in at 96 starts 56 in
    // at 192. It goes straight to the target, over the enlarged face.
    const POINT at96 = captionPlace(small, size96, caption, look);
    const HGDIOBJ previous = SelectObject(dc, fontFor(font, dpi));
    SetBkMode(dc, TRANSPARENT);
    const int left = target.left + scaled(at96.x, dpi);
    const int top = target.top + scaled(at96.y, dpi);
    const int count = static_cast<int>(caption.size());
    if (look.disabled) {
        // The greyed look is a light copy one line right and down with the shadow-coloured text
        // over it, so the light one has to be drawn first.
        SetTextColor(dc, highlightColor());
        TextOutW(dc, left + lineWidth(dpi), top + lineWidth(dpi), caption.c_str(), count);
        SetTextColor(dc, shadowColor());
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    TextOutW(dc, left, top, caption.c_str(), count);
    SelectObject(dc, previous);
}

bool ButtonImpl::drawItem(const DRAWITEMSTRUCT& item)
{
    // False tells the container that the item was not drawn, and the message goes on to the
    // default handling.
    if (!m_ownerDrawn)
        return false;
    PushButtonLook look;
    look.isDefault = m_defaultLook;
    look.pushed = (item.itemState & ODS_SELECTED) != 0;
    look.disabled = (item.itemState & ODS_DISABLED) != 0;
    look.focused = (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT);
    // Asked of the real button and passed on in the look, as the twin has a state of its own that
    // knows nothing of this form.
    look.hideAccelerators = (SendMessageW(window(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) != 0;
    const RECT at96 = bounds96();
    const SIZE size{at96.right - at96.left, at96.bottom - at96.top};
    // Stays empty for a push button, which sends drawPushButton() the twin's way. The lambda
    // refers to locals of this function, so it must not be kept beyond the call below.
    std::function<void(HDC, int)> okFace;
    if (kind() == Kind::OkButton)
        // The glyph, four pixels, then the caption, centred together.
        okFace = [&](HDC dc, int shift) {
            constexpr int kGlyph = 16;
            constexpr int kSpacing = 4;
            const wchar_t text[] = L"OK";
            SIZE extent{};
            GetTextExtentPoint32W(dc, text, 2, &extent);
            // On a 75 x 25 button with a text 17 wide: 16 + 4 + 17 = 37, so the glyph starts at
            // (75 - 37) / 2 = 19 and the text at 39. The middle is 12, which puts the glyph's top
            // at 4.
            const int left = (size.cx - (kGlyph + kSpacing + extent.cx)) / 2 + shift;
            const int middle = size.cy / 2 + shift;
            drawCheckMark(dc, left, middle - kGlyph / 2, !look.disabled, kBaseDpi);
            const int textLeft = left + kGlyph + kSpacing;
            const int textTop = middle - extent.cy / 2;
            if (look.disabled) {
                SetTextColor(dc, highlightColor());
                TextOutW(dc, textLeft + 1, textTop + 1, text, 2);
                SetTextColor(dc, shadowColor());
            } else {
                SetTextColor(dc, colorRef(font().color));
            }
            TextOutW(dc, textLeft, textTop, text, 2);
        };
    drawPushButton(item.hDC, item.rcItem, size, dpi(), widen(windowText(window())), font(), look, okFace);
    return true;
}

// --- RadioGroupImpl -----------------------------------------------------------------------

RadioGroupImpl::RadioGroupImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds,
                               std::string_view caption, const std::vector<std::string>& items)
    : ControlImpl(parent, Kind::RadioGroup, name, bounds), m_caption(widen(caption))
{
    // The group's window comes first, as it is the parent of its items and gets their
    // notifications. The items are pushed in the order given, which makes the place in m_items the
    // item index.
    HWND group = createChild(kRadioGroupClass, m_caption, WS_VISIBLE | WS_CLIPCHILDREN, rect(), parent.clientWindow());
    adoptWindow(group, Role::Own);
    for (const std::string& item : items) {
        // BS_RADIOBUTTON does not check itself on a click: the marks change in setItemIndex()
        // alone. The items start without a size, since arrange() needs their number to share out
        // the height.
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
            // paintGroup() fills the whole client area, so an erase before it would just flicker.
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
            // The items are children of the group, not of its container, so their clicks arrive
            // here and not in handleContainerMessage().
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
    const int height = height96();
    const int lineHeight = scale(height);
    const int line = lineWidth(dpi());
    // An etched frame: a light one a pixel below and right of a dark one, at 96 DPI.
    const RECT r = bounds96();
    // The frame's top runs through the middle of the caption's line: with a height of 13 it lies
    // at 13 / 2 - 1 = 5. The caption later clears its own stretch of it.
    const RECT frame{0, height / 2 - 1, r.right - r.left, r.bottom - r.top};
    drawEdgeLines96(dc, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, highlightColor(),
                    highlightColor(), dpi());
    // Drawn second, so that the dark frame stays whole where the two cross.
    drawEdgeLines96(dc, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, shadowColor(), shadowColor(),
                    dpi());
    if (!m_caption.empty()) {
        RECT text{scale(8), 0, scale(8), lineHeight};
        // DT_CALCRECT draws nothing and widens the rectangle to the text, which gives the stretch
        // of frame to clear before the caption is drawn.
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

// Called by controlProc after the system has handled the message, so the text drawn here ends up
// on top. A window other than the group's own is one of the items.
void RadioGroupImpl::handled(HWND window, UINT message)
{
    // The system paints a radio item at once, not through WM_PAINT, on some of these.
    if (window != this->window() &&
        (message == WM_PAINT || message == WM_ENABLE || message == BM_SETCHECK || message == BM_SETSTATE ||
         message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SETTEXT || message == WM_UPDATEUISTATE ||
         message == WM_LBUTTONDOWN || message == WM_LBUTTONUP))
        paintItemText(window);
}

// Above 96 DPI an item's text is drawn again over the system's, at 96 DPI and enlarged,
// where the system places it at 96: 17 pixels from the item's left, in the middle of its
// height. The system places it after its circle, whose size it takes from the DPI.
void RadioGroupImpl::paintItemText(HWND item)
{
    if (dpi() == kBaseDpi)
        return;
    // The redrawn strip starts a pixel before the text, so that nothing of the system's first
    // letter is left: it begins at 16 and the text at 1 within it. At 192 DPI an item 200 pixels
    // wide is 100 at 96, which makes the strip 84 wide and its target start at 32.
    constexpr int kTextLeft = 17;
    RECT client{};
    GetClientRect(item, &client);
    const RECT at96 = unscaled(client, dpi());
    const SIZE size{at96.right - (kTextLeft - 1), at96.bottom};
    const RECT target{scale(kTextLeft - 1), 0, client.right, client.bottom};
    const std::wstring text = widen(windowText(item));
    HDC dc = GetDC(item);
    drawEnlarged(dc, target, size, [&](HDC small) {
        RECT all{0, 0, size.cx, size.cy};
        // Filled first, which covers the text the system has just drawn.
        FillRect(small, &all, brushFor(background()));
        HGDIOBJ previous = SelectObject(small, fontFor(font(), kBaseDpi));
        SetBkMode(small, TRANSPARENT);
        RECT r{1, 0, size.cx, size.cy};
        const UINT flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        if (!enabled()) {
            RECT shifted = r;
            OffsetRect(&shifted, 1, 1);
            SetTextColor(small, highlightColor());
            DrawTextW(small, text.c_str(), -1, &shifted, flags);
            SetTextColor(small, shadowColor());
        } else {
            SetTextColor(small, colorRef(font().color));
        }
        DrawTextW(small, text.c_str(), -1, &r, flags);
        SelectObject(small, previous);
    });
    ReleaseDC(item, dc);
}

HBRUSH RadioGroupImpl::controlColor(HDC dc, HWND)
{
    // Colours and brush agree, so the system's text background does not stand out from the group's
    // filled area.
    SetTextColor(dc, colorRef(font().color));
    SetBkColor(dc, colorRef(background()));
    return brushFor(background());
}

// The items share the height under the caption evenly, in one column: laid out at 96 DPI
// and each edge scaled, so that every DPI shows the same rows.
void RadioGroupImpl::arrange()
{
    // Without items there is nothing to place, and the division by their number below would fail.
    if (m_items.empty() || window() == nullptr)
        return;
    const int lineHeight = height96();
    const RECT r = bounds96();
    const int count = static_cast<int>(m_items.size());
    // For a group 105 high with a line of 13 and four items: 87 pixels are available, a row takes
    // 21, and the 3 left over move the start from 14 to 15. The rows then begin at 15, 36, 57 and
    // 78. In a group too low for its items a row still gets one pixel.
    const int available = (r.bottom - r.top) - lineHeight - 5;
    const int rowHeight = std::max(1, available / count);
    const int top = lineHeight + 1 + (available % count) / 2;
    const int left = scale(8);
    const int width = scale(r.right - r.left) - scale(10);  // as scaled edges give it
    for (int i = 0; i < count; ++i) {
        // The height is the difference of two scaled edges, not a scaled height: a row ends
        // exactly where the next begins, whatever the rounding.
        const int itemTop = scale(top + i * rowHeight);
        MoveWindow(m_items[static_cast<std::size_t>(i)], left, itemTop, width,
                   scale(top + (i + 1) * rowHeight) - itemTop, TRUE);
    }
}

// The height of the group's font at 96 DPI.
int RadioGroupImpl::height96() const
{
    // Measured on the screen's DC with the 96 DPI font, so the result is the same at whatever DPI
    // the group is shown.
    HDC screen = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(screen, fontFor(font(), kBaseDpi));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previousFont);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

void RadioGroupImpl::fontChanged()
{
    // The base reaches the group's own window; the items are told here. The rows come last, as the
    // line height they start below has changed with the font.
    ControlImpl::fontChanged();
    for (HWND item : m_items)
        SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(hfont()), TRUE);
    arrange();
}

void RadioGroupImpl::enabledChanged()
{
    // Disabling the group's window blocks input to the items but does not grey them: each item
    // shows its own state.
    for (HWND item : m_items)
        EnableWindow(item, enabled() ? TRUE : FALSE);
}

void RadioGroupImpl::setItemIndex(int index)
{
    // An index outside the items becomes -1, which leaves every mark off. No event is raised here,
    // so the program can set the choice without hearing its own handler.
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
    // With nothing chosen the first item takes the focus.
    return m_items[static_cast<std::size_t>(m_index >= 0 ? m_index : 0)];
}

void RadioGroupImpl::command(WORD code, HWND from)
{
    if (code == BN_CLICKED)
        choose(indexOf(from));
}

void RadioGroupImpl::choose(int index)
{
    // A window that is not an item gives -1 from indexOf() and is ignored, and choosing the
    // current item again raises no event. The index is set before the event, so a handler that
    // reads it gets the new one.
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
    // Wraps at both ends: with three items, back from 0 is (0 + 2) % 3 = 2 and on from 2 is 3 % 3
    // = 0. Adding count - 1 in place of taking 1 away keeps the value from going negative.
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
        // At 96 DPI this refers to the picture as given and nothing is copied; otherwise to the
        // enlarged one, which has to outlive the loop below.
        const Picture& copy = dpi() != kBaseDpi ? enlarged : given;
        HBITMAP bitmap = nullptr;
        bool translucent = false;
        // An empty picture leaves the bitmap null, and paint() then draws nothing.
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
                    // A single pixel that is not opaque is enough to have the whole picture
                    // blended; one without any takes the plain copy in paint().
                    translucent = true;
                    // Adding 127 rounds to the nearest: for 0x80ff0000 the red is (255 * 128 +
                    // 127) / 255 = 128, and the pixel becomes 0x80800000.
                    auto scale = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
                    out[i] = (alpha << 24) | (scale((p >> 16) & 0xff) << 16) | (scale((p >> 8) & 0xff) << 8) |
                             scale(p & 0xff);
                }
            }
        }
        // The old bitmap goes once the new one is finished, so an exception from the scaling above
        // leaves the control as it was.
        releaseBitmap();
        m_bitmap = bitmap;
        m_translucent = translucent;
        m_shown = SIZE{copy.width, copy.height};
        invalidate();
    }

    void dpiChanged() override
    {
        ControlImpl::dpiChanged();
        // Made again from the picture as given and not from the bitmap shown, so going from one
        // DPI to another and back loses no detail.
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
            // A bitmap larger than the box gets a negative offset: 100 wide in a box of 80, it
            // starts 10 pixels to the left. paintClient() has set the clip, which cuts the
            // overhang.
            left += ((r.right - r.left) - m_shown.cx) / 2;
            top += ((r.bottom - r.top) - m_shown.cy) / 2;
        }
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, m_bitmap);
        if (m_translucent) {
            // The constant 255 adds no transparency of its own, and AC_SRC_ALPHA takes that of
            // each pixel, premultiplied as showPicture() stored it.
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            GdiAlphaBlend(dc, left, top, m_shown.cx, m_shown.cy, source, 0, 0, m_shown.cx, m_shown.cy, blend);
        } else {
            BitBlt(dc, left, top, m_shown.cx, m_shown.cy, source, 0, 0, SRCCOPY);
        }
        // The bitmap is handed back before the DC goes, since it is kept and selected again at the
        // next paint.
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

    // As given, at 96 DPI; m_bitmap is derived from it for the current DPI and owned by this
    // object.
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

    // Whoever changes the text has to call fit() afterwards: the painted rectangle relies on the
    // size measured there.
    std::wstring text;
    Alignment alignment = Alignment::Left;
    bool autoSize = false;

    // Measured with the font it is drawn in, as it is drawn; sized to it from its
    // top-left corner when it sizes itself. A raster face above 96 DPI is measured and
    // drawn at 96 and enlarged, bold as it is there.
    void fit()
    {
        const bool enlarged = drawnEnlarged();
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, enlarged ? fontFor(font(), kBaseDpi) : hfont());
        RECT measured{0, 0, 0, 0};
        // An empty text would measure no height, so a label that sizes itself keeps one line of
        // its font.
        if (text.empty()) {
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            measured.bottom = metrics.tmHeight;
        } else {
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags() | DT_CALCRECT);
        }
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        // These two belong together: m_enlarged tells whether the size is in 96 DPI pixels or in
        // the form's, and painted() must be given bounds of the same kind.
        m_textSize = SIZE{measured.right, measured.bottom};
        m_enlarged = enlarged;
        if (!autoSize)
            return;
        if (enlarged) {
            const RECT r = bounds96();
            // Put together at 96 DPI and then scaled: from 10,20 a text of 50 x 13 gives 10,20 to
            // 60,33, at 192 DPI 20,40 to 120,66.
            setBounds(scaled(RECT{r.left, r.top, r.left + measured.right, r.top + measured.bottom}, dpi()));
            return;
        }
        const RECT r = rect();
        setBounds(RECT{r.left, r.top, r.left + measured.right, r.top + measured.bottom});
    }

    // A text wider or taller than the label shows whole, placed as its alignment says.
    RECT paintedRect() const override
    {
        if (m_enlarged)
            return scaled(painted(bounds96()), dpi());
        return painted(rect());
    }

    void paint(HDC dc) override
    {
        if (m_enlarged) {
            const RECT at96 = painted(bounds96());
            const SIZE size{at96.right - at96.left, at96.bottom - at96.top};
            drawEnlarged(dc, paintedRect(), size, [&](HDC small) {
                RECT r{0, 0, size.cx, size.cy};
                // One pixel for the greyed look's offset, as it is enlarged along with the text.
                drawText(small, r, fontFor(font(), kBaseDpi), 1);
            });
            return;
        }
        RECT r = paintedRect();
        drawText(dc, r, hfont(), lineWidth(dpi()));
    }

private:
    bool drawnEnlarged() const { return dpi() != kBaseDpi && isRasterFont(fontFor(font(), kBaseDpi)); }

    RECT painted(RECT r) const
    {
        // With a label 40 wide and a text of 51 the extra is 11: centred, it goes 5 to the left
        // and 6 to the right; otherwise all of it goes to the right. A text that fits changes
        // nothing.
        const int extraWidth = m_textSize.cx - (r.right - r.left);
        if (extraWidth > 0) {
            if (alignment == Alignment::Center) {
                r.left -= extraWidth / 2;
                r.right += extraWidth - extraWidth / 2;
            } else {
                r.right += extraWidth;
            }
        }
        // Extra height goes downwards only, as the text is drawn from the top.
        r.bottom = std::max<LONG>(r.bottom, r.top + m_textSize.cy);
        return r;
    }

    void drawText(HDC dc, RECT r, HFONT font, int line)
    {
        // Opaque: the parent's colour under the text.
        if (parent() != nullptr)
            FillRect(dc, &r, brushFor(parent()->color()));
        HGDIOBJ previous = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        if (!enabled()) {
            RECT shifted = r;
            OffsetRect(&shifted, line, line);
            SetTextColor(dc, highlightColor());
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, flags());
            SetTextColor(dc, shadowColor());
        } else {
            SetTextColor(dc, colorRef(this->font().color));
        }
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags());
        SelectObject(dc, previous);
    }

private:
    UINT flags() const
    {
        // Shared by fit() and drawText(), so the text is measured with the layout it is drawn in.
        // An ampersand shows as it is, and without word wrapping a line ends only at a line break
        // in the text.
        return DT_NOPREFIX | DT_EXPANDTABS | DT_TOP | (alignment == Alignment::Center ? DT_CENTER : DT_LEFT);
    }
    void fontChanged() override
    {
        // Before the measuring for the area the old text took, after it for the new one, as
        // paintedRect() changes in between.
        invalidate();
        fit();
        invalidate();
    }

    SIZE m_textSize{0, 0};  // at 96 DPI where the text is drawn enlarged
    bool m_enlarged = false;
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
        // At 96 DPI, each edge scaled.
        const RECT r = bounds96();
        const bool lowered = m_style == TBevel::Style::Lowered;
        // The light falls from the top left, so a lowered shape is dark on that side and a raised
        // one light.
        const COLORREF topLeft = lowered ? shadowColor() : highlightColor();
        const COLORREF bottomRight = lowered ? highlightColor() : shadowColor();
        if (m_shape == TBevel::Shape::Box) {
            drawEdgeLines96(dc, r, topLeft, bottomRight, dpi());
        } else {
            // Two rectangles a pixel apart: an etched line when lowered, a ridge when raised.
            drawEdgeLines96(dc, RECT{r.left + 1, r.top + 1, r.right, r.bottom}, bottomRight, bottomRight, dpi());
            drawEdgeLines96(dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, topLeft, topLeft, dpi());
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
        // Lines are joined by the carriage return and line feed an edit control breaks at, with
        // none after the last: two lines "a" and "b" give "a\r\nb".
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
        // Read from the window each time, so what the player has typed is included.
        const std::string text = windowText(window());
        std::vector<std::string> result;
        // An empty memo gives no lines at all, where the loop would have given one empty one.
        if (text.empty())
            return result;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find('\n', start);
            // "a\r\n\r\nb" gives "a", an empty line and "b"; a text that ends in a break gives an
            // empty last line.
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
        // Remembered as well as sent, since rebuild() makes a new window and needs it for the
        // style.
        m_readOnly = readOnly;
        SendMessageW(window(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    }
    // An edit control takes these two only as it is made: it is made again, with its text.
    void setVerticalScrollBar(bool shown)
    {
        // Compared first, as the new window gets the text and the focus but not the selection or
        // the scroll position.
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
        // The window is not told of the colour: it asks through controlColor() when it paints
        // itself.
        m_color = background;
        invalidate();
    }

    HWND focusTarget() const override { return window(); }
    HFONT hfont() const override { return lineFontFor(font(), dpi()); }

    // Above 96 DPI the system centres each line of a raster face to the pixel at that DPI,
    // where at 96 it rounds to a whole pixel there: each line that starts elsewhere than its
    // place at 96 scaled is drawn again at that place. Lines with part of the selection are
    // left as the system shows them.
    void handled(HWND window, UINT message) override
    {
        // Runs after the edit control has dealt with the message, on those at which it may have
        // drawn its lines. At 96 DPI, or for a face that is no raster one, the system's placing
        // stands.
        if (window != this->window() || dpi() == kBaseDpi || !m_centered ||
            (message != WM_PAINT && message != WM_SETFOCUS && message != WM_KILLFOCUS && message != WM_LBUTTONUP &&
             message != WM_KEYUP && message != WM_VSCROLL && message != WM_MOUSEWHEEL))
            return;
        const HFONT small = fontFor(font(), kBaseDpi);
        if (!isRasterFont(small))
            return;
        DWORD selectionStart = 0;
        DWORD selectionEnd = 0;
        SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart), reinterpret_cast<LPARAM>(&selectionEnd));
        RECT client{};
        GetClientRect(window, &client);
        const LRESULT margins = SendMessageW(window, EM_GETMARGINS, 0, 0);
        // The margins come in the pixels of this DPI and are brought back to 96, so that the
        // centring below rounds as it would there: 4 at 192 DPI count as 2.
        const int left96 = MulDiv(LOWORD(margins), kBaseDpi, static_cast<int>(dpi()));
        const int right96 = MulDiv(HIWORD(margins), kBaseDpi, static_cast<int>(dpi()));
        const int width96 = unscaled(client, dpi()).right;

        HDC screen = GetDC(nullptr);
        const HGDIOBJ previousSmall = SelectObject(screen, small);
        HDC dc = GetDC(window);
        const HGDIOBJ previous = SelectObject(dc, hfont());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colorRef(font().color));
        // Drawing over a visible caret would leave traces when it next blinks. Hiding adds up, so
        // it is matched by exactly one ShowCaret() below.
        HideCaret(window);
        const int count = static_cast<int>(SendMessageW(window, EM_GETLINECOUNT, 0, 0));
        for (int line = static_cast<int>(SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0)); line < count; ++line) {
            const auto start = static_cast<int>(SendMessageW(window, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
            // EM_LINELENGTH takes the index of a character in the line, not the line's number.
            const auto length = static_cast<int>(SendMessageW(window, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
            const LRESULT at = SendMessageW(window, EM_POSFROMCHAR, static_cast<WPARAM>(start), 0);
            // There is no place for a character beyond the end of the text, as with an empty last
            // line; nothing follows it, so the loop can end.
            if (start < 0 || at == -1)
                break;
            // Signed, as a line may start left of the client area or above it.
            const int x = static_cast<short>(LOWORD(at));
            const int y = static_cast<short>(HIWORD(at));
            if (y >= client.bottom)
                break;
            // A selection that merely touches the line counts as well: for characters 10 to 15 one
            // that starts at 15 is enough to leave the line alone.
            const bool selected = selectionStart != selectionEnd && static_cast<int>(selectionStart) <= start + length &&
                                  static_cast<int>(selectionEnd) >= start;
            if (length <= 0 || selected)
                continue;
            // EM_GETLINE reads the buffer's size from its first word and writes no terminator, so
            // the string is cut afterwards to the number of characters it reports.
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(text.size());
            const auto copied = static_cast<int>(
                SendMessageW(window, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data())));
            text.resize(static_cast<std::size_t>(std::max(copied, 0)));
            SIZE extent96{};
            GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent96);
            // With 200 pixels at 96 DPI, margins of 2 and a text of 51: 2 + (200 - 2 - 2 - 51) / 2
            // = 74, which is 148 at 192 DPI. The halving drops the fraction before the scaling,
            // and that makes the rounding fall as at 96.
            const int wanted = scale(left96 + (width96 - left96 - right96 - extent96.cx) / 2);
            if (wanted == x)
                continue;
            // The full width of the line is cleared, as the system's text sticks out on one side
            // of the new place.
            const RECT band{0, y, client.right, y + metrics.tmHeight};
            FillRect(dc, &band, brushFor(m_color));
            TextOutW(dc, wanted, y, text.c_str(), static_cast<int>(text.size()));
        }
        ShowCaret(window);
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
        SelectObject(screen, previousSmall);
        ReleaseDC(nullptr, screen);
    }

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
        // Noted before anything is destroyed, as the focus leaves the old window with it.
        const bool focused = old != nullptr && GetFocus() == old;
        // The new window gets its whole state from the members here; the text alone is handed in
        // by the caller.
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
        // Destroyed after the new window is adopted: windowGone() then sees that m_window is
        // another one and leaves it. At the first call, from the constructor, there is no old one.
        if (old != nullptr)
            DestroyWindow(old);
        // Last, when the old window can no longer take part in the change of focus.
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

// Defined here, where ControlImpl is complete, as the unique_ptr must see its destructor.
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

// For a derived button that brings an implementation of its own; it has to be a ButtonImpl, as the
// methods below cast to it without a check.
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
    // Replaces the handler set before; an empty one switches the event off, as dispatchEvent()
    // skips it.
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
    // The cast holds because the constructor below makes an ImageImpl and nothing else. It yields
    // a changeable object even from a const TImage, so const methods must take care to just read.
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
    // The picture is copied into the by-value parameter before anything is replaced, so copying an
    // image onto itself works too.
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
    // Measured after the text is set and before the second repaint, which then covers the new
    // extent.
    label.fit();
    label.invalidate();
}

void TLabel::setAlignment(Alignment alignment)
{
    // Asked for on both sides of the change: an overlong text hangs over on both sides when
    // centred and on the right otherwise, so the two areas differ. The text's size stays, so no
    // new fit is needed.
    labelOf(*this).invalidate();
    labelOf(*this).alignment = alignment;
    labelOf(*this).invalidate();
}

void TLabel::setAutoSize(bool autoSize)
{
    labelOf(*this).autoSize = autoSize;
    // Switched on, this sizes the label at once; switched off, it measures again but leaves the
    // bounds as they were last set.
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
    // By way of PanelImpl, which is both the control held here and a container for others: the
    // conversion to its container part needs the full type.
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
    // Raises no onClick, unlike a choice made by the player, which goes through choose().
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
    // Holds because the constructor below makes a MemoImpl and nothing else.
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
