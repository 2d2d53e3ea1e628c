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
#include <atomic>
#include <thread>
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
// a button that cancels it. The window lives on a thread of its own, so that it is drawn
// and answers while a decoder holds the decoding thread in one long call (Wine's decode a
// whole picture at its first copy); the decoding sees Cancel at its next step.
class WindowProgress : public customset::Progress {
public:
    WindowProgress() : m_thread([this] { run(); }) {}
    ~WindowProgress() override { end(); }

    void advance(double done) override
    {
        m_percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
        if (m_cancelled)
            throw customset::Cancelled{};
    }

    void end() override
    {
        if (!m_thread.joinable())
            return;
        m_ended = true;
        SetEvent(m_wake);
        if (const HWND window = m_window)
            PostMessageW(window, WM_CLOSE, 0, 1);
        m_thread.join();
        CloseHandle(m_wake);
    }

private:
    static constexpr wchar_t kClass[] = L"SdvigaykiSetMakerProgress";
    static constexpr UINT_PTR kRedraw = 1;

    void run()
    {
        if (WaitForSingleObject(m_wake, 500) == WAIT_OBJECT_0 || m_ended)
            return;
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
        const HWND window =
            CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, kTitle, style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr, instance, this);
        const HWND cancel = CreateWindowExW(0, L"BUTTON", L"Отмена", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                            120, 60, 80, 24, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
                                            instance, nullptr);
        SendMessageW(cancel, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        m_window = window;
        if (m_ended) {
            DestroyWindow(window);
            return;
        }
        SetTimer(window, kRedraw, 100, nullptr);
        ShowWindow(window, SW_SHOW);
        SetFocus(cancel);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!IsDialogMessageW(window, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<WindowProgress*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(w) == IDCANCEL && self) {
                self->m_cancelled = true;
                EnableWindow(reinterpret_cast<HWND>(l), FALSE);
            }
            return 0;
        case WM_CLOSE:
            if (l == 1) {  // the decoding is over
                DestroyWindow(window);
            } else if (self) {
                self->m_cancelled = true;
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_TIMER:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            RECT text = {12, 8, client.right - 12, 26};
            FillRect(dc, &text, GetSysColorBrush(COLOR_BTNFACE));
            SetBkMode(dc, TRANSPARENT);
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            const bool cancelling = self && self->m_cancelled;
            DrawTextW(dc, cancelling ? L"Отмена…" : L"Чтение рисунка…", -1, &text, DT_LEFT | DT_SINGLELINE);
            RECT bar = {12, 30, client.right - 12, 48};
            FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
            InflateRect(&bar, -1, -1);
            RECT filled = bar;
            filled.right = bar.left + (bar.right - bar.left) * (self ? self->m_percent.load() : 0) / 100;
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

    HANDLE m_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> m_window{nullptr};
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_ended{false};
    std::thread m_thread;  // last: it starts when every member above is made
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
