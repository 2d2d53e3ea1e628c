// The contract rows' probe for the Win32 back end: the fixtures' forms made in this
// process, the mouse and keyboard messages the system would send (tests/win32/driver.h),
// what the screen shows read from the windows' pixels.
#include "tests/contract/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/contract/fixtures.h"
#include "tests/win32/driver.h"

namespace test {

namespace {

// MulDiv rounds to the nearest whole pixel, so at 144 DPI a length of 25 is 37.5 and becomes 38.
int scaled(int v) { return MulDiv(v, driver::screenDpi(), 96); }

// Callers name forms and controls and give lengths at 96 DPI; the class finds the windows and
// works in screen pixels. A row must call open first: act, count and the place of a control
// without a window go through m_fixture, which is null until then and again after close.
class Win32Probe final : public Probe {
public:
    std::string backEnd() override { return "win32"; }

    void open(const std::string& name) override
    {
        m_fixture = makeFixture(name);
        // A failed ASSERT returns from open alone, so the calling test goes on with a null
        // m_fixture unless it checks for the failure.
        ASSERT_NE(m_fixture, nullptr) << "no fixture " << name;
        driver::pump();
    }

    void close() override
    {
        // Answering stops while the fixture still exists, and the record is cleared after it is
        // gone, so the next fixture opened here does not start with these boxes.
        m_boxes.stopAnswering();
        m_fixture.reset();
        m_boxes.clear();
        driver::pump();
    }

    std::string act(const std::string& step) override
    {
        // The result is kept before pumping, so it is the step's own answer, while messages the
        // step posted are handled before the caller looks again.
        const std::string result = m_fixture->act(step);
        driver::pump();
        return result;
    }
    int count(const std::string& control) override { return m_fixture->count(control); }

    std::string focus() override
    {
        // GetFocus knows only the calling thread's windows; with the focus elsewhere it returns
        // null and the answer is an empty string.
        HWND focused = GetFocus();
        if (focused == nullptr)
            return {};
        HWND root = GetAncestor(focused, GA_ROOT);
        const std::string form = driver::nameOf(root);
        // The nearest named window wins. An unnamed radio button inside a named group is reported
        // as the group, and if nothing below the root has a name the form's name stands alone.
        for (HWND w = focused; w != nullptr && w != root; w = GetParent(w))
            if (!driver::nameOf(w).empty())
                return form + "." + driver::nameOf(w);
        return form;
    }

    void focusOn(const std::string& form, const std::string& control) override
    {
        if (HWND w = window(form, control))
            SetFocus(w);
        driver::pump();
    }

    void key(Key key, int modifiers) override
    {
        // The object needs a name to live until the key has been sent; an unnamed temporary would
        // be destroyed at the end of its own line.
        const driver::Holding held(modifiers);
        driver::key(driver::virtualKey(key));
    }

    void click(const std::string& form, const std::string& control) override
    {
        const Rect at = place(form, control);
        clickAt96(form, at.left + at.width / 2, at.top + at.height / 2);
    }

    void clickAt(const std::string& form, int x, int y) override { clickAt96(form, x, y); }

    void pressLosingCapture(const std::string& form, const std::string& control) override
    {
        HWND top = driver::form(form);
        const Rect r = place(form, control);
        const POINT middle{scaled(r.left + r.width / 2), scaled(r.top + r.height / 2)};
        HWND target = driver::windowAt(top, middle);
        POINT at = middle;
        // Mouse messages carry coordinates relative to the window that receives them, so the point
        // moves from the form's client area to the target's.
        MapWindowPoints(top, target, &at, 1);
        const LPARAM where = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
        PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
        // The press has to be handled before the capture is taken, or the control would have
        // nothing to lose.
        driver::pump();
        // Another window of the program takes the capture, and goes.
        HWND thief = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, top, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        // The system tells the window that held the capture with WM_CAPTURECHANGED.
        SetCapture(thief);
        driver::pump();
        DestroyWindow(thief);
        driver::pump();
        // Posting straight to the target delivers the release there whoever holds the capture, at
        // the same point as the press.
        PostMessageW(target, WM_LBUTTONUP, 0, where);
        driver::pump();
    }

    void chooseMenu(const std::string& form, const std::string& caption) override
    {
        if (!driver::chooseMenuItem(driver::form(form), caption))
            ADD_FAILURE() << "no menu item " << caption << " in " << form;
    }
    bool menuChecked(const std::string& form, const std::string& caption) override
    {
        return driver::menuItemChecked(driver::form(form), caption);
    }

    std::string text(const std::string& form, const std::string& control) override
    {
        HWND w = control.empty() ? driver::form(form) : window(form, control);
        return w != nullptr ? driver::textOf(w) : std::string();
    }

