// The main window: the setup screen, the board, the game flow and the splash.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/board.h"
#include "platform/form.h"
#include "platform/media_player.h"
#include "platform/menu.h"
#include "platform/timer.h"
#include "sound/sounds.h"
#include "ui/cells.h"
#include "ui/form_builder.h"

#define SDV_FOR_EACH_CELL(X) \
    X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16)

class TForm1 : public platform::TForm, private core::Window {
public:
    // Opens the click sound while the controls are loaded; throws when it cannot.
    TForm1();
    ~TForm1() override;

    // The state of the game beside its controls, and the splash's step.
    core::GameState game;
    std::int32_t splashstep = 0;

    std::array<platform::TButton*, 17> b{};       // [1..16]
    std::array<platform::TImage*, 19> Image{};    // [1..16] cells, [17] preview, [18] logo
    platform::TBevel* Bevel1 = nullptr;
    platform::TBevel* Bevel2 = nullptr;
    platform::TBevel* Bevel3 = nullptr;
    platform::TLabel* Label1 = nullptr;
    platform::TLabel* Label2 = nullptr;
    platform::TButton* Button2 = nullptr;
    platform::TButton* button1 = nullptr;
    platform::TBitBtn* BitBtn1 = nullptr;
    platform::TRadioGroup* rgchoice = nullptr;
    platform::TRadioGroup* rgtype = nullptr;
    platform::TRadioGroup* rgbmp = nullptr;
    platform::TPanel* Panel1 = nullptr;
    std::unique_ptr<platform::TMediaPlayer> MediaPlayer2;
    std::unique_ptr<platform::TTimer> Timer1;
    std::unique_ptr<platform::TMainMenu> MainMenu1;
    platform::TMenuItem* menusounds = nullptr;

#define SDV_DECLARE_CELL_HANDLERS(k) void b##k##Click(); void Image##k##Click();
    SDV_FOR_EACH_CELL(SDV_DECLARE_CELL_HANDLERS)
#undef SDV_DECLARE_CELL_HANDLERS

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void BitBtn1Click();
    void button1Click();
    void filenewgameClick();
    void Button2Click();
    void rgtypeClick();
    void fileEClick();
    void fileExitClick();
    void helpaboutClick();
    void helphowClick();

private:
    using Row = ui::ControlSpec<TForm1>;
    using ButtonCell = ui::Element<TForm1, platform::TButton, 17>;
    using ImageCell = ui::Element<TForm1, platform::TImage, 19>;
    static std::vector<Row> controlTable();
    void buildMenu();
    void newGame();
    void clickButtonCell(int k);
    void clickPictureCell(int k);

    // core::Window
    core::ButtonCell& button(int k) override;
    core::PictureCell& picture(int k) override;
    void setStatus(std::string_view text) override;
    void showNewGameButton() override;
    void hideNewGameButton() override;
    void showStartButton() override;
    void hideStartButton() override;
    void showSetupControls() override;
    void hideBevels() override;
    std::int32_t boardKind() const override;
    std::int32_t ask(std::string_view question) override;

    ui::Controls m_controls;
    std::vector<ui::ButtonCell> m_buttonCells;    // [0..15] for cells 1..16
    std::vector<ui::PictureCell> m_pictureCells;  // [0..16] for cells 1..16 and the preview
    std::unique_ptr<sound::GameSounds> m_sounds;
    core::StdRandom m_random;
    core::SystemClock m_clock;
    std::unique_ptr<core::Board> m_board;
    // Until the first picture game the empty picture boxes take no clicks, so
    // that game always starts with its hole in cell 16.
    bool m_picturesDealt = false;
};

extern TForm1* Form1;
