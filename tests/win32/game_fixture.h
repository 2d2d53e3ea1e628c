// What the Windows window tests share: a folder of small game files as the current
// directory, the three windows made afresh, and the main window played through the driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/win32/driver.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace test {

// Files the game reads, written byte by byte.
void writeBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb);
void writeWav(const std::filesystem::path& path, int milliseconds = 20);
std::uint32_t tileColor(int tile);  // 0xRRGGBB of piece `tile` in the fixture sets

// "classall.bmp", the pieces and previews of the car, reef and custom sets (piece k a
// solid tileColor(k)), "click.wav" and "success.wav", in a folder that is the current
// directory while it lives.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    void remove(const std::string& fileName) const;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// The three windows made afresh in a GameFolder, with the main window shown.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A click where a player would click: in the middle of the named control of the
    // main window, on whatever lies on top there.
    void click(const std::string& name);
    void key(UINT virtualKey);
    void chooseItem(const std::string& group, const std::string& item);
    bool menu(const std::string& caption);
    void endSplash();  // the splash's eleven ticks
    void startGame(int boardKind, int dealMode, int set = 0);

    bool shown(const std::string& name) const;
    std::string text(const std::string& name) const;  // a button's or a label's
    std::vector<std::string> captions() const;        // b1..b16
    // What the screen shows in a picture box, at a point of its own.
    std::uint32_t pixelOf(const std::string& imageName, int x = 25, int y = 25) const;
    int tileShownIn(int cell) const;                 // by its colour; 0 when none of the pieces'
    void arrangeButtons(const std::string& board);   // "1 2 3 4 / … / 13 15 14 ." onto a board in play

    HWND window(const std::string& name) const;  // a control's window in the main form
    RECT place(const std::string& name) const;   // a control's place in the main form's client area

    std::unique_ptr<GameFolder> folder;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    HWND main = nullptr;
};

}  // namespace test
