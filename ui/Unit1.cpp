// The main window: its controls and menu, the game flow, the board's handlers and the splash.
#include "ui/Unit1.h"

#include <exception>

#include "assets/assets.h"
#include "platform/message_box.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

// Builds the main window from a table of controls, switches it between the setup screen and the
// board, and passes the player's clicks on to the game rules. The constructor makes the controls,
// click player, timer and menu, wraps the cells in adapters and hands the window to core::Board as
// its core::Window. From then on clicks go in through m_board, and the rules draw back through the
// overrides at the end. BitBtn1Click leads from setup to a deal, and newGame leads back. The
// window and the board share the state in game.
TForm1* Form1 = nullptr;

namespace {

using ui::AtStart;
constexpr AtStart Shown = AtStart::Shown;
constexpr AtStart Hidden = AtStart::Hidden;
constexpr AtStart Disabled = AtStart::Disabled;

using platform::colors::Black;
using platform::colors::Lime;
using platform::colors::White;

const platform::Font kFormFont{"MS Sans Serif", 10};
const platform::Font kStatusFont{"MS Sans Serif", 13, true, false, Lime};
const platform::Font kNewGameFont{"MS Sans Serif", 11, false, false, Black};
const platform::Font kCellFont{"Arial", 19, false, true, Black};
const platform::Font kGroupFont{"MS Sans Serif", 10, false, false, Lime};
const platform::Font kPresentsFont{"Arial", 19, true, true, White};

const platform::FormSpec kForm{"Form1", "Сдвигайки", 352, 261, platform::BorderStyle::Single, Black, kFormFont};

// The cells of both boards: cell k's top-left corner in the client area; 50 x 50, 2 apart.
constexpr int cellLeft(int k) { return 15 + 52 * core::columnOf(k); }
// At row index 3 a cell starts at 15 + 52 * 3 = 171 and ends at 221, which leaves 5 pixels to the
// edge of Bevel1 at 226.
constexpr int cellTop(int k) { return 15 + 52 * core::rowOf(k); }
constexpr int kCellSize = 50;

using Handler = void (TForm1::*)();

#define SDV_BUTTON_HANDLER(k) &TForm1::b##k##Click,
#define SDV_IMAGE_HANDLER(k) &TForm1::Image##k##Click,
// The leading nullptr lets the cell number itself be the index: kButtonHandlers[5] is
// &TForm1::b5Click. The comma that ends each macro separates the entries.
const Handler kButtonHandlers[] = {nullptr, SDV_FOR_EACH_CELL(SDV_BUTTON_HANDLER)};
const Handler kImageHandlers[] = {nullptr, SDV_FOR_EACH_CELL(SDV_IMAGE_HANDLER)};
#undef SDV_BUTTON_HANDLER
#undef SDV_IMAGE_HANDLER

enum class MenuKind { Submenu, Item, Separator };

// One row of the menu. buildMenu uses shortcut, checked and handler for an Item alone and ignores
// a Separator's caption. An Item needs a handler, as the click calls it without a null test.
struct MenuSpec {
    const char* name;
    MenuKind kind;
    const char* caption;
    platform::Key shortcut;
    bool checked;
    Handler handler;
};

using platform::Key;

//  item           kind                 caption           shortcut  checked handler
const MenuSpec kMenu[] = {
    {"Menufile",    MenuKind::Submenu,   "&Игра",          Key::None, false, nullptr},
    {"filenewgame", MenuKind::Item,      "&Новая",         Key::F2,   false, &TForm1::filenewgameClick},
    {"menusounds",  MenuKind::Item,      "&Звук",          Key::F3,   true,  &TForm1::fileEClick},
    {"N1",          MenuKind::Separator, "-",              Key::None, false, nullptr},
    {"fileExit",    MenuKind::Item,      "&Выход",         Key::F10,  false, &TForm1::fileExitClick},
    {"Menuhelp",    MenuKind::Submenu,   "&Справка",       Key::None, false, nullptr},
    {"helpabout",   MenuKind::Item,      "&О программе",   Key::None, false, &TForm1::helpaboutClick},
    {"helphow",     MenuKind::Item,      "&Как играть",    Key::F1,   false, &TForm1::helphowClick},
};

// "P", "P    R", … "P    R    E    S    E    N    T    S": the first `letters` letters, four spaces apart.
std::string presents(int letters)
{
    // letters may be at most 8, the length of the word, since the index is not checked.
    // presents(3) gives "P    R    E", with no spaces after the last letter.
    const std::string_view word = "PRESENTS";
    std::string text;
    for (int i = 0; i < letters; ++i) {
        if (i > 0)
            text += "    ";
        text += word[static_cast<std::size_t>(i)];
    }
    return text;
}

// A cell control's name: the kind's prefix and the cell, "b5", "Image12".
std::string cellName(std::string_view prefix, int k)
{
    std::string name(prefix);
    name += std::to_string(k);
    return name;
}

}  // namespace

