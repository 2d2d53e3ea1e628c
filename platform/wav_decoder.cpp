// Checks a WAV file's RIFF structure, decodes its samples, and mixes and resamples them to
// the output format. Only the ADPCM codecs are left to SDL.
#include "platform/wav_decoder.h"

#include "platform/exception.h"
#include "platform/media_player_sdl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform::detail {

namespace {

constexpr std::uint16_t kPcm = 0x0001;
constexpr std::uint16_t kMsAdpcm = 0x0002;
constexpr std::uint16_t kFloat = 0x0003;
constexpr std::uint16_t kALaw = 0x0006;
constexpr std::uint16_t kMuLaw = 0x0007;
constexpr std::uint16_t kImaAdpcm = 0x0011;
constexpr std::uint16_t kExtensible = 0xFFFE;

constexpr std::uint32_t kMinRate = 4000;
constexpr std::uint32_t kMaxRate = 384000;
constexpr unsigned kMaxChannels = 8;
constexpr std::size_t kMaxFormatSize = 1024;  // the largest real one, MS ADPCM's, has 50 bytes

// Samples of the file's own format, all channels counted; bounds the decoding buffers.
constexpr std::uint64_t kMaxSamples =
    std::uint64_t{kMaxSeconds} * kOutputRate * kOutputChannels;

// The part of KSDATAFORMAT_SUBTYPE_* after the format tag.
constexpr unsigned char kSubtypeTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Left and right weights of each channel, by channel count, in the WAV order (front
// left, front right, centre, LFE, back left, back right, side left, side right, with
// 3 channels as 2.1 and 5 as 4.1). The same downmix SDL's converter applies, so files
// of more than two channels sound as they did when SDL mixed them.
struct Stereo {
    float left;
    float right;
};
constexpr Stereo kDownmix[kMaxChannels + 1][kMaxChannels] = {
    {},
    {{1.0f, 1.0f}},
    {{1.0f, 0.0f}, {0.0f, 1.0f}},
    {{0.8f, 0.0f}, {0.0f, 0.8f}, {0.2f, 0.2f}},
    {{0.421f, 0.0f}, {0.0f, 0.421f}, {0.359f, 0.22f}, {0.22f, 0.359f}},
    {{0.374222f, 0.0f}, {0.0f, 0.374222f}, {0.111111f, 0.111111f}, {0.319111f, 0.195556f},
     {0.195556f, 0.319111f}},
    {{0.294545f, 0.0f}, {0.0f, 0.294545f}, {0.208182f, 0.208182f}, {0.090909f, 0.090909f},
     {0.251818f, 0.154545f}, {0.154545f, 0.251818f}},
    {{0.247385f, 0.0f}, {0.0f, 0.247385f}, {0.174462f, 0.174462f}, {0.076923f, 0.076923f},
     {0.174462f, 0.174462f}, {0.226154f, 0.100615f}, {0.100615f, 0.226154f}},
    {{0.211867f, 0.0f}, {0.0f, 0.211867f}, {0.150267f, 0.150267f}, {0.066667f, 0.066667f},
     {0.181067f, 0.111067f}, {0.111067f, 0.181067f}, {0.194133f, 0.085867f},
     {0.085867f, 0.194133f}},
};

[[noreturn]] void notPlayable()
{
    throw EMCIDeviceError(kNotPlayable);
}

using Bytes = std::span<const std::byte>;

unsigned u8(Bytes b, std::size_t at)
{
    return std::to_integer<unsigned>(b[at]);
}

std::uint16_t u16(Bytes b, std::size_t at)
{
    return static_cast<std::uint16_t>(u8(b, at) | u8(b, at + 1) << 8);
}

std::uint32_t u32(Bytes b, std::size_t at)
{
    return std::uint32_t{u16(b, at)} | std::uint32_t{u16(b, at + 2)} << 16;
}

std::uint64_t u64(Bytes b, std::size_t at)
{
    return std::uint64_t{u32(b, at)} | std::uint64_t{u32(b, at + 4)} << 32;
}

bool hasId(Bytes b, std::size_t at, const char* id)
{
    return std::memcmp(b.data() + at, id, 4) == 0;
}

struct Chunks {
    Bytes fmt;
    Bytes data;
};

// Every chunk must lie inside the file: a length that runs past the end is a cut or
// lying file. The RIFF length itself is often wrong in the wild and is not trusted.
Chunks findChunks(Bytes file)
{
    if (file.size() < 12 || !hasId(file, 0, "RIFF") || !hasId(file, 8, "WAVE"))
        notPlayable();
    bool haveFmt = false;
    bool haveData = false;
    Chunks chunks;
    std::size_t at = 12;
    while (file.size() - at >= 8 && !(haveFmt && haveData)) {
        const std::size_t length = u32(file, at + 4);
        const std::size_t body = at + 8;
        if (length > file.size() - body)
            notPlayable();
        if (!haveFmt && hasId(file, at, "fmt ")) {
            chunks.fmt = file.subspan(body, length);
            haveFmt = true;
        } else if (!haveData && hasId(file, at, "data")) {
            chunks.data = file.subspan(body, length);
            haveData = true;
        }
        at = std::min(file.size(), body + length + (length & 1));  // odd chunks are padded
    }
    if (!haveFmt || !haveData)
        notPlayable();
    return chunks;
}

struct Format {
    std::uint16_t tag;  // the subformat's, for WAVE_FORMAT_EXTENSIBLE
    unsigned channels;
    std::uint32_t rate;
    unsigned bits;
};

// Refuses what the decoders would take badly or what would decode into more than kMaxSeconds.
Format checkFormat(Bytes fmt, std::size_t dataSize)
{
    if (fmt.size() < 16 || fmt.size() > kMaxFormatSize)
        notPlayable();
    Format format{u16(fmt, 0), u16(fmt, 2), u32(fmt, 4), u16(fmt, 14)};
    const unsigned blockAlign = u16(fmt, 12);
    const unsigned extraSize = fmt.size() >= 18 ? u16(fmt, 16) : 0;
    if (fmt.size() >= 18 && extraSize > fmt.size() - 18)
        notPlayable();
    if (format.tag == kExtensible) {
        if (extraSize < 22 || std::memcmp(fmt.data() + 28, kSubtypeTail, 12) != 0 ||
            u16(fmt, 26) != 0)
            notPlayable();
        format.tag = u16(fmt, 24);
    }
    const unsigned channels = format.channels;
    const std::uint32_t rate = format.rate;
    const unsigned bits = format.bits;
    if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate)
        notPlayable();

    std::uint64_t frames = 0;
    switch (format.tag) {
    case kPcm:
    case kFloat:
    case kALaw:
    case kMuLaw: {
        const bool bitsFit = format.tag == kPcm ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                             : format.tag == kFloat ? bits == 32 || bits == 64
                                                    : bits == 8;
        // The block size must divide the frame size; a companded file has one frame a block.
        const bool blocksFit = blockAlign != 0 && channels * bits % (blockAlign * 8) == 0 &&
                               ((format.tag != kALaw && format.tag != kMuLaw) || blockAlign == channels);
        if (!bitsFit || !blocksFit)
            notPlayable();
        frames = dataSize / (bits / 8 * channels);
        break;
    }
    case kImaAdpcm:
    case kMsAdpcm: {
        // Each block holds a header per channel and then 4-bit samples.
        const unsigned header = (format.tag == kImaAdpcm ? 4 : 7) * channels;
        if (bits != 4 || blockAlign <= header || extraSize < 2)
            notPlayable();
        const std::uint64_t mostPerBlock =
            (blockAlign - header) * 2ull / channels + (format.tag == kImaAdpcm ? 1 : 2);
        const unsigned perBlock = u16(fmt, 18);
        if (perBlock == 0 || perBlock > mostPerBlock)
            notPlayable();
        const std::uint64_t blocks = (dataSize + blockAlign - 1) / blockAlign;
        frames = blocks * perBlock;
        break;
    }
    default:
        notPlayable();
    }
    if (frames * channels > kMaxSamples || frames > std::uint64_t{kMaxSeconds} * rate)
        notPlayable();
    return format;
}

// G.711 expansions to 16-bit values.
int fromMuLaw(unsigned code)
{
    code = ~code & 0xFF;
    const int magnitude = (((static_cast<int>(code & 0x0F) << 3) + 0x84) << (code >> 4 & 7)) - 0x84;
    return code & 0x80 ? -magnitude : magnitude;
}

int fromALaw(unsigned code)
{
    code ^= 0x55;
    const unsigned exponent = code >> 4 & 7;
    const int mantissa = static_cast<int>(code & 0x0F) << 4;
    const int magnitude = exponent == 0 ? mantissa + 8 : (mantissa + 0x108) << (exponent - 1);
    return code & 0x80 ? magnitude : -magnitude;
}

// The frames of a sample format this file decodes itself, each channel in -1..1.
class Samples {
public:
    Samples(Bytes data, const Format& format)
        : m_data(data), m_format(format), m_sampleSize(format.bits / 8),
          m_frameSize(m_sampleSize * format.channels), m_frames(data.size() / m_frameSize)
    {
    }

