// What the game-level tests ask of a back end: the game's three windows made afresh in a
// folder of small game files, played as a player would (clicks, keys, menu picks), and
// read back from what the screen shows. One implementation per back end; the suite in
// tests/game/ is written once against this.
//
// Every call is plain data in and out (UTF-8 strings, ints, bools), so that a driver may
// carry each call to another process and back. No call takes a callback or hands out a
// window.
//
// Names: a window is named by its form ("Form1", "Form2", "Form3"); a control by its name
// in that form ("b7", "Image12", "BitBtn1", "Memo1"); an empty control name means the
// form itself (its caption, its client area).
//
// Modal boxes: a call that opens a box (a click, a key, a menu pick) returns only after
// the box is answered. The answer is a standing order given beforehand with
// answerBoxes(); each box the following calls open is answered so, and noted. boxes()
// hands over the boxes noted since it was last called. Until told otherwise the driver
// answers with Enter, which is OK on an error report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }    // one past the last column
    int bottom() const { return top + height; }   // one past the last row
    bool operator==(const Rect&) const = default;
};

enum class Key { Enter, Escape, Space, Tab, Up, Down, Left, Right, F1, F2, F3, F10 };

// Held while a key is pressed; or-ed together.
enum Modifier : int { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4 };

enum class BoxAnswer {
    Enter,          // the key, on whatever button is the box's default
    Escape,         // the key
    Button,         // a click on the button with the given caption ("&Yes", "&No")
    TitleBarClose,  // the close button of the box's frame
};

// A modal box as it was shown. Lines of the message are joined with "\n".
struct Box {
    std::string title;
    std::string text;
    std::string icon;  // "question", "stop", "" for none
};

struct Font {
    std::string family;
    int pixelHeight = 0;  // the character height, in pixels
    bool bold = false;
    bool italic = false;
};

class GameDriver {
public:
    virtual ~GameDriver() = default;

    // "qt", "win32", "web": for the rows a back end skips, with their reason.
    virtual std::string backEnd() = 0;

    // The game: a fresh folder of game files as the current directory, the three forms
    // made in it and the main one shown, its timer stopped (the test ticks it). The
    // folder's pictures: "classall.bmp" 0xc8c8c8, each set's preview 0x0a141e, piece k of
    // every set a solid tileColor(k). "click.wav" is short, "success.wav" still plays
    // when a test looks.
    virtual void start() = 0;
    virtual void stop() = 0;  // the forms destroyed and the folder removed

    // The folder's files. A removed file keeps its bytes for restoreFile().
    virtual void removeFile(const std::string& name) = 0;
    virtual void restoreFile(const std::string& name) = 0;
    virtual void renameFile(const std::string& from, const std::string& to) = 0;

    // The main form destroyed and made afresh, shown, its timer stopped. Returns "" or,
    // when making it threw, the exception's kind and message ("EMCIDeviceError: …"); the
    // old form is gone either way.
    virtual std::string remakeMainForm() = 0;

    // Form1's timer: one tick of its handler, its state, and the real timer let run.
    virtual void tick() = 0;
    virtual bool timerEnabled() = 0;
    virtual void setTimerEnabled(bool enabled) = 0;
    virtual int timerInterval() = 0;  // milliseconds; 0 where the back end cannot say
    // Lets the system run for a while: timers tick, sounds play on.
    virtual void wait(int milliseconds) = 0;

    // Test hooks into the main form, where no screen shows the state: "game.soundon",
    // "game.arranging", "game.tileid[k]" (k 1..16), "splashstep", and the radio groups'
    // "rgtype.itemIndex" and "rgbmp.itemIndex".
    virtual int state(const std::string& name) = 0;
    // Puts captions on b1..b16, the hole as "." ("1 2 3 4 / … / 13 15 . 14"), each cell
    // shown when it has a caption: a position no deal gives in a few steps.
    virtual void arrange(const std::string& board) = 0;

