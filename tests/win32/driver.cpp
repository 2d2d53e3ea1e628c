// The window driver: messages posted as the system posts them for the mouse and the
// keyboard, then the queue run, so that they take every road a player's input takes.
#include "tests/win32/driver.h"

#include <algorithm>

namespace driver {

namespace {

constexpr wchar_t kNameProperty[] = L"SdvName";  // what the back end tags its windows with
constexpr int kMessageTextId = 0xffff;           // the text of a message box

// The timer's callback is given no object, so it finds the living answerer here. There can be one
// at a time: the destructor clears this whichever answerer it points to.
BoxAnswerer* g_answerer = nullptr;

// Each coordinate is cut to 16 bits, so -1 travels as 0xffff and a receiver reading signed words
// gets -1 back.
LPARAM pointParameter(POINT at)
{
    return MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
}

// Posted only: inside a modal box's loop the box's own loop must take them.
void postClick(HWND top, POINT client)
{
    HWND target = windowAt(top, client);
    POINT at = client;
    // Mouse messages carry coordinates of the window that receives them: a click at (150, 200) on
    // a child whose client area starts at (143, 196) arrives as (7, 4).
    MapWindowPoints(top, target, &at, 1);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, pointParameter(at));
    PostMessageW(target, WM_LBUTTONUP, 0, pointParameter(at));
}

void postKey(HWND window, UINT virtualKey)
{
    // The system reports F10 and Alt as system keys, which take another road through a window
    // procedure than ordinary ones.
    const bool system = virtualKey == VK_F10 || virtualKey == VK_MENU;
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count, the scan code lies above it; a release also sets the bits
    // for "was down" and "going up". Enter, scan code 0x1c, goes down as 0x001c0001 and comes up
    // with 0xc01c0001 in the low 32 bits.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (1L << 30) | (1L << 31);
    PostMessageW(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
    PostMessageW(window, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up);
}

// Keys go to the focused window as the system sends them, or to the active one where nothing has
// the focus.
HWND keyTarget()
{
    HWND focused = GetFocus();
    return focused != nullptr ? focused : GetActiveWindow();
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The enumeration goes down through all levels, so a control inside a group is found as well as a
// direct child.
std::vector<HWND> children(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Top-level windows of the calling thread only, so forms and boxes must belong to the thread that
// drives them.
std::vector<HWND> threadWindows()
{
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// "&Звук\tF3" reads "&Звук".
std::wstring menuCaption(HMENU menu, int position)
{
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    std::wstring caption = text;
    const std::size_t tab = caption.find(L'\t');
    return tab == std::wstring::npos ? caption : caption.substr(0, tab);
}

// The menu and the command of the item with the caption, in any submenu of the bar.
bool findMenuItem(HWND top, std::string_view caption, HMENU& menu, UINT& id)
{
    // The comparison is exact and includes the ampersand, so a caller writes "&О программе" and
    // not the caption as it appears on the screen.
    const std::wstring wanted = widen(caption);
    HMENU bar = GetMenu(top);
    // A window without a menu bar has nothing to search and gives false. On false, menu and id
    // keep the caller's values.
    for (int i = 0; bar != nullptr && i < GetMenuItemCount(bar); ++i) {
        HMENU submenu = GetSubMenu(bar, i);
        for (int j = 0; submenu != nullptr && j < GetMenuItemCount(submenu); ++j)
            if (menuCaption(submenu, j) == wanted) {
                menu = submenu;
                id = GetMenuItemID(submenu, j);
                return true;
            }
    }
    return false;
}

}  // namespace

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A request to quit is swallowed, so closing the program's windows does not end the loop
        // that the tests go on using.
        if (message.message == WM_QUIT)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The queue is run and the condition tried before the clock is looked at, so even a limit of zero
// succeeds where the condition already holds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        pump();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return done();
        // Wakes on any message, and after 10 ms at the latest, so a condition that changes without
        // a message is still noticed. With 3 ms left it waits 3.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 10)),
                                  QS_ALLINPUT);
    }
}

void pumpFor(std::chrono::milliseconds time)
{
    pumpUntil([] { return false; }, time);
}


// The back end's tag points to the name (in this process).
std::string nameOf(HWND window)
{
    const auto* name = static_cast<const wchar_t*>(GetPropW(window, kNameProperty));
    // An untagged window reads as an empty name, so form and control need a name that is not
    // empty.
    return name != nullptr ? narrow(name) : std::string();
}

HWND form(std::string_view name)
{
    for (HWND window : threadWindows())
        if (nameOf(window) == name)
            return window;
    return nullptr;
}

// A null top is allowed, so the result of form can be passed on unchecked. Hidden controls are
// found too; shown tells them apart.
HWND control(HWND top, std::string_view name)
{
    if (top == nullptr)
        return nullptr;
    for (HWND child : children(top))
        if (nameOf(child) == name)
            return child;
    return nullptr;
}

std::string textOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The length asked for beforehand may be larger than the text, so the string is cut to what
    // was really copied; a failed read gives an empty one.
    text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), length + 1))));
    return narrow(text);
}

