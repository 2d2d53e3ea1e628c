// The set maker's decoders' kit: the failures they report and the walks that tell a whole
// file from one cut short.
#include "setmaker/picture.h"
#include "setmaker/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace customset {

using namespace detail;

// The English text goes to the base class, so what() gives English; the Russian one is reached
// through this class's own member.
SetError::SetError(Exit code, const std::string& english, const std::string& russian)
    : std::runtime_error(english), m_code(code), m_english(english), m_russian(russian)
{
}

// Builds the error and leaves the throwing to the caller. The reason goes untranslated into both
// texts.
SetError unreadable(const std::string& fileName, const std::string& reason)
{
    return SetError(Exit::Unreadable, "cannot read the picture " + quoted(fileName) + ": " + reason,
                    "не удаётся прочитать рисунок " + guillemets(fileName) + ": " + reason);
}

SetError notAPicture(const std::string& fileName)
{
    return SetError(Exit::Unreadable,
                    quoted(fileName) + " is not a picture of a format this command reads (JPEG, PNG, GIF, BMP, TIFF …)",
                    guillemets(fileName) + " — не рисунок в формате, который читает эта команда (JPEG, PNG, GIF, BMP, TIFF …)");
}

SetError incomplete(const std::string& fileName)
{
    // Shares its exit code with damaged(), so a caller that sees the code alone cannot tell a cut
    // file from one that does not decode.
    return SetError(Exit::Incomplete,
                    "the picture " + quoted(fileName) + " is cut short: the file ends before the picture does",
                    "рисунок " + guillemets(fileName) + " обрезан: файл кончается раньше рисунка");
}

SetError damaged(const std::string& fileName, const std::string& reason)
{
    return SetError(Exit::Incomplete,
                    "the picture " + quoted(fileName) + " is damaged: its data does not decode (" + reason + ")",
                    "рисунок " + guillemets(fileName) + " повреждён: его данные не читаются (" + reason + ")");
}

SetError tooLarge(const std::string& fileName, int width, int height, std::int64_t bytes)
{
    const std::string text = sizeText(width, height);
    // Rounds up to whole MiB, so a need just over the limit does not print as equal to it: 1048576
    // bytes give 1 and 1048577 give 2.
    const std::string need = std::to_string((bytes + (1 << 20) - 1) >> 20);
    const std::string limit = std::to_string(kDecodeLimit >> 20);
    return SetError(Exit::TooLarge,
                    "the picture " + quoted(fileName) + " is " + text + " pixels, too large to decode: it would take " +
                        need + " MiB of memory, and this command takes at most " + limit + " MiB",
                    "рисунок " + guillemets(fileName) + " размером " + text + " пикселей слишком велик: на его чтение нужно " +
                        need + " МиБ памяти, а эта команда берёт не больше " + limit + " МиБ");
}

void checkDecodeSize(const std::string& fileName, int width, int height, std::int64_t bytes)
{
    // A need of exactly kDecodeLimit passes; the width and height serve the message alone.
    if (bytes > kDecodeLimit)
        throw tooLarge(fileName, width, height, bytes);
}

SetError outOfMemory(const std::string& fileName)
{
    // For memory that runs out in spite of the estimate; it has the exit code of tooLarge() but
    // names no sizes.
    return SetError(Exit::TooLarge,
                    "the picture " + quoted(fileName) + " is too large to decode: there is not enough memory",
                    "рисунок " + guillemets(fileName) + " слишком велик: на его чтение не хватает памяти");
}

namespace {

// Reads a file front to back in blocks, so that a large photo is never held whole.
class Scanner {
public:
    // A file that does not open is not reported here: the first fill() gets no bytes, and the
    // scanner behaves as on an empty file.
    explicit Scanner(const std::string& path) : m_file(pathOf(path), std::ios::binary), m_block(64 * 1024) {}

    // The next byte, or -1 at the end.
    int next()
    {
        if (m_at == m_size && !fill())
            return -1;
        // The block holds unsigned bytes, so 0xFF comes back as 255 and cannot be mistaken for the
        // -1 of the end.
        return m_block[m_at++];
    }

