// sdvigayki-make-custom.exe as a player and a console use it: its refusals with their exit
// codes and texts, the sets it makes beside those of Linux, and the file dialog's way.
#include "setmaker/picture_square.h"
#include "setmaker/test_pattern.h"

#include <gtest/gtest.h>
#include <wincodec.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace pattern = customset::test;

// The conversion to UTF-8 is left to `fs::path`. `u8string()` returns a `std::u8string`, which
// does not convert to `std::string`, so its bytes are copied over one by one.
std::string utf8Of(const std::wstring& wide)
{
    const std::u8string text = fs::path(wide).u8string();
    return std::string(text.begin(), text.end());
}

// The folder comes from the running executable's own path, not from the current directory, so the
// tests find their fixtures and the program wherever they are started from.
fs::path programFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// The fixtures the build copies beside this program.
fs::path testData()
{
    return programFolder() / "testdata";
}

// Binary mode keeps Windows from turning each \n byte into \r\n, which would spoil the pictures.
// The stream is a temporary, closed at the end of the statement, so the file is complete before a
// program is started on it.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error; a missing picture therefore
// shows up in the caller's comparison of contents or sizes.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The files come in the order of `setFileNames()`, and a missing one leaves an empty string in its
// place.
std::array<std::string, 16> setIn(const fs::path& folder)
{
    std::array<std::string, 16> files;
    const auto names = customset::setFileNames();
    for (int k = 0; k < 16; ++k)
        files[k] = readFile(folder / names[k]);
    return files;
}

// A folder of its own for each test, removed at the end.
class SetMaker : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. An id can come round again, so anything left under this name is cleared
        // first.
        dir = fs::path(temp) / ("sdv-set-" + std::to_string(GetCurrentProcessId()) + "-" +
                                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "game");
        folder = dir / "game";
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a file still held by a process cannot
        // turn the clean-up into a failure of its own.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Input pictures go here, beside the game folder and not in it, so that tests can check
    // whether `folder` is still empty.
    fs::path dir;
    // The game folder: either named as the target on the command line, or holding a copy of the
    // program that is to write its set there.
    fs::path folder;
};

// What one run of the program left behind. `exitCode` is 0 also when the process never started,
// which is why `runWithPipes` checks the start separately.
struct Outcome {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    std::size_t peakMiB = 0;  // the process's peak working set
};

// Reads a pipe to its end on a thread of its own, so that neither pipe fills up.
std::thread drain(HANDLE pipe, std::string& into)
{
    // The string is captured by reference, so it must outlive the thread and may be read only
    // after the join.
    return std::thread([pipe, &into] {
        char buffer[4096];
        DWORD count = 0;
        // `ReadFile` fails once the last write handle of the pipe is closed and its bytes are
        // read; that is how the loop ends.
        while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
            into.append(buffer, count);
        CloseHandle(pipe);
    });
}

