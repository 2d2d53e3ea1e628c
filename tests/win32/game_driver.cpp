// The game-level tests' driver for the Win32 back end: the mouse and keyboard messages
// the system would send (tests/win32/driver.h), to the windows found by the names the
// back end tags them with; what the screen shows read from the windows' pixels.
#include "tests/game_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "platform/exception.h"
#include "platform/win32/backend.h"
#include "tests/game/folder.h"
#include "tests/support/form1_probe.h"
#include "tests/win32/driver.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace test {

namespace {

// Turns edges into a position with a size: left 10 and right 60 give a width of 50, because the
// right and bottom edges of a RECT lie just outside it.
Rect rectOf(const RECT& r) { return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// Placed at 96 DPI, each edge scaled to the screen's, as the back end scales them.
Rect scaledToScreen(const Rect& r)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi == 96)
        return r;
    auto scale = [dpi](int v) { return MulDiv(v, dpi, 96); };
    // The edges are scaled and the size is taken from their difference, so neighbours keep meeting
    // after rounding. At 120 DPI a left of 15 becomes 19 and a right of 65 becomes 81, a width of
    // 62, while scaling the width of 50 by itself would give 63.
    return Rect{scale(r.left), scale(r.top), scale(r.right()) - scale(r.left), scale(r.bottom()) - scale(r.top)};
}

bool graphicPlaceAt96(const std::string& name, Rect& place);

// Where the graphic controls of the main window are, in its client area: they have no
// window to ask.
bool graphicPlace(const std::string& name, Rect& place)
{
    // An unknown name leaves `place` as it was, so callers must look at the result before they use
    // it, unless they know the name is in the table.
    if (!graphicPlaceAt96(name, place))
        return false;
    place = scaledToScreen(place);
    return true;
}

// The layout table in 96 DPI units, measured from the main window's client origin even for the
// controls that lie in Panel1. It has to follow the form's real layout: shown positions, clicks on
// graphic controls and tile reading all rest on these numbers.
bool graphicPlaceAt96(const std::string& name, Rect& place)
{
    static const std::regex image("Image(\\d+)");
    std::smatch match;
    if (std::regex_match(name, match, image)) {
        const int k = std::stoi(match[1]);
        if (k >= 1 && k <= 16) {
            // Cells run row by row, four to a row, 52 apart with pictures 50 wide, which leaves a
            // gap of 2. Image6 has k - 1 = 5, so column 1 and row 1, and lands at (67, 67).
            place = Rect{15 + 52 * ((k - 1) % 4), 15 + 52 * ((k - 1) / 4), 50, 50};
            return true;
        }
        if (k == 17)
            place = Rect{235, 15, 100, 100};
        if (k == 18)
            place = Rect{2, 65, 345, 105};
        // Other numbers, such as 0 or 19, have no place, and `place` is left untouched.
        return k == 17 || k == 18;
    }
    static const std::pair<const char*, Rect> kOthers[] = {
        {"Label1", {10, 235, 331, 18}}, {"Label2", {25, 195, 306, 23}}, {"Bevel1", {10, 10, 216, 216}},
        {"Bevel2", {230, 10, 111, 111}}, {"Bevel3", {0, 0, 351, 261}},
    };
    for (const auto& [other, at] : kOthers)
        if (name == other) {
            place = at;
            return true;
        }
    return false;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: Image1 at 96
// DPI covers x from 15 to 64, and 65 is already in the gap.
bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right() && y >= r.top && y < r.bottom(); }

// Owns the three forms and the folder they run in, and turns the tests' form and control names
// into windows. Controls with a window are found through the cached lookups; the graphic ones of
// Form1 have none, so their place comes from the layout table and their visibility from the form's
// object. Actions that change the screen pump the queue before they return, so a test can read the
// result at once. start() must come before anything that uses a form, and stop() undoes it.
class Win32Driver final : public GameDriver {
public:
    std::string backEnd() override { return "win32"; }

    void start() override
    {
        // Handles remembered from an earlier run must go first: the system reuses window handles,
        // so an old one could name a new window.
        forget();
        // The folder is made before any form and released after all of them, so it is there for
        // the whole life of the forms.
        m_folder = std::make_unique<GameFolder>();
        makeForm1();
        m_form2 = std::make_unique<TForm2>();
        Form2 = m_form2.get();
        m_form3 = std::make_unique<TForm3>();
        Form3 = m_form3.get();
        showMain();
        // Until a test asks for something else, boxes are answered with Enter, so that an
        // unexpected one does not hold up the run.
        answerBoxes(BoxAnswer::Enter, {});
    }

