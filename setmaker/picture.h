// What a decoder of the set maker needs, and all it needs: the picture it opens, the
// failures it reports, and the bound on the memory it may take. No decoder sees the
// command (custom_set.h).
#pragma once

#include "setmaker/picture_square.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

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

}  // namespace customset
