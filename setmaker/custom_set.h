// The set-maker command: makes the player's own picture set from any picture, fifteen
// 50 × 50 pieces and a preview. Standard C++: each system supplies its decoders
// (openPicture, picture.h), gameFolder, systemHelp and FolderOps::createNew.
#pragma once

#include "setmaker/picture.h"

#include <cstdint>
#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace customset {

// The player's own game folder, where the game is started and the set goes by default:
// on Linux $XDG_DATA_HOME/sdvigayki when that is an absolute path, else
// $HOME/.local/share/sdvigayki; on Windows the program's own folder. Empty when there is
// none. Defined by each system.
std::string gameFolder();

// What --help says that differs between systems (UTF-8 lines, each ending in a line
// break). Defined by each system.
struct SystemHelp {
    const char* formatsEnglish;    // the formats read after "JPEG,", up to the square's scaling
    const char* formatsRussian;
    const char* gameFolderEnglish; // the game folder, after "where the game is started:"
    const char* gameFolderRussian;
    const char* memoryEnglish;     // what reading a picture takes
    const char* memoryRussian;
};
const SystemHelp& systemHelp();

// What writing a set does to the folder, so that a test can make one step fail.
// Paths are UTF-8. Each operation throws Failure, with the system's reason, except remove.
class FolderOps {
public:
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& reason) : std::runtime_error(reason) {}
    };

    virtual ~FolderOps() = default;
    // Creates path, which must not exist yet, holding bytes; a file cut short is removed
    // again. The system's part: defined by each system.
    virtual void createNew(const std::string& path, const std::string& bytes);
    // Creates a new, hidden file beside finalPath holding bytes, and returns its path.
    virtual std::string writeTemporary(const std::string& finalPath, const std::string& bytes);
    // Renames from to to, replacing to.
    virtual void move(const std::string& from, const std::string& to);
    virtual void remove(const std::string& path) noexcept;
};

// Checks that the set can go into folder, without writing anything that stays: it is a
// folder, it can be written, and no name of the set is taken unless force. Throws SetError
// SetExists or CannotWrite; errors name the folder as given. Returns the folder's
// absolute path, in the system's own form.
std::string checkFolder(const std::string& folder, bool force, FolderOps& ops);

// Writes the whole set into folder, or nothing: the files go to temporary names first and
// are renamed into place together; on a failure what was there stays. SIGINT, SIGTERM and
// SIGHUP meanwhile undo the set first, then take their course. Checks the folder as
// checkFolder does. Returns the folder's absolute path.
std::string writeSet(const Square& square, const std::string& folder, bool force, FolderOps& ops);

// The command line without the program name, UTF-8; returns the exit code. Every check
// that can refuse runs before the picture is decoded; every failure, whatever its kind,
// ends with its exit code and its two lines of text. progress, when given, is told how
// far the decoding is.
int makeCustom(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, FolderOps& ops,
               Progress* progress = nullptr);

// The picture's set made into folder: what makeCustom does once the arguments are read.
// Returns the absolute folder; throws SetError, or Cancelled when progress does.
std::string makeSet(const std::string& picture, const std::string& folder, bool force, FolderOps& ops,
                    Progress* progress = nullptr);

// Any failure as the SetError the command reports: SetError itself, out of memory (8), a
// file-system error (6), anything else (3, the picture cannot be read).
SetError asSetError(std::exception_ptr failure, const std::string& picture);

// The progress line on a terminal: once a decoding has taken about half a second, one
// line on err, redrawn as it goes and wiped at the end. For a terminal alone: text that
// goes to a file or a pipe would be left in it.
class TerminalProgress : public Progress {
public:
    explicit TerminalProgress(std::ostream& err);
    void advance(double done) override;
    void end() override;

private:
    std::ostream& m_err;
    std::int64_t m_start;
    std::int64_t m_drawn = -1;  // when the line was last drawn, in milliseconds
    int m_percent = -1;
};

}  // namespace customset
