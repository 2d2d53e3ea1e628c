// The file-system calls over the Windows API with UTF-16 names. The standard library's
// std::filesystem would do, but it drags iostreams and locales into a static executable
// and more than doubles it.
#include "platform/file_system.h"

#include "platform/win32/utf16.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace platform::detail {

namespace {

// unique_ptr skips its deleter only for null, while CreateFileW reports failure as
// INVALID_HANDLE_VALUE, so a handle is checked before it is wrapped. Search handles need FindClose
// and don't belong in here.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

}  // namespace

// Any failure to read the attributes gives none, so a name that exists but can't be queried looks
// the same as a missing one.
EntryKind entryKind(const std::string& name)
{
    std::wstring wide;
    if (name.empty() || !widenName(name, wide))
        return EntryKind::none;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::none;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
}

// Gives bare names without the folder, in the order the file system returns them.
std::vector<std::string> fileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::wstring pattern;
    if (!widenName(folder, pattern))
        return names;
    // "C:\a" becomes "C:\a\*". An empty folder stays "*", the current directory; a separator added
    // there would search the root of the drive.
    if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // This also drops the "." and ".." entries.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(narrow(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

FileBytes readWholeFile(const std::string& name, std::uintmax_t maxSize)
{
    FileBytes result;
    std::wstring wide;
    if (name.empty() || !widenName(name, wide)) {
        result.status = FileBytes::Status::cannotOpen;
        return result;
    }
    // A folder cannot be opened this way (it would need FILE_FLAG_BACKUP_SEMANTICS).
    const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        result.status = FileBytes::Status::cannotOpen;
        return result;
    }
    const Handle file(opened);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
        result.status = FileBytes::Status::readError;
        return result;
    }
    // Checked before the resize, so maxSize also bounds the allocation.
    if (static_cast<std::uintmax_t>(size.QuadPart) > maxSize) {
        result.status = FileBytes::Status::tooLarge;
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        // ReadFile counts in a DWORD, so the minimum is taken in size_t before the cast: 2.5 GiB
        // goes in reads of 1, 1 and 0.5 GiB.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(result.bytes.size() - done, 1u << 30));
        DWORD read = 0;
        // At the end of the file ReadFile succeeds with 0 bytes; if the file shrank after its size
        // was taken, the loop would otherwise never end.
        if (!ReadFile(file.get(), result.bytes.data() + done, wanted, &read, nullptr) || read == 0) {
            result.status = FileBytes::Status::readError;
            result.bytes.clear();
            return result;
        }
        done += read;
    }
    return result;
}

std::string programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A cut path returns the full buffer size: with 260 characters, 259 fits and 260 means
        // another round with 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // a longer path than MAX_PATH comes cut to the buffer
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    // The separator is kept, so "C:\Games\a.exe" gives "C:\Games\" and a file name can be appended
    // directly.
    return slash == std::wstring::npos ? std::string() : narrow(path.substr(0, slash + 1));
}

}  // namespace platform::detail
