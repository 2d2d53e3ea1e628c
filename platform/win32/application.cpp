// The application object on Win32: the owner window with the program's title and
// taskbar button, the message loop, the keys the forms route themselves, callbacks
// on the loop, and the error reports.
#include "platform/application.h"

#include <algorithm>

#include "platform/backend_hooks.h"
#include "platform/form.h"
#include "platform/report_text.h"
#include "platform/win32/backend.h"

namespace platform {

namespace detail {

namespace {

// Runs the program's message loop around two windows of its own: an owner window for title, icons
// and minimising, and a message-only one that turns posted messages and timers into stored
// callbacks. A hook on the thread's queue rewrites certain keys into commands or private messages
// for the form they were typed in, before the loop dispatches them. The window procedures and the
// hook are static and reach the object through one global pointer, set before the windows exist
// and cleared after they are destroyed. Modal boxes disable the other forms for as long as a scope
// object lives.
constexpr wchar_t kOwnerClass[] = L"SdvApplication";
constexpr wchar_t kServiceClass[] = L"SdvService";

// The procedures below check this for null, as messages can reach them while no application object
// exists.
ApplicationImpl* g_current = nullptr;

void registerClasses(WNDPROC owner, WNDPROC service)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = owner;
    windowClass.hInstance = moduleInstance();
    windowClass.lpszClassName = kOwnerClass;
    RegisterClassExW(&windowClass);
    windowClass.lpfnWndProc = service;
    windowClass.lpszClassName = kServiceClass;
    RegisterClassExW(&windowClass);
}

// A key that cannot be a menu shortcut gives None, and routeKey then skips the menu lookup.
Key keyOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_F1:
        return Key::F1;
    case VK_F2:
        return Key::F2;
    case VK_F3:
        return Key::F3;
    case VK_F10:
        return Key::F10;
    default:
        return Key::None;
    }
}

// Changes the message in place, so the loop that took it goes on to dispatch the new one. As it is
// no longer a key message, TranslateMessage makes no character from it.
void reroute(MSG& message, HWND window, UINT to, WPARAM wParam, LPARAM lParam)
{
    message.hwnd = window;
    message.message = to;
    message.wParam = wParam;
    message.lParam = lParam;
}

// The keys the forms handle themselves, turned into messages to the form before
// anything else sees them: the menu shortcuts (from every window of the program),
// Tab, Enter and the arrows in a radio group. Done on the message as it is taken
// from the queue, so that it works in every loop that runs our windows.
void routeKey(MSG& message, const ApplicationImpl& app)
{
    // F10 arrives as WM_SYSKEYDOWN even without Alt, so both kinds of key press count.
    const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const bool f10Up = message.message == WM_SYSKEYUP && message.wParam == VK_F10;
    // While a menu is open, the arrows, Enter and the function keys belong to the menu.
    if ((!keyDown && !f10Up) || app.inMenuLoop())
        return;
    // A key goes to the control with the focus; its root window is the form. A disabled form has a
    // modal box over it and must not act on keys.
    FormImpl* form = FormImpl::fromWindow(GetAncestor(message.hwnd, GA_ROOT));
    if (form == nullptr || !IsWindowEnabled(form->window()))
        return;
    // GetKeyState gives the state that belongs to the message being handled, not the keyboard's
    // state at this instant; a negative value means held down.
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const Key key = keyOf(message.wParam);
    MenuItemImpl* item = (key != Key::None && !control && !alt && !shift) ? menuItemForKey(key) : nullptr;
    // The press has already sent the command, so the release is only swallowed. With no item on
    // F10 it passes through untouched.
    if (f10Up) {
        // The system would take F10's release for the menu bar's activation.
        if (item != nullptr)
            reroute(message, nullptr, WM_NULL, 0, 0);
        return;
    }
    if (item != nullptr) {
        // The 1 in the high word marks the command as coming from an accelerator, as the system's
        // own shortcut handling does.
        reroute(message, menuItemForm(*item), WM_COMMAND, MAKEWPARAM(menuItemId(*item), 1), 0);
        return;
    }
    // Combinations such as Ctrl+Tab or Alt+Left reach the focused window unchanged.
    if (control || alt)
        return;
    switch (message.wParam) {
    case VK_TAB:
        reroute(message, form->window(), kMsgTab, shift ? 1 : 0, 0);
        break;
    case VK_RETURN:
        // With no button to press, Enter stays an ordinary key, so that a memo can take it.
        if (HWND target = form->enterTarget())
            reroute(message, form->window(), kMsgPress, 0, reinterpret_cast<LPARAM>(target));
        break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        HWND focused = GetFocus();
        const ControlImpl* owner = ControlImpl::fromWindow(focused);
        // Only a focused item of the group counts, not the group's own window; elsewhere the
        // arrows keep their usual meaning, such as moving a memo's caret.
        if (owner != nullptr && owner->kind() == ControlImpl::Kind::RadioGroup && focused != owner->window())
            reroute(message, form->window(), kMsgArrow,
                    (message.wParam == VK_LEFT || message.wParam == VK_UP) ? 1 : 0,
                    reinterpret_cast<LPARAM>(focused));
        break;
    }
    default:
        break;
    }
}