    void stop() override
    {
        // The order matters: cached handles are dropped before their windows die, the answering
        // ends, the forms go in the reverse of the order they were made, and the global pointers
        // are cleared before the pump, so that messages still queued find no pointer to a
        // destroyed form. The folder is released last.
        forget();
        m_boxes.stopAnswering();
        m_form3.reset();
        m_form2.reset();
        m_form1.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        driver::pump();
        m_folder.reset();
    }

    void removeFile(const std::string& name) override { m_folder->remove(name); }
    void restoreFile(const std::string& name) override { m_folder->restore(name); }
    void renameFile(const std::string& from, const std::string& to) override { m_folder->rename(from, to); }

    std::string remakeMainForm() override
    {
        forget();
        // The old form is destroyed and its leftover messages are run before the new one is built,
        // so the two never exist together.
        m_form1.reset();
        Form1 = nullptr;
        driver::pump();
        try {
            makeForm1();
        } catch (const platform::EMCIDeviceError& e) {
            return std::string("EMCIDeviceError: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
        showMain();
        return {};
    }

    void tick() override
    {
        // Calls the handler directly, because showMain switches the real timer off: game time
        // moves only when the test says so, one step a call.
        m_form1->Timer1Timer();
        driver::pump();
    }
    bool timerEnabled() override { return m_form1->Timer1->enabled(); }
    void setTimerEnabled(bool enabled) override { m_form1->Timer1->setEnabled(enabled); }
    int timerInterval() override { return 0; }  // the back end keeps it where no test can read it
    void wait(int milliseconds) override { driver::pumpFor(std::chrono::milliseconds(milliseconds)); }

    int state(const std::string& name) override
    {
        if (const std::optional<int> value = form1State(*m_form1, name))
            return *value;
        // An unknown name fails the test but lets it go on with 0, so a mistyped name is not taken
        // for a real zero.
        ADD_FAILURE() << "no state " << name;
        return 0;
    }

    void arrange(const std::string& board) override
    {
        arrangeCells(*m_form1, board);
        driver::pump();
    }

    void show(const std::string& form) override
    {
        formObject(form).show();
        driver::pump();
    }
    void hide(const std::string& form) override
    {
        formObject(form).hide();
        driver::pump();
    }

    bool exists(const std::string& form, const std::string& control) override
    {
        HWND top = formWindow(form);
        Rect ignored;
        // An empty control name asks about the form alone. A graphic control counts as existing
        // when the layout table knows its name, whether it is visible or not.
        return top != nullptr && (control.empty() || controlWindow(top, control) != nullptr ||
                                  (form == "Form1" && graphicPlace(control, ignored)));
    }

    bool shown(const std::string& form, const std::string& control) override
    {
        HWND top = formWindow(form);
        if (control.empty())
            return driver::shown(top);
        if (HWND window = controlWindow(top, control))
            return driver::shown(window);
        if (const platform::TControl* graphic = graphicControl(form, control)) {
            // A graphic control is seen only if its own flag is set and the window that paints it
            // is shown. For these two that window is Panel1, so hiding the panel hides them
            // although their flags stay set.
            const bool inPanel = control == "Label2" || control == "Image18";
            return graphic->visible() && driver::shown(inPanel ? controlWindow(top, "Panel1") : top);
        }
        ADD_FAILURE() << "no control " << control << " in " << form;
        return false;
    }

    bool enabled(const std::string& form, const std::string& control) override
    {
        HWND top = formWindow(form);
        HWND window = control.empty() ? top : controlWindow(top, control);
        // Looks at the window's own state only, so a control in a disabled parent still counts as
        // enabled. Graphic controls have no window and give false.
        return window != nullptr && IsWindowEnabled(window);
    }

    std::string focus() override
    {
        HWND focused = GetFocus();
        if (focused == nullptr)
            return {};
        HWND top = GetAncestor(focused, GA_ROOT);
        const std::string form = driver::nameOf(top);
        if (focused == top)
            return form;
        // A radio item is its group's.
        for (HWND w = focused; w != nullptr && w != top; w = GetParent(w))
            if (!driver::nameOf(w).empty())
                return form + "." + driver::nameOf(w);
        return form;
    }

    std::string activeForm() override { return driver::nameOf(GetActiveWindow()); }

    std::string text(const std::string& form, const std::string& control) override
    {
        HWND top = formWindow(form);
        if (control.empty())
            return driver::textOf(top);
        // The labels are drawn without a window, so their captions are read from the form's
        // object.
        if (form == "Form1" && control == "Label1")
            return m_form1->Label1->caption();
        if (form == "Form1" && control == "Label2")
            return m_form1->Label2->caption();
        HWND window = controlWindow(top, control);
        // A control that is not found gives an empty text and no test failure.
        return window != nullptr ? driver::textOf(window) : std::string();
    }

    // The taskbar shows the program's hidden owner window, with the program's title.
    std::string iconText(const std::string& form) override
    {
        HWND top = formWindow(form);
        HWND owner = GetWindow(top, GW_OWNER);
        return driver::textOf(owner != nullptr ? owner : top);
    }

    bool hasCloseButton(const std::string& form) override
    {
        return (GetWindowLongPtrW(formWindow(form), GWL_STYLE) & WS_SYSMENU) != 0;
    }

    Rect frame(const std::string& form) override
    {
        RECT r;
        GetWindowRect(formWindow(form), &r);
        return rectOf(r);
    }

    Rect workArea() override
    {
        RECT r;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
        return rectOf(r);
    }

    void moveBy(const std::string& form, int dx, int dy) override
    {
        HWND top = formWindow(form);
        RECT r;
        GetWindowRect(top, &r);
        // The zeros for the size are ignored because of SWP_NOSIZE. Positions of a top-level
        // window are in screen coordinates, as GetWindowRect gives them.
        SetWindowPos(top, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        driver::pump();
    }

    Rect place(const std::string& form, const std::string& control) override
    {
        HWND top = formWindow(form);
        if (control.empty()) {
            RECT r;
            GetClientRect(top, &r);
            return rectOf(r);
        }
        if (HWND window = controlWindow(top, control)) {
            RECT r;
            GetWindowRect(window, &r);
            // The rectangle is passed as two points, its top left and bottom right corners, and
            // moved from screen coordinates to the form's client area, the same system the layout
            // table uses.
            MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
            return rectOf(r);
        }
        Rect at;
        if (form == "Form1" && graphicPlace(control, at))
            return at;
        ADD_FAILURE() << "no control " << control << " in " << form;
        return {};
    }

    std::string controlAt(const std::string& form, int x, int y) override
    {
        HWND top = formWindow(form);
        HWND hit = driver::windowAt(top, POINT{x, y});
        // The main window and Panel1 are surfaces that graphic controls are painted on, so a hit
        // on either needs the search below. Any other hit is answered by its nearest named window,
        // which makes a radio item answer as its group.
        if (hit != top && driver::nameOf(hit) != "Panel1") {
            for (HWND w = hit; w != nullptr && w != top; w = GetParent(w))
                if (!driver::nameOf(w).empty())
                    return driver::nameOf(w);
            return {};
        }
        if (form != "Form1")
            return {};
        // A graphic control under the point, the pictures above the frames.
        const bool onPanel = hit != top;
        std::vector<std::string> graphics;
        if (onPanel) {
            graphics = {"Label2", "Image18"};
        } else {
            for (int k = 1; k <= 17; ++k)
                graphics.push_back("Image" + std::to_string(k));
            // The first match wins, so enclosing frames must come after what they enclose. At 96
            // DPI the point (20, 20) is inside Image1, Bevel1 and Bevel3, and the answer is
            // Image1; with Bevel3 first, it would hide all the others.
            graphics.insert(graphics.end(), {"Label1", "Bevel1", "Bevel2", "Bevel3"});
        }
        for (const std::string& name : graphics) {
            Rect at;
            graphicPlace(name, at);
            if (graphicControl(form, name)->visible() && inside(at, x, y))
                return name;
        }
        return onPanel ? "Panel1" : std::string();
    }

    int tileShown(int cell) override
    {
        // A tile is recognised by the colour of one pixel, 25 right and 25 down from the picture's
        // corner. This needs a separate colour for each tile, and nothing else drawn at that spot.
        const std::uint32_t seen = pixel("Form1", "Image" + std::to_string(cell), 25, 25);
        for (int tile = 1; tile <= 15; ++tile)
            if (tileColor(tile) == seen)
                return tile;
        return 0;
    }

    std::vector<int> tilesShown() override
    {
        HWND top = main();
        // One capture serves all sixteen cells, so they come from the same moment and the screen
        // is read once.
        const std::vector<std::uint32_t> client = capture(top);
        RECT r;
        GetClientRect(top, &r);
        std::vector<int> tiles;
        for (int cell = 1; cell <= 16; ++cell) {
            Rect at;
            graphicPlace("Image" + std::to_string(cell), at);
            // Pixels are stored row after row, and r.right is the row's length because a client
            // area starts at 0. For cell 6 at 96 DPI the sample is at (92, 92), index 92 * r.right
            // + 92.
            const std::uint32_t seen = client[static_cast<std::size_t>((at.top + 25) * r.right + at.left + 25)];
            int tile = 0;
            for (int t = 1; t <= 15; ++t)
                if (tileColor(t) == seen)
                    tile = t;
            // A cell with no tile colour is kept as 0, so the result has sixteen entries and entry
            // i is cell i + 1.
            tiles.push_back(tile);
        }
        return tiles;
    }

    Font font(const std::string& form, const std::string& control) override
    {
        HWND window = controlWindow(formWindow(form), control);
        const auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
        LOGFONTW logical{};
        GetObjectW(handle, sizeof logical, &logical);
        HDC dc = GetDC(window);
        const HGDIOBJ previous = SelectObject(dc, handle);
        wchar_t face[LF_FACESIZE] = {};
        // Asks for the face the system really picked for drawing, which can differ from the one
        // the font was requested with when that is not installed.
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
        // A negative lfHeight is a character height and a positive one a cell height; only the
        // size is reported, so -13 gives 13.
        return Font{driver::narrow(face), logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight,
                    logical.lfWeight >= FW_BOLD, logical.lfItalic != 0};
    }

    std::vector<std::string> tabOrder(const std::string& form) override
    {
        std::vector<std::string> names;
        platform::detail::FormImpl* impl = platform::detail::FormImpl::fromWindow(formWindow(form));
        if (impl == nullptr)
            return names;
        // The order is the form's own list of tab stops, not the order of the child windows. A
        // window that is no form gives an empty list.
        for (const platform::detail::ControlImpl* control : impl->tabStops())
            names.push_back(driver::nameOf(control->window()));
        return names;
    }

    int linesInView(const std::string& form, const std::string& control) override
    {
        HWND memo = controlWindow(formWindow(form), control);
        const std::string text = driver::textOf(memo);
        // Lines as the text has them: "a\r\nb" has one line feed and so two lines. The edit
        // control's own count also includes the breaks made by wrapping, so a difference means
        // that a line wrapped.
        const auto logical = static_cast<LRESULT>(std::count(text.begin(), text.end(), '\n') + 1);
        if (SendMessageW(memo, EM_GETLINECOUNT, 0, 0) != logical || SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0) != 0)
            return 0;  // a line wrapped, or the first is scrolled away
        HDC dc = GetDC(memo);
        // A device context starts with the system's default font, so the memo's font must be
        // selected before measuring, or the line height would be wrong.
        const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(memo, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(memo, dc);
        RECT client{};
        GetClientRect(memo, &client);
        int whole = 0;
        for (LRESULT line = 0; line < logical; ++line) {
            const auto first = static_cast<WPARAM>(SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
            const LRESULT at = SendMessageW(memo, EM_POSFROMCHAR, first, 0);
            // The high word is the top of the line in client coordinates, signed because text can
            // lie above the window. A line counts only if it fits whole: with a height of 13 and a
            // client bottom of 40, a line at 27 ends at 40 and counts, and one at 28 does not.
            if (static_cast<short>(HIWORD(at)) + metrics.tmHeight > client.bottom)
                break;
            ++whole;
        }
        return whole;
    }

    std::uint32_t pixel(const std::string& form, const std::string& control, int x, int y) override
    {
        HWND top = formWindow(form);
        // The point is relative to the control, or to the form's client area when no control is
        // named.
        const Rect at = control.empty() ? Rect{} : place(form, control);
        return driver::pixel(top, at.left + x, at.top + y);
    }

    Rect inkBounds(const std::string& form, const std::string& control) override
    {
        HWND top = formWindow(form);
        const Rect at = place(form, control);
        RECT client;
        GetClientRect(top, &client);
        const std::vector<std::uint32_t> pixels = capture(top);
        auto seen = [&](int x, int y) { return pixels[static_cast<std::size_t>((at.top + y) * client.right + at.left + x)]; };
        // The control's top left pixel is taken as the background, so the measure works only where
        // that corner is free of ink and the background is one plain colour.
        const std::uint32_t background = seen(0, 0);
        // The bounds start inside out, so the first ink pixel sets all four, and a `right` still
        // at -1 means that no ink was found.
        int left = at.width, topmost = at.height, right = -1, bottom = -1;
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x)
                if (seen(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    topmost = std::min(topmost, y);
                    bottom = std::max(bottom, y);
                }
        // The bounds are relative to the control. Both end pixels count, hence the + 1: ink in
        // columns 3 to 10 is 8 wide.
        return right < 0 ? Rect{} : Rect{left, topmost, right - left + 1, bottom - topmost + 1};
    }

    bool menuChecked(const std::string& caption) override { return driver::menuItemChecked(main(), caption); }
    void chooseMenu(const std::string& caption) override
    {
        if (!driver::chooseMenuItem(main(), caption))
            ADD_FAILURE() << "no menu item " << caption;
    }
    bool playing(const std::string& player) override
    {
        if (player != "MediaPlayer2") {
            ADD_FAILURE() << "no media player " << player;
            return false;
        }
        return m_form1->MediaPlayer2->playing();
    }

    void click(const std::string& form, const std::string& control) override
    {
        const Rect r = place(form, control);
        // The click goes to a point and not to a window, which lets it reach graphic controls too:
        // for Image1 at 96 DPI it is at (40, 40). Something lying over the control takes the click
        // instead.
        driver::click(formWindow(form), POINT{r.left + r.width / 2, r.top + r.height / 2});
    }

    void clickAt(const std::string& form, int x, int y) override { driver::click(formWindow(form), POINT{x, y}); }

    void chooseItem(const std::string& form, const std::string& group, const std::string& item) override
    {
        HWND top = formWindow(form);
        HWND box = controlWindow(top, group);
        if (box == nullptr) {
            ADD_FAILURE() << "no group " << group;
            return;
        }
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            if (driver::textOf(child) == item) {
                RECT r;
                GetClientRect(child, &r);
                // Near the left edge at half height, where the round mark is, so the click hits
                // the item even when its caption is short.
                POINT indicator{6, r.bottom / 2};
                MapWindowPoints(child, top, &indicator, 1);
                driver::click(top, indicator);
                return;
            }
        ADD_FAILURE() << "no item " << item << " in " << group;
    }

    void key(Key key, int modifiers) override
    {
        // The focus is back in the main window once a box has closed.
        if (GetActiveWindow() == nullptr)
            SetActiveWindow(main());
        // Must live until the key's messages have been taken, as its destructor ends the hold on
        // the modifiers.
        const driver::Holding held(modifiers);
        driver::key(driver::virtualKey(key));
    }

    void type(const std::string& text) override { driver::type(text); }

    void keyInMenu(const std::string& menu, Key key, int modifiers) override
    {
        HWND top = main();
        HMENU bar = GetMenu(top);
        int index = -1;
        // A window without a menu bar skips the loop and ends in the failure below.
        for (int i = 0; bar != nullptr && i < GetMenuItemCount(bar); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(bar, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            if (driver::narrow(text) == menu)
                index = i;
        }
        if (index < 0) {
            ADD_FAILURE() << "no menu " << menu;
            return;
        }
        RECT item;
        // The rectangle comes in screen coordinates, which is also what a non-client mouse message
        // carries, so nothing needs converting.
        GetMenuItemRect(top, bar, static_cast<UINT>(index), &item);
        const POINT middle{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        // The menu's loop takes the messages queued behind the press that opens it.
        const driver::Holding held(modifiers);
        // Posted, not sent: a sent press would return only after the menu closed, and the keys
        // could not be queued in time.
        PostMessageW(top, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(static_cast<WORD>(middle.x), static_cast<WORD>(middle.y)));
        postKey(top, driver::virtualKey(key));
        // One Escape closes an open drop-down and the next leaves the menu bar. Without them the
        // menu's loop could go on waiting for input, and the pump below would not return.
        postKey(top, VK_ESCAPE);
        postKey(top, VK_ESCAPE);
        driver::pump();
    }

    void answerBoxes(BoxAnswer answer, const std::string& button) override { m_boxes.answerWith(answer, button); }

    std::vector<Box> boxes() override { return m_boxes.take(); }

private:
    void forget()
    {
        m_forms.clear();
        m_controls.clear();
    }

    static void postKey(HWND window, UINT virtualKey)
    {
        const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
        // The low word is the repeat count and the next byte the scan code: Escape, with scan code
        // 1, gives 0x00010001. The release adds bit 30, the key was down before, and bit 31, it is
        // going up.
        const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
        PostMessageW(window, WM_KEYDOWN, virtualKey, down);
        PostMessageW(window, WM_KEYUP, virtualKey, down | (1L << 30) | (1L << 31));
    }

    HWND main() { return formWindow("Form1"); }

    // The windows by name, looked up once: asking every window for its name is slow.
    HWND formWindow(const std::string& name)
    {
        // A reference into the map, so the window found is remembered by the assignment. A null is
        // stored too, but looked up again on the next call, which finds a form that has been
        // created since.
        HWND& known = m_forms[name];
        if (known == nullptr || !IsWindow(known))
            known = driver::form(name);
        return known;
    }

    HWND controlWindow(HWND top, const std::string& name)
    {
        if (top == nullptr)
            return nullptr;
        auto& controls = m_controls[top];
        const auto found = controls.find(name);
        // A remembered handle is used only if it is still a window and still belongs to this form,
        // since a destroyed window's handle can come back for another.
        if (found != controls.end() && IsWindow(found->second) && GetAncestor(found->second, GA_ROOT) == top)
            return found->second;
        HWND window = driver::control(top, name);
        // Misses are not remembered, so a control created later is found; the price is a full
        // search each time for a name without a window.
        if (window != nullptr)
            controls[name] = window;
        return window;
    }

    static std::vector<std::uint32_t> capture(HWND top) { return driver::capture(top); }

    void makeForm1()
    {
        m_form1 = std::make_unique<TForm1>();
        Form1 = m_form1.get();
    }

    void showMain()
    {
        m_form1->show();
        // Stopped before the pump, which would otherwise run a tick that is already due and change
        // the game's state.
        m_form1->Timer1->setEnabled(false);  // the test ticks it
        driver::pump();
    }

    platform::TForm& formObject(const std::string& form)
    {
        if (form == "Form2")
            return *m_form2;
        if (form == "Form3")
            return *m_form3;
        // Any name other than the two above means the main form, so a mistyped name acts on Form1
        // without a failure.
        return *m_form1;
    }

    // The pointer belongs to the main form and must not be kept across remakeMainForm or stop.
    // Null means that the name is no graphic control or that there is no main form.
    const platform::TControl* graphicControl(const std::string& form, const std::string& name) const
    {
        if (form != "Form1" || !m_form1)
            return nullptr;
        static const std::regex image("Image(\\d+)");
        std::smatch match;
        if (std::regex_match(name, match, image))
            return m_form1->Image[static_cast<std::size_t>(std::stoi(match[1]))];
        if (name == "Label1")
            return m_form1->Label1;
        if (name == "Label2")
            return m_form1->Label2;
        if (name == "Bevel1")
            return m_form1->Bevel1;
        if (name == "Bevel2")
            return m_form1->Bevel2;
        if (name == "Bevel3")
            return m_form1->Bevel3;
        return nullptr;
    }

    // Members are destroyed from the last to the first, so even without stop() the answering ends
    // before the forms go, and the folder outlasts them.
    std::unique_ptr<GameFolder> m_folder;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    // A box's message with its lines joined by "\n".
    driver::AnsweredBoxes m_boxes{[](std::string text) {
        // Each pass removes one carriage return, so the loop ends: "a\r\nb" becomes "a\nb". The
        // tests can then compare messages without regard to the system's line ends.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        return text;
    }};
    std::map<std::string, HWND> m_forms;
    // Keyed by form first, because different forms may have controls of the same name.
    std::map<HWND, std::map<std::string, HWND>> m_controls;
};

}  // namespace

std::unique_ptr<GameDriver> makeDriver()
{
    // The driver comes without forms; they are made by start().
    return std::make_unique<Win32Driver>();
}

}  // namespace test