    std::size_t frames() const { return m_frames; }

    // The frame mixed down (or up, for mono) to the output's two channels.
    Stereo stereo(std::size_t frame) const
    {
        const std::size_t at = frame * m_frameSize;
        if (m_format.channels == 1) {
            const float v = sample(at);
            return {v, v};
        }
        if (m_format.channels == 2)
            return {sample(at), sample(at + m_sampleSize)};
        Stereo mixed{0.0f, 0.0f};
        for (unsigned c = 0; c < m_format.channels; ++c) {
            const float v = sample(at + c * m_sampleSize);
            mixed.left += v * kDownmix[m_format.channels][c].left;
            mixed.right += v * kDownmix[m_format.channels][c].right;
        }
        return mixed;
    }

private:
    float sample(std::size_t at) const
    {
        switch (m_format.tag) {
        case kALaw:
            return static_cast<float>(fromALaw(u8(m_data, at))) / 32768.0f;
        case kMuLaw:
            return static_cast<float>(fromMuLaw(u8(m_data, at))) / 32768.0f;
        case kFloat: {
            double v = 0.0;
            if (m_sampleSize == 4) {
                const std::uint32_t raw = u32(m_data, at);
                float f;
                std::memcpy(&f, &raw, sizeof f);
                v = f;
            } else {
                const std::uint64_t raw = u64(m_data, at);
                std::memcpy(&v, &raw, sizeof v);
            }
            // A NaN would spread through the resampler; an infinity ends as full scale.
            return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, -2.0, 2.0));
        }
        default:
            break;
        }
        switch (m_sampleSize) {
        case 1:
            return (static_cast<float>(u8(m_data, at)) - 128.0f) / 128.0f;
        case 2:
            return static_cast<float>(static_cast<std::int16_t>(u16(m_data, at))) / 32768.0f;
        case 3:  // as the top three bytes of a 32-bit sample
            return fromInt32((std::uint32_t{u16(m_data, at)} << 8) | std::uint32_t{u8(m_data, at + 2)} << 24);
        default:
            return fromInt32(u32(m_data, at));
        }
    }

    static float fromInt32(std::uint32_t raw)
    {
        return static_cast<float>(static_cast<std::int32_t>(raw) / 2147483648.0);
    }

    Bytes m_data;
    Format m_format;
    std::size_t m_sampleSize;
    std::size_t m_frameSize;
    std::size_t m_frames;
};