    // False when the file ends first.
    bool skip(std::int64_t count)
    {
        // Uses up what is left of each block before reading the next. With 100 bytes left and 150
        // to skip, 100 are dropped, a block is read, and m_at ends at 50. A skip that ends exactly
        // at the file's end succeeds; the next read is the one that fails.
        while (count > std::int64_t(m_size - m_at)) {
            count -= std::int64_t(m_size - m_at);
            if (!fill())
                return false;
        }
        m_at += static_cast<std::size_t>(count);
        return true;
    }

    // Moves past the next 0xFF byte; false when there is none.
    bool pastNextFF()
    {
        for (;;) {
            const unsigned char* from = m_block.data() + m_at;
            // At the end of a block the length is 0, memchr finds nothing, and the next block is
            // read. On success the position is just after the 0xFF, at what may be a marker's
            // code.
            if (const void* ff = std::memchr(from, 0xff, m_size - m_at)) {
                m_at += static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - from) + 1;
                return true;
            }
            if (!fill())
                return false;
        }
    }

    // A big-endian number of count bytes, or -1 at the end.
    std::int64_t number(int count)
    {
        // The 64-bit value keeps four bytes positive, so 0xFFFFFFFF stays apart from -1. Bytes
        // read before the end was met are not given back.
        std::int64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const int byte = next();
            if (byte < 0)
                return -1;
            value = value << 8 | byte;
        }
        return value;
    }

private:
    bool fill()
    {
        // The last block is usually short: read() then sets the stream's fail state, but gcount()
        // still tells how many bytes came. Later calls get 0, so the end, once met, stays.
        m_file.read(reinterpret_cast<char*>(m_block.data()), static_cast<std::streamsize>(m_block.size()));
        m_size = static_cast<std::size_t>(m_file.gcount());
        m_at = 0;
        return m_size > 0;
    }

    std::ifstream m_file;
    std::vector<unsigned char> m_block;
    // Bytes of m_block that hold file data; m_at is the next one to hand out and does not pass
    // m_size. Both start at 0, so the first call fills the block.
    std::size_t m_size = 0;
    std::size_t m_at = 0;
};

// The markers of a JPEG that stand alone, without a length: TEM, the restarts, and the
// 0x00 that follows a 0xFF inside the compressed data.
bool standsAlone(int marker)
{
    return marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

}  // namespace

// Walks the markers up to the end-of-image one without decoding. Each early return leaves complete
// unset, and that is how a file cut short is told; what was learnt of the frame before then stays
// in the result.
JpegLayout jpegLayout(const std::string& path)
{
    JpegLayout layout;
    Scanner in(path);
    if (in.next() != 0xff || in.next() != 0xd8)
        return layout;
    for (;;) {
        if (!in.pastNextFF())
            return layout;
        // The format lets a marker be preceded by extra 0xFF bytes, so a run of them is passed
        // over before the code is taken.
        int marker = in.next();
        while (marker == 0xff)
            marker = in.next();
        if (marker < 0)
            return layout;
        // This also carries the walk through compressed data: stuffed zeros and restarts are
        // passed here until a marker with a segment, or the end of the image, turns up.
        if (standsAlone(marker))
            continue;
        if (marker == 0xd9) {
            layout.complete = true;
            return layout;
        }
        // The length counts its own two bytes, so less than 2 is malformed; the -1 of the file's
        // end falls under the same test.
        const std::int64_t length = in.number(2);
        if (length < 2)
            return layout;
        std::int64_t read = 0;
        // The range 0xC0 to 0xCF holds the frame headers, save 0xC4 (Huffman tables), 0xC8
        // (reserved) and 0xCC (arithmetic conditioning).
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // The first frame header counts and later ones are skipped. A length of 8 is the two
        // length bytes and the six fixed ones read below.
        if (frame && !layout.framed && length >= 8) {
            layout.framed = true;
            layout.marker = marker;
            layout.precision = in.next();
            layout.height = static_cast<int>(in.number(2));
            layout.width = static_cast<int>(in.number(2));
            layout.components = in.next();
            read = 6;
            int sampling[4][2] = {};
            int maxH = 1, maxV = 1;
            const int described = std::min(4, std::max(0, layout.components));
            // read counts the bytes taken from the segment, so a component count larger than the
            // segment holds does not lead into the next one, and the skip below stays exact.
            for (int c = 0; c < described && read + 3 <= length - 2; ++c, read += 3) {
                in.next();
                const int factors = in.next();
                in.next();
                // One byte holds both factors, the horizontal in the high four bits: 0x21 is 2
                // across and 1 down.
                sampling[c][0] = std::max(1, factors >> 4);
                sampling[c][1] = std::max(1, factors & 15);
                maxH = std::max(maxH, sampling[c][0]);
                maxV = std::max(maxV, sampling[c][1]);
            }
            for (int c = 0; c < described; ++c) {
                const std::int64_t h = sampling[c][0], v = sampling[c][1];
                // The component's size in blocks of 8 by 8, rounded up, then raised to a multiple
                // of its factors, at 64 two-byte coefficients a block. For 4000 by 3000 with
                // factors 2x2, 1x1, 1x1, the first has 500 by 375 blocks, raised to 376 down, or
                // 24064000 bytes; the others have 250 by 188, or 6016000 each: 36096000 in all.
                std::int64_t across = (std::int64_t(layout.width) * h + 8 * maxH - 1) / (8 * maxH);
                std::int64_t down = (std::int64_t(layout.height) * v + 8 * maxV - 1) / (8 * maxV);
                across = (across + h - 1) / h * h;
                down = (down + v - 1) / v * v;
                layout.coefficientBytes += across * down * 64 * 2;
            }
            if (layout.width < 0 || layout.height < 0 || layout.precision < 0 || layout.components < 0)
                return layout;
        } else if (marker == 0xda) {
            ++layout.scans;
        }
        // Skipping by length keeps 0xFF bytes inside a segment from passing for markers; an
        // embedded thumbnail has an end-of-image marker of its own, which would otherwise end the
        // walk early.
        if (!in.skip(length - 2 - read))
            return layout;
    }
}

