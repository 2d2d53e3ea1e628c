// Drives the program's windows as a player would: the mouse and keyboard messages the
// system would send, to the windows found by the names the back end tags them with;
// reads back what the screen shows; answers the modal boxes an action opens.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/utf16.h"
#include "tests/game_driver.h"

namespace driver {

// Runs everything queued for this thread, the timers that are due included.
void pump();
// Keeps the messages running for a while (a sound to end, a timer to tick).
void pumpFor(std::chrono::milliseconds time);
// Until `done` holds or the time is up; returns `done`'s last answer.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));

using platform::detail::narrow;
using platform::detail::widen;

// A top-level window of this thread with the name, or null.
HWND form(std::string_view name);
// A window inside `top`, at any depth, with the name, or null.
HWND control(HWND top, std::string_view name);
std::string nameOf(HWND window);
std::string textOf(HWND window);
bool shown(HWND window);  // with every window above it

// The deepest shown window under a point of top's client area: what a click there hits.
HWND windowAt(HWND top, POINT client);
// A left click at a point of top's client area, on whatever lies there.
void click(HWND top, POINT client);
// A left click in the middle of the window, on whatever lies there.
void click(HWND window);
// The click the system reports when it follows another at the same place within the
// double-click time: a double click to a window whose class asks for them, a plain
// press to any other.
void secondClick(HWND window);
// A key pressed and released on the focused window (the active one when none has the focus).
void key(UINT virtualKey);
void keyOn(HWND window, UINT virtualKey);
// The virtual key the system sends for a key of the tests' keyboard.
UINT virtualKey(test::Key key);
// The modifiers (test::kShift, ...) held in the thread's key state while the key's
// messages are taken.
class Holding {
public:
    explicit Holding(int modifiers);
    ~Holding();
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    BYTE m_before[256] = {};
};
// Text typed into the focused window.
void type(std::string_view utf8);
// A menu command of top's menu bar by its caption ("&Звук"), as a pick with the mouse gives it.
bool chooseMenuItem(HWND top, std::string_view caption);
bool menuItemChecked(HWND top, std::string_view caption);

// The screen's DPI, as the program sees it.
int screenDpi();

// What the screen shows at a point of the window's client area, as 0xRRGGBB.
std::uint32_t pixel(HWND window, int x, int y);
// The client area of a top-level window as the screen shows it, 0xRRGGBB by rows, in one
// read, after what is due to be painted is painted.
std::vector<std::uint32_t> capture(HWND top);

// A modal box as it was seen: caption, message, its icon and its buttons' captions.
struct SeenBox {
    std::string title;
    std::string text;
    HICON icon = nullptr;
    std::vector<std::string> buttons;
    int defaultButton = 0;  // the id Enter presses
};

// Answers every modal box (a dialog of this thread) that opens while it lives.
class BoxAnswerer {
public:
    enum class Answer { Button, Enter, Escape, TitleBarClose };
    explicit BoxAnswerer(Answer answer, std::string buttonCaption = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;
    const std::vector<SeenBox>& seen() const { return m_seen; }
    std::vector<SeenBox> take() { return std::exchange(m_seen, {}); }

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) noexcept;
    void answer(HWND box);

    Answer m_answer;
    std::string m_caption;
    UINT_PTR m_timer = 0;
    std::vector<HWND> m_answered;
    std::vector<SeenBox> m_seen;
};

// The boxes that open, answered as the tests say, kept as test::Box; textOf makes a
// box's message what the tests compare.
class AnsweredBoxes {
public:
    explicit AnsweredBoxes(std::function<std::string(std::string)> textOf) : m_textOf(std::move(textOf)) {}
    // From now on, each box answered so.
    void answerWith(test::BoxAnswer answer, const std::string& button);
    std::vector<test::Box> take();
    void stopAnswering() { m_answerer.reset(); }
    void clear() { m_boxes.clear(); }

private:
    void collect();

    std::function<std::string(std::string)> m_textOf;
    std::unique_ptr<BoxAnswerer> m_answerer;
    std::vector<test::Box> m_boxes;
};

// Called with each modal box a BoxAnswerer finds, before it answers it; none when empty.
void watchBoxes(std::function<void(HWND box)> watcher);

// Runs an action and answers the boxes it opens; returns what they showed.
std::vector<SeenBox> answering(BoxAnswerer::Answer answer, const std::function<void()>& action,
                               std::string buttonCaption = {});
// The error reports an action raises, each answered with OK.
std::vector<SeenBox> reportsOf(const std::function<void()>& action);

}  // namespace driver
