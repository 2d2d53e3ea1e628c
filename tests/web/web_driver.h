// The game-level tests' driver for the browser build, and what only a page can tell:
// the sounds handed to its audio graph and the page's own text.
#pragma once

#include "tests/game/folder.h"
#include "tests/game_driver.h"
#include "tests/web/json_lines.h"

namespace test {

// A buffer the page started on its audio graph.
struct PlayedSound {
    int samples = 0;  // sample frames
    int rate = 0;     // per second
    int channels = 0;
};

class WebDriver : public GameDriver {
public:
    WebDriver();

    // Why the page cannot be played here (no site built, no chromium), or "".
    static std::string unavailable();

    std::string backEnd() override;
    void start() override;
    void stop() override;
    void removeFile(const std::string& name) override;
    void restoreFile(const std::string& name) override;
    void renameFile(const std::string& from, const std::string& to) override;
    std::string remakeMainForm() override;
    void tick() override;
    bool timerEnabled() override;
    void setTimerEnabled(bool enabled) override;
    int timerInterval() override;
    void wait(int milliseconds) override;
    int state(const std::string& name) override;
    void arrange(const std::string& board) override;
    void show(const std::string& form) override;
    void hide(const std::string& form) override;
    bool exists(const std::string& form, const std::string& control) override;
    bool shown(const std::string& form, const std::string& control) override;
    bool enabled(const std::string& form, const std::string& control) override;
    std::string focus() override;
    std::string activeForm() override;
    std::string text(const std::string& form, const std::string& control) override;
    std::string iconText(const std::string& form) override;
    bool hasCloseButton(const std::string& form) override;
    Rect frame(const std::string& form) override;
    Rect workArea() override;
    void moveBy(const std::string& form, int dx, int dy) override;
    Rect place(const std::string& form, const std::string& control) override;
    std::string controlAt(const std::string& form, int x, int y) override;
    int tileShown(int cell) override;
    Font font(const std::string& form, const std::string& control) override;
    std::vector<std::string> tabOrder(const std::string& form) override;
    int linesInView(const std::string& form, const std::string& control) override;
    std::uint32_t pixel(const std::string& form, const std::string& control, int x, int y) override;
    Rect inkBounds(const std::string& form, const std::string& control) override;
    bool menuChecked(const std::string& caption) override;
    void chooseMenu(const std::string& caption) override;
    bool playing(const std::string& player) override;
    void click(const std::string& form, const std::string& control) override;
    void clickAt(const std::string& form, int x, int y) override;
    void chooseItem(const std::string& form, const std::string& group, const std::string& item) override;
    void key(Key key, int modifiers = kNoModifier) override;
    void type(const std::string& text) override;
    void keyInMenu(const std::string& menu, Key key, int modifiers = kNoModifier) override;
    void answerBoxes(BoxAnswer answer, const std::string& button = {}) override;
    std::vector<Box> boxes() override;

    // Every buffer the page started on its audio graph since start(), in order.
    std::vector<PlayedSound> sounds();
    std::string pageText();  // what the page shows outside the game's windows, too
    std::vector<std::string> foreignRequests();  // to hosts other than 127.0.0.1, refused
    // A key by its place on the keyboard, with modifiers: "Alt+KeyB" (Alt+И), "Escape".
    void press(const std::string& chord);
    // The player's own set, made in the page from a photo: its status line, whether that
    // is a refusal, and whether the bar with Cancel is shown.
    struct CustomSet {
        std::string status;
        bool refused = false;
        bool progress = false;
    };
    void leaveBoxesOpen();        // until answerBoxes: the next actions answer none
    void choosePhoto(int shift);  // a 300 × 200 PNG, its cells' colours turned by shift
    CustomSet customSet(const std::string& waitFor = {});  // once the status matches waitFor
    void cancelCustomSet();
    std::string customSetFiles();  // what the page's file system holds of the set, hashed
    void failWritingOnto(const std::string& name);  // putting a file of this name in place fails
    // A window with a button, a menu item on F1 and a timer made and destroyed
    // (tests/web/page_hooks.cpp): the program's handlers held before, with it and after.
    std::vector<int> handlersAroundAPassingWindow();
    // An op beyond the game driver's (the contract probe's, tests/web/web_probe.cpp), the
    // boxes it answered noted; its answer.
    Json call(const Request& request) { return act(request); }

private:
    Json value(const Request& request);  // a call's "value"
    Json act(const Request& request);    // a call, with the boxes it answered noted

    // One driver process, and so one browser, for the whole test program.
    static JsonLinesProcess& node();

    std::unique_ptr<GameFolder> m_folder;
    std::vector<Box> m_boxes;
};

}  // namespace test
