// Checks a WAV file's RIFF structure, lets SDL decode it, and converts it to the output format.
#include "platform/wav_decoder.h"

#include "platform/exception.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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

// Samples of the file's own format, all channels counted; bounds SDL's decoding buffer.
constexpr std::uint64_t kMaxSamples =
    std::uint64_t{kMaxSeconds} * kOutputRate * kOutputChannels;

// The part of KSDATAFORMAT_SUBTYPE_* after the format tag.
constexpr unsigned char kSubtypeTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

[[noreturn]] void notPlayable()
{
    throw EMCIDeviceError(kNotPlayable);
}

using Bytes = std::span<const std::byte>;

std::uint16_t u16(Bytes b, std::size_t at)
{
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) |
                                      std::to_integer<unsigned>(b[at + 1]) << 8);
}

std::uint32_t u32(Bytes b, std::size_t at)
{
    return std::uint32_t{u16(b, at)} | std::uint32_t{u16(b, at + 2)} << 16;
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

// Refuses what SDL would take badly or what would decode into more than kMaxSeconds.
void checkFormat(Bytes fmt, std::size_t dataSize)
{
    if (fmt.size() < 16 || fmt.size() > kMaxFormatSize)
        notPlayable();
    std::uint16_t tag = u16(fmt, 0);
    const unsigned channels = u16(fmt, 2);
    const std::uint32_t rate = u32(fmt, 4);
    const unsigned blockAlign = u16(fmt, 12);
    const unsigned bits = u16(fmt, 14);
    const unsigned extraSize = fmt.size() >= 18 ? u16(fmt, 16) : 0;
    if (fmt.size() >= 18 && extraSize > fmt.size() - 18)
        notPlayable();
    if (tag == kExtensible) {
        if (extraSize < 22 || std::memcmp(fmt.data() + 28, kSubtypeTail, 12) != 0 ||
            u16(fmt, 26) != 0)
            notPlayable();
        tag = u16(fmt, 24);
    }
    if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate)
        notPlayable();

    std::uint64_t frames = 0;
    switch (tag) {
    case kPcm:
    case kFloat:
    case kALaw:
    case kMuLaw: {
        const bool bitsFit = tag == kPcm     ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                             : tag == kFloat ? bits == 32
                                             : bits == 8;
        if (!bitsFit)
            notPlayable();
        frames = dataSize / (bits / 8 * channels);
        break;
    }
    case kImaAdpcm:
    case kMsAdpcm: {
        // Each block holds a header per channel and then 4-bit samples.
        const unsigned header = (tag == kImaAdpcm ? 4 : 7) * channels;
        if (bits != 4 || blockAlign <= header || extraSize < 2)
            notPlayable();
        const std::uint64_t mostPerBlock =
            (blockAlign - header) * 2ull / channels + (tag == kImaAdpcm ? 1 : 2);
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
    Uint8* data = nullptr;
    Uint32 size = 0;
    ~WavBuffer() { SDL_FreeWAV(data); }
};

}  // namespace

std::vector<float> decodeWav(Bytes bytes)
{
    const Chunks chunks = findChunks(bytes);
    checkFormat(chunks.fmt, chunks.data.size());
    std::vector<Uint8> file = cleanFile(chunks);

    SDL_AudioSpec spec{};
    WavBuffer wav;
    SDL_RWops* source = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (source == nullptr ||
        SDL_LoadWAV_RW(source, 1, &spec, &wav.data, &wav.size) == nullptr)
        notPlayable();
    file = {};

    // One conversion of the whole sound: the resampler then sees no seams.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                          kOutputChannels, kOutputRate) < 0)
        notPlayable();
    const std::size_t frameSize = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    cvt.len = static_cast<int>(wav.size / frameSize * frameSize);
    if (cvt.len == 0)
        return {};  // a sound without samples plays nothing
    std::vector<Uint8> buffer(static_cast<std::size_t>(cvt.len) * cvt.len_mult);
    std::copy_n(wav.data, cvt.len, buffer.data());
    cvt.buf = buffer.data();
    if (SDL_ConvertAudio(&cvt) != 0)
        notPlayable();
    std::vector<float> out(static_cast<std::size_t>(cvt.len_cvt) / sizeof(float) /
                           kOutputChannels * kOutputChannels);
    if (!out.empty())
        std::memcpy(out.data(), buffer.data(), out.size() * sizeof(float));
    // The resampler overshoots on steep edges; the device takes -1..1.
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
    return out;
}

}  // namespace platform::detail