// Rows are built in this order, and a row with a parent follows that panel's pointer at once, so
// Panel1 has to come before Image18 and Label2. Picture cell k and button cell k take the same
// rectangle; the chosen kind of board decides which set is used.
std::vector<TForm1::Row> TForm1::controlTable()
{
    std::vector<Row> t = {
        //  member          name      x    y    w    h   at start handler  font  tab  text  options
        {&TForm1::Bevel3, "Bevel3",   0,   0, 351, 261, Hidden, nullptr, nullptr, -1, nullptr, ui::Frame | ui::Raised},
        {&TForm1::Bevel2, "Bevel2", 230,  10, 111, 111, Hidden, nullptr, nullptr, -1, nullptr, ui::Lowered},
        {&TForm1::Bevel1, "Bevel1",  10,  10, 216, 216, Hidden, nullptr, nullptr, -1, nullptr, ui::Lowered},
    };
    // The picture cells; cell 16 is the hole of every new board.
    for (int k = 1; k <= core::kCells; ++k)
        t.push_back({ImageCell{&TForm1::Image, std::size_t(k)}, cellName("Image", k), cellLeft(k), cellTop(k),
                     kCellSize, kCellSize, k == core::kHoleHome ? Hidden : Shown, kImageHandlers[k]});
    // Button2 and button1 occupy the same rectangle and both start hidden; the show and hide calls
    // of core::Window let the rules swap them.
    t.insert(t.end(), {
        {&TForm1::Label1,          "Label1",   10, 235, 331,  18, Shown,  nullptr, &kStatusFont, -1, nullptr, ui::Centered},
        {ImageCell{&TForm1::Image, 17}, "Image17", 235, 15, 100, 100, Shown, nullptr},
        {&TForm1::Button2,         "Button2", 250, 165,  75,  26, Hidden, &TForm1::Button2Click, nullptr, 23, "Начать игру"},
        {&TForm1::button1,         "button1", 250, 165,  75,  26, Hidden, &TForm1::button1Click, &kNewGameFont, 17, "Новая игра"},
    });
    // The button cells, all empty and hidden until the first deal.
    for (int k = 1; k <= core::kCells; ++k)
        t.push_back({ButtonCell{&TForm1::b, std::size_t(k)}, cellName("b", k), cellLeft(k), cellTop(k), kCellSize,
                     kCellSize, Hidden, kButtonHandlers[k], &kCellFont, k - 1, ""});
    // In a group's text the first line is the caption and the others are its items, with the first
    // item selected at the start. rgbmp starts disabled to agree with rgtype, which starts on the
    // classic kind.
    t.insert(t.end(), {
        {&TForm1::BitBtn1,  "BitBtn1",  143, 196,  64,  24, Shown,    &TForm1::BitBtn1Click, nullptr, 16},
        {&TForm1::rgchoice, "rgchoice",  18, 105, 184,  71, Shown,    nullptr, &kGroupFont, 18,
         "Перемешать фишки\nАвтоматически\nВручную"},
        {&TForm1::rgtype,   "rgtype",    18,  15, 184,  71, Shown,    &TForm1::rgtypeClick, &kGroupFont, 19,
         "Тип Сдвигайки\nКлассические\nГрафические"},
        {&TForm1::rgbmp,    "rgbmp",    215,  15, 121, 161, Disabled, nullptr, &kGroupFont, 20,
         "Рисунок\nБМВ\nКоралловый риф\nПользователя"},
        // The splash: filled out to the whole client area by FormCreate.
        {&TForm1::Panel1,   "Panel1",     5,   5,  16, 251, Shown,    nullptr},
        {ImageCell{&TForm1::Image, 18}, "Image18", 2, 65, 345, 105, Shown, nullptr, nullptr, -1, nullptr, ui::Centered,
         &TForm1::Panel1},
        {&TForm1::Label2,   "Label2",    25, 195, 306,  23, Shown,    nullptr, &kPresentsFont, -1, nullptr, ui::Centered,
         &TForm1::Panel1},
    });
    return t;
}

