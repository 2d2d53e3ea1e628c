// Window text, fonts, brushes and window tags for the Windows back end.
#include "platform/win32/backend.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

namespace platform::detail {

// Supplies the Windows back end with window text, DPI values, scaled pictures, fonts and brushes,
// and draws edge lines. Fonts start at fontFor, which builds one handle per description and DPI
// and calls itself at 96 DPI to learn which strike a raster face gets; lineFontFor refines its
// result where line pitch has to scale exactly. Both, like brushFor, keep handles in
// function-local maps without locking and hand the same handle out again, so callers must not
// delete them. DPI functions that older systems lack are looked up at run time, with a fallback
// for each.
std::string windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    // The length asked for first may exceed what is copied, so the copy's own count sets the size.
    // This also drops the terminator's place, and a failed copy gives an empty string.
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return narrow(text);
}

HINSTANCE moduleInstance()
{
    return GetModuleHandleW(nullptr);
}

void loadClassicFace()
{
    // Runs once per process, and a failure is kept as well, so later calls do not try again.
    static const bool loaded = [] {
        const std::wstring folder = widen(programFolder());
        if (folder.empty())
            return false;
        // FR_PRIVATE keeps the face to this process and lets it go when the process ends. The call
        // returns the number of fonts added, 0 on failure.
        return AddFontResourceExW((folder + kClassicFaceFile).c_str(), FR_PRIVATE, nullptr) > 0;
    }();
    (void)loaded;
}

namespace {

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Being called at all proves that the face exists, so 0 ends the enumeration at the first
    // match.
    return 0;
}

bool faceInstalled(const std::wstring& face)
{
    LOGFONTW wanted{};
    // With a face name set, DEFAULT_CHARSET lists the face in whatever character sets it has; a
    // specific one could miss it.
    wanted.lfCharSet = DEFAULT_CHARSET;
    // The structure starts zeroed and the copy stops one short of the array, so a name that is too
    // long is cut but still terminated.
    wcsncpy(wanted.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The faces the game names are Windows' own; where one is missing (Wine without
// the core fonts) its metric-compatible stand-in is asked for by name.
std::wstring localFace(const std::wstring& face)
{
    static std::map<std::wstring, std::wstring> chosen;
    auto known = chosen.find(face);
    if (known != chosen.end())
        return known->second;
    std::wstring local = face;
    if (!faceInstalled(face)) {
        if (face == L"Arial")
            local = L"Liberation Sans";
        else if (face == L"Times New Roman")
            local = L"Liberation Serif";
    }
    chosen.emplace(face, local);
    return local;
}

// A hint for the font mapper, which weighs the family when it cannot find the face by name.
BYTE familyOf(const std::wstring& face)
{
    if (face == L"Times New Roman")
        return FF_ROMAN;
    if (face == L"Arial" || face == L"MS Sans Serif")
        return FF_SWISS;
    return FF_DONTCARE;
}

// The DPI functions of newer systems, where the system has them.
template <typename Function>
Function systemFunction(const wchar_t* module, const char* name)
{
    // GetModuleHandleW finds only modules already loaded and adds no reference. Nothing checks the
    // type given as Function, so it must match the export's signature and calling convention
    // exactly.
    HMODULE loaded = GetModuleHandleW(module);
    return loaded != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)))
                             : nullptr;
}

}  // namespace

UINT systemDpi()
{
    // Read once and kept for the life of the process.
    static const UINT dpi = [] {
        using GetDpiForSystem = UINT(WINAPI*)();
        if (auto get = systemFunction<GetDpiForSystem>(L"user32.dll", "GetDpiForSystem"))
            return get();
        HDC screen = GetDC(nullptr);
        const int logPixels = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return logPixels > 0 ? static_cast<UINT>(logPixels) : kBaseDpi;
    }();
    return dpi;
}

UINT dpiOf(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto get = systemFunction<GetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
    // GetDpiForWindow returns 0 for an invalid window, which here means the same as having no
    // function or no window: the system DPI is used.
    const UINT dpi = (get != nullptr && window != nullptr) ? get(window) : 0;
    return dpi != 0 ? dpi : systemDpi();
}

void adjustFrame(RECT& frame, DWORD style, bool menu, DWORD extendedStyle, UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = systemFunction<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    // The older call takes no DPI, so on that path the frame comes out in the system's own measure
    // whatever dpi says.
    if (adjust == nullptr || !adjust(&frame, style, menu ? TRUE : FALSE, extendedStyle, dpi))
        AdjustWindowRectEx(&frame, style, menu ? TRUE : FALSE, extendedStyle);
}