// The bytes of one row of packed samples, without the filter byte that PNG puts before each row.
// Grey (0) and palette (3) have one channel. Ten pixels of 1 bit take (10 + 7) / 8 = 2 bytes; ten
// of 8-bit RGB take (240 + 7) / 8 = 30.
std::int64_t PngLayout::rowBytes() const
{
    int channels = 1;
    switch (colourType) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
    }
    return (width * channels * bitDepth + 7) / 8;
}

// Goes from chunk to chunk by their lengths, checking neither the signature's bytes nor the CRCs.
// As in jpegLayout(), an early return leaves complete unset.
PngLayout pngLayout(const std::string& path)
{
    PngLayout layout;
    Scanner in(path);
    if (!in.skip(8))
        return layout;
    for (bool first = true;; first = false) {
        const std::int64_t length = in.number(4);
        const std::int64_t type = in.number(4);
        if (length < 0 || type < 0)
            return layout;
        // The type alone settles it: the CRC that follows IEND is not asked for.
        if (type == 0x49454e44) {  // IEND
            layout.complete = true;
            return layout;
        }
        std::int64_t read = 0;
        // IHDR counts only as the first chunk. Its 13 bytes are two 4-byte sides and five single
        // bytes, of which the compression and filter methods are read and dropped.
        if (first && type == 0x49484452 && length >= 13) {  // IHDR
            layout.headed = true;
            layout.width = in.number(4);
            layout.height = in.number(4);
            layout.bitDepth = in.next();
            layout.colourType = in.next();
            in.next();
            in.next();
            layout.interlaced = in.next() == 1;
            read = 13;
            if (layout.width < 0 || layout.height < 0 || layout.bitDepth < 0)
                return layout;
        }
        if (!in.skip(length - read + 4))  // the data and its CRC
            return layout;
    }
}

// The order decides which error a file with several troubles gets: size first, then kind, then
// sample depth, and being cut short last. A file cut before its frame header has only the last
// test to fail.
void checkJpegHeader(const std::string& fileName, const JpegLayout& layout, std::int64_t bytesNeeded)
{
    if (layout.framed) {
        checkDecodeSize(fileName, layout.width, layout.height, bytesNeeded);
        if (layout.lossless()) {
            throw SetError(Exit::Unreadable,
                           "cannot read the picture " + quoted(fileName) +
                               ": it is a lossless JPEG, a kind this command does not read",
                           "не удаётся прочитать рисунок " + guillemets(fileName) +
                               ": это JPEG без потерь, такие эта команда не читает");
        }
        if (layout.precision != 8) {
            const std::string bits = std::to_string(layout.precision);
            throw SetError(Exit::Unreadable,
                           "cannot read the picture " + quoted(fileName) + ": its samples have " + bits +
                               " bits, and this command reads JPEGs of 8 bits",
                           "не удаётся прочитать рисунок " + guillemets(fileName) + ": в нём " + bits +
                               " бит на отсчёт, а эта команда читает JPEG с 8 битами");
        }
    }
    if (!layout.complete)
        throw incomplete(fileName);
}

