// The file-system calls with the standard library, for systems where it costs little
// (platform/win32/ has its own: std::filesystem would be most of a static executable).
#include "platform/file_system.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace platform::detail {

namespace {

// Names are UTF-8 throughout; a path made from a plain std::string would be read in the system's
// own narrow encoding, so the bytes go through u8string.
std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

EntryKind entryKind(const std::string& name)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(pathOf(name), error);
    // A failed query counts as no entry, just like a missing name or a dangling link, since status
    // follows links; findFile then searches the folder.
    if (error || !std::filesystem::exists(status))
        return EntryKind::none;
    return std::filesystem::is_directory(status) ? EntryKind::folder : EntryKind::file;
}

std::vector<std::string> fileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error midway ends the loop with
    // the names read so far; increment(error) reports it where ++ would throw.
    for (std::filesystem::directory_iterator entry(pathOf(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from error so that one entry of unknown type doesn't end the listing; such an
        // entry is listed as a file.
        std::error_code typeError;
        if (entry->is_directory(typeError))
            continue;
        const std::u8string name = entry->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

FileBytes readWholeFile(const std::string& name, std::uintmax_t maxSize)
{
    FileBytes result;
    const std::filesystem::path path = pathOf(name);
    std::error_code error;
    // On Linux fopen opens a folder for reading and only the read fails, which would give
    // readError instead of cannotOpen.
    if (std::filesystem::is_directory(path, error)) {
        result.status = FileBytes::Status::cannotOpen;
        return result;
    }
    std::FILE* opened = std::fopen(path.c_str(), "rb");
    if (opened == nullptr) {
        result.status = FileBytes::Status::cannotOpen;
        return result;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        result.status = FileBytes::Status::readError;
        return result;
    }
    // Tested before the resize, so an oversized file costs no memory; exactly maxSize bytes still
    // pass.
    if (size > maxSize) {
        result.status = FileBytes::Status::tooLarge;
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(size));
    // A file that shrank after being measured reads short and leaves no partial bytes; an empty
    // one stays ok.
    if (size != 0 && std::fread(result.bytes.data(), 1, result.bytes.size(), file.get()) != result.bytes.size()) {
        result.status = FileBytes::Status::readError;
        result.bytes.clear();
    }
    return result;
}

// Linux names the program's file at /proc/self/exe; the browser has none.
std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return {};
    // Appending "" keeps a trailing separator: /opt/game/prog gives /opt/game/.
    const std::u8string folder = (program.parent_path() / "").u8string();
    return std::string(folder.begin(), folder.end());
}

}  // namespace platform::detail
