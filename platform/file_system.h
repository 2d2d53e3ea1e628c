// The few file-system calls the readers make, by UTF-8 names on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

enum class EntryKind { none, file, folder };

// What name is: nothing (or nothing that can be reached), a file, or a folder.
EntryKind entryKind(const std::string& name);

// The names of the entries of folder that are not folders, in no particular order; none
// when the folder cannot be read.
std::vector<std::string> fileNamesIn(const std::string& folder);

struct FileBytes {
    enum class Status { ok, cannotOpen, tooLarge, readError };
    Status status = Status::ok;
    std::vector<std::byte> bytes;
};

// The whole of the file name, unless it holds more than maxSize bytes (tooLarge, and
// nothing is read). A folder is cannotOpen: some systems open one as a file.
FileBytes readWholeFile(const std::string& name, std::uintmax_t maxSize);

// The folder the running program's file lies in, UTF-8, with its final separator; empty
// where the system does not say.
std::string programFolder();

}  // namespace platform::detail