void checkPngHeader(const std::string& fileName, const PngLayout& layout, std::int64_t bytesNeeded)
{
    if (layout.headed) {
        // A PNG side is read as four unsigned bytes and may exceed an int, so it is clamped for
        // the message. The verdict rests on bytesNeeded, which is not clamped.
        const auto side = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, 0x7fffffff)); };
        checkDecodeSize(fileName, side(layout.width), side(layout.height), bytesNeeded);
    }
    if (!layout.complete)
        throw incomplete(fileName);
}

namespace {

// A Huffman table as the JPEG format defines it: for each code length, the largest code
// of that length and where its values start.
struct Huffman {
    // Set once a table has been read; checkJpegData() refuses a scan that names a table still
    // unset, whose zeroed codes would decode to nonsense.
    bool defined = false;
    std::int32_t maxCode[18] = {};
    std::int32_t valueAt[17] = {};
    std::int32_t minCode[17] = {};
    unsigned char values[256] = {};
};

// The bits of a scan's data, 0xFF 0x00 read as 0xFF; a marker ends them.
class ScanBits {
public:
    // Holds a reference and reads on from the scanner's position, so the scanner must outlive it
    // and must not be moved by others during a scan.
    explicit ScanBits(Scanner& in) : m_in(in) {}

    // The next bit; after a marker or the file's end, zeros, with hitMarker or ended set.
    int bit()
    {
        if (m_count == 0) {
            m_byte = nextByte();
            m_count = 8;
        }
        // Bits come from the highest down: 0xA0 gives 1, 0, 1 and then zeros. A byte is fetched
        // only when one of its bits is wanted, so data that ends exactly before a marker does not
        // set hitMarker.
        --m_count;
        return (m_byte >> m_count) & 1;
    }
    // Up to 32 bits would not fit an int; the callers here ask for at most 15.
    int bits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    // At a restart: the bits left are padding, and the marker comes next.
    int takeMarker()
    {
        m_count = 0;
        if (m_marker < 0) {
            int byte = m_in.next();
            if (byte != 0xff)
                return byte < 0 ? -1 : -2;
            while (byte == 0xff)
                byte = m_in.next();
            m_marker = byte;
        }
        const int marker = m_marker;
        m_marker = -1;
        return marker;
    }
    bool hitMarker() const { return m_marker >= 0; }
    bool ended() const { return m_ended; }

private:
    int nextByte()
    {
        // Zeros go on until takeMarker() clears the marker, so a unit being decoded can run to its
        // end and the caller may check once a unit instead of at each bit.
        if (m_marker >= 0 || m_ended)
            return 0;
        const int byte = m_in.next();
        if (byte < 0) {
            m_ended = true;
            return 0;
        }
        if (byte != 0xff)
            return byte;
        int next = m_in.next();
        while (next == 0xff)
            next = m_in.next();
        if (next == 0x00)
            return 0xff;
        if (next < 0)
            m_ended = true;
        else
            m_marker = next;
        return 0;
    }

    Scanner& m_in;
    int m_byte = 0;
    int m_count = 0;
    int m_marker = -1;
    bool m_ended = false;
};

// Why a JPEG's data does not decode; empty while it does.
struct DataFault {
    std::string reason;
    bool cutShort = false;
};

// Lengthens the code a bit at a time until it fits under the largest of its length. With two codes
// of 2 bits and one of 3 (00, 01, 100), the bits 100 pass 1 > -1 and 2 > 1, then 4 meets
// maxCode[3] = 4 and gives values[2 + 4 - 4]. The result is -1 when 16 bits match no code.
int decodeHuffman(ScanBits& in, const Huffman& table)
{
    std::int32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        code = code << 1 | in.bit();
        if (code <= table.maxCode[length])
            return table.values[(table.valueAt[length] + code - table.minCode[length]) & 0xff];
    }
    return -1;
}

}  // namespace

