// What the Windows back end's forms, controls, menus, timers and sounds share: the
// objects behind the interface's opaque handles, text and font conversion, and the
// application's own windows. Private to platform/win32/.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/file_system.h"
#include "platform/form.h"
#include "platform/types.h"
#include "platform/win32/utf16.h"

namespace platform::detail {

// --- Text, colours, fonts, drawing -----------------------------------------------

// The interface speaks UTF-8, the system UTF-16; text is converted at the call
// (widen and narrow, platform/win32/utf16.h).

inline COLORREF colorRef(Color c) { return RGB(c.red, c.green, c.blue); }

// The classic face with Cyrillic, the file the game ships beside its program: loaded
// for this process alone, before any font is made, so that its windows look the same
// whatever the system's own fonts are. Where the file is missing, the system's
// stand-in for the face is used.
inline constexpr wchar_t kClassicFaceFile[] = L"sserifer.fon";
void loadClassicFace();
// The face of the classic face's strike of that cell enlarged `factor` times pixel for
// pixel, made and loaded for this process at the first call; empty where it cannot be.
std::wstring enlargedStrikeFace(int cell, int factor);

// --- DPI -----------------------------------------------------------------------------

// The program declares itself aware of each monitor's DPI: every size of the interface,
// given at 96 DPI, is scaled here by the DPI of the monitor its window is on. Each edge
// is scaled on its own, so that controls that meet at 96 DPI meet at every DPI.
inline constexpr UINT kBaseDpi = 96;
UINT systemDpi();
UINT dpiOf(HWND window);  // the system's for a window it cannot tell
inline int scaled(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kBaseDpi)); }
inline RECT scaled(const RECT& r, UINT dpi)
{
    return RECT{scaled(r.left, dpi), scaled(r.top, dpi), scaled(r.right, dpi), scaled(r.bottom, dpi)};
}
inline RECT unscaled(const RECT& r, UINT dpi)
{
    auto back = [dpi](LONG v) { return MulDiv(v, static_cast<int>(kBaseDpi), static_cast<int>(dpi)); };
    return RECT{back(r.left), back(r.top), back(r.right), back(r.bottom)};
}
// The width of a one-pixel line at the DPI: whole pixels, so that lines stay sharp.
inline int lineWidth(UINT dpi) { return std::max(1, static_cast<int>(dpi / kBaseDpi)); }
// The frame a client area of that size needs at the DPI.
void adjustFrame(RECT& frame, DWORD style, bool menu, DWORD extendedStyle, UINT dpi);
// A picture at the DPI: pixel for pixel at whole factors, smoothly otherwise.
Picture scaledPicture(const Picture& picture, UINT dpi);

// One font per face, height, style and DPI, kept for the program's life. The height is
// the character height in pixels at 96 DPI (lfHeight = -height); the character set is
// Cyrillic, which the game's texts are written in. Above 96 DPI a raster face is asked
// for by its cell at 96 DPI scaled: at whole multiples of 96 the classic face's strike
// enlarged pixel for pixel, elsewhere the largest of its strikes that fits.
HFONT fontFor(const Font& font, UINT dpi = kBaseDpi);

// The font for lines of text at the DPI: where the font's own line height at the DPI is
// not its height at 96 DPI scaled (a TrueType face's rounding), a size of it nearby whose
// line height is, so that text in lines shows the same lines at every DPI.
HFONT lineFontFor(const Font& font, UINT dpi);

// Whether the font is drawn from bitmap strikes.
bool isRasterFont(HFONT font);

// Draws at 96 DPI into a bitmap of `size96` and puts it enlarged, pixel for pixel at whole
// factors and to the nearest pixel otherwise, onto `target` of the DC: so that every line
// is as many pixels wide as the factor, and a raster face's text is its strike enlarged.
void drawEnlarged(HDC dc, const RECT& target, SIZE size96, const std::function<void(HDC)>& draw96);