// Linear interpolation to kOutputRate, which is plenty for short game sounds; the
// last frame is held for the interpolation past it. As many frames as fit whole.
std::vector<float> resample(const Samples& in, std::uint32_t rate)
{
    const std::uint64_t frames = std::uint64_t{in.frames()} * kOutputRate / rate;
    std::vector<float> out;
    out.reserve(frames * kOutputChannels);
    for (std::uint64_t j = 0; j < frames; ++j) {
        const std::uint64_t position = j * rate;
        const std::size_t i = position / kOutputRate;
        const std::uint64_t remainder = position % kOutputRate;
        Stereo v = in.stereo(i);
        if (remainder != 0) {
            const Stereo next = in.stereo(std::min(i + 1, in.frames() - 1));
            const float t = static_cast<float>(remainder) / kOutputRate;
            v.left += (next.left - v.left) * t;
            v.right += (next.right - v.right) * t;
        }
        // Float files and mixes may leave the device's -1..1.
        out.push_back(std::clamp(v.left, -1.0f, 1.0f));
        out.push_back(std::clamp(v.right, -1.0f, 1.0f));
    }
    return out;
}

// SDL reads a minimal file rebuilt from the checked chunks, so no length it sees can lie.
std::vector<Uint8> cleanFile(const Chunks& chunks)
{
    const std::size_t fmtPadded = chunks.fmt.size() + (chunks.fmt.size() & 1);
    const std::size_t total = 12 + 8 + fmtPadded + 8 + chunks.data.size();
    std::vector<Uint8> file(total, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<Uint8>(v >> (8 * i));
    };
    std::memcpy(file.data(), "RIFF", 4);
    put32(4, static_cast<std::uint32_t>(total - 8));
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put32(16, static_cast<std::uint32_t>(chunks.fmt.size()));
    std::memcpy(file.data() + 20, chunks.fmt.data(), chunks.fmt.size());
    const std::size_t data = 20 + fmtPadded;
    std::memcpy(file.data() + data, "data", 4);
    put32(data + 4, static_cast<std::uint32_t>(chunks.data.size()));
    if (!chunks.data.empty())
        std::memcpy(file.data() + data + 8, chunks.data.data(), chunks.data.size());
    return file;
}

struct WavBuffer {
    const SdlFunctions& sdl;
    Uint8* data = nullptr;
    Uint32 size = 0;
    ~WavBuffer() { sdl.freeWav(data); }
};

// SDL's ADPCM decoders give 16-bit samples, which then take the PCM road. Without
// SDL, an ADPCM file is one the player cannot play.
std::vector<float> decodeAdpcm(const Chunks& chunks)
{
    const SdlFunctions* sdl = detail::sdl();
    if (sdl == nullptr)
        notPlayable();
    const std::vector<Uint8> file = cleanFile(chunks);
    SDL_AudioSpec spec{};
    WavBuffer wav{*sdl};
    SDL_RWops* source = sdl->rwFromConstMem(file.data(), static_cast<int>(file.size()));
    if (source == nullptr || sdl->loadWavRw(source, 1, &spec, &wav.data, &wav.size) == nullptr)
        notPlayable();
    if (spec.format != AUDIO_S16LSB || spec.channels == 0 || spec.channels > kMaxChannels ||
        spec.freq <= 0)
        notPlayable();
    const Format decoded{kPcm, spec.channels, static_cast<std::uint32_t>(spec.freq), 16};
    return resample(Samples(std::as_bytes(std::span(wav.data, wav.size)), decoded), decoded.rate);
}

}  // namespace

std::vector<float> decodeWav(Bytes bytes)
{
    const Chunks chunks = findChunks(bytes);
    const Format format = checkFormat(chunks.fmt, chunks.data.size());
    if (format.tag == kImaAdpcm || format.tag == kMsAdpcm)
        return decodeAdpcm(chunks);
    return resample(Samples(chunks.data, format), format.rate);
}

}  // namespace platform::detail