// Straight alpha, as icons take it; the mask marks the fully transparent pixels.
HICON iconFrom(const Picture& picture)
{
    if (picture.empty())
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the rows run from the top down, the order they are copied in; a
    // positive one would turn the icon upside down.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (color == nullptr)
        return nullptr;
    // Rows of 32-bit pixels need no padding, so the picture is copied in one run. It must hold no
    // more than width times height pixels, the size of the bitmap.
    std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<std::uint32_t*>(bits));
    // A width of 16 gives 31 / 16 = 1 word, 2 bytes; a width of 17 gives 32 / 16 = 2 words, 4
    // bytes.
    const int rowBytes = ((picture.width + 15) / 16) * 2;  // monochrome rows are WORD-aligned
    std::vector<BYTE> maskBits(static_cast<std::size_t>(rowBytes * picture.height), 0);
    // The leftmost pixel is the highest bit of its byte: x = 10 falls in byte 1 of its row, as
    // 0x80 >> 2 = 0x20.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((picture.pixel(x, y) >> 24) == 0)
                maskBits[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, maskBits.data());
    ICONINFO icon{TRUE, 0, 0, mask, color};
    // The icon gets its own copies of the bitmaps, so both are deleted here; the icon itself is
    // the caller's to destroy.
    HICON made = CreateIconIndirect(&icon);
    DeleteObject(mask);
    DeleteObject(color);
    return made;
}

// Compares widths only, and the first of two equally close images wins: for size 40, a 32 listed
// before a 48 is kept, both being 8 away. The result points into images, and is null when all are
// empty.
const Picture* closestTo(const std::vector<Picture>& images, int size)
{
    const Picture* best = nullptr;
    for (const Picture& image : images)
        if (!image.empty() && (best == nullptr || std::abs(image.width - size) < std::abs(best->width - size)))
            best = &image;
    return best;
}

}  // namespace

ApplicationImpl::ApplicationImpl()
{
    // The DLL search order (the system's folder only) is set before the program's first
    // line, by platform/win32/system_dlls_only.cpp, which the game links.
    g_current = this;
    loadClassicFace();
    // The classes must be registered before the windows below are created from them.
    registerClasses(&ownerProc, &serviceProc);
    // No size: the window only carries the title and the taskbar button.
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2;
    m_owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top, 0,
                              0, nullptr, nullptr, moduleInstance(), nullptr);
    m_service = CreateWindowExW(0, kServiceClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleInstance(), nullptr);
    // The hook covers this thread alone, which is why it needs no module handle.
    m_hook = SetWindowsHookExW(WH_GETMESSAGE, &keyHook, nullptr, GetCurrentThreadId());
}

ApplicationImpl::~ApplicationImpl()
{
    // The hook goes first, so that no key is routed while the rest is taken apart. Callbacks still
    // waiting are dropped without being run.
    if (m_hook != nullptr)
        UnhookWindowsHookEx(m_hook);
    m_callbacks.clear();
    DestroyWindow(m_service);
    DestroyWindow(m_owner);
    if (m_bigIcon != nullptr)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon != nullptr)
        DestroyIcon(m_smallIcon);
    g_current = nullptr;
}

ApplicationImpl* ApplicationImpl::current()
{
    return g_current;
}

