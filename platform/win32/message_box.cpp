// The confirmation box, built as a dialog of its own: the system's Yes/No message
// box offers no working close button, and the box must tell Esc (No) from a close.
#include "platform/message_box.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/win32/backend.h"

namespace platform {

namespace {

// The ids the system's message boxes give their text and icon.
constexpr int kTextId = 0xffff;
constexpr int kIconId = 20;

// The template and the frame calculation in layOut must use the same two styles, or the client
// area would not come out at the size the controls were placed for.
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kBoxExtendedStyle = WS_EX_DLGMODALFRAME;

const Font kBoxFont{"MS Sans Serif", 11};

// An empty dialog: the controls are made and placed when it starts, in pixels.
struct alignas(DWORD) EmptyDialog {
    // The system reads three words straight after the DLGTEMPLATE: menu, window class and title.
    // Left at zero they mean no menu, the standard dialog class and no title, and the caption is
    // set later in layOut.
    DLGTEMPLATE dialog;
    WORD menu;
    WORD windowClass;
    WORD title;
};

HWND addControl(HWND box, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, RECT r)
{
    HWND control = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, box,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), detail::moduleInstance(),
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(detail::fontFor(kBoxFont, detail::dpiOf(box))), FALSE);
    return control;
}

// A copy of an icon enlarged pixel for pixel, colours, transparency and mask alike; null
// where it cannot be made.
HICON enlargedIcon(HICON icon, int size, int factor)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return nullptr;
    auto pixelsOf = [size](HBITMAP bitmap) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = size;
        format.bmiHeader.biHeight = -size;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        const bool read = bitmap != nullptr && GetDIBits(screen, bitmap, 0, static_cast<UINT>(size), pixels.data(),
                                                         &format, DIB_RGB_COLORS) == size;
        ReleaseDC(nullptr, screen);
        if (!read)
            pixels.clear();
        return pixels;
    };
    const std::vector<std::uint32_t> colours = pixelsOf(info.hbmColor);
    const std::vector<std::uint32_t> mask = pixelsOf(info.hbmMask);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (colours.empty() || mask.empty())
        return nullptr;
    const int large = size * factor;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = large;
    format.bmiHeader.biHeight = -large;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const int stride = ((large + 15) / 16) * 2;  // a monochrome bitmap's rows are whole words
    std::vector<unsigned char> maskBits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(large), 0);
    if (colour == nullptr)
        return nullptr;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < large; ++y)
        for (int x = 0; x < large; ++x) {
            const std::size_t from = static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(size) +
                                     static_cast<std::size_t>(x / factor);
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(large) + static_cast<std::size_t>(x)] = colours[from];
            if ((mask[from] & 0xffffff) != 0)
                maskBits[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    HBITMAP monochrome = CreateBitmap(large, large, 1, 1, maskBits.data());
    ICONINFO made{TRUE, 0, 0, monochrome, colour};
    HICON result = CreateIconIndirect(&made);
    DeleteObject(monochrome);
    DeleteObject(colour);
    return result;
}

// The system's question mark at the size: its own at 96 DPI, its own enlarged pixel for
// pixel at whole multiples of its size, else one loaded at the size; kept for the
// program's life.
HICON questionIcon(int size)
{
    static std::map<int, HICON> icons;
    const int base = GetSystemMetrics(SM_CXICON);
    if (size == base && detail::systemDpi() == detail::kBaseDpi)
        return LoadIconW(nullptr, IDI_QUESTION);
    auto known = icons.find(size);
    if (known != icons.end())
        return known->second;
    HICON icon = nullptr;
    if (size % 32 == 0 && size > 32) {
        auto* small = static_cast<HICON>(LoadImageW(nullptr, IDI_QUESTION, IMAGE_ICON, 32, 32, LR_SHARED));
        if (small != nullptr)
            icon = enlargedIcon(small, 32, size / 32);
    }
    if (icon == nullptr)
        icon = static_cast<HICON>(LoadImageW(nullptr, IDI_QUESTION, IMAGE_ICON, size, size, 0));
    if (icon == nullptr)
        icon = LoadIconW(nullptr, IDI_QUESTION);
    icons.emplace(size, icon);
    return icon;
}