// A push button drawn at 96 DPI in `size96` and enlarged onto `target` (drawEnlarged): the
// system's own push button in that state, or, where `content96` is given, a face of ours
// with what `content96` draws on it (shifted when pushed) in place of a caption.
struct PushButtonLook {
    bool isDefault = false;
    bool pushed = false;
    bool disabled = false;
    bool focused = false;
    bool hideAccelerators = false;  // the system's keyboard cues hidden
};
void drawPushButton(HDC dc, const RECT& target, SIZE size96, UINT dpi, const std::wstring& caption, const Font& font,
                    const PushButtonLook& look, const std::function<void(HDC, int shift)>& content96 = {});

// One solid brush per colour, kept for the program's life.
HBRUSH brushFor(Color color);
HBRUSH brushFor(COLORREF color);

// An edge `width` pixels wide around r: topLeft on the top and left, bottomRight on the others.
void drawEdgeLines(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight, int width = 1);

// The same, one pixel wide around r at 96 DPI, each of its edges scaled to the DPI: as
// many pixels wide as the factor, or at a fractional one as the scaled edges fall.
void drawEdgeLines96(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight, UINT dpi);

// The window's text, converted.
std::string windowText(HWND window);

// --- Window tags ------------------------------------------------------------------

// Each window of a form or control carries its name, so that a test in the same
// process can find it: the property kNameProperty points to the name in UTF-16, which
// the caller keeps alive as long as the window is tagged. (Atoms would fold the case:
// "button1" and "Button1" are different controls.)
inline constexpr wchar_t kNameProperty[] = L"SdvName";
void tagWindow(HWND window, const std::wstring& name);
void untagWindow(HWND window);

// --- Messages the back end sends itself ------------------------------------------

inline constexpr UINT kMsgTab = WM_APP + 1;    // to a form; wParam 1: backwards
inline constexpr UINT kMsgPress = WM_APP + 2;  // to a form; lParam: the push button's window
inline constexpr UINT kMsgArrow = WM_APP + 3;  // to a form; wParam 1: backwards; lParam: a radio item
inline constexpr UINT kMsgRun = WM_APP + 4;    // to the service window; wParam: a scheduled callback
inline constexpr UINT kMsgMakeWindows = WM_APP + 5;  // to a form, after its first paint

// --- Controls and containers ------------------------------------------------------

class ContainerImpl;
class FormImpl;

// A control: either a window of its own (buttons, radio groups, memos, the panel),
// or a graphic control (picture boxes, labels, bevels) that its parent paints and
// hit-tests, and which therefore always lies under the parent's windowed controls.
class ControlImpl {
public:
    enum class Kind { Image, Label, Bevel, Button, OkButton, Panel, RadioGroup, Memo };

    ControlImpl(ContainerImpl& parent, Kind kind, const std::string& name, const Bounds& bounds);
    virtual ~ControlImpl();
    ControlImpl(const ControlImpl&) = delete;
    ControlImpl& operator=(const ControlImpl&) = delete;

    // The control behind a window of the back end (a radio item gives its group); null for others.
    static ControlImpl* fromWindow(HWND window);
    // The system's procedure of one of this control's subclassed windows, or null.
    WNDPROC systemProcOf(HWND window) const;

    Kind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    bool windowed() const { return m_kind != Kind::Image && m_kind != Kind::Label && m_kind != Kind::Bevel; }
    HWND window() const { return m_window; }
    ContainerImpl* parent() const { return m_parent; }
    FormImpl* form() const { return m_form; }
    // In the parent's client coordinates, in pixels at the form's DPI.
    RECT rect() const;
    // The same at 96 DPI, as it was given.
    RECT bounds96() const { return m_bounds; }
    void setBounds(const RECT& r);
    UINT dpi() const;
    int scale(int value) const { return scaled(value, dpi()); }
    // The form's DPI changed: placed and drawn anew from the sizes at 96 DPI.
    virtual void dpiChanged();
    // A windowed control whose window is made late makes it now if it is to be seen
    // (when it is shown, or its form is), or at once (after its form's first paint).
    virtual void makeWindowIfShown() {}
    virtual void makeWindowNow() {}

