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

SIZE bitmapSize(HBITMAP bitmap)
{
    // Zeroed first, so a bitmap that cannot be read gives a size of 0 by 0.
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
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

TEST(ProgramIcon, HasBothImagesAtTheirOwnSizes)
{
    for (int size : {16, 17}) {
        SCOPED_TRACE(testing::Message() << size << " px");
        HICON icon = loadIcon(size);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        const SIZE colour = bitmapSize(info.hbmColor);
        EXPECT_EQ(colour.cx, size);
        EXPECT_EQ(colour.cy, size);
        // GetIconInfo makes new bitmaps for its caller, so both are deleted here apart from the
        // icon.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(ProgramIcon, ShowsTheDesktopThroughTheHoleOnlyAt17Pixels)
{
    // Magenta stands out against the black frame and the white tiles, so finding it means that the
    // icon is transparent there. Its value is the same in RGB and BGR order, as are those of black
    // and white.
    constexpr COLORREF kMagenta = RGB(255, 0, 255);
    HICON board = loadIcon(17);
    ASSERT_NE(board, nullptr);
    const auto drawn = drawnOver(board, 17, kMagenta);
    // The hole is the bottom-right cell of the little board, inside its frame.
    EXPECT_EQ(drawn[14][14], 0xFF00FFu);
    // The first index is the row, the second the column.
    EXPECT_EQ(drawn[13][15], 0xFF00FFu);
    EXPECT_EQ(drawn[2][2], 0xFFFFFFu);     // a tile
    EXPECT_EQ(drawn[0][0], 0x000000u);     // the frame
    EXPECT_EQ(drawn[16][16], 0x000000u);
    DestroyIcon(board);

    HICON corner = loadIcon(16);
    ASSERT_NE(corner, nullptr);
    // No pixel may let the background through at this size; ASSERT stops at the first that does.
    for (const auto& row : drawnOver(corner, 16, kMagenta))
        for (COLORREF pixel : row)
            ASSERT_NE(pixel, 0xFF00FFu);
    DestroyIcon(corner);
}

TEST(VersionResource, NamesTheGameItsMakerAndVersion)
{
    std::vector<char> block = ownVersionInfo();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(versionString(block, L"ProductVersion"), L"1.01");
    EXPECT_EQ(versionString(block, L"FileVersion"), L"1.01");
    EXPECT_EQ(versionString(block, L"ProductName"), L"Сдвигайки");
    EXPECT_EQ(versionString(block, L"InternalName"), L"Sdvigayki");
    // The maker's name is a UTF-8 char string, while the resource holds wide characters.
    EXPECT_EQ(versionString(block, L"CompanyName"), widened(settings::makerName));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT bytes = 0;
    // The path "\" gives the fixed block of numbers, which is stored apart from the strings above.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
    // MAKELONG takes the low word first: the minor number is low, the major high. The strings say
    // 1.01 where the numbers say 1 and 1.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 1));   // 1.1
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace
