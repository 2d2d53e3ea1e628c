// For the tests: WAV files built byte by byte, little-endian, as the format lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wavtest {

// Little-endian bytes of a file under construction.
class Le {
public:
    Le& u8(std::uint64_t v) { m_bytes.push_back(static_cast<char>(v & 0xFF)); return *this; }
    Le& u16(std::uint64_t v) { return u8(v).u8(v >> 8); }
    Le& u24(std::uint64_t v) { return u16(v).u8(v >> 16); }
    Le& u32(std::uint64_t v) { return u16(v).u16(v >> 16); }
    Le& s16(std::int64_t v) { return u16(static_cast<std::uint64_t>(v)); }
    Le& id(const char* fourcc) { m_bytes.append(fourcc, 4); return *this; }
    Le& raw(const std::string& bytes) { m_bytes += bytes; return *this; }
    Le& zeros(std::size_t n) { m_bytes.append(n, '\0'); return *this; }
    operator std::string() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A chunk: its id, its size, its body and the pad byte an odd size takes.
inline std::string chunk(const char* id, const std::string& body)
{
    Le c;
    c.id(id).u32(body.size()).raw(body);
    if (body.size() % 2 != 0)
        c.u8(0);
    return c;
}

inline std::string riffWave(const std::string& chunks)
{
    return Le().id("RIFF").u32(4 + chunks.size()).id("WAVE").raw(chunks);
}

// The fmt chunk's body; extra, when given, follows its size as the extension.
inline std::string fmtBody(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned blockAlign,
                           const std::string& extra = {})
{
    Le f;
    f.u16(tag).u16(channels).u32(rate).u32(std::uint64_t{rate} * blockAlign).u16(blockAlign).u16(bits);
    if (!extra.empty())
        f.u16(extra.size()).raw(extra);
    return f;
}

inline std::string wav(const std::string& fmt, const std::string& data)
{
    return riffWave(chunk("fmt ", fmt) + chunk("data", data));
}

}  // namespace wavtest
