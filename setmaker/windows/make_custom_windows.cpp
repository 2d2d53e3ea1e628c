// sdvigayki-make-custom.exe: makes the picture set "Пользователя" on Windows. Started
// alone (the Start menu's "Свой рисунок") it asks for a picture in the system's file
// dialog, or takes the picture dropped on it, writes the set into the game's folder and
// says in a message box what it did; from a console it is the Linux command.
#include "setmaker/custom_set.h"
#include "setmaker/windows/wic.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using customset::Exit;
using customset::SetError;

constexpr wchar_t kTitle[] = L"Свой рисунок";

int box(const std::string& text, UINT kind)
{
    return MessageBoxW(nullptr, customset::wideOf(text).c_str(), kTitle, kind);
}

// The error's Russian text as a sentence: a capital first, a full stop last.
std::string sentence(const std::string& text)
{
    std::wstring wide = customset::wideOf(text);
    if (!wide.empty())
        CharUpperBuffW(wide.data(), 1);
    if (!wide.empty() && wide.back() != L'.')
        wide += L'.';
    return customset::utf8Of(wide);
}

// A small window that shows how far a long decoding is, from about half a second on, with
// a button that cancels it. The decoding runs on this thread: each step of progress
// handles the window's messages.
class WindowProgress : public customset::Progress {
public:
    WindowProgress() : m_start(GetTickCount64()) {}
    ~WindowProgress() override { end(); }

    void advance(double done) override
    {
        if (!m_window) {
            if (GetTickCount64() - m_start < 500)
                return;
            open();
        }
        const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
        if (percent != m_percent) {
            m_percent = percent;
            InvalidateRect(m_window, nullptr, FALSE);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(m_window, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (m_cancelled)
            throw customset::Cancelled{};
    }

    void end() override
    {
        if (m_window)
            DestroyWindow(m_window);
        m_window = nullptr;
    }

private:
    static constexpr wchar_t kClass[] = L"SdvigaykiSetMakerProgress";
    static constexpr int kCancel = IDCANCEL;

    void open()
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClass;
        RegisterClassW(&windowClass);
        RECT frame = {0, 0, 320, 96};
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        AdjustWindowRect(&frame, style, FALSE);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        m_window = CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, kTitle, style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                   (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr, instance,
                                   this);
        CreateWindowExW(0, L"BUTTON", L"Отмена", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 60, 80, 24,
                        m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancel)), instance, nullptr);
        ShowWindow(m_window, SW_SHOW);
        UpdateWindow(m_window);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<WindowProgress*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(w) == kCancel && self)
                self->m_cancelled = true;
            return 0;
        case WM_CLOSE:
            if (self)
                self->m_cancelled = true;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            RECT text = {12, 8, 308, 26};
            SetBkMode(dc, TRANSPARENT);
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            DrawTextW(dc, L"Чтение рисунка…", -1, &text, DT_LEFT | DT_SINGLELINE);
            RECT bar = {12, 30, 308, 48};
            FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
            InflateRect(&bar, -1, -1);
            RECT filled = bar;
            filled.right = bar.left + (bar.right - bar.left) * (self ? std::max(0, self->m_percent) : 0) / 100;
            FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
            RECT empty = bar;
            empty.left = filled.right;
            FillRect(dc, &empty, GetSysColorBrush(COLOR_WINDOW));
            EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, w, l);
        }
    }

    ULONGLONG m_start;
    HWND m_window = nullptr;
    int m_percent = -1;
    bool m_cancelled = false;
};

