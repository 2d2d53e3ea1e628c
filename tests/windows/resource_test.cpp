// The icon and version resource that sdv_windows_executable() builds into the game, read
// back by a program that carries them itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/settings.h"

namespace {

HICON loadIcon(int size)
{
    // A null module name means this program's own resources. The icon is not loaded as shared, so
    // the caller must destroy it.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
}

// The icon drawn at its own size over a background of one colour, as 0xRRGGBB rows.
std::vector<std::vector<COLORREF>> drawnOver(HICON icon, int size, COLORREF background)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height puts the top row first, so y counts downwards as in the drawing calls. At
    // 32 bits a pixel fills one DWORD and rows have no padding.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, size, size};
    // The background has to be there before the icon, as DI_NORMAL lets it show wherever the icon
    // is transparent.
    FillRect(dc, &all, brush);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    std::vector<std::vector<COLORREF>> rows(size, std::vector<COLORREF>(size));
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            rows[y][x] = pixels[y * size + x] & 0xFFFFFF;
    // A bitmap cannot be deleted while it is selected, so the old one goes back first. The rows
    // are copies and outlive the bitmap's memory.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(target);
    DeleteDC(dc);
    return rows;
}

std::wstring widened(const char* utf8)
{
    // The length -1 makes the count include the closing zero: "abc" gives 4, and the resize below
    // cuts it back to 3.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    text.resize(length - 1);
    return text;
}

std::vector<char> ownVersionInfo()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // The size is 0 when the program has no version resource; the result is then empty, which the
    // test checks first.
    std::vector<char> block(GetFileVersionInfoSizeW(path, &ignored));
    if (block.empty() || !GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()))
        return {};
    return block;
}

std::wstring versionString(std::vector<char>& block, const wchar_t* name)
{
    struct Translation { WORD language, codePage; }* translations = nullptr;
    UINT bytes = 0;
    // The strings are filed under a language and code page, so that pair is looked up first.
    // Failures return a text in brackets, which shows in the test's output which lookup failed.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes)
        || bytes < sizeof *translations)
        return L"(no translation)";
    wchar_t key[128];
    // Four hex digits each for language and code page: 0x0419 and 0x04b0 with ProductName give
    // \StringFileInfo\041904b0\ProductName.
    swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations->language, translations->codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&value), &bytes) || !value)
        return L"(missing)";
    // The value points into block; returning a wstring copies it out.
    return value;
}

// Every size the shell asks for is an image of its own, with an alpha channel: none is
// a blurred enlargement made by the system.
TEST(ProgramIcon, HasTrueColourImagesAtTheShellsSizes)
{
    for (int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(testing::Message() << size << " px");
        HICON icon = loadIcon(size);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        ASSERT_NE(info.hbmColor, nullptr);
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        EXPECT_EQ(colour.bmBitsPixel, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// The small sizes show the corner of the board whole; from 24 px up the whole board,
// enlarged pixel for pixel, with the desktop through its hole and around it.
TEST(ProgramIcon, ShowsTheBoardWithItsHoleEnlargedPixelForPixel)
{
    constexpr COLORREF kMagenta = RGB(255, 0, 255);
    HICON corner = loadIcon(16);
    ASSERT_NE(corner, nullptr);
    for (const auto& row : drawnOver(corner, 16, kMagenta))
        for (COLORREF pixel : row)
            ASSERT_NE(pixel, 0xFF00FFu);
    DestroyIcon(corner);

    struct BoardCase { int size; int factor; };
    for (const BoardCase c : {BoardCase{48, 2}, BoardCase{256, 15}}) {
        SCOPED_TRACE(testing::Message() << c.size << " px");
        HICON board = loadIcon(c.size);
        ASSERT_NE(board, nullptr);
        const auto drawn = drawnOver(board, c.size, kMagenta);
        const int left = (c.size - 17 * c.factor) / 2;
        // The 17-px board's pixel (x, y) covers a factor-by-factor square.
        auto at = [&](int x, int y, int dx = 0, int dy = 0) {
            return drawn[left + y * c.factor + dy][left + x * c.factor + dx];
        };
        EXPECT_EQ(at(14, 14), 0xFF00FFu);              // the hole
        EXPECT_EQ(at(14, 14, c.factor - 1, c.factor - 1), 0xFF00FFu);
        EXPECT_EQ(at(2, 2), 0xFFFFFFu);                // a tile
        EXPECT_EQ(at(2, 2, c.factor - 1, c.factor - 1), 0xFFFFFFu);
        EXPECT_EQ(at(0, 0), 0x000000u);                // the frame
        if (left > 0) {
            EXPECT_EQ(drawn[0][0], 0xFF00FFu);         // around the board
        }
        DestroyIcon(board);
    }
}

TEST(VersionResource, NamesTheGameItsMakerAndVersion)
{
    std::vector<char> block = ownVersionInfo();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(versionString(block, L"ProductVersion"), L"1.01");
    EXPECT_EQ(versionString(block, L"FileVersion"), L"1.01");
    EXPECT_EQ(versionString(block, L"ProductName"), L"Сдвигайки");
    EXPECT_EQ(versionString(block, L"InternalName"), L"Sdvigayki");
    EXPECT_EQ(versionString(block, L"CompanyName"), widened(settings::makerName));
    EXPECT_EQ(versionString(block, L"LegalCopyright"), L"© " + widened(settings::makerName));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 1));   // 1.1
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace
