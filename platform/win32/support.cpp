// Window text, fonts, brushes and window tags for the Windows back end.
#include "platform/win32/backend.h"

#include <cwchar>
#include <map>
#include <tuple>

namespace platform::detail {

std::string windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return narrow(text);
}

HINSTANCE moduleInstance()
{
    return GetModuleHandleW(nullptr);
}

std::wstring programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

void loadClassicFace()
{
    static const bool loaded = [] {
        const std::wstring folder = programFolder();
        return !folder.empty() && AddFontResourceExW((folder + kClassicFaceFile).c_str(), FR_PRIVATE, nullptr) > 0;
    }();
    (void)loaded;
}

namespace {

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool faceInstalled(const std::wstring& face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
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

BYTE familyOf(const std::wstring& face)
{
    if (face == L"Times New Roman")
        return FF_ROMAN;
    if (face == L"Arial" || face == L"MS Sans Serif")
        return FF_SWISS;
    return FF_DONTCARE;
}

}  // namespace

HFONT fontFor(const Font& font)
{
    using Key = std::tuple<std::string, int, bool, bool>;
    static std::map<Key, HFONT> fonts;
    const Key key{font.face, font.height, font.bold, font.italic};
    auto known = fonts.find(key);
    if (known != fonts.end())
        return known->second;

    const std::wstring face = widen(font.face);
    LOGFONTW wanted{};
    wanted.lfHeight = -font.height;
    wanted.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    wanted.lfItalic = font.italic ? TRUE : FALSE;
    wanted.lfCharSet = RUSSIAN_CHARSET;
    wanted.lfOutPrecision = OUT_DEFAULT_PRECIS;
    wanted.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    wanted.lfQuality = DEFAULT_QUALITY;
    wanted.lfPitchAndFamily = static_cast<BYTE>(DEFAULT_PITCH | familyOf(face));
    wcsncpy(wanted.lfFaceName, localFace(face).c_str(), LF_FACESIZE - 1);
    HFONT created = CreateFontIndirectW(&wanted);
    if (created == nullptr)
        created = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace(key, created);
    return created;
}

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
void drawEdgeLines(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    const RECT top{r.left, r.top, r.right, r.top + 1};
    const RECT left{r.left, r.top, r.left + 1, r.bottom};
    const RECT right{r.right - 1, r.top, r.right, r.bottom};
    const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
    FillRect(dc, &top, brushFor(topLeft));
    FillRect(dc, &left, brushFor(topLeft));
    FillRect(dc, &right, brushFor(bottomRight));
    FillRect(dc, &bottom, brushFor(bottomRight));
}

void tagWindow(HWND window, const std::wstring& name)
{
    SetPropW(window, kNameProperty, reinterpret_cast<HANDLE>(const_cast<wchar_t*>(name.c_str())));
}

void untagWindow(HWND window)
{
    RemovePropW(window, kNameProperty);
}

}  // namespace platform::detail