    // At 96 DPI, as the fixture placed it.
    Rect place(const std::string& form, const std::string& control) override
    {
        HWND top = driver::form(form);
        if (top == nullptr) {
            ADD_FAILURE() << "no form " << form;
            return {};
        }
        const int dpi = driver::screenDpi();
        // Undoes scaled: at 144 DPI, 38 pixels give 25.33, which rounds back to 25.
        auto unscaled = [dpi](int v) { return MulDiv(v, 96, dpi); };
        if (control.empty()) {
            RECT client;
            GetClientRect(top, &client);
            return Rect{0, 0, unscaled(client.right), unscaled(client.bottom)};
        }
        // A "#" name must have a window, so window() reports a missing one. A plain name may
        // belong to a control without a window, so null here only leads on to the fixture.
        if (HWND w = control.find('#') != std::string::npos ? window(form, control) : driver::control(top, control)) {
            RECT r;
            GetWindowRect(w, &r);
            // A RECT is laid out as two POINTs, so both corners are converted in one call, from
            // the screen to the form's client area.
            MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
            return Rect{unscaled(r.left), unscaled(r.top), unscaled(r.right - r.left), unscaled(r.bottom - r.top)};
        }
        // The fixture answers with left, top, width and height as text, such as "10 20 75 25".
        // They are returned unscaled, so they have to be 96-DPI values already.
        std::istringstream graphic(m_fixture->act("place " + control));
        Rect r;
        if (!(graphic >> r.left >> r.top >> r.width >> r.height))
            ADD_FAILURE() << "no control " << control << " in " << form;
        return r;
    }

    std::vector<std::uint32_t> pixels(const std::string& form, const std::string& control, int scale) override
    {
        // Scale 2 needs a 192-DPI screen. On any other the result is empty, with no failure
        // reported.
        if (MulDiv(scale, 96, 1) != driver::screenDpi())
            return {};
        HWND top = driver::form(form);
        const Rect r = place(form, control);
        driver::pump();
        // Without RDW_INVALIDATE this paints only what is already waiting to be painted, so the
        // pixels read are up to date.
        RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Without the clip-children flag this DC also covers the child windows, so their pixels
        // can be read through the form.
        HDC dc = GetDCEx(top, nullptr, DCX_CACHE);
        std::vector<std::uint32_t> result;
        for (int y = scaled(r.top); y < scaled(r.bottom()); ++y)
            for (int x = scaled(r.left); x < scaled(r.right()); ++x) {
                const COLORREF color = GetPixel(dc, x, y);
                // A COLORREF keeps red in its low byte; the result is 0xRRGGBB, so RGB(255, 128,
                // 0) becomes 0xFF8000.
                result.push_back((static_cast<std::uint32_t>(GetRValue(color)) << 16) | (GetGValue(color) << 8) |
                                 GetBValue(color));
            }
        ReleaseDC(top, dc);
        return result;
    }

    void answerBoxes(BoxAnswer answer, const std::string& button) override { m_boxes.answerWith(answer, button); }

    std::vector<Box> boxes() override { return m_boxes.take(); }

private:
    // A control's window, "Group#1" the group's second item.
    HWND window(const std::string& form, const std::string& control)
    {
        HWND top = driver::form(form);
        const std::size_t hash = control.find('#');
        // With no "#" the position is npos, and substr then gives the whole name.
        HWND w = top != nullptr ? driver::control(top, control.substr(0, hash)) : nullptr;
        if (w != nullptr && hash != std::string::npos) {
            HWND item = GetWindow(w, GW_CHILD);
            // Item 0 is the first child, and "Group#1" takes one step to its next sibling. A
            // number past the last item ends in null and is reported below.
            for (int i = std::stoi(control.substr(hash + 1)); item != nullptr && i > 0; --i)
                item = GetWindow(item, GW_HWNDNEXT);
            w = item;
        }
        if (w == nullptr)
            ADD_FAILURE() << "no window " << control << " in " << form;
        return w;
    }

    void clickAt96(const std::string& form, int x, int y)
    {
        driver::click(driver::form(form), POINT{scaled(x), scaled(y)});
    }

    std::unique_ptr<Fixture> m_fixture;
    // A box's message with its lines joined by "\n".
    driver::AnsweredBoxes m_boxes{[](std::string text) {
        // Windows line ends lose their "\r": "a\r\nb" becomes "a\nb".
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }};
};

}  // namespace

std::unique_ptr<Probe> makeProbe()
{
    return std::make_unique<Win32Probe>();
}

}  // namespace test
