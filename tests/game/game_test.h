// What the game-level tests share: the back end's driver with the game started in a
// fresh folder, and the steps a player takes again and again.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/game_driver.h"

namespace test {

inline const std::string kSetup = "Выберите тип игры и нажмите ОК";
inline const std::string kSolved = "Поздравляю!";
inline const std::string kNoDevice = "No MCI device open.";
inline const std::string kSoundNotFound =
    "The specified file cannot be found. Make sure the path and filename are correct.";

bool isPermutationOf1To15(std::vector<int> numbers);

// "b7", "Image12": a name and its number. Appended rather than written "b" + std::to_string(k),
// on which GCC 12's optimiser warns of an overlap that cannot happen (-Wrestrict).
inline std::string numbered(const char* stem, int k)
{
    std::string name(stem);
    name += std::to_string(k);
    return name;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main form's controls.
    void click(const std::string& control) { d->click("Form1", control); }
    void key(Key k, int modifiers = kNoModifier) { d->key(k, modifiers); }
    void chooseItem(const std::string& group, const std::string& item) { d->chooseItem("Form1", group, item); }
    bool shown(const std::string& control) { return d->shown("Form1", control); }
    bool enabled(const std::string& control) { return d->enabled("Form1", control); }
    std::string text(const std::string& control) { return d->text("Form1", control); }
    std::uint32_t pixelOf(const std::string& control, int x = 25, int y = 25) { return d->pixel("Form1", control, x, y); }
    bool focusOn(const std::string& control) { return d->focus() == "Form1." + control; }

    void endSplash();  // the splash's eleven ticks
    void startGame(int boardKind, int dealMode, int set = 0);
    std::vector<std::string> captions();  // b1..b16
    bool onSetupScreen();
    // The boxes an action opens, each answered so.
    template <class Action>
    std::vector<Box> answering(BoxAnswer answer, Action action, const std::string& button = {})
    {
        d->boxes();
        d->answerBoxes(answer, button);
        action();
        d->answerBoxes(BoxAnswer::Enter);
        return d->boxes();
    }
    template <class Action>
    std::vector<Box> reportsOf(Action action)
    {
        return answering(BoxAnswer::Enter, action);
    }

    std::unique_ptr<GameDriver> d;
};

}  // namespace test