// The text's size in the box's font at its DPI, wrapped as its control wraps it: first
// at the widest the text may be, then at the width it is given, which is no narrower.
SIZE textSizeAt(UINT dpi, const std::wstring& text, int widest, int given)
{
    constexpr UINT kFormat = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, detail::fontFor(kBoxFont, dpi));
    RECT natural{0, 0, widest, 0};
    DrawTextW(dc, text.c_str(), -1, &natural, kFormat);
    RECT wrapped{0, 0, std::max<int>(given, natural.right), 0};
    DrawTextW(dc, text.c_str(), -1, &wrapped, kFormat);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return SIZE{wrapped.right, wrapped.bottom};
}

// Measured in the box's own dialog units: margins of 8, the icon 10 from the text,
// buttons 50 x 14 and 4 apart, the text wrapped at half the screen's width. Laid out at
// 96 DPI and each edge scaled to the box's DPI, so that every DPI shows the same box;
// where the face at the DPI is wider or taller than its 96-DPI strike scaled (at 120 and
// 144 DPI), the text's place grows to its size there, and the box with it, so that the
// text keeps its lines and every one shows whole.
void layOut(HWND box, const std::wstring& text)
{
    const UINT dpi = detail::dpiOf(box);
    auto at = [dpi](RECT r) { return detail::scaled(r, dpi); };
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, detail::fontFor(kBoxFont, detail::kBaseDpi));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32W(dc, letters, 52, &extent);
    const int unitX = (extent.cx / 26 + 1) / 2;
    const int unitY = metrics.tmHeight;
    RECT textRect{0, 0, MulDiv(GetSystemMetrics(SM_CXSCREEN), detail::kBaseDpi, static_cast<int>(dpi)) / 2, 0};
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    auto buttonWidthFor = [&](const wchar_t* caption) {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, caption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
        return r.right + 8;
    };
    const int yesWidth = buttonWidthFor(L"&Yes");
    const int noWidth = buttonWidthFor(L"&No");
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);

    const int horizontalMargin = 8 * unitX / 4;
    const int verticalMargin = 8 * unitY / 8;
    const int horizontalSpacing = 10 * unitX / 4;
    const int verticalSpacing = 10 * unitY / 8;
    const int buttonWidth = std::max({50 * unitX / 4, yesWidth, noWidth});
    const int buttonHeight = 14 * unitY / 8;
    const int buttonSpacing = 4 * unitX / 4;
    const int iconSize = 32;

    const int iconTextWidth = textRect.right + iconSize + horizontalSpacing;
    const int iconTextHeight = std::max<int>(textRect.bottom, iconSize);
    const int buttonsWidth = 2 * buttonWidth + buttonSpacing;
    const int clientWidth = std::max(iconTextWidth, buttonsWidth) + 2 * horizontalMargin;
    const int clientHeight = iconTextHeight + verticalSpacing + buttonHeight + 2 * verticalMargin;

    const RECT iconRect =
        at(RECT{horizontalMargin, verticalMargin, horizontalMargin + iconSize, verticalMargin + iconSize});
    HWND icon = addControl(box, L"STATIC", nullptr, SS_ICON, kIconId, iconRect);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(questionIcon(iconRect.right - iconRect.left)), 0);
    const int textLeft = horizontalMargin + iconSize + horizontalSpacing;
    RECT textPlace = at(RECT{textLeft, verticalMargin, textLeft + textRect.right, verticalMargin + textRect.bottom});
    // In device pixels, what the text needs beyond its place scaled; the buttons and the
    // box's right and bottom edges move by as much.
    int wider = 0;
    int taller = 0;
    if (dpi != detail::kBaseDpi) {
        const SIZE needed = textSizeAt(dpi, text, GetSystemMetrics(SM_CXSCREEN) / 2, textPlace.right - textPlace.left);
        wider = std::max<int>(0, needed.cx - (textPlace.right - textPlace.left));
        textPlace.right += wider;
        const LONG iconTextBottom = detail::scaled(verticalMargin + iconTextHeight, dpi);
        textPlace.bottom = std::max<LONG>(textPlace.bottom, textPlace.top + needed.cy);
        taller = std::max<int>(0, textPlace.bottom - iconTextBottom);
    }
    addControl(box, L"STATIC", text.c_str(), SS_LEFT | SS_NOPREFIX, kTextId, textPlace);
    auto atMoved = [&](RECT r) {
        RECT moved = at(r);
        OffsetRect(&moved, wider / 2, taller);
        return moved;
    };
    const int buttonsLeft = (clientWidth - buttonsWidth) / 2;
    const int buttonsTop = verticalMargin + iconTextHeight + verticalSpacing;
    // Above 96 DPI the buttons are drawn here, as the game's are: the system draws their
    // bevels one pixel wide at every DPI.
    const DWORD drawn = dpi == detail::kBaseDpi ? 0 : BS_OWNERDRAW;
    HWND yes = addControl(box, L"BUTTON", L"&Yes", (drawn ? drawn : BS_DEFPUSHBUTTON) | WS_TABSTOP | WS_GROUP, IDYES,
                          atMoved(RECT{buttonsLeft, buttonsTop, buttonsLeft + buttonWidth, buttonsTop + buttonHeight}));
    const int noLeft = buttonsLeft + buttonWidth + buttonSpacing;
    addControl(box, L"BUTTON", L"&No", (drawn ? drawn : BS_PUSHBUTTON) | WS_TABSTOP, IDNO,
               atMoved(RECT{noLeft, buttonsTop, noLeft + buttonWidth, buttonsTop + buttonHeight}));

    // Centred on the screen by its frame.
    RECT frame = at(RECT{0, 0, clientWidth, clientHeight});
    frame.right += wider;
    frame.bottom += taller;
    detail::adjustFrame(frame, kBoxStyle, false, kBoxExtendedStyle, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    SetWindowPos(box, nullptr, area.left + ((area.right - area.left) - width) / 2,
                 area.top + ((area.bottom - area.top) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(box, L"Confirm");
    SendMessageW(box, DM_SETDEFID, IDYES, 0);
    SetFocus(yes);
}

INT_PTR CALLBACK confirmProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    switch (message) {
    case WM_INITDIALOG:
        layOut(box, *reinterpret_cast<const std::wstring*>(lParam));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDYES:
            EndDialog(box, kAnswerYes);
            return TRUE;
        case IDNO:
        case IDCANCEL:  // Esc
            EndDialog(box, kAnswerNo);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const UINT dpi = detail::dpiOf(box);
        // The default look is the focused button's, else Yes's.
        HWND focused = GetFocus();
        const bool buttonFocused = focused == GetDlgItem(box, IDYES) || focused == GetDlgItem(box, IDNO);
        detail::PushButtonLook look;
        look.isDefault = buttonFocused ? focused == item.hwndItem : item.CtlID == IDYES;
        look.pushed = (item.itemState & ODS_SELECTED) != 0;
        look.disabled = (item.itemState & ODS_DISABLED) != 0;
        look.focused = (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT);
        look.hideAccelerators = (SendMessageW(item.hwndItem, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) != 0;
        const RECT at96 = detail::unscaled(item.rcItem, dpi);
        if (item.itemAction == ODA_FOCUS && buttonFocused)
            InvalidateRect(GetDlgItem(box, item.CtlID == IDYES ? IDNO : IDYES), nullptr, FALSE);
        detail::drawPushButton(item.hDC, item.rcItem, SIZE{at96.right - at96.left, at96.bottom - at96.top}, dpi,
                               detail::widen(detail::windowText(item.hwndItem)), kBoxFont, look);
        SetWindowLongPtrW(box, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_CLOSE:  // the title bar's close button, or Alt+F4
        EndDialog(box, kAnswerClosed);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

std::int32_t confirmYesNo(std::string_view text)
{
    const std::wstring question = detail::widen(text);
    EmptyDialog empty{};
    empty.dialog.style = kBoxStyle;
    empty.dialog.dwExtendedStyle = kBoxExtendedStyle;
    HWND owner = detail::boxOwner();
    detail::ModalScope scope(owner);
    const INT_PTR answer = DialogBoxIndirectParamW(detail::moduleInstance(), &empty.dialog, owner, &confirmProc,
                                                   reinterpret_cast<LPARAM>(&question));
    return answer == kAnswerYes || answer == kAnswerNo ? static_cast<std::int32_t>(answer) : kAnswerClosed;
}

}  // namespace platform
