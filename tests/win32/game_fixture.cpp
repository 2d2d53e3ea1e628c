// The Windows window tests' fixture.
#include "tests/win32/game_fixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace test {

namespace {

// Supplies window tests with game files and with hands and eyes on the main window. The writers
// here build BMP and WAV files byte by byte; GameFolder puts a set of them in a temporary folder
// and makes it the current directory, and GameTest creates the three forms inside it. Input turns
// a control's name into a place and then a click in main. State is read from a control's window,
// from the form's own members where there is no window, or from screen pixels. The folder has to
// exist before the forms and outlive them.
void put(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Where the graphic controls of the main window are: they have no window to ask.
RECT graphicPlace(const std::string& name)
{
    if (name.rfind("Image", 0) == 0) {
        const int k = std::stoi(name.substr(5));
        if (k >= 1 && k <= 16) {
            // Four cells to a row, 52 apart: Image6 is column 1, row 1, so its left and top are
            // both 67.
            const int left = 15 + 52 * ((k - 1) % 4);
            const int top = 15 + 52 * ((k - 1) / 4);
            return RECT{left, top, left + 50, top + 50};
        }
        if (k == 17)
            return RECT{235, 15, 335, 115};
    }
    if (name == "Label1")
        return RECT{10, 235, 341, 253};
    // Records the failure but does not stop the test; a click on the empty rectangle lands at 0,0.
    ADD_FAILURE() << "no place known for " << name;
    return RECT{0, 0, 0, 0};
}

}  // namespace

std::uint32_t tileColor(int tile)
{
    // Red differs for each tile, which lets tileShownIn tell them apart. Tile must be 0 to 15, as
    // 16 would carry red past its byte. Tile 5 gives 0x50AF09.
    const auto red = static_cast<std::uint32_t>(tile * 16);
    const auto green = static_cast<std::uint32_t>(255 - tile * 16);
    const auto blue = static_cast<std::uint32_t>((tile * 53) % 256);
    return (red << 16) | (green << 8) | blue;
}

// A 24-bit bottom-up BMP of one colour.
void writeBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb)
{
    std::ofstream out(path, std::ios::binary);
    // BMP rows are padded to a multiple of four bytes: a width of 50 needs 150, stored as 152.
    const int rowBytes = (width * 3 + 3) & ~3;
    out.write("BM", 2);
    // The pixels follow 14 bytes of file header and 40 of info header, hence 54.
    put(out, static_cast<std::uint32_t>(54 + rowBytes * height), 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(width), 4);
    put(out, static_cast<std::uint32_t>(height), 4);
    put(out, 1, 2);
    put(out, 24, 2);
    put(out, 0, 4);
    put(out, static_cast<std::uint32_t>(rowBytes * height), 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores a pixel as blue, green, red, the reverse of the order in rgb.
            out.put(static_cast<char>(rgb & 0xff));
            out.put(static_cast<char>((rgb >> 8) & 0xff));
            out.put(static_cast<char>((rgb >> 16) & 0xff));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            out.put('\0');
    }
}

// 16-bit mono PCM at 22050 Hz: a short tone.
void writeWav(const std::filesystem::path& path, int milliseconds)
{
    std::ofstream out(path, std::ios::binary);
    const int rate = 22050;
    // The default 20 ms gives 441 samples; the product fits an int up to 97391 ms.
    const int samples = rate * milliseconds / 1000;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36, plus two
    // bytes a sample.
    put(out, static_cast<std::uint32_t>(36 + samples * 2), 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, rate, 4);
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, static_cast<std::uint32_t>(samples * 2), 4);
    for (int i = 0; i < samples; ++i)
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.2))), 2);
}

GameFolder::GameFolder() : m_previous(std::filesystem::current_path())
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id separates test programs running at once, the counter the folders within one.
    static int made = 0;
    m_path = std::filesystem::path(temp) /
             ("sdv-game-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(m_path);
    writeBmp(m_path / "classall.bmp", 100, 100, 0xc8c8c8);
    for (const char* set : {"car", "reef", "custom"}) {
        for (int k = 1; k <= 15; ++k)
            writeBmp(m_path / (set + std::to_string(k) + ".bmp"), 50, 50, tileColor(k));
        writeBmp(m_path / (std::string(set) + "all.bmp"), 100, 100, 0x0a141e);
    }
    writeWav(m_path / "click.wav");
    writeWav(m_path / "success.wav", 2000);  // still playing when a test looks
    std::filesystem::current_path(m_path);
}