    void setVisible(bool visible);
    bool visible() const { return m_visible; }
    // Shown with every window above it: what the player can see or reach.
    bool showing() const;
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    bool usable() const;  // showing and enabled with every window above it
    void setFont(const Font& font);
    const Font& font() const { return m_font; }
    virtual HFONT hfont() const { return fontFor(m_font, dpi()); }
    void setTabOrder(int order) { m_tabOrder = order; }
    int tabOrder() const { return m_tabOrder; }
    std::uint64_t creation() const { return m_creation; }

    // Graphic controls. What they paint may reach past their rectangle: a label's text
    // that is wider than its label is shown whole.
    virtual RECT paintedRect() const { return m_rect; }
    virtual void paint(HDC) {}
    virtual bool takesClicks() const { return false; }
    virtual void click() {}

    // Windowed controls.
    virtual HWND focusTarget() const { return nullptr; }  // null: never takes the focus
    virtual bool isPushButton() const { return false; }
    virtual void press() {}  // a push button's click: by the mouse, Space or Enter
    virtual void command(WORD /*code*/, HWND /*from*/) {}
    virtual HBRUSH controlColor(HDC, HWND /*from*/) { return nullptr; }  // null: the system's colours
    virtual bool drawItem(const DRAWITEMSTRUCT&) { return false; }
    // The system's procedure has handled a message to one of its windows.
    virtual void handled(HWND /*window*/, UINT /*message*/) {}
    virtual void setDefaultLook(bool) {}

    void invalidate() const;

    // Leaves its parent and form; called as well by a parent that goes first, whose
    // windows take this control's with them.
    void orphan();
    // One of its windows is being destroyed.
    void windowGone(HWND window);

protected:
    // Makes `window` this control's: subclassed, in its font. Its own window is also
    // tagged with the name and placed after insertAfter among its siblings (HWND_TOP:
    // above the windowed controls made before it); an inner one is a radio item.
    enum class Role { Own, Inner };
    void adoptWindow(HWND window, Role role, HWND insertAfter = HWND_TOP);
    virtual void fontChanged();
    virtual void enabledChanged() {}
    void releaseFocus() const;

private:
    ContainerImpl* m_parent;
    FormImpl* m_form;
    Kind m_kind;
    std::string m_name;
    std::wstring m_tag;  // the name as the window's tag points to it
    RECT m_bounds;  // at 96 DPI
    RECT m_rect;    // at the form's DPI
    bool m_visible = true;
    bool m_enabled = true;
    Font m_font;
    int m_tabOrder = -1;
    std::uint64_t m_creation;
    std::vector<std::pair<HWND, WNDPROC>> m_systemProcs;  // of the windows it subclassed
    HWND m_window = nullptr;
};

// What controls are placed on: a form's client area or a panel. It paints its
// background and its graphic children, and hands clicks on them to the topmost one.
class ContainerImpl {
public:
    ContainerImpl() = default;
    virtual ~ContainerImpl();
    ContainerImpl(const ContainerImpl&) = delete;
    ContainerImpl& operator=(const ContainerImpl&) = delete;

    HWND clientWindow() const { return m_client; }
    virtual FormImpl& owningForm() = 0;
    virtual Color color() const = 0;
    virtual const Font& containerFont() const = 0;

    void add(ControlImpl& child) { m_children.push_back(&child); }
    void remove(ControlImpl& child);
    const std::vector<ControlImpl*>& children() const { return m_children; }

protected:
    // The messages every container handles alike: painting, clicks on graphic
    // controls, notifications and colours of its windowed children. False: not one of them.
    bool handleContainerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual void paintFrame(HDC, const RECT& /*client*/) {}
    void setClientWindow(HWND window) { m_client = window; }

private:
    void paintClient(HDC dc, const RECT& area);
    ControlImpl* graphicAt(POINT at) const;

