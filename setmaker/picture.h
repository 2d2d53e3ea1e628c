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

SetError tooLarge(const std::string& fileName, int width, int height, std::int64_t bytes);
// The failure for anything else that stopped a decoder: out of memory is TooLarge.
SetError outOfMemory(const std::string& fileName);

// What a JPEG's or a PNG's headers say, walked by the lengths of its parts without
// decoding. complete: the file holds its whole picture, a JPEG up to its end-of-image
// marker (data after it is not the picture's), a PNG up to its IEND chunk.
struct JpegLayout {
    bool complete = false;
    bool framed = false;       // a frame header (SOF) was found
    int marker = 0;            // the frame's marker, 0xc0 … 0xcf
    int precision = 0;         // bits a sample
    int width = 0;
    int height = 0;
    int components = 0;
    int scans = 0;             // start-of-scan markers up to the end
    // The decoder's coefficients of the whole picture, 16 bits each, as libjpeg holds
    // them for a progressive JPEG or one of several scans.
    std::int64_t coefficientBytes = 0;
    bool progressive() const { return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce; }
    bool lossless() const { return marker == 0xc3 || marker == 0xc7 || marker == 0xcb || marker == 0xcf; }
    bool heldWhole() const { return progressive() || scans > 1; }
};
JpegLayout jpegLayout(const std::string& path);

struct PngLayout {
    bool complete = false;
    bool headed = false;       // an IHDR chunk came first
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
    // The bytes of one stored row (without its filter byte).
    std::int64_t rowBytes() const;
};
PngLayout pngLayout(const std::string& path);

// The refusals every system makes from a JPEG's or a PNG's headers alone, before anything
// is decoded, in this order: too large (8) from what the header asks for, held against
// the bytes decoding it takes on this system; a kind of JPEG no decoder here reads (3);
// cut short (7). bytesNeeded is the system's own estimate.
void checkJpegHeader(const std::string& fileName, const JpegLayout& layout, std::int64_t bytesNeeded);
void checkPngHeader(const std::string& fileName, const PngLayout& layout, std::int64_t bytesNeeded);

class Progress;

// Walks the entropy-coded data of a sequential JPEG with Huffman codes (the kind cameras
// write), decoding every code but no pixel: throws damaged (7) at a bad code, a scan that
// ends early at a marker, or a restart marker out of place, and incomplete at the file's
// end. For a decoder that reports none of these itself. Other kinds of JPEG pass.
void checkJpegData(const std::string& fileName, Progress& progress);

// How far a long decoding is: the share of the picture decoded, from 0 to 1, now and then.
// A decoder calls it at least every few rows; it throws (Cancelled) to stop the decoding.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void advance(double done) = 0;
    // The decoding is over, however it ended.
    virtual void end() {}
};

// What stops a decoding its player cancelled; nothing is written.
struct Cancelled {};

// An opened picture: its header read, its pixels not yet decoded.
class Picture {
public:
    virtual ~Picture() = default;
    // The size as shown, turned as its orientation says.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Decodes the picture whole, telling progress how far it is, and gives its centred
    // square, scaled to kSide × kSide and turned for display. Throws SetError, or
    // whatever progress throws.
    virtual Square square(Progress& progress) = 0;
    Square square();
};

// Opens a picture of any format this system reads. Throws SetError Unreadable,
// Incomplete or TooLarge. Defined by each system.
std::unique_ptr<Picture> openPicture(const std::string& fileName);

}  // namespace customset