    // Windows.
    virtual void show(const std::string& form) = 0;  // as the program's show() and hide() do
    virtual void hide(const std::string& form) = 0;
    virtual bool exists(const std::string& form, const std::string& control) = 0;
    virtual bool shown(const std::string& form, const std::string& control) = 0;  // with all above it
    virtual bool enabled(const std::string& form, const std::string& control) = 0;
    // The window that has the focus, "Form1" or "Form1.b7" ("" when none of the game's).
    virtual std::string focus() = 0;
    virtual std::string activeForm() = 0;
    // A caption: the form's title, a button's or a label's text, a memo's lines.
    virtual std::string text(const std::string& form, const std::string& control) = 0;
    virtual std::string iconText(const std::string& form) = 0;  // what the taskbar shows
    virtual bool hasCloseButton(const std::string& form) = 0;
    virtual Rect frame(const std::string& form) = 0;  // on the screen, the frame included
    virtual Rect workArea() = 0;                      // the screen less the taskbar
    virtual void moveBy(const std::string& form, int dx, int dy) = 0;
    // A control's place in its form's client area; a form's client area at (0, 0).
    virtual Rect place(const std::string& form, const std::string& control) = 0;
    // Which of the form's named controls a click at a point of its client area hits
    // ("" for none): the top of what lies there, or the group an item belongs to.
    virtual std::string controlAt(const std::string& form, int x, int y) = 0;
    // The tile a picture cell shows, by the accessible name or the colour; 0 for none.
    virtual int tileShown(int cell) = 0;
    // tileShown() of cells 1..16 at once, for a driver that reads the screen in one go.
    virtual std::vector<int> tilesShown()
    {
        std::vector<int> tiles;
        for (int cell = 1; cell <= 16; ++cell)
            tiles.push_back(tileShown(cell));
        return tiles;
    }
    virtual Font font(const std::string& form, const std::string& control) = 0;
    // The names of the form's controls that take the focus, in the order Tab walks them,
    // hidden ones included.
    virtual std::vector<std::string> tabOrder(const std::string& form) = 0;
    // The memo's lines drawn whole inside it, none wrapped, from the first.
    virtual int linesInView(const std::string& form, const std::string& control) = 0;

    // What the screen shows at a point of a control (of the client area for ""), 0xRRGGBB.
    virtual std::uint32_t pixel(const std::string& form, const std::string& control, int x, int y) = 0;
    // The box around what differs from the colour at the control's top left corner: where
    // its text or picture is drawn. Empty when nothing is.
    virtual Rect inkBounds(const std::string& form, const std::string& control) = 0;
    // The main form's menu: an item by its caption ("&Звук") and its check mark.
    virtual bool menuChecked(const std::string& caption) = 0;
    virtual void chooseMenu(const std::string& caption) = 0;
    // Whether a media player of the main form ("MediaPlayer2") is playing.
    virtual bool playing(const std::string& player) = 0;

    // Input, as a player gives it.
    virtual void click(const std::string& form, const std::string& control) = 0;  // its middle, on what lies there
    virtual void clickAt(const std::string& form, int x, int y) = 0;              // a point of the client area
    virtual void chooseItem(const std::string& form, const std::string& group, const std::string& item) = 0;
    // A key pressed on the focused window, or on the active form when none has the focus;
    // the main form is made active first when no window is.
    virtual void key(Key key, int modifiers = kNoModifier) = 0;
    virtual void type(const std::string& text) = 0;  // into the focused window
    // A menu of the main form's bar ("&Файл") opened by the mouse, the key pressed while
    // it is open, and the menu closed again (Escape, twice) unless the key closed it.
    virtual void keyInMenu(const std::string& menu, Key key, int modifiers = kNoModifier) = 0;

    virtual void answerBoxes(BoxAnswer answer, const std::string& button = {}) = 0;
    virtual std::vector<Box> boxes() = 0;
};

// The colour of piece `tile` in the test folder's sets, 0xRRGGBB.
inline std::uint32_t tileColor(int tile)
{
    const auto red = static_cast<std::uint32_t>(tile * 16);
    const auto green = static_cast<std::uint32_t>(255 - tile * 16);
    const auto blue = static_cast<std::uint32_t>((tile * 53) % 256);
    return (red << 16) | (green << 8) | blue;
}

// The back end's driver; each test program links one.
std::unique_ptr<GameDriver> makeDriver();

}  // namespace test
