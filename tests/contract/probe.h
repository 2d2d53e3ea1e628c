// What the platform's contract rows ask of a back end: small forms of the platform's own
// controls (tests/contract/fixtures.h), played as a player would and read back from what
// the screen shows. One probe per back end, beside its game driver; the rows in
// tests/contract/ are written once against this.
//
// As with the game driver, every call is plain data in and out, so that a probe may carry
// each call to another process (the page) and back. Forms and controls are named as the
// fixture names them; "" for a control means the form's client area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/game_driver.h"

namespace test {

class Probe {
public:
    virtual ~Probe() = default;

    // "qt", "win32", "web": for the rows a back end skips, with their reason.
    virtual std::string backEnd() = 0;

    // The fixture's forms made and shown (the first one active), and destroyed again.
    virtual void open(const std::string& fixture) = 0;
    virtual void close() = 0;
    // A step the program takes itself ("hide OK", "lines Memo", "confirm"), run by the
    // fixture; returns what it reads back. A step that opens a box returns once the box
    // is answered as answerBoxes() ordered.
    virtual std::string act(const std::string& step) = 0;
    // How many times the handler of a control ran (a button's or picture's click, a radio
    // group's change).
    virtual int count(const std::string& control) = 0;

    // The focus, as "Form.Control" ("Form" when the form itself has it); an item of a radio
    // group is its group.
    virtual std::string focus() = 0;
    // The focus put on a control as a click would, without pressing it; "Group#1" is the
    // group's second item.
    virtual void focusOn(const std::string& form, const std::string& control) = 0;
    virtual void key(Key key, int modifiers = kNoModifier) = 0;  // on the focused window
    virtual void click(const std::string& form, const std::string& control) = 0;  // its middle, on what lies there
    virtual void clickAt(const std::string& form, int x, int y) = 0;              // a point of the client area
    // The left button pressed over the control's middle, the press then taken by another
    // window of the program that opens and closes again, and the button released over the
    // control: what the system sends for each.
    virtual void pressLosingCapture(const std::string& form, const std::string& control) = 0;

    // A form's menu: an item by its caption ("&Звук") picked as the mouse picks it, and its check mark.
    virtual void chooseMenu(const std::string& form, const std::string& caption) = 0;
    virtual bool menuChecked(const std::string& form, const std::string& caption) = 0;

    virtual std::string text(const std::string& form, const std::string& control) = 0;  // a caption
    virtual Rect place(const std::string& form, const std::string& control) = 0;        // in the client area
    // The control's pixels (the client area's for ""), 0xRRGGBB row by row, as a screen of
    // 96 DPI shows them (scale 1), or one drawing two pixels for each (scale 2: 192 DPI, a
    // device-pixel ratio of 2), 2 × width by 2 × height. Empty for a scale this screen
    // cannot show (a Windows program draws at the DPI it started with).
    virtual std::vector<std::uint32_t> pixels(const std::string& form, const std::string& control, int scale = 1) = 0;

    // Modal boxes: as in the game driver, a standing order and the boxes noted since.
    virtual void answerBoxes(BoxAnswer answer, const std::string& button = {}) = 0;
    virtual std::vector<Box> boxes() = 0;
};

// The back end's probe; each contract program links one.
std::unique_ptr<Probe> makeProbe();

}  // namespace test