    HWND m_client = nullptr;
    std::vector<ControlImpl*> m_children;  // in creation order: the last one is painted on top
    ControlImpl* m_pressed = nullptr;      // the graphic control the left button went down on
};

class PanelImpl final : public ControlImpl, public ContainerImpl {
public:
    PanelImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds);
    ~PanelImpl() override;
    FormImpl& owningForm() override { return *form(); }
    Color color() const override { return m_color; }
    const Font& containerFont() const override { return font(); }
    void setColor(Color color);
    void fillParent();
    void parentResized();

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

private:
    void paintFrame(HDC dc, const RECT& client) override;
    Color m_color;
    bool m_filling = false;
};

// A push button's or the OK button's Click.
class ButtonImpl : public ControlImpl {
public:
    ButtonImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
               bool okKind);
    HWND focusTarget() const override { return window(); }
    bool isPushButton() const override { return true; }
    void press() override;
    void command(WORD code, HWND from) override;
    bool drawItem(const DRAWITEMSTRUCT& item) override;
    void setDefaultLook(bool isDefault) override;
    void makeWindowIfShown() override;
    void makeWindowNow() override;
    std::string caption() const;
    void setCaption(std::string_view text);
    std::function<void()> onClick;

private:
    void makeWindow();
    bool m_okKind;
    std::wstring m_caption;  // until the window is made
    bool m_defaultLook = false;
    bool m_ownerDrawn = false;
};

class RadioGroupImpl final : public ControlImpl {
public:
    RadioGroupImpl(ContainerImpl& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
                   const std::vector<std::string>& items);
    int itemIndex() const { return m_index; }
    void setItemIndex(int index);
    HWND focusTarget() const override;
    void command(WORD code, HWND from) override;
    HBRUSH controlColor(HDC dc, HWND from) override;
    // Arrow keys on an item: the next or previous one is chosen, as by a click.
    void step(HWND from, bool backwards);
    void handled(HWND window, UINT message) override;
    std::function<void()> onClick;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

private:
    void fontChanged() override;
    void enabledChanged() override;
    void arrange();
    void paintItemText(HWND item);
    int height96() const;
    void paintGroup(HDC dc);
    Color background() const;  // the parent's colour
    void choose(int index);    // the player's choice
    int indexOf(HWND item) const;

    std::wstring m_caption;
    std::vector<HWND> m_items;
    int m_index = -1;
};

// --- Forms -------------------------------------------------------------------------

class FormImpl final : public ContainerImpl {
public:
    FormImpl(TForm& form, const FormSpec& spec);
    ~FormImpl() override;

    static FormImpl* fromWindow(HWND window);

    FormImpl& owningForm() override { return *this; }
    Color color() const override { return m_color; }
    const Font& containerFont() const override { return m_font; }

    // The form's window is made when something first needs it (a control, a menu, the
    // first show), so that a form that is never opened costs no window; null until then.
    void makeWindow();
    HWND window() const { return clientWindow(); }
    TForm& form() const { return m_form; }
    UINT dpi() const { return m_dpi; }
    void show();
    void hide();
    void close();
    bool visible() const;
    std::function<void()> onShow;
    std::function<void()> buildControls;  // until the first show

    void setDefaultButton(ButtonImpl* button);
    // After a menu bar came or went: the client area keeps its size.
    void fitClientArea();

    void registerControl(ControlImpl& control);
    void unregisterControl(ControlImpl& control);

    // The push button Enter presses now: the focused one, else the default button
    // while it is shown; null when the focus is in a memo or nothing takes it.
    HWND enterTarget() const;
    void focusChanged();
    // The controls Tab walks, hidden ones included, in the order it walks them.
    std::vector<ControlImpl*> tabStops() const;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

private:
    bool m_painted = false;  // its first paint is done: the windows made late follow
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void updateDefaultLooks(const ControlImpl* focused);
    ControlImpl* focusedControl() const;
    void moveFocus(bool backwards);
    void focusFirstControl();
    void restoreFocus();
    void saveFocus();

