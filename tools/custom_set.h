// Makes the player's own picture set from any picture: fifteen 50 × 50 pieces and a preview.
// Standard C++: each system supplies only openPicture and gameFolder.
#pragma once

#include "tools/picture_square.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace customset {

// The command's exit codes, also listed in its --help.
enum class Exit : int {
    Written = 0,
    Usage = 2,        // wrong options or arguments
    Unreadable = 3,   // the picture cannot be read
    TooSmall = 4,     // the picture is under 16 × 16
    SetExists = 5,    // a set is already there and --force is not given
    CannotWrite = 6,  // the folder is missing, not a folder, or cannot be written
    Incomplete = 7,   // the picture is cut short or damaged: it does not decode completely
    TooLarge = 8,     // decoding the picture would take more than kDecodeLimit bytes
};

// A failure with its English and Russian texts (UTF-8); what() is the English one.
class SetError : public std::runtime_error {
public:
    SetError(Exit code, const std::string& english, const std::string& russian);
    const char* what() const noexcept override { return m_english.c_str(); }
    Exit code() const noexcept { return m_code; }
    const std::string& english() const { return m_english; }
    const std::string& russian() const { return m_russian; }

private:
    Exit m_code;
    std::string m_english;
    std::string m_russian;
};

constexpr int kMinimumSide = 16;
// What a decoder that holds the whole picture may take.
constexpr std::int64_t kDecodeLimit = std::int64_t(1) << 30;

// The failures every decoder reports alike.
SetError unreadable(const std::string& fileName, const std::string& reason);
SetError notAPicture(const std::string& fileName);
SetError incomplete(const std::string& fileName);
SetError damaged(const std::string& fileName, const std::string& reason);
// Throws TooLarge when bytes exceed kDecodeLimit.
void checkDecodeSize(const std::string& fileName, int width, int height, std::int64_t bytes);

// Whether the file holds its whole picture, walked by the lengths of its parts without
// decoding: a JPEG up to its end-of-image marker (data after it is not the picture's), a
// PNG up to its IEND chunk. Other files are taken as they are.
bool jpegComplete(const std::string& path, bool* progressive = nullptr);
bool pngComplete(const std::string& path);

// An opened picture: its header read, its pixels not yet decoded.
class Picture {
public:
    virtual ~Picture() = default;
    // The size as shown, turned as its orientation says.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Decodes the centred square, scaled to kSide × kSide and turned for display.
    virtual Square square() = 0;
};

// Opens a picture of any format this system reads. Throws SetError Unreadable,
// Incomplete or TooLarge. Defined by each system.
std::unique_ptr<Picture> openPicture(const std::string& fileName);

// The player's own game folder, where the game is started and the set goes by default:
// on Linux $XDG_DATA_HOME/sdvigayki when that is an absolute path, else
// $HOME/.local/share/sdvigayki; on Windows the program's own folder. Empty when there is
// none. Defined by each system.
std::string gameFolder();

// What writing a set does to the folder, so that a test can make one step fail.
// Paths are UTF-8. Each operation throws Failure, with the system's reason, except remove.
class FolderOps {
public:
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& reason) : std::runtime_error(reason) {}
    };

    virtual ~FolderOps() = default;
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
std::string checkFolder(const std::string& folder, bool force);

// Writes the whole set into folder, or nothing: the files go to temporary names first and
// are renamed into place together; on a failure what was there stays. SIGINT, SIGTERM and
// SIGHUP meanwhile undo the set first, then take their course. Checks the folder as
// checkFolder does. Returns the folder's absolute path.
std::string writeSet(const Square& square, const std::string& folder, bool force, FolderOps& ops);

// The command line without the program name, UTF-8; returns the exit code. Every check
// that can refuse runs before the picture is decoded.
int makeCustom(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, FolderOps& ops);

// The picture's set made into folder: what makeCustom does once the arguments are read.
// Returns the absolute folder; throws SetError.
std::string makeSet(const std::string& picture, const std::string& folder, bool force, FolderOps& ops);

}  // namespace customset