// Walks the file as jpegLayout() does, but also decodes each sequential scan's Huffman codes,
// dropping the values, to find data that breaks off or makes no sense. Trouble is thrown as
// incomplete() or damaged(); a file without the JPEG start, or with another kind of frame, returns
// quietly.
void checkJpegData(const std::string& fileName, Progress& progress)
{
    Scanner in(fileName);
    if (in.next() != 0xff || in.next() != 0xd8)
        return;
    // The first index is 0 for DC and 1 for AC tables, the second the table's number. Tables stay
    // from one scan to the next until a new definition replaces them.
    Huffman tables[2][4];
    struct Component {
        int id = 0, h = 1, v = 1;
    };
    std::vector<Component> components;
    int width = 0, height = 0, maxH = 1, maxV = 1;
    std::int64_t restartInterval = 0;
    bool sequential = false;
    const auto fault = [&](const std::string& reason) { throw damaged(fileName, reason); };
    for (;;) {
        if (!in.pastNextFF())
            throw incomplete(fileName);
        int marker = in.next();
        while (marker == 0xff)
            marker = in.next();
        if (marker < 0)
            throw incomplete(fileName);
        if (standsAlone(marker))
            continue;
        if (marker == 0xd9)
            return;
        const std::int64_t length = in.number(2);
        if (length < 2)
            throw incomplete(fileName);
        std::int64_t left = length - 2;
        // Keeps left equal to what remains of the segment, which the skip at the foot of the loop
        // relies on.
        const auto byte = [&] {
            --left;
            const int value = in.next();
            if (value < 0)
                throw incomplete(fileName);
            return value;
        };
        if (marker == 0xc0 || marker == 0xc1) {
            sequential = true;
            byte();
            height = byte() << 8;
            height |= byte();
            width = byte() << 8;
            width |= byte();
            const int count = byte();
            components.clear();
            for (int c = 0; c < count && left >= 3; ++c) {
                Component component;
                component.id = byte();
                const int factors = byte();
                byte();
                component.h = std::max(1, factors >> 4);
                component.v = std::max(1, factors & 15);
                maxH = std::max(maxH, component.h);
                maxV = std::max(maxV, component.v);
                components.push_back(component);
            }
        } else if (marker >= 0xc2 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            return;  // progressive, lossless or arithmetic: the decoder's own report alone
        } else if (marker == 0xc4) {
            // One segment may hold several tables, each a kind byte, 16 counts and then the
            // values.
            while (left > 17) {
                const int kind = byte();
                Huffman& table = tables[(kind >> 4) & 1][kind & 3];
                int counts[17] = {};
                int total = 0;
                for (int l = 1; l <= 16; ++l)
                    total += counts[l] = byte();
                // The first test keeps the values inside their array of 256, the second inside the
                // segment.
                if (total > 256 || total > left)
                    fault("bad Huffman table");
                for (int i = 0; i < total; ++i)
                    table.values[i] = static_cast<unsigned char>(byte());
                // Codes of one length are consecutive, and the next length starts at the following
                // code doubled. Counts of 2 for length 2 and 1 for length 3 give codes 0 to 1,
                // then 4. A length without codes gets -1, which no code can be under.
                std::int32_t code = 0;
                int at = 0;
                for (int l = 1; l <= 16; ++l) {
                    table.valueAt[l] = at;
                    table.minCode[l] = code;
                    code += counts[l];
                    at += counts[l];
                    table.maxCode[l] = counts[l] ? code - 1 : -1;
                    code <<= 1;
                }
                table.defined = true;
            }
        } else if (marker == 0xdd && left >= 2) {
            // Counted in units of the scan; 0 means no restarts. It holds for later scans until
            // another such segment.
            restartInterval = byte() << 8;
            restartInterval |= byte();
        } else if (marker == 0xda && sequential) {
            const int count = byte();
            struct Coded {
                const Component* component;
                const Huffman* dc;
                const Huffman* ac;
            };
            std::vector<Coded> coded;
            for (int c = 0; c < count; ++c) {
                const int id = byte(), selectors = byte();
                const auto found = std::find_if(components.begin(), components.end(),
                                                [id](const Component& k) { return k.id == id; });
                const Huffman& dc = tables[0][(selectors >> 4) & 3];
                const Huffman& ac = tables[1][selectors & 3];
                // fault() throws, so the lines below may rely on found and on both tables.
                if (found == components.end() || !dc.defined || !ac.defined)
                    fault("a scan without its component or its Huffman tables");
                coded.push_back({&*found, &dc, &ac});
            }
            // Passes the rest of the scan header; the compressed data begins at the very next
            // byte.
            if (!in.skip(left))
                throw incomplete(fileName);
            left = 0;
            // The units of the scan: one block of its component when it has one, else
            // each component's blocks of a minimum coded unit.
            std::int64_t across = 0, down = 0;
            if (coded.size() == 1) {
                const Component& c = *coded[0].component;
                // A component alone in its scan has just the blocks its own samples need: width
                // 100 with factor 1 of 2 is 50 samples, or 7 blocks. Scans of several components
                // count whole units of 8 * maxH pixels instead, padded at the edges.
                across = ((std::int64_t(width) * c.h + maxH - 1) / maxH + 7) / 8;
                down = ((std::int64_t(height) * c.v + maxV - 1) / maxV + 7) / 8;
            } else {
                across = (width + 8 * maxH - 1) / (8 * maxH);
                down = (height + 8 * maxV - 1) / (8 * maxV);
            }
            ScanBits bits(in);
            const std::int64_t units = across * down;
            for (std::int64_t unit = 0; unit < units; ++unit) {
                if (restartInterval > 0 && unit > 0 && unit % restartInterval == 0) {
                    // Restart markers cycle through eight codes. With an interval of 4, 0xD0 is
                    // due before unit 4, 0xD1 before unit 8, and 0xD0 again before unit 36.
                    const int expected = 0xd0 + static_cast<int>((unit / restartInterval - 1) % 8);
                    const int found = bits.takeMarker();
                    if (found == -1)
                        throw incomplete(fileName);
                    if (found != expected)
                        fault("Corrupt JPEG data: a restart marker out of place");
                }
                for (const Coded& c : coded) {
                    const int blocks = coded.size() == 1 ? 1 : c.component->h * c.component->v;
                    for (int b = 0; b < blocks; ++b) {
                        // The DC code is the number of extra bits that follow. The bits must be
                        // read to stay in step, though their value is not used.
                        const int size = decodeHuffman(bits, *c.dc);
                        if (size < 0 || size > 11)
                            fault("Corrupt JPEG data: bad Huffman code");
                        bits.bits(size);
                        // k is the next coefficient of the block. A code holds a run of zeros and
                        // a bit count: at k = 1, 0x53 skips five, reads 3 bits and leaves k = 7.
                        // 0xF0 skips sixteen, and 0x00 ends the block.
                        for (int k = 1; k < 64;) {
                            const int rs = decodeHuffman(bits, *c.ac);
                            if (rs < 0)
                                fault("Corrupt JPEG data: bad Huffman code");
                            const int run = rs >> 4, magnitude = rs & 15;
                            if (magnitude == 0) {
                                if (run != 15)
                                    break;
                                k += 16;
                            } else {
                                k += run;
                                bits.bits(magnitude);
                                ++k;
                            }
                            // Exactly 64 means the last coefficient was coded; more means a run
                            // went past the block.
                            if (k > 64)
                                fault("Corrupt JPEG data: bad Huffman code");
                        }
                    }
                }
                if (bits.ended())
                    throw incomplete(fileName);
                // The unit asked for bits beyond a marker, so the scan holds fewer units than the
                // frame's size calls for.
                if (bits.hitMarker())
                    fault("Corrupt JPEG data: premature end of data segment");
                // Reports at the first unit and then every 4096th, as a share of this scan and not
                // of the file.
                if (unit % 4096 == 0)
                    progress.advance(double(unit) / double(units));
            }
            // The marker that ended the scan, when the last unit's bits reached it, is the
            // walk's next one.
            if (bits.hitMarker()) {
                const int next = bits.takeMarker();
                if (next == 0xd9)
                    return;
            }
            continue;
        }
        if (!in.skip(left))
            throw incomplete(fileName);
    }
}

// Runs the overload that takes a Progress with one that ignores its reports; the object is local,
// which suffices as it is needed just for this call.
Square Picture::square()
{
    struct Silent : Progress {
        void advance(double) override {}
    } silent;
    return square(silent);
}

}  // namespace customset
