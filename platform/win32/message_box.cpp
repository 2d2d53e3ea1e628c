// The confirmation box, built as a dialog of its own: the system's Yes/No message
// box offers no working close button, and the box must tell Esc (No) from a close.
#include "platform/message_box.h"

#include <algorithm>
#include <map>

#include "platform/win32/backend.h"

namespace platform {

namespace {

// The ids the system's message boxes give their text and icon.
constexpr int kTextId = 0xffff;
constexpr int kIconId = 20;

constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kBoxExtendedStyle = WS_EX_DLGMODALFRAME;

const Font kBoxFont{"MS Sans Serif", 11};

// An empty dialog: the controls are made and placed when it starts, in pixels.
struct alignas(DWORD) EmptyDialog {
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

// The system's question mark at the size: its own at 96 DPI, else one loaded at the
// size, kept for the program's life.
HICON questionIcon(int size)
{
    static std::map<int, HICON> icons;
    if (size == GetSystemMetrics(SM_CXICON) && detail::systemDpi() == detail::kBaseDpi)
        return LoadIconW(nullptr, IDI_QUESTION);
    auto known = icons.find(size);
    if (known != icons.end())
        return known->second;
    auto* icon = static_cast<HICON>(LoadImageW(nullptr, IDI_QUESTION, IMAGE_ICON, size, size, 0));
    if (icon == nullptr)
        icon = LoadIconW(nullptr, IDI_QUESTION);
    icons.emplace(size, icon);
    return icon;
}

// Measured in the box's own dialog units: margins of 8, the icon 10 from the text,
// buttons 50 x 14 and 4 apart, the text wrapped at half the screen's width.
void layOut(HWND box, const std::wstring& text)
{
    HDC dc = GetDC(box);
    const UINT dpi = detail::dpiOf(box);
    HGDIOBJ previous = SelectObject(dc, detail::fontFor(kBoxFont, dpi));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32W(dc, letters, 52, &extent);
    const int unitX = (extent.cx / 26 + 1) / 2;
    const int unitY = metrics.tmHeight;
    RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    auto buttonWidthFor = [&](const wchar_t* caption) {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, caption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
        return r.right + 8;
    };
    const int yesWidth = buttonWidthFor(L"&Yes");
    const int noWidth = buttonWidthFor(L"&No");
    SelectObject(dc, previous);
    ReleaseDC(box, dc);

    const int horizontalMargin = 8 * unitX / 4;
    const int verticalMargin = 8 * unitY / 8;
    const int horizontalSpacing = 10 * unitX / 4;
    const int verticalSpacing = 10 * unitY / 8;
    const int buttonWidth = std::max({50 * unitX / 4, yesWidth, noWidth});
    const int buttonHeight = 14 * unitY / 8;
    const int buttonSpacing = 4 * unitX / 4;
    const int iconSize = detail::scaled(32, dpi);

    const int iconTextWidth = textRect.right + iconSize + horizontalSpacing;
    const int iconTextHeight = std::max<int>(textRect.bottom, iconSize);
    const int buttonsWidth = 2 * buttonWidth + buttonSpacing;
    const int clientWidth = std::max(iconTextWidth, buttonsWidth) + 2 * horizontalMargin;
    const int clientHeight = iconTextHeight + verticalSpacing + buttonHeight + 2 * verticalMargin;

    HWND icon = addControl(box, L"STATIC", nullptr, SS_ICON, kIconId,
                           RECT{horizontalMargin, verticalMargin, horizontalMargin + iconSize, verticalMargin + iconSize});
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(questionIcon(iconSize)), 0);
    const int textLeft = horizontalMargin + iconSize + horizontalSpacing;
    addControl(box, L"STATIC", text.c_str(), SS_LEFT | SS_NOPREFIX, kTextId,
               RECT{textLeft, verticalMargin, textLeft + textRect.right, verticalMargin + textRect.bottom});
    const int buttonsLeft = (clientWidth - buttonsWidth) / 2;
    const int buttonsTop = verticalMargin + iconTextHeight + verticalSpacing;
    HWND yes = addControl(box, L"BUTTON", L"&Yes", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDYES,
                          RECT{buttonsLeft, buttonsTop, buttonsLeft + buttonWidth, buttonsTop + buttonHeight});
    const int noLeft = buttonsLeft + buttonWidth + buttonSpacing;
    addControl(box, L"BUTTON", L"&No", BS_PUSHBUTTON | WS_TABSTOP, IDNO,
               RECT{noLeft, buttonsTop, noLeft + buttonWidth, buttonsTop + buttonHeight});

    // Centred on the screen by its frame.
    RECT frame{0, 0, clientWidth, clientHeight};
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
