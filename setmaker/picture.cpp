// The set maker's decoders' kit: the failures they report and the walks that tell a whole
// file from one cut short.
#include "setmaker/picture.h"
#include "setmaker/text.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace customset {

using namespace detail;

SetError::SetError(Exit code, const std::string& english, const std::string& russian)
    : std::runtime_error(english), m_code(code), m_english(english), m_russian(russian)
{
}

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

void checkDecodeSize(const std::string& fileName, int width, int height, std::int64_t bytes)
{
    if (bytes <= kDecodeLimit)
        return;
    const std::string text = sizeText(width, height);
    const std::string need = std::to_string((bytes + (1 << 20) - 1) >> 20);
    const std::string limit = std::to_string(kDecodeLimit >> 20);
    throw SetError(Exit::TooLarge,
                   "the picture " + quoted(fileName) + " is " + text + " pixels, too large to decode: it would take " +
                       need + " MiB of memory, and this command takes at most " + limit + " MiB",
                   "рисунок " + guillemets(fileName) + " размером " + text + " пикселей слишком велик: на его чтение нужно " +
                       need + " МиБ памяти, а эта команда берёт не больше " + limit + " МиБ");
}

namespace {

// Reads a file front to back in blocks, so that a large photo is never held whole.
class Scanner {
public:
    explicit Scanner(const std::string& path) : m_file(pathOf(path), std::ios::binary), m_block(64 * 1024) {}

    // The next byte, or -1 at the end.
    int next()
    {
        if (m_at == m_size && !fill())
            return -1;
        return m_block[m_at++];
    }

    // False when the file ends first.
    bool skip(std::int64_t count)
    {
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
        m_file.read(reinterpret_cast<char*>(m_block.data()), static_cast<std::streamsize>(m_block.size()));
        m_size = static_cast<std::size_t>(m_file.gcount());
        m_at = 0;
        return m_size > 0;
    }

    std::ifstream m_file;
    std::vector<unsigned char> m_block;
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

bool jpegComplete(const std::string& path, bool* progressive)
{
    Scanner in(path);
    if (progressive)
        *progressive = false;
    if (in.next() != 0xff || in.next() != 0xd8)
        return false;
    for (;;) {
        if (!in.pastNextFF())
            return false;
        int marker = in.next();
        while (marker == 0xff)
            marker = in.next();
        if (marker < 0)
            return false;
        if (standsAlone(marker))
            continue;
        if (marker == 0xd9)
            return true;
        if (progressive && (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce))
            *progressive = true;
        const std::int64_t length = in.number(2);
        if (length < 2 || !in.skip(length - 2))
            return false;
    }
}

bool pngComplete(const std::string& path)
{
    Scanner in(path);
    if (!in.skip(8))
        return false;
    for (;;) {
        const std::int64_t length = in.number(4);
        const std::int64_t type = in.number(4);
        if (length < 0 || type < 0)
            return false;
        if (type == 0x49454e44)  // IEND
            return true;
        if (!in.skip(length + 4))  // the data and its CRC
            return false;
    }
}

}  // namespace customset