// The program started with a command line, its output and errors through pipes.
Outcome runWithPipes(const fs::path& program, const std::wstring& arguments)
{
    // The TRUE makes the pipe handles inheritable, without which the child could not write to
    // them.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
    EXPECT_TRUE(CreatePipe(&errRead, &errWrite, &inherit, 0));
    // Only the write ends are meant for the child, so the read ends are taken out of the
    // inheritance again.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // `CreateProcessW` may write into the command line it is given, so the line is a string of its
    // own and not a constant. The program's quoted path stands first, as the child's argument
    // zero.
    std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    Outcome run;
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child now has its own copies of the write ends. Were these kept open, the readers would
    // never see the end of their pipes and the joins below would hang; this holds for a failed
    // start too.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    // The readers start before the wait: a child that filled a pipe nobody reads would block in
    // its write and never exit.
    std::thread outThread = drain(outRead, run.out), errThread = drain(errRead, run.err);
    if (started) {
        WaitForSingleObject(process.hProcess, 120000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        // The handle still gives the peak after the process has ended. The shift turns bytes into
        // whole MiB, rounded down: 67,108,863 bytes count as 63, one byte more as 64.
        if (K32GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
            run.peakMiB = memory.PeakWorkingSetSize >> 20;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // Both threads write into `run`, so they must be finished before it is returned.
    outThread.join();
    errThread.join();
    EXPECT_TRUE(started);
    return run;
}

// Quotes keep a path with spaces together as one argument. A Windows path cannot itself contain a
// quote.
std::wstring quoted(const fs::path& path)
{
    return L"\"" + path.wstring() + L"\"";
}

fs::path makeCustom()
{
    return programFolder() / "sdvigayki-make-custom.exe";
}

// Each row is one run of the program with its expected exit code and a piece of its text. The
// refusals that name `folder` as their target share it, so one check at the end shows that none of
// them wrote there.
TEST_F(SetMaker, RefusesAndMakesAsOnLinux)
{
    const std::string png = pattern::patternPng(300, 200);
    writeFile(dir / "pattern.png", png);
    // Six tenths of the bytes keep the PNG's signature and header, so the file is still recognised
    // as a picture and must be reported as cut short, not as something else.
    writeFile(dir / "cut.png", png.substr(0, png.size() * 6 / 10));
    writeFile(dir / "notes.txt", "not a picture");
    writeFile(dir / "narrow.png", pattern::patternPng(15, 40));
    writeFile(dir / "file", "");
    fs::create_directories(dir / "taken");
    // One file of the set is enough for the refusal. Its contents are read back at the end to show
    // that it was left alone.
    writeFile(dir / "taken" / "custom15.bmp", "the player's own");
    const std::string jpeg = readFile(testData() / "pattern.jpg");
    writeFile(dir / "pattern.jpg", jpeg);
    writeFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));

    struct Case {
        const char* what;
        std::wstring arguments;
        int exitCode;
        const char* text;  // a part of the output or the errors
    };
    // The two successful rows are started in the same way, yet one looks for the Russian message
    // and the other for the English, so the output has to carry both.
    const Case cases[] = {
        {"a PNG", quoted(dir / "pattern.png") + L" " + quoted(dir / "out-png"), 0, "Записаны custom1.bmp"},
        {"a JPEG", quoted(dir / "pattern.jpg") + L" " + quoted(dir / "out-jpg"), 0, "Wrote custom1.bmp"},
        {"unknown option", L"--frce " + quoted(dir / "pattern.png"), 2, "unknown option --frce"},
        {"missing picture", quoted(dir / "none.png") + L" " + quoted(folder), 3, "none.png\": "},
        {"not a picture", quoted(dir / "notes.txt") + L" " + quoted(folder), 3, "notes.txt\" is not a picture"},
        {"cut-short PNG", quoted(dir / "cut.png") + L" " + quoted(folder), 7, "cut.png\" is cut short"},
        {"cut-short JPEG", quoted(dir / "cut.jpg") + L" " + quoted(folder), 7, "cut.jpg\" is cut short"},
        {"too narrow", quoted(dir / "narrow.png") + L" " + quoted(folder), 4, "15 × 40"},
        {"set already there", quoted(dir / "pattern.png") + L" " + quoted(dir / "taken"), 5, "custom15.bmp is already in"},
        // Under Wine as root every folder can be written; a file stands for one that cannot.
        {"folder is a file", quoted(dir / "pattern.png") + L" " + quoted(dir / "file"), 6, "is not a folder"},
        {"missing folder and parent", quoted(dir / "pattern.png") + L" " + quoted(dir / "no" / "where"), 6, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The successful rows need their target folders to exist; the last row's `no/where` is
        // deliberately not made.
        for (const char* out : {"out-png", "out-jpg"})
            fs::create_directories(dir / out);
        const Outcome run = runWithPipes(makeCustom(), c.arguments);
        EXPECT_EQ(run.exitCode, DWORD(c.exitCode)) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.out << run.err;
        // This holds both ways: a success must leave the error stream empty, and a refusal must
        // write something to it.
        EXPECT_EQ(run.exitCode == 0, run.err.empty()) << run.err;
    }
    EXPECT_EQ(readFile(dir / "taken" / "custom15.bmp"), "the player's own");
    EXPECT_TRUE(fs::is_empty(folder));
}

// A picture's bytes with its frame header changed: another precision (12 bits, in an
// extended sequential frame).
std::string withPrecision(std::string jpeg, int precision)
{
    // The picture must have a baseline frame, whose marker is FF C0. Two bytes of marker and two
    // of length come before the precision, hence the offset 4 below.
    const std::size_t frame = jpeg.find("\xff\xc0");
    jpeg[frame + 1] = char(0xc1);
    jpeg[frame + 4] = char(precision);
    return jpeg;
}

// The offset of the first byte of compressed data. The two bytes after the scan marker are a
// big-endian length that counts itself but not the marker: with the marker at 600 and a length of
// 12, the data starts at 600 + 2 + 12 = 614.
std::size_t scanDataOf(const std::string& jpeg)
{
    const std::size_t scan = jpeg.find("\xff\xda");
    return scan + 2 + (static_cast<unsigned char>(jpeg[scan + 2]) << 8 | static_cast<unsigned char>(jpeg[scan + 3]));
}

// The pattern's PNG with its header claiming width × height, its CRC made to match.
std::string pngClaiming(std::string png, std::uint32_t width, std::uint32_t height)
{
    // The width follows 8 bytes of signature, 4 of length and 4 of chunk type, so it starts at 16,
    // and the height at 20. Both are big-endian: 100,000,000 is written as 05 F5 E1 00.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    // A chunk's CRC covers its type and its data but not its length: here 4 + 13 = 17 bytes from
    // offset 12, which puts the CRC itself at 29. With a wrong CRC the file could be refused as
    // damaged, before its size was ever considered.
    const std::uint32_t crc = pattern::crc32Of(png.substr(12, 17), 0);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// The same pictures as on Linux, each refused from its headers or its data before the
// decoder spends its memory, and nothing written; a camera's restart markers read right.
TEST_F(SetMaker, RefusesHostileAndDamagedPicturesInLittleMemory)
{
    const std::string jpeg = readFile(testData() / "pattern.jpg");
    const std::size_t data = scanDataOf(jpeg);
    std::string badCode = jpeg;
    // Inside scan data FF 00 stands for a plain FF byte, so this puts in 32 one bits without
    // forming a marker. No JPEG Huffman code consists of ones alone, so the decoder must stumble
    // here. The length 8 is given because the literal contains zero bytes.
    badCode.replace(data + (jpeg.size() - data) / 3, 8, std::string("\xff\x00\xff\x00\xff\x00\xff\x00", 8));
    struct Case {
        const char* what;
        std::string bytes;
        int exitCode;
        const char* text;
    };
    // Literals with zero bytes are given with their length, as they would otherwise end at the
    // first zero. The JPEG cut half way gets an end marker so that the file's last bytes look
    // complete, and only decoding can show the loss.
    const Case cases[] = {
        {"PNG claiming 100,000,000 × 16", pngClaiming(pattern::patternPng(16, 16), 100000000, 16), 8,
         "is 100000000 × 16 pixels, too large to decode"},
        {"JPEG header claiming 65500 × 65500",
         std::string("\xff\xd8\xff\xc2\x00\x11\x08\xff\xdc\xff\xdc\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9", 23), 8,
         "is 65500 × 65500 pixels, too large to decode"},
        {"JPEG cut half way, its end marker added", jpeg.substr(0, data + (jpeg.size() - data) / 2) + "\xff\xd9", 7,
         "premature end of data segment"},
        {"JPEG with a bad Huffman code", badCode, 7, "bad Huffman code"},
        {"12-bit JPEG", withPrecision(jpeg, 12), 3, "its samples have 12 bits"},
        {"JPEG with a restart marker after each MCU", readFile(testData() / "restart.jpg"), 0, "Wrote custom1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so that the check for written files at the end of the loop speaks
        // of this run alone.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The name has no extension, so the format has to be told from the contents.
        writeFile(dir / "picture", c.bytes);
        const Outcome run = runWithPipes(makeCustom(), quoted(dir / "picture") + L" " + quoted(folder));
        EXPECT_EQ(run.exitCode, DWORD(c.exitCode)) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.out << run.err;
        std::printf("%s: exit %lu, peak working set %zu MiB\n", c.what, run.exitCode, run.peakMiB);
        // At three bytes a pixel, 65500 × 65500 would take nearly 12 GiB, so a peak under 64 MiB
        // shows that the claimed size was never allocated and touched.
        EXPECT_LT(run.peakMiB, 64u);
        EXPECT_EQ(c.exitCode == 0, !fs::is_empty(folder));
    }
}

// The same PNG makes the same set, byte for byte, as on Linux, scaled down or enlarged;
// a JPEG's set differs by
// what the two decoders of one JPEG do.
TEST_F(SetMaker, MakesTheSetsLinuxMakes)
{
    writeFile(dir / "pattern.png", pattern::patternPng(pattern::kPatternWidth, pattern::kPatternHeight));
    Outcome run = runWithPipes(makeCustom(), quoted(dir / "pattern.png") + L" " + quoted(folder));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(pattern::fingerprint(setIn(folder)), pattern::kPatternSet);

    writeFile(dir / "small.png", pattern::patternPng(pattern::kSmallPatternWidth, pattern::kSmallPatternHeight));
    // The folder still holds the first picture's set, which would be refused without `--force`.
    run = runWithPipes(makeCustom(), L"--force " + quoted(dir / "small.png") + L" " + quoted(folder));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(pattern::fingerprint(setIn(folder)), pattern::kSmallPatternSet) << "enlarged";

    run = runWithPipes(makeCustom(), L"--force " + quoted(testData() / "pattern.jpg") + L" " + quoted(folder));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string ours = readFile(folder / "customall.bmp"), linux = readFile(testData() / "pattern-jpg-all.bmp");
    // The loop below indexes both files by the size of one, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(ours.size(), linux.size());
    int largest = 0;
    double total = 0;
    // The pixels begin after 14 bytes of file header and 40 of information header; the headers are
    // left out of the difference and of the mean.
    for (std::size_t i = 54; i < ours.size(); ++i) {
        // The bytes pass through `unsigned char` because `char` may be signed: FF against 01 must
        // differ by 254, and would differ by 2 if FF were read as -1.
        const int difference = std::abs(int(static_cast<unsigned char>(ours[i])) - int(static_cast<unsigned char>(linux[i])));
        largest = std::max(largest, difference);
        total += difference;
    }
    const double mean = total / double(ours.size() - 54);
    std::printf("difference from Linux's preview of the JPEG: at most %d of 255, %.2f on average\n", largest, mean);
    RecordProperty("jpeg_largest_difference", largest);
    // libjpeg decodes this one at a quarter of its size, WIC whole: they part most at
    // the sharp edges between blocks of colour (25 here), little elsewhere.
    EXPECT_LE(largest, 32);
    EXPECT_LE(mean, 1.0);
}

// The pattern written by the system's own encoder, 24 bits a pixel.
bool encodePattern(const fs::path& path, REFGUID container, int width, int height)
{
    // COM has to be initialised on this thread before the factory can be created.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    std::vector<BYTE> pixels;
    // Rows are padded to a multiple of four bytes: a width of 15 takes 45 bytes and gets 48, while
    // a width of 16 takes 48 and stays there.
    const UINT stride = (3 * static_cast<UINT>(width) + 3) / 4 * 4;
    pixels.resize(std::size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto rgb = pattern::patternRgb(width, height, x, y);
            BYTE* p = pixels.data() + std::size_t(stride) * y + 3 * x;
            // The format stores blue first, so the red, green and blue of `patternRgb` are written
            // in reverse.
            p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
        }
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // The chain stops at its first failure and leaves the later pointers null. `SetPixelFormat`
    // may replace the format with one the encoder prefers, so it is compared afterwards: other
    // pixels than 24-bit BGR would be misread from this buffer. The frame is committed before its
    // encoder.
    const bool written =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
        IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
        SUCCEEDED(frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()), pixels.data())) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    // The objects must go before `CoUninitialize`, and a failed chain leaves some of them null.
    // Letting go of the stream also closes the file, which the program is to open next.
    for (IUnknown* object : std::initializer_list<IUnknown*>{frame, encoder, stream, factory})
        if (object)
            object->Release();
    CoUninitialize();
    return written;
}

// A TIFF and a BMP of the pattern, written by the system's encoders, make the set its
// PNG makes: the pixels are the same.
TEST_F(SetMaker, ReadsTiffAndBmpAsItReadsPng)
{
    struct Case {
        const char* name;
        GUID container;
    };
    const Case cases[] = {{"pattern.tif", GUID_ContainerFormatTiff}, {"pattern.bmp", GUID_ContainerFormatBmp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(encodePattern(dir / c.name, c.container, pattern::kPatternWidth, pattern::kPatternHeight));
        // The second row finds the first row's set in the folder, so `--force` is needed.
        const Outcome run = runWithPipes(makeCustom(), L"--force " + quoted(dir / c.name) + L" " + quoted(folder));
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(pattern::fingerprint(setIn(folder)), pattern::kPatternSet);
    }
}

// A top-level window of the process with this title, waited for.
HWND windowOf(DWORD process, const std::wstring& title)
{
    // The callback is a plain function pointer and can capture nothing, so what it looks for and
    // what it finds travel through its LPARAM in this struct.
    struct Search {
        DWORD process;
        const std::wstring* title;
        HWND found;
    } search = {process, &title, nullptr};
    // Up to 600 looks, 100 ms apart, give the window about a minute to appear; after that the
    // result is null and the caller's assertion fails.
    for (int attempt = 0; attempt < 600 && !search.found; ++attempt) {
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t text[256] = {};
                GetWindowTextW(window, text, 256);
                // The owner is compared because another process may have a window with the same
                // title, and visibility because a window can exist before it is shown. The title
                // must match in full.
                if (owner == s->process && IsWindowVisible(window) && *s->title == text) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return search.found;
}

// The first visible edit field among the window's children: the dialog's file name.
HWND fileNameField(HWND dialog)
{
    HWND found = nullptr;
    // `EnumChildWindows` also visits the children of children, so an edit field nested inside
    // another control is found.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t kind[32] = {};
            GetClassNameW(child, kind, 32);
            if (_wcsicmp(kind, L"Edit") == 0 && IsWindowVisible(child)) {
                *reinterpret_cast<HWND*>(data) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The text of a message box, then the box answered.
std::string answer(HWND box, int button)
{
    wchar_t text[1024] = {};
    // The text is read from the child control with the id 0xffff, and before the answer, since the
    // answer closes the box.
    GetDlgItemTextW(box, 0xffff, text, 1024);
    // Posted, not sent, so that the test does not wait inside the call for whatever the program
    // does after the box.
    PostMessageW(box, WM_COMMAND, button, 0);
    return utf8Of(text);
}

// Started alone from the game's folder, as the Start menu's "Свой рисунок" starts it: the
// file dialog, then the set in the program's folder and a box that says so; again, a
// question before the set is replaced.
TEST_F(SetMaker, AsksForThePictureInTheFileDialog)
{
    const fs::path program = folder / "sdvigayki-make-custom.exe";
    // Started without a target, the program writes beside itself, so a copy in the test's own
    // folder keeps the build's folder clear of sets.
    fs::copy_file(makeCustom(), program);
    const fs::path picture = dir / "photo.png";
    writeFile(picture, pattern::patternPng(pattern::kPatternWidth, pattern::kPatternHeight));

    // The first pass finds no set; the second finds the one the first made, and must therefore be
    // asked before it is replaced.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "with the set there" : "first");
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        std::wstring line = quoted(program);
        // No picture is named, so the dialog has to ask for one. The current directory is `dir`,
        // not the game folder, so a set written by the current directory would miss `folder` and
        // fail the last check.
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup, &process));

        const HWND dialog = windowOf(process.dwProcessId, L"Свой рисунок: выберите фотографию для игры");
        ASSERT_TRUE(dialog);
        const HWND field = fileNameField(dialog);
        ASSERT_TRUE(field);
        // Sent, so that the name is in the field before OK is pressed. The OK is posted, as
        // handling it can lead on to further boxes that wait for this test.
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picture.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);

        if (again) {
            const HWND question = windowOf(process.dwProcessId, L"Свой рисунок");
            ASSERT_TRUE(question);
            EXPECT_EQ(answer(question, IDYES),
                      "В папке игры уже есть набор рисунков «Пользователя».\n\nЗаменить его новым?");
            // The question and the closing box have the same title. Unless the question has gone
            // first, for which up to 10 seconds are allowed, the next search could find it again.
            for (int attempt = 0; attempt < 100 && IsWindow(question); ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const HWND box = windowOf(process.dwProcessId, L"Свой рисунок");
        ASSERT_TRUE(box);
        const std::string text = answer(box, IDOK);
        // `rfind` from position 0 can match only at the start, so this tests the beginning of the
        // text; the folder's path, which differs from run to run, comes after it.
        EXPECT_EQ(text.rfind("Набор рисунков «Пользователя» записан в папку игры ", 0), 0u) << text;
        EXPECT_NE(text.find(utf8Of(folder.filename().wstring())), std::string::npos) << text;

        // The exit code means something only once the process has ended. `code` starts at 1 so
        // that a failed query cannot pass for success.
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(pattern::fingerprint(setIn(folder)), pattern::kPatternSet);
    }
}

// A photo dropped on the program, as Explorer starts it: no console, the picture its one
// argument; the set goes into the program's folder, whatever the current one.
TEST_F(SetMaker, TakesAPhotoDroppedOnIt)
{
    const fs::path program = folder / "sdvigayki-make-custom.exe";
    fs::copy_file(makeCustom(), program);
    const fs::path picture = dir / "dropped.png";
    writeFile(picture, pattern::patternPng(pattern::kPatternWidth, pattern::kPatternHeight));

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The picture is the only argument: no target folder is named, so the program has to choose
    // one.
    std::wstring line = quoted(program) + L" " + quoted(picture);
    // `DETACHED_PROCESS` gives the child no console, so the result is awaited in a message box,
    // not in piped output as in `runWithPipes`. The current directory is again not the game
    // folder.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, dir.c_str(),
                               &startup, &process));
    const HWND box = windowOf(process.dwProcessId, L"Свой рисунок");
    ASSERT_TRUE(box);
    const std::string text = answer(box, IDOK);
    EXPECT_EQ(text.rfind("Набор рисунков «Пользователя» записан в папку игры ", 0), 0u) << text;
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(pattern::fingerprint(setIn(folder)), pattern::kPatternSet);
}

}  // namespace