    void dpiChanged(UINT dpi, const RECT* suggested);

    TForm& m_form;
    std::wstring m_tag;
    std::wstring m_caption;
    Color m_color;
    Font m_font;
    SIZE m_client;  // at 96 DPI
    UINT m_dpi;
    bool m_dialogBorder;
    bool m_placed = false;
    bool m_focusedOnce = false;
    HWND m_savedFocus = nullptr;
    ButtonImpl* m_default = nullptr;
    std::vector<ControlImpl*> m_controls;  // panels' children included
};

// --- The application's windows -------------------------------------------------------

class MenuItemImpl;

class ApplicationImpl {
public:
    ApplicationImpl();
    ~ApplicationImpl();
    ApplicationImpl(const ApplicationImpl&) = delete;
    ApplicationImpl& operator=(const ApplicationImpl&) = delete;

    // Null before the application object exists and after it is gone.
    static ApplicationImpl* current();

    // The window that carries the program's taskbar button and title and owns
    // every form; it has no size, so nothing of it is seen.
    HWND ownerWindow() const { return m_owner; }
    void setTitle(const std::string& title);
    void setIcons(HICON big, HICON small);
    void applyIcons(HWND window) const;
    void showOwner();
    void minimize();
    void restored();
    bool minimized() const { return IsIconic(m_owner) != FALSE; }

    // Forms in creation order; the first alive is the one activation goes to.
    void addForm(FormImpl& form);
    void removeForm(FormImpl& form);
    const std::vector<FormImpl*>& forms() const { return m_forms; }
    void formActivated(FormImpl& form) { m_lastActive = &form; }
    FormImpl* lastActive() const { return m_lastActive; }

    // The loop: run() until quit(); quit() outside run() does nothing.
    int run();
    void quit();

    void setInMenuLoop(bool inMenuLoop) { m_inMenuLoop = inMenuLoop; }
    bool inMenuLoop() const { return m_inMenuLoop; }

    // Callbacks run from the message loop: soon() right after the running handler,
    // after() once the time has passed. A cancelled id, or 0, does nothing.
    using CallbackId = UINT_PTR;
    CallbackId soon(std::function<void()> callback);
    CallbackId after(std::chrono::milliseconds delay, std::function<void()> callback);
    void cancel(CallbackId id);

private:
    static LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK serviceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK keyHook(int code, WPARAM wParam, LPARAM lParam) noexcept;
    void runCallback(CallbackId id);

    HWND m_owner = nullptr;
    HWND m_service = nullptr;  // message-only: timers and callbacks
    HHOOK m_hook = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::vector<FormImpl*> m_forms;
    std::vector<HWND> m_hiddenByMinimize;
    FormImpl* m_lastActive = nullptr;
    bool m_running = false;
    bool m_inMenuLoop = false;
    CallbackId m_nextCallback = 1;
    std::map<CallbackId, std::function<void()>> m_callbacks;
};

// The instance every window class of the back end is registered in.
HINSTANCE moduleInstance();

// Disables every form but `except` while a modal box of the program is up, as the
// box's owner is disabled by the system; enables them again when it ends.
class ModalScope {
public:
    explicit ModalScope(HWND except);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    std::vector<HWND> m_disabled;
};

// The window a modal box of the program belongs to: the active form, else the main one.
HWND boxOwner();

// The stop box of the error reports: one OK, the stop icon.
void showStopBox(HWND owner, const std::string& caption, const std::string& text);

// Menu items by command id and by shortcut, for the forms' WM_COMMAND and the key routing.
MenuItemImpl* menuItemById(UINT id);
MenuItemImpl* menuItemForKey(Key key);
void clickMenuItem(MenuItemImpl& item);
HWND menuItemForm(const MenuItemImpl& item);
UINT menuItemId(const MenuItemImpl& item);

}  // namespace platform::detail