Picture scaledPicture(const Picture& picture, UINT dpi)
{
    if (picture.empty() || dpi == kBaseDpi)
        return picture;
    // A thin picture scaled down could round to 0 pixels; at least one is kept in each direction.
    const int width = std::max(1, scaled(picture.width, dpi));
    const int height = std::max(1, scaled(picture.height, dpi));
    Picture out(width, height);
    // Whole multiples repeat pixels, which keeps hard edges hard. At 192 DPI the factor is 2, so
    // target columns 0 and 1 both read source column 0.
    if (dpi % kBaseDpi == 0) {
        const int factor = static_cast<int>(dpi / kBaseDpi);
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* from = picture.row(y / factor);
            std::uint32_t* to = out.row(y);
            for (int x = 0; x < width; ++x)
                to[x] = from[x / factor];
        }
        return out;
    }
    // Bilinear, each pixel's centre mapped back onto the picture.
    auto channel = [](std::uint32_t p, int shift) { return static_cast<double>((p >> shift) & 0xff); };
    for (int y = 0; y < height; ++y) {
        // For 4 rows enlarged to 6, row 1 maps to 1.5 * 4 / 6 - 0.5 = 0.5, an even mix of rows 0
        // and 1. Row 0 maps to -0.17 and row 5 to 3.17; the clamp brings them to 0 and 3, so no
        // row outside the picture is read.
        const double sy = std::clamp((y + 0.5) * picture.height / height - 0.5, 0.0, picture.height - 1.0);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, picture.height - 1);
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const double sx = std::clamp((x + 0.5) * picture.width / width - 0.5, 0.0, picture.width - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, picture.width - 1);
            const double fx = sx - x0;
            const std::uint32_t a = picture.pixel(x0, y0), b = picture.pixel(x1, y0);
            const std::uint32_t c = picture.pixel(x0, y1), d = picture.pixel(x1, y1);
            std::uint32_t result = 0;
            // All four bytes of the pixel are blended alike, the top one included. Adding 0.5
            // before the cast rounds to nearest.
            for (int shift = 0; shift < 32; shift += 8) {
                const double top = channel(a, shift) * (1 - fx) + channel(b, shift) * fx;
                const double bottom = channel(c, shift) * (1 - fx) + channel(d, shift) * fx;
                const auto value = static_cast<std::uint32_t>(top * (1 - fy) + bottom * fy + 0.5);
                result |= std::min<std::uint32_t>(value, 0xff) << shift;
            }
            out.row(y)[x] = result;
        }
    }
    return out;
}

namespace {

LOGFONTW logFontFor(const Font& font)
{
    const std::wstring face = widen(font.face);
    LOGFONTW wanted{};
    // A negative height asks for the character height, without internal leading; a positive one
    // would ask for the whole cell.
    wanted.lfHeight = -font.height;
    wanted.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    wanted.lfItalic = font.italic ? TRUE : FALSE;
    wanted.lfCharSet = RUSSIAN_CHARSET;
    wanted.lfOutPrecision = OUT_DEFAULT_PRECIS;
    wanted.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    wanted.lfQuality = DEFAULT_QUALITY;
    wanted.lfPitchAndFamily = static_cast<BYTE>(DEFAULT_PITCH | familyOf(face));
    wcsncpy(wanted.lfFaceName, localFace(face).c_str(), LF_FACESIZE - 1);
    return wanted;
}

// The strike the system gives a raster font: its cell's height (0 for a scalable
// font) and its face.
struct Strike {
    int cell = 0;
    std::wstring face;
};
// Selecting the font makes the system realize it, so the metrics and face name describe what was
// actually chosen, which may differ from what was asked for.
Strike strikeOf(HFONT font)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, face);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // Either bit marks a scalable font, and the default Strike with cell 0 reports that.
    if ((metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0)
        return {};
    return {metrics.tmHeight, face};
}

}  // namespace

bool isRasterFont(HFONT font)
{
    return strikeOf(font).cell > 0;
}