GameFolder::~GameFolder()
{
    // The error_code overloads keep a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    // Windows will not delete a directory that is some process's current one, so step out first.
    std::filesystem::current_path(m_previous, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void GameFolder::remove(const std::string& fileName) const
{
    std::filesystem::remove(m_path / fileName);
}

void GameTest::SetUp()
{
    folder = std::make_unique<GameFolder>();
    form1 = std::make_unique<TForm1>();
    // Each global is set as soon as its form exists, before the next form is constructed.
    Form1 = form1.get();
    form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    form3 = std::make_unique<TForm3>();
    Form3 = form3.get();
    form1->show();
    main = driver::form("Form1");
    ASSERT_NE(main, nullptr);
    driver::pump();
}

void GameTest::TearDown()
{
    // Forms go in reverse order of creation, while the globals still point at them; the files go
    // last.
    form3.reset();
    form2.reset();
    form1.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    driver::pump();
    folder.reset();
}

HWND GameTest::window(const std::string& name) const
{
    return driver::control(main, name);
}

RECT GameTest::place(const std::string& name) const
{
    if (HWND control = window(name)) {
        RECT r;
        GetWindowRect(control, &r);
        // A null source window means screen coordinates; the count of 2 converts both corners of
        // the rectangle.
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Placed at 96 DPI, each edge scaled to the screen's.
    const RECT r = graphicPlace(name);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // MulDiv rounds to nearest: at 120 DPI a left edge of 15 becomes 19 and a right edge of 65
    // becomes 81.
    return RECT{MulDiv(r.left, dpi, 96), MulDiv(r.top, dpi, 96), MulDiv(r.right, dpi, 96), MulDiv(r.bottom, dpi, 96)};
}

void GameTest::click(const std::string& name)
{
    const RECT r = place(name);
    driver::click(main, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void GameTest::key(UINT virtualKey)
{
    // The focus is back in the main window once a box has closed.
    if (GetActiveWindow() == nullptr)
        SetActiveWindow(main);
    driver::key(virtualKey);
}

void GameTest::chooseItem(const std::string& group, const std::string& item)
{
    HWND box = window(group);
    ASSERT_NE(box, nullptr) << group;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (driver::textOf(child) == item) {
            RECT r;
            GetClientRect(child, &r);
            // Near the left edge at mid-height, where a radio item draws its circle.
            POINT indicator{6, r.bottom / 2};
            MapWindowPoints(child, main, &indicator, 1);
            driver::click(main, indicator);
            return;
        }
    FAIL() << "no item " << item << " in " << group;
}

bool GameTest::menu(const std::string& caption)
{
    return driver::chooseMenuItem(main, caption);
}

void GameTest::endSplash()
{
    // Stopped first, so that no real tick mixes with those made by hand below.
    form1->Timer1->setEnabled(false);
    while (form1->splashstep < 10)
        form1->Timer1Timer();
    driver::pump();
}

void GameTest::startGame(int boardKind, int dealMode, int set)
{
    chooseItem("rgtype", boardKind == 0 ? "Классические" : "Графические");
    chooseItem("rgchoice", dealMode == 0 ? "Автоматически" : "Вручную");
    // The picture set is chosen after the board kind because its group starts disabled; set must
    // be 0 to 2 and is ignored for a classic board.
    if (boardKind == 1) {
        const char* const sets[] = {"БМВ", "Коралловый риф", "Пользователя"};
        chooseItem("rgbmp", sets[set]);
    }
    click("BitBtn1");
}

bool GameTest::shown(const std::string& name) const
{
    if (HWND control = window(name))
        return driver::shown(control);
    if (name.rfind("Image", 0) == 0)
        return form1->Image[static_cast<std::size_t>(std::stoi(name.substr(5)))]->visible();
    if (name == "Bevel1")
        return form1->Bevel1->visible();
    // A misspelt name fails the test even where the caller expects false.
    ADD_FAILURE() << "no control " << name;
    return false;
}

std::string GameTest::text(const std::string& name) const
{
    if (name == "Label1")
        return form1->Label1->caption();
    if (name == "Label2")
        return form1->Label2->caption();
    return driver::textOf(window(name));
}

std::vector<std::string> GameTest::captions() const
{
    std::vector<std::string> result;
    for (int k = 1; k <= 16; ++k)
        result.push_back(text("b" + std::to_string(k)));
    return result;
}

std::uint32_t GameTest::pixelOf(const std::string& imageName, int x, int y) const
{
    // The offset is in screen pixels and is not scaled by DPI.
    const RECT r = place(imageName);
    return driver::pixel(main, r.left + x, r.top + y);
}

int GameTest::tileShownIn(int cell) const
{
    // The match is exact, so it needs a solid piece with nothing drawn over it at that point.
    const std::uint32_t seen = pixelOf("Image" + std::to_string(cell));
    for (int tile = 1; tile <= 15; ++tile)
        if (tileColor(tile) == seen)
            return tile;
    return 0;
}

void GameTest::arrangeButtons(const std::string& board)
{
    std::istringstream in(board);
    std::string token;
    int k = 1;
    while (in >> token) {
        // A slash is only for the reader and takes no cell: "1 2 / . 3" fills b[1], b[2] and b[4],
        // and hides b[3].
        if (token == "/")
            continue;
        const std::string caption = token == "." ? std::string() : token;
        form1->b[static_cast<std::size_t>(k)]->setCaption(caption);
        form1->b[static_cast<std::size_t>(k)]->setVisible(!caption.empty());
        ++k;
    }
    driver::pump();
}

}  // namespace test