LRESULT CALLBACK ApplicationImpl::keyHook(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    // A message can be peeked at and left in the queue; acting only on its removal routes each key
    // once.
    if (code == HC_ACTION && wParam == PM_REMOVE && g_current != nullptr)
        routeKey(*reinterpret_cast<MSG*>(lParam), *g_current);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ApplicationImpl::ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    ApplicationImpl* app = g_current;
    switch (message) {
    case WM_SETFOCUS:
        // The owner holds nothing to work in: the focus goes on to the form last used.
        if (app != nullptr) {
            FormImpl* form = app->lastActive();
            // If the last form is hidden or disabled, the first visible and enabled one in
            // creation order takes its place.
            if (form == nullptr || !form->visible() || !IsWindowEnabled(form->window())) {
                form = nullptr;
                for (FormImpl* candidate : app->forms())
                    if (candidate->visible() && IsWindowEnabled(candidate->window())) {
                        form = candidate;
                        break;
                    }
            }
            if (form != nullptr)
                SetActiveWindow(form->window());
        }
        return 0;
    case WM_SIZE:
        // If minimize() hid nothing, restored() only activates the last form again.
        if (wParam == SIZE_RESTORED && app != nullptr)
            app->restored();
        return 0;
    // Not passed on: DefWindowProcW would destroy the owner, and the forms it owns with it.
    case WM_CLOSE:
        // Closing the program from its taskbar button closes the main window.
        if (TForm* main = Application::instance().mainForm())
            main->close();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK ApplicationImpl::serviceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (g_current != nullptr) {
        if (message == WM_TIMER) {
            // A system timer repeats until killed. It is killed before the callback runs, as a
            // callback that opens a modal box would otherwise let it fire again.
            KillTimer(window, wParam);
            g_current->runCallback(wParam);
            return 0;
        }
        if (message == kMsgRun) {
            g_current->runCallback(wParam);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ApplicationImpl::setTitle(const std::string& title)
{
    SetWindowTextW(m_owner, widen(title).c_str());
}

// Takes over both icons: they are destroyed at the next call or with this object, so the caller
// must not destroy them. Either may be null.
void ApplicationImpl::setIcons(HICON big, HICON small)
{
    if (m_bigIcon != nullptr)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon != nullptr)
        DestroyIcon(m_smallIcon);
    m_bigIcon = big;
    m_smallIcon = small;
    applyIcons(m_owner);
    for (FormImpl* form : m_forms)
        if (form->window() != nullptr)
            applyIcons(form->window());
}

void ApplicationImpl::applyIcons(HWND window) const
{
    if (m_bigIcon != nullptr)
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    if (m_smallIcon != nullptr)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
}

void ApplicationImpl::showOwner()
{
    // Shown without activation, so that the owner does not take the focus from a form.
    ShowWindow(m_owner, SW_SHOWNOACTIVATE);
}

// The program minimises as a whole to its taskbar button: the forms are hidden and
// the owner minimised; restoring the owner shows them again.
void ApplicationImpl::minimize()
{
    // A second call would clear the list while the forms are already hidden, and restoring would
    // then bring none of them back.
    if (IsIconic(m_owner))
        return;
    m_hiddenByMinimize.clear();
    for (FormImpl* form : m_forms)
        if (form->visible()) {
            m_hiddenByMinimize.push_back(form->window());
            ShowWindow(form->window(), SW_HIDE);
        }
    ShowWindow(m_owner, SW_MINIMIZE);
}

void ApplicationImpl::restored()
{
    // The list is taken out first, so that a message arriving while the windows are shown finds it
    // empty. Windows destroyed in the meantime are skipped, and none is activated until the last
    // form is.
    const std::vector<HWND> hidden = std::move(m_hiddenByMinimize);
    m_hiddenByMinimize.clear();
    for (HWND window : hidden)
        if (IsWindow(window))
            ShowWindow(window, SW_SHOWNA);
    if (m_lastActive != nullptr && m_lastActive->visible())
        SetActiveWindow(m_lastActive->window());
}

void ApplicationImpl::addForm(FormImpl& form)
{
    m_forms.push_back(&form);
}

void ApplicationImpl::removeForm(FormImpl& form)
{
    m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), &form), m_forms.end());
    // Without this, activation would later go to a form that no longer exists.
    if (m_lastActive == &form)
        m_lastActive = nullptr;
}