// Makes the set of the picture in the game's folder, asking before it replaces one.
int makeInGameFolder(const std::string& picture)
{
    customset::FolderOps ops;
    bool force = false;
    for (;;) {
        try {
            WindowProgress progress;
            const std::string where = customset::makeSet(picture, customset::gameFolder(), force, ops, &progress);
            box("Набор рисунков «Пользователя» записан в папку игры " + where +
                    ".\n\nВыберите его в игре: «Рисунок» — «Пользователя».",
                MB_OK | MB_ICONINFORMATION);
            return static_cast<int>(Exit::Written);
        } catch (const SetError& e) {
            if (e.code() == Exit::SetExists && !force) {
                if (box("В папке игры уже есть набор рисунков «Пользователя».\n\nЗаменить его новым?",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
                    force = true;
                    continue;
                }
                return static_cast<int>(e.code());
            }
            box(sentence(e.russian()), MB_OK | MB_ICONSTOP);
            return static_cast<int>(e.code());
        } catch (const customset::Cancelled&) {
            return static_cast<int>(Exit::CannotWrite);  // cancelled: nothing written, nothing to say
        } catch (...) {
            const SetError e = customset::asSetError(std::current_exception(), picture);
            box(sentence(e.russian()), MB_OK | MB_ICONSTOP);
            return static_cast<int>(e.code());
        }
    }
}

// The picture the player picks in the system's file dialog; empty when none is picked.
std::string askForPicture()
{
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return {};
    const COMDLG_FILTERSPEC types[] = {
        {L"Рисунки (JPEG, PNG, GIF, TIFF, BMP)", L"*.jpg;*.jpeg;*.jpe;*.png;*.gif;*.tif;*.tiff;*.bmp;*.dib"},
        {L"Все файлы", L"*.*"},
    };
    dialog->SetFileTypes(2, types);
    dialog->SetTitle(L"Свой рисунок: выберите фотографию для игры");
    dialog->SetOptions(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
    std::string picture;
    if (SUCCEEDED(dialog->Show(nullptr))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            wchar_t* path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                picture = customset::utf8Of(path);
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    dialog->Release();
    return picture;
}

// Where a console's text goes: the handles given to the program (a pipe or a file), or
// the console of the program that started it.
class ConsoleText {
public:
    ConsoleText()
    {
        m_out = usable(GetStdHandle(STD_OUTPUT_HANDLE));
        m_err = usable(GetStdHandle(STD_ERROR_HANDLE));
        if (m_out || m_err)
            return;
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return;
        m_out = m_err = usable(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    }

    bool available() const { return m_out || m_err; }

    void write(bool error, const std::string& text) const
    {
        const HANDLE handle = error && m_err ? m_err : m_out ? m_out : m_err;
        if (!handle || text.empty())
            return;
        DWORD mode = 0, written = 0;
        if (GetConsoleMode(handle, &mode)) {
            const std::wstring wide = customset::wideOf(text);
            WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    }

private:
    static HANDLE usable(HANDLE handle)
    {
        if (!handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN)
            return nullptr;
        return handle;
    }

    HANDLE m_out = nullptr;
    HANDLE m_err = nullptr;
};

std::vector<std::string> arguments()
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(customset::utf8Of(argv[i]));
    LocalFree(argv);
    return result;
}

}  // namespace

// Before this runs, the DLL search order is the system's folder alone
// (platform/win32/system_dlls_only.cpp): the file dialog and the picture decoders, which
// COM loads below on the first use of each, never come from the program's folder.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::vector<std::string> given = arguments();
    int code = 0;
    if (given.empty()) {
        const std::string picture = askForPicture();
        code = picture.empty() ? static_cast<int>(Exit::Written) : makeInGameFolder(picture);
    } else if (const ConsoleText console; console.available()) {
        std::ostringstream out, err;
        customset::FolderOps ops;
        code = customset::makeCustom(given, out, err, ops);
        console.write(false, out.str());
        console.write(true, err.str());
    } else if (given.size() == 1 && given[0].rfind('-', 0) != 0) {
        code = makeInGameFolder(given[0]);  // a picture dropped on the program
    } else {
        box("Перетащите на эту программу одну фотографию или запустите её без аргументов.", MB_OK | MB_ICONSTOP);
        code = static_cast<int>(Exit::Usage);
    }
    CoUninitialize();
    return code;
}