bool shown(HWND window)
{
    return window != nullptr && IsWindowVisible(window);
}

// As the system finds the window under the mouse: hidden and disabled windows are passed over.
HWND windowAt(HWND top, POINT client)
{
    HWND current = top;
    POINT at = client;
    while (true) {
        // This call looks at direct children only, so the loop goes down one level at a time,
        // converting the point each time, until no child lies under it.
        HWND child = ChildWindowFromPointEx(current, at, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        if (child == nullptr || child == current)
            return current;
        MapWindowPoints(current, child, &at, 1);
        current = child;
    }
}

// When this returns, the click's handlers have run. If one opens a modal box, the pump stays
// inside the box's loop until it closes, so an answerer has to exist before the click.
void click(HWND top, POINT client)
{
    postClick(top, client);
    pump();
}

void click(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    POINT middle{r.right / 2, r.bottom / 2};
    HWND top = GetAncestor(window, GA_ROOT);
    MapWindowPoints(window, top, &middle, 1);
    // Sent through the root window, so a control that is covered or disabled does not get the
    // click; whatever the mouse would hit at its middle does.
    click(top, middle);
}

void secondClick(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    POINT middle{r.right / 2, r.bottom / 2};
    HWND top = GetAncestor(window, GA_ROOT);
    MapWindowPoints(window, top, &middle, 1);
    HWND target = windowAt(top, middle);
    POINT at = middle;
    MapWindowPoints(top, target, &at, 1);
    // Only classes with this style are sent a double-click message by the system; the others see a
    // second ordinary press. The first click is the caller's to make.
    const bool doubleClicks = (GetClassLongPtrW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
    PostMessageW(target, doubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, pointParameter(at));
    PostMessageW(target, WM_LBUTTONUP, 0, pointParameter(at));
    pump();
}

void keyOn(HWND window, UINT virtualKey)
{
    postKey(window, virtualKey);
    pump();
}

void key(UINT virtualKey)
{
    keyOn(keyTarget(), virtualKey);
}

void type(std::string_view utf8)
{
    // The target is taken once, so all the characters go to the window that had the focus at the
    // start. They are posted as characters, not keys, so Cyrillic does not depend on the keyboard
    // layout.
    HWND target = keyTarget();
    for (wchar_t c : widen(utf8))
        PostMessageW(target, WM_CHAR, c, 1);
    pump();
}

bool chooseMenuItem(HWND top, std::string_view caption)
{
    HMENU menu = nullptr;
    UINT id = 0;
    if (!findMenuItem(top, caption, menu, id))
        return false;
    // Posted as the menu itself would, without opening it. The item's state is not looked at, so a
    // greyed one is sent as well.
    PostMessageW(top, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    pump();
    return true;
}

bool menuItemChecked(HWND top, std::string_view caption)
{
    HMENU menu = nullptr;
    UINT id = 0;
    // False for an unchecked item and for a missing one alike.
    return findMenuItem(top, caption, menu, id) && (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED);
}

std::uint32_t pixel(HWND window, int x, int y)
{
    pump();
    // Paints what is already invalid, now and through the whole root window, and invalidates
    // nothing itself; without it the pixel could be read before a pending repaint.
    RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Not clipped to the window's own pixels: what lies on top of it there is what is seen.
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    // The system keeps red in the lowest byte, the tests in the highest: 0x0080ff becomes
    // 0xff8000. A point that cannot be read comes out as white, 0xffffff.
    return (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

std::vector<std::uint32_t> capture(HWND top)
{
    driver::pump();
    RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    GetClientRect(top, &client);
    HDC screen = GetDCEx(top, nullptr, DCX_CACHE);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height stores the top row first, so the pixel at (x, y) is at y * width + x. At
    // 32 bits a pixel the rows need no padding.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    // Drawing calls may be batched, so they are completed before the bits are read directly from
    // memory.
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(first, first + static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom));
    // The top byte carries no colour and its value is not defined; cleared, equal colours compare
    // equal.
    for (std::uint32_t& p : pixels)
        p &= 0xffffff;
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(top, screen);
    return pixels;
}

// --- Modal boxes -------------------------------------------------------------------------

BoxAnswerer::BoxAnswerer(Answer answer, std::string buttonCaption)
    : m_answer(answer), m_caption(std::move(buttonCaption))
{
    g_answerer = this;
    // A timer without a window is served by any message loop of this thread, a modal box's
    // included. That is how a box is answered while the action that opened it is still waiting.
    m_timer = SetTimer(nullptr, 0, 10, &BoxAnswerer::poll);
}

BoxAnswerer::~BoxAnswerer()
{
    KillTimer(nullptr, m_timer);
    g_answerer = nullptr;
}

void CALLBACK BoxAnswerer::poll(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    // Killing the timer does not take back a tick already queued, so one may still arrive after
    // the answerer is gone.
    if (g_answerer == nullptr)
        return;
    // A closed box's handle may come back for the next one.
    auto& answered = g_answerer->m_answered;
    answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND box) { return !IsWindow(box); }),
                   answered.end());
    // Takes the first visible dialog not yet answered and leaves further ones to later ticks. The
    // list matters because the answer is only posted: the box can still be open at the next tick.
    for (HWND window : threadWindows())
        if (className(window) == L"#32770" && IsWindowVisible(window) &&
            std::find(g_answerer->m_answered.begin(), g_answerer->m_answered.end(), window) ==
                g_answerer->m_answered.end()) {
            g_answerer->answer(window);
            return;
        }
}

namespace {
std::function<void(HWND)> g_boxWatcher;
}

void watchBoxes(std::function<void(HWND box)> watcher)
{
    g_boxWatcher = std::move(watcher);
}

void BoxAnswerer::answer(HWND box)
{
    // Noted before the watcher runs: a watcher that captures the box runs the queue, a tick can
    // come in there, and the box would be answered twice. The watcher sees the box open, as no
    // answer has been posted yet.
    m_answered.push_back(box);
    if (g_boxWatcher)
        g_boxWatcher(box);
    SeenBox seen;
    seen.title = textOf(box);
    seen.text = textOf(GetDlgItem(box, kMessageTextId));
    HWND wanted = nullptr;
    for (HWND child : children(box)) {
        const std::wstring kind = className(child);
        const auto style = GetWindowLongPtrW(child, GWL_STYLE);
        if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON)
            seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        if (kind == L"Button") {
            seen.buttons.push_back(textOf(child));
            if (m_answer == Answer::Button && textOf(child) == m_caption)
                wanted = child;
        }
    }
    const LRESULT defaultId = SendMessageW(box, DM_GETDEFID, 0, 0);
    // The high word tells whether there is a default button at all; only then is the low word its
    // id.
    if (HIWORD(defaultId) == DC_HASDEFID)
        seen.defaultButton = LOWORD(defaultId);
    m_seen.push_back(seen);

    switch (m_answer) {
    case Answer::Button:
        // Where no button has the caption, ampersand included, the box is answered with Enter, so
        // that it does not stay open and hold up the test.
        if (wanted != nullptr) {
            RECT r;
            GetClientRect(wanted, &r);
            POINT middle{r.right / 2, r.bottom / 2};
            MapWindowPoints(wanted, box, &middle, 1);
            postClick(box, middle);
            break;
        }
        [[fallthrough]];
    case Answer::Enter:
        postKey(GetFocus() != nullptr ? GetFocus() : box, VK_RETURN);
        break;
    case Answer::Escape:
        postKey(GetFocus() != nullptr ? GetFocus() : box, VK_ESCAPE);
        break;
    case Answer::TitleBarClose:
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

std::vector<SeenBox> answering(BoxAnswerer::Answer answer, const std::function<void()>& action,
                               std::string buttonCaption)
{
    // The answerer lives just as long as the action, so the action must not return before its
    // boxes have come up and closed.
    BoxAnswerer answerer(answer, std::move(buttonCaption));
    action();
    return answerer.seen();
}

std::vector<SeenBox> reportsOf(const std::function<void()>& action)
{
    return answering(BoxAnswerer::Answer::Enter, action);
}

UINT virtualKey(test::Key key)
{
    using test::Key;
    switch (key) {
    case Key::Enter: return VK_RETURN;
    case Key::Escape: return VK_ESCAPE;
    case Key::Space: return VK_SPACE;
    case Key::Tab: return VK_TAB;
    case Key::Up: return VK_UP;
    case Key::Down: return VK_DOWN;
    case Key::Left: return VK_LEFT;
    case Key::Right: return VK_RIGHT;
    case Key::F1: return VK_F1;
    case Key::F2: return VK_F2;
    case Key::F3: return VK_F3;
    case Key::F10: return VK_F10;
    }
    return 0;
}

Holding::Holding(int modifiers)
{
    // The whole key table of the thread is saved, and the destructor restores it, so messages
    // meant to see the modifiers must be handled while this object lives.
    GetKeyboardState(m_before);
    BYTE held[256];
    std::copy(std::begin(m_before), std::end(m_before), held);
    // The high bit means "down". The general key and the left one are both set, so code asking for
    // either sees it held.
    if (modifiers & test::kShift)
        held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    if (modifiers & test::kControl)
        held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    if (modifiers & test::kAlt)
        held[VK_MENU] = held[VK_LMENU] = 0x80;
    SetKeyboardState(held);
}

Holding::~Holding() { SetKeyboardState(m_before); }

int screenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

void AnsweredBoxes::answerWith(test::BoxAnswer answer, const std::string& button)
{
    // What the old answerer has seen is fetched before it goes, or those boxes would be lost.
    collect();
    // The old one must be gone before the new one is built: its destructor clears g_answerer, and
    // run after the new constructor it would leave the new answerer unreachable for poll.
    m_answerer.reset();
    // Indexed by the value of test::BoxAnswer, so the order here has to follow that enumeration.
    static const BoxAnswerer::Answer kAnswers[] = {BoxAnswerer::Answer::Enter, BoxAnswerer::Answer::Escape,
                                                   BoxAnswerer::Answer::Button, BoxAnswerer::Answer::TitleBarClose};
    m_answerer = std::make_unique<BoxAnswerer>(kAnswers[static_cast<int>(answer)], button);
}

std::vector<test::Box> AnsweredBoxes::take()
{
    collect();
    // The list is left empty, so a box is handed out once.
    return std::exchange(m_boxes, {});
}

void AnsweredBoxes::collect()
{
    if (!m_answerer)
        return;
    for (const SeenBox& seen : m_answerer->take()) {
        test::Box box{seen.title, m_textOf(seen.text), {}};
        // The system's own icons are shared, so loading one again gives the same handle and
        // comparing handles is enough. Any other icon leaves the field empty.
        if (seen.icon == LoadIconW(nullptr, IDI_QUESTION))
            box.icon = "question";
        else if (seen.icon == LoadIconW(nullptr, IDI_HAND))
            box.icon = "stop";
        m_boxes.push_back(box);
    }
}

}  // namespace driver