TForm1::TForm1() : platform::TForm(kForm)
{
    // This fills the member pointers (b, Image, Panel1 and the rest), which are null until now, so
    // it must precede the code below that dereferences them.
    m_controls.build(*this, controlTable());
    Image[18]->setPicture(assets::splashLogo());

    // The player opens its file as the form is loaded; a missing click sound stops the start.
    MediaPlayer2 = std::make_unique<platform::TMediaPlayer>();
    MediaPlayer2->setFileName(sound::kClickFile);
    MediaPlayer2->open();

    Timer1 = std::make_unique<platform::TTimer>(500);
    Timer1->onTimer([this] { Timer1Timer(); });
    buildMenu();
    setDefaultButton(BitBtn1);
    onShow([this] { FormShow(); });

    // Cell k goes into slot k - 1, the offset that button() and picture() apply again. Adding to a
    // vector can move its elements, so both are filled before the board exists and can ask for
    // references to them.
    for (int k = 1; k <= core::kCells; ++k)
        m_buttonCells.emplace_back(*b[k]);
    for (int k = 1; k <= 17; ++k)
        m_pictureCells.emplace_back(*Image[k]);
    m_sounds = std::make_unique<sound::GameSounds>(*MediaPlayer2);
    // core::Window is a private base, so the conversion has to happen inside the class. m_board is
    // declared after the sounds, random source and clock it is given, and is therefore destroyed
    // before them.
    m_board = std::make_unique<core::Board>(game, static_cast<core::Window&>(*this), *m_sounds, m_random, m_clock);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildMenu()
{
    // submenu is the one opened last, and items and separators attach to it: N1 lands in Menufile,
    // helpabout in Menuhelp. The first row of kMenu must therefore be a Submenu, or the null
    // pointer would be dereferenced.
    MainMenu1 = std::make_unique<platform::TMainMenu>(*this);
    platform::TMenuItem* submenu = nullptr;
    for (const MenuSpec& item : kMenu) {
        const std::string name = item.name;
        const std::string caption = item.caption;
        switch (item.kind) {
        case MenuKind::Submenu:
            submenu = &MainMenu1->addSubmenu(name, caption);
            break;
        case MenuKind::Separator:
            MainMenu1->addSeparator(*submenu, name);
            break;
        case MenuKind::Item: {
            platform::TMenuItem& added = MainMenu1->addItem(*submenu, name, caption, item.shortcut, item.checked);
            added.onClick([this, handler = item.handler] { (this->*handler)(); });
            // The name must match the row in kMenu; if it did not, menusounds would stay null and
            // fileEClick would dereference it.
            if (name == "menusounds")
                menusounds = &added;
            break;
        }
        }
    }
}

void TForm1::FormCreate()
{
    splashstep = -1;
    Panel1->fillParent();
    Panel1->setColor(Black);
    Label1->setCaption(core::kSetupText);
    // Matches the check mark that the menusounds row starts with; sound::toggle is given both the
    // item and this flag.
    game.soundon = 1;
    game.tileid[16] = 0;
}

void TForm1::FormShow()
{
    Timer1->setEnabled(true);
}

void TForm1::Timer1Timer()
{
    // Counting from -1, the first tick gives step 0 and changes nothing. Ticks 2 to 9 give steps 1
    // to 8 and add a letter each, tick 10 holds the whole word, and tick 11 reaches step 10, which
    // stops the timer and uncovers the window.
    splashstep = splashstep + 1;
    if (splashstep >= 1 && splashstep <= 8)
        Label2->setCaption(presents(splashstep));
    if (splashstep == 10) {
        Timer1->setEnabled(false);
        Panel1->hide();
    }
}

void TForm1::BitBtn1Click()
{
    rgchoice->hide();
    rgtype->hide();
    rgbmp->hide();
    BitBtn1->hide();
    // Cleared before the deal, so that a status the board sets while dealing is not wiped out.
    Label1->setCaption("");
    Bevel1->show();
    Bevel2->show();
    Bevel3->show();
    // The groups are hidden by now but keep their selection, which is read from here on. Cells and
    // button1 are shown before the deal, so whatever the board then hides stays hidden.
    if (rgtype->itemIndex() == core::kClassicBoard) {
        button1->show();
        for (int k = 1; k <= core::kTiles; ++k)
            b[k]->show();
        Image[17]->show();
        Image[17]->loadFromFile("classall.bmp");
        if (rgchoice->itemIndex() == core::kAutomaticDeal)
            m_board->dealButtonsAutomatically();
        if (rgchoice->itemIndex() == core::kHandDeal)
            m_board->dealButtonsByHand();
    }
    if (rgtype->itemIndex() == core::kPictureBoard) {
        // newGame does not reset this, so after the first picture game clickPictureCell keeps
        // passing clicks on.
        m_picturesDealt = true;
        Bevel1->show();
        button1->show();
        for (int k = 1; k <= core::kTiles; ++k)
            Image[k]->show();
        Image[17]->show();
        const std::string_view prefix = core::picturePrefix(rgbmp->itemIndex());
        if (rgchoice->itemIndex() == core::kAutomaticDeal)
            m_board->dealPicturesAutomatically(prefix);
        if (rgchoice->itemIndex() == core::kHandDeal)
            m_board->dealPicturesByHand(prefix);
    }
}

void TForm1::button1Click()
{
    newGame();
}

void TForm1::filenewgameClick()
{
    // The menu item stays available when button1 is hidden, so newGame can also run while the
    // setup screen is already up.
    newGame();
}

// Back to the setup screen. When the click sound cannot be reopened the return
// is still finished, so no tile loses its number, and the error comes after it.
void TForm1::newGame()
{
    // Cell 16 is the hole of the next board, so a number that a tile left there must go.
    b[16]->setCaption("");
    std::exception_ptr reloadError;
    try {
        m_sounds->reloadClick();
    } catch (...) {
        reloadError = std::current_exception();
    }
    showSetupControls();
    setStatus(core::kSetupText);
    hideBevels();
    for (int k = 1; k <= core::kCells; ++k)
        b[k]->hide();
    button1->hide();
    Button2->hide();
    game.arranging = 0;
    // rgtype is hidden during a game, so its index still tells which kind was played. Counting to
    // 17 takes in the preview along with the cells.
    if (rgtype->itemIndex() == core::kPictureBoard)
        for (int k = 1; k <= 17; ++k)
            Image[k]->hide();
    if (reloadError)
        std::rethrow_exception(reloadError);
}

void TForm1::Button2Click()
{
    // Button2 appears through showStartButton, so the board decides when this click is possible.
    m_board->startGame();
}

void TForm1::rgtypeClick()
{
    // The picture set is read in the picture branch of BitBtn1Click alone, so the classic kind has
    // no use for the group.
    rgbmp->setEnabled(rgtype->itemIndex() != core::kClassicBoard);
}

void TForm1::fileEClick()
{
    sound::toggle(*menusounds, game.soundon);
}

void TForm1::fileExitClick()
{
    close();
}

void TForm1::helpaboutClick()
{
    // Form2, like Form3 below, starts as null and must be assigned before the menu can be used.
    // Its controls are built by the first show.
    Form2->show();
}

void TForm1::helphowClick()
{
    Form3->show();
}

void TForm1::clickButtonCell(int k)
{
    m_board->clickButton(k);
}

void TForm1::clickPictureCell(int k)
{
    // Boxes 1 to 15 are visible and have click handlers from the start, so without this test a
    // click could reach the board before a picture deal.
    if (m_picturesDealt)
        m_board->clickPicture(k);
}

// For k = 5 this defines b5Click and Image5Click, which pass 5 on. The number is pasted into the
// names, so it must be a literal, as in SDV_FOR_EACH_CELL.
#define SDV_DEFINE_CELL_HANDLERS(k)                      \
    void TForm1::b##k##Click() { clickButtonCell(k); }   \
    void TForm1::Image##k##Click() { clickPictureCell(k); }
SDV_FOR_EACH_CELL(SDV_DEFINE_CELL_HANDLERS)
#undef SDV_DEFINE_CELL_HANDLERS

core::ButtonCell& TForm1::button(int k) { return m_buttonCells.at(static_cast<std::size_t>(k - 1)); }
// k runs from 1 to 17, for button() from 1 to 16. Anything else throws std::out_of_range: 0
// becomes -1, which the cast turns into a huge index.
core::PictureCell& TForm1::picture(int k) { return m_pictureCells.at(static_cast<std::size_t>(k - 1)); }
void TForm1::setStatus(std::string_view text) { Label1->setCaption(text); }
void TForm1::showNewGameButton() { button1->show(); }
void TForm1::hideNewGameButton() { button1->hide(); }
void TForm1::showStartButton() { Button2->show(); }
void TForm1::hideStartButton() { Button2->hide(); }

// The counterpart of the four hide calls in BitBtn1Click, used by newGame and open to the rules
// through core::Window.
void TForm1::showSetupControls()
{
    rgchoice->show();
    BitBtn1->show();
    rgtype->show();
    rgbmp->show();
}

void TForm1::hideBevels()
{
    Bevel1->hide();
    Bevel2->hide();
    Bevel3->hide();
}

// Read from the control each time instead of being stored; the choice holds through a game because
// rgtype is hidden.
std::int32_t TForm1::boardKind() const { return rgtype->itemIndex(); }
std::int32_t TForm1::ask(std::string_view question) { return platform::confirmYesNo(question); }