int ApplicationImpl::run()
{
    m_running = true;
    MSG message{};
    int result = 0;
    while (true) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // Zero means WM_QUIT, whose wParam is the exit code; on an error, -1, the loop ends with
        // result 0.
        if (got == 0) {
            result = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    m_running = false;
    return result;
}

void ApplicationImpl::quit()
{
    // Outside the loop a WM_QUIT would wait in the queue and end the next loop as soon as it
    // started.
    if (m_running)
        PostQuitMessage(0);
}

// The callback is stored under its number and only the number is posted. Being addressed to a
// window, the message is also delivered by the loop of a modal box.
ApplicationImpl::CallbackId ApplicationImpl::soon(std::function<void()> callback)
{
    const CallbackId id = m_nextCallback++;
    m_callbacks.emplace(id, std::move(callback));
    PostMessageW(m_service, kMsgRun, id, 0);
    return id;
}

ApplicationImpl::CallbackId ApplicationImpl::after(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const CallbackId id = m_nextCallback++;
    m_callbacks.emplace(id, std::move(callback));
    // A delay of 0 or less becomes USER_TIMER_MINIMUM, and a very long one is cut to what the
    // system's timer accepts.
    const auto ms = static_cast<UINT>(std::clamp<long long>(delay.count(), USER_TIMER_MINIMUM, 0x7fffffff));
    SetTimer(m_service, id, ms, nullptr);
    return id;
}

// A message already posted cannot be taken back, but runCallback finds no entry for it and does
// nothing. Numbers are counted upwards and not handed out again, so it cannot run a later callback
// by mistake.
void ApplicationImpl::cancel(CallbackId id)
{
    if (id == 0)
        return;
    KillTimer(m_service, id);
    m_callbacks.erase(id);
}

void ApplicationImpl::runCallback(CallbackId id)
{
    auto found = m_callbacks.find(id);
    if (found == m_callbacks.end())
        return;
    // Moved out and erased before the call, so that the callback may schedule others, cancel its
    // own number or run a nested loop without touching an entry in use.
    std::function<void()> callback = std::move(found->second);
    m_callbacks.erase(found);
    callback();
}

// --- Modal boxes ---------------------------------------------------------------------------

ModalScope::ModalScope(HWND except)
{
    if (ApplicationImpl* app = ApplicationImpl::current())
        for (FormImpl* form : app->forms()) {
            HWND window = form->window();
            // Only windows this scope disables itself are noted, so a nested scope does not enable
            // what an outer one still holds disabled. A form without a window yet does not count
            // as enabled and is passed over.
            if (window != except && IsWindowEnabled(window)) {
                EnableWindow(window, FALSE);
                m_disabled.push_back(window);
            }
        }
}

ModalScope::~ModalScope()
{
    // A form may have been destroyed while the box was up.
    for (HWND window : m_disabled)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
}

HWND boxOwner()
{
    HWND active = GetActiveWindow();
    if (FormImpl::fromWindow(active) != nullptr && IsWindowVisible(active))
        return active;
    if (TForm* main = Application::instance().mainForm())
        if (main->visible())
            return main->formImpl().window();
    ApplicationImpl* app = ApplicationImpl::current();
    return app != nullptr ? app->ownerWindow() : nullptr;
}

void showStopBox(HWND owner, const std::string& caption, const std::string& text)
{
    // Must live until MessageBoxW returns; as an unnamed temporary it would enable the forms again
    // before the box appeared.
    ModalScope scope(owner);
    MessageBoxW(owner, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_ICONSTOP);
}

void showStopBox(const std::string& caption, const std::string& text)
{
    showStopBox(boxOwner(), caption, text);
}

std::unique_ptr<ApplicationImpl, ApplicationImplDeleter> makeApplicationImpl(int&, char**)
{
    return std::unique_ptr<ApplicationImpl, ApplicationImplDeleter>(new ApplicationImpl);
}

void ApplicationImplDeleter::operator()(ApplicationImpl* impl) const noexcept
{
    // The type is complete here, as delete needs in order to run the destructor.
    delete impl;
}

}  // namespace detail

void Application::setTitle(const std::string& title)
{
    m_title = title;
    m_impl->setTitle(title);
}

void Application::setIcon(const std::vector<Picture>& images)
{
    const Picture* big = detail::closestTo(images, GetSystemMetrics(SM_CXICON));
    const Picture* small = detail::closestTo(images, GetSystemMetrics(SM_CXSMICON));
    // Each icon made here passes to setIcons; where no image is usable, null is passed and that
    // icon is not set.
    m_impl->setIcons(big ? detail::iconFrom(*big) : nullptr, small ? detail::iconFrom(*small) : nullptr);
}

int Application::run()
{
    // Without a main form the loop still runs, until quit().
    if (TForm* form = mainForm()) {
        m_impl->showOwner();
        form->show();
    }
    return m_impl->run();
}

int startupFailure(const Exception& e)
{
    // Gives the place in the caller that this function returns to, so it has to be read here and
    // not in a helper.
    const auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring module = path;
    // Only the file name is kept: C:\Dir\a.exe becomes a.exe, and a path without a separator stays
    // whole.
    const std::size_t slash = module.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        module.erase(0, slash + 1);
    const std::string text = startupFailureText(e, detail::narrow(module), address);
    // The box has no owner and does not use the application object, which may not exist at
    // startup; MB_TASKMODAL disables the thread's windows instead.
    MessageBoxW(nullptr, detail::widen(text).c_str(), L"Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 1;
}

}  // namespace platform