// Draws at 96 DPI into a bitmap and copies that onto the target, stretched when the sizes differ.
// The whole bitmap is copied, so draw96 has to paint all of size96.
void drawEnlarged(HDC dc, const RECT& target, SIZE size96, const std::function<void(HDC)>& draw96)
{
    if (size96.cx <= 0 || size96.cy <= 0)
        return;
    HDC memory = CreateCompatibleDC(dc);
    // Made from dc, not from memory: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, size96.cx, size96.cy);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    draw96(memory);
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    if (width == size96.cx && height == size96.cy) {
        BitBlt(dc, target.left, target.top, width, height, memory, 0, 0, SRCCOPY);
    } else {
        // COLORONCOLOR repeats or drops pixels without blending them. The caller's mode is put
        // back afterwards.
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, target.left, target.top, width, height, memory, 0, 0, size96.cx, size96.cy, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

HFONT fontFor(const Font& font, UINT dpi)
{
    using Key = std::tuple<std::string, int, bool, bool, UINT>;
    static std::map<Key, HFONT> fonts;
    const Key key{font.face, font.height, font.bold, font.italic, dpi};
    auto known = fonts.find(key);
    if (known != fonts.end())
        return known->second;

    LOGFONTW wanted = logFontFor(font);
    if (dpi != kBaseDpi) {
        wanted.lfHeight = -scaled(font.height, dpi);
        // A raster face is asked for by its cell: the 96-DPI strike's, scaled. At whole
        // factors the classic face's own strike is taken enlarged; elsewhere the system
        // takes the largest strike that fits.
        const Strike strike = strikeOf(fontFor(font, kBaseDpi));
        // The recursive call for the strike ends there, since at 96 DPI this branch is skipped.
        if (strike.cell > 0) {
            // Positive, so it is matched against the cell. A strike of 13 at 192 DPI asks for 26,
            // and factor 2 then names the face "Sdv Serif 26". If no enlarged strike is available,
            // the name stays and only the height is changed.
            wanted.lfHeight = scaled(strike.cell, dpi);
            if (dpi % kBaseDpi == 0 && strike.face == L"MS Sans Serif") {
                const std::wstring enlarged = enlargedStrikeFace(strike.cell, static_cast<int>(dpi / kBaseDpi));
                if (!enlarged.empty())
                    wcsncpy(wanted.lfFaceName, enlarged.c_str(), LF_FACESIZE - 1);
            }
        }
    }
    HFONT created = CreateFontIndirectW(&wanted);
    // The stock font is kept under the key like any other, so a failed creation is not tried
    // again.
    if (created == nullptr)
        created = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace(key, created);
    return created;
}

// Gives a scalable font whose line height is the 96-DPI one scaled, so that text laid out in lines
// keeps its proportions. Raster fonts and 96 DPI get the plain font unchanged.
HFONT lineFontFor(const Font& font, UINT dpi)
{
    HFONT plain = fontFor(font, dpi);
    if (dpi == kBaseDpi || isRasterFont(plain))
        return plain;
    using Key = std::tuple<std::string, int, bool, bool, UINT>;
    // Separate from the map in fontFor, because the same key can lead to a different font here.
    static std::map<Key, HFONT> fonts;
    const Key key{font.face, font.height, font.bold, font.italic, dpi};
    auto known = fonts.find(key);
    if (known != fonts.end())
        return known->second;

    // Its letters' run, whose length at the DPI should be the one at 96 scaled.
    auto extentOf = [](HFONT f) {
        const wchar_t letters[] = L"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"
                                  L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,;:!?\"()-";
        HDC screen = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(screen, f);
        SIZE extent{};
        // The array's size counts the terminator, which must not be measured.
        GetTextExtentPoint32W(screen, letters, static_cast<int>(std::size(letters)) - 1, &extent);
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        return extent.cx;
    };
    auto metricsOf = [](HFONT f) {
        HDC screen = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(screen, f);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen, &metrics);
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        return metrics;
    };
    const TEXTMETRICW at96 = metricsOf(fontFor(font, kBaseDpi));
    const int pitch = scaled(at96.tmHeight, dpi);
    HFONT chosen = plain;
    // Hinting and rounding can leave the plain font's cell off the scaled height: 16 at 96 DPI
    // should be 24 at 144, yet may come out as 23 or 25. When it matches already, the plain font
    // is kept without any fitting of its width.
    if (metricsOf(plain).tmHeight != pitch) {
        // The character heights nearest the scaled one first, each as wide on average as
        // the font at 96 DPI scaled, so that lines keep their lengths.
        LOGFONTW wanted = logFontFor(font);
        const int height = scaled(font.height, dpi);
        // For a height of 20 the order is 21, 19, 22, 18, 23, 17. The height 20 itself is left out
        // because the plain font was made with it and failed.
        for (int step = 1; step <= 3 && chosen == plain; ++step)
            for (int candidate : {height + step, height - step}) {
                wanted.lfHeight = -candidate;
                wanted.lfWidth = scaled(at96.tmAveCharWidth, dpi);
                HFONT made = CreateFontIndirectW(&wanted);
                if (made == nullptr)
                    continue;
                if (metricsOf(made).tmHeight == pitch) {
                    // Narrowed or widened once, so that its letters run as long as at 96 scaled.
                    const int run = extentOf(made);
                    const int wanted96 = scaled(extentOf(fontFor(font, kBaseDpi)), dpi);
                    if (run > 0 && run != wanted96) {
                        // If the letters run 1050 where 1000 is wanted, a width of 21 becomes 20.
                        // Widths are whole pixels, so the run comes close rather than exact, and
                        // the result is taken only if it still has the right pitch.
                        wanted.lfWidth = MulDiv(wanted.lfWidth, wanted96, run);
                        if (HFONT narrowed = CreateFontIndirectW(&wanted);
                            narrowed != nullptr && metricsOf(narrowed).tmHeight == pitch) {
                            DeleteObject(made);
                            made = narrowed;
                        }
                    }
                    chosen = made;
                    // Leaves the inner loop only; the outer one stops because chosen is no longer
                    // plain.
                    break;
                }
                DeleteObject(made);
            }
    }
    // When no candidate fits, this is the plain font, and the same handle then stands in both
    // maps.
    fonts.emplace(key, chosen);
    return chosen;
}

// One brush per colour is made and kept, so the drawing functions can ask for it on every call
// without creating or deleting anything.
HBRUSH brushFor(COLORREF color)
{
    static std::map<COLORREF, HBRUSH> brushes;
    auto known = brushes.find(color);
    if (known != brushes.end())
        return known->second;
    HBRUSH brush = CreateSolidBrush(color);
    brushes.emplace(color, brush);
    return brush;
}

HBRUSH brushFor(Color color)
{
    return brushFor(colorRef(color));
}

// Filled rectangles, so that each edge is exactly one pixel whatever the pen.
void drawEdgeLines(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight, int width)
{
    const RECT top{r.left, r.top, r.right, r.top + width};
    const RECT left{r.left, r.top, r.left + width, r.bottom};
    const RECT right{r.right - width, r.top, r.right, r.bottom};
    const RECT bottom{r.left, r.bottom - width, r.right, r.bottom};
    // The top right and bottom left corners belong to two rectangles each. The right and bottom
    // edges are filled last, so those corners take bottomRight.
    FillRect(dc, &top, brushFor(topLeft));
    FillRect(dc, &left, brushFor(topLeft));
    FillRect(dc, &right, brushFor(bottomRight));
    FillRect(dc, &bottom, brushFor(bottomRight));
}

void drawEdgeLines96(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight, UINT dpi)
{
    // Both sides of each edge are scaled as positions, rather than a width being added, so
    // neighbouring lines meet without gap or overlap. At 144 DPI positions 0 and 2 become 0 and 3,
    // so of two adjacent lines one is 1 pixel thick and the other 2.
    auto at = [dpi](LONG v) { return scaled(static_cast<int>(v), dpi); };
    const RECT top{at(r.left), at(r.top), at(r.right), at(r.top + 1)};
    const RECT left{at(r.left), at(r.top), at(r.left + 1), at(r.bottom)};
    const RECT right{at(r.right - 1), at(r.top), at(r.right), at(r.bottom)};
    const RECT bottom{at(r.left), at(r.bottom - 1), at(r.right), at(r.bottom)};
    FillRect(dc, &top, brushFor(topLeft));
    FillRect(dc, &left, brushFor(topLeft));
    FillRect(dc, &right, brushFor(bottomRight));
    FillRect(dc, &bottom, brushFor(bottomRight));
}

void tagWindow(HWND window, const std::wstring& name)
{
    // Only the pointer is stored, not the text. The string passed in must stay alive and unchanged
    // for as long as the window carries the property.
    SetPropW(window, kNameProperty, reinterpret_cast<HANDLE>(const_cast<wchar_t*>(name.c_str())));
}

// Windows expects a window's properties to be removed before it is destroyed. This takes away only
// the entry; the string still belongs to whoever supplied it.
void untagWindow(HWND window)
{
    RemovePropW(window, kNameProperty);
}

}  // namespace platform::detail
