// Checks a WAV file's RIFF structure, decodes its samples (PCM, float, G.711, IMA and MS
// ADPCM), and mixes and resamples them to the output format.
#include "platform/wav_decoder.h"

#include "platform/exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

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
// 3 channels as 2.1 and 5 as 4.1): the weights of SDL's converter, so a file of more than
// two channels sounds the same on every system.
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

int s16(Bytes b, std::size_t at)
{
    return static_cast<std::int16_t>(u16(b, at));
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
    // ADPCM only.
    unsigned blockAlign = 0;
    unsigned perBlock = 0;  // frames in a whole block
    Bytes coefficients;     // MS ADPCM's predictor pairs, 4 bytes each
};

// The predictors every MS ADPCM file lists first; a file may add its own after them.
constexpr int kMsPredictors[7][2] = {{256, 0}, {512, -256}, {0, 0},      {192, 64},
                                     {240, 0}, {460, -208}, {392, -232}};

// The block header per channel: IMA's first sample and step index, MS's predictor, step
// and first two samples.
unsigned adpcmHeaderSize(const Format& format)
{
    return (format.tag == kImaAdpcm ? 4 : 7) * format.channels;
}

// Frames of an ADPCM block of `size` bytes, which only the last block may fall short of;
// a frame some of whose channels are cut off is left out, and so is a block cut in its header.
std::size_t adpcmFrames(const Format& format, std::size_t size)
{
    const std::size_t header = adpcmHeaderSize(format);
    if (size >= format.blockAlign)
        return format.perBlock;
    if (size < header)
        return 0;
    const std::size_t body = size - header;
    if (format.tag == kMsAdpcm)
        return 2 + body * 2 / format.channels;
    // IMA: each channel's samples in turn come in 4-byte words of 8.
    const std::size_t group = 4 * format.channels;
    const std::size_t lastChannelHas = std::max<std::size_t>(body % group, group - 4) - (group - 4);
    return 1 + body / group * 8 + lastChannelHas * 2;
}

// Refuses what the decoders would take badly or what would decode into more than kMaxSeconds.
Format checkFormat(Bytes fmt, std::size_t dataSize)
{
    if (fmt.size() < 16 || fmt.size() > kMaxFormatSize)
        notPlayable();
    Format format{u16(fmt, 0), u16(fmt, 2), u32(fmt, 4), u16(fmt, 14), 0, 0, {}};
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
        format.blockAlign = blockAlign;
        const unsigned header = adpcmHeaderSize(format);
        if (bits != 4 || blockAlign <= header || extraSize < 2)
            notPlayable();
        const unsigned body = blockAlign - header;
        if (format.tag == kImaAdpcm && body % (4 * channels) != 0)
            notPlayable();  // IMA's samples come in whole words per channel
        // The block size fixes the samples a block holds; a count that says otherwise
        // would play a part of the sound, or read past the block.
        format.perBlock = (format.tag == kImaAdpcm ? 1 : 2) + body * 2 / channels;
        if (u16(fmt, 18) != format.perBlock)
            notPlayable();
        if (format.tag == kMsAdpcm) {
            const unsigned predictors = extraSize >= 4 ? u16(fmt, 20) : 0;
            if (predictors < 7 || extraSize < 4 + 4 * predictors)
                notPlayable();
            format.coefficients = fmt.subspan(22, 4 * predictors);
            for (unsigned i = 0; i < 7; ++i) {
                if (s16(format.coefficients, 4 * i) != kMsPredictors[i][0] ||
                    s16(format.coefficients, 4 * i + 2) != kMsPredictors[i][1])
                    notPlayable();
            }
        }
        const std::uint64_t blocks = (dataSize + blockAlign - 1) / blockAlign;
        frames = blocks * format.perBlock;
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
// Each frame is read once: the loop keeps the two the output falls between.
static_assert(kOutputChannels == 2, "the output is stereo");
std::vector<float> resample(const Samples& in, std::uint32_t rate)
{
    const std::uint64_t frames = std::uint64_t{in.frames()} * kOutputRate / rate;
    if (frames == 0)
        return {};
    const std::size_t last = in.frames() - 1;
    std::vector<float> out(frames * kOutputChannels);
    std::size_t i = 0;             // the frame at or before the output's position,
    std::uint64_t remainder = 0;  // and how far past it, in kOutputRate-ths of a frame
    Stereo current = in.stereo(0);
    Stereo next = in.stereo(std::min<std::size_t>(1, last));
    for (std::uint64_t j = 0; j < frames; ++j) {
        Stereo v = current;
        if (remainder != 0) {
            const float t = static_cast<float>(remainder) / kOutputRate;
            v.left += (next.left - v.left) * t;
            v.right += (next.right - v.right) * t;
        }
        // Float files and mixes may leave the device's -1..1.
        out[2 * j] = std::clamp(v.left, -1.0f, 1.0f);
        out[2 * j + 1] = std::clamp(v.right, -1.0f, 1.0f);
        remainder += rate;
        const std::uint64_t step = remainder / kOutputRate;
        remainder %= kOutputRate;
        if (step != 0 && j + 1 < frames) {
            i += step;
            current = step == 1 ? next : in.stereo(i);
            next = in.stereo(std::min(i + 1, last));
        }
    }
    return out;
}

// ADPCM decodes to 16-bit PCM, little-endian as in a PCM file, which then takes the PCM road.
class Pcm16 {
public:
    Pcm16(std::size_t frames, unsigned channels) : m_channels(channels), m_bytes(frames * channels * 2) {}

    void set(std::size_t frame, unsigned channel, int sample)
    {
        const std::size_t at = (frame * m_channels + channel) * 2;
        m_bytes[at] = static_cast<std::byte>(sample & 0xFF);
        m_bytes[at + 1] = static_cast<std::byte>(sample >> 8 & 0xFF);
    }
    Bytes bytes() const { return m_bytes; }

private:
    unsigned m_channels;
    std::vector<std::byte> m_bytes;
};

int clampToInt16(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -32768, 32767));
}

constexpr int kImaIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kImaSteps[] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaLastIndex = 88;
static_assert(std::size(kImaSteps) == kImaLastIndex + 1);

struct ImaChannel {
    int sample;
    int index;

    // The difference is summed from halved steps, as encoders compute it, not multiplied.
    int next(unsigned code)
    {
        const int step = kImaSteps[index];
        int difference = step >> 3;
        if (code & 4)
            difference += step;
        if (code & 2)
            difference += step >> 1;
        if (code & 1)
            difference += step >> 2;
        sample = clampToInt16(code & 8 ? sample - difference : sample + difference);
        index = std::clamp(index + kImaIndexChange[code], 0, kImaLastIndex);
        return sample;
    }
};

// Per block: each channel's first sample and step index, then words of 8 samples, one
// word per channel in turn, the low nibble of each byte first.
void decodeImaBlock(Bytes block, std::size_t frames, const Format& format, Pcm16& out, std::size_t first)
{
    const unsigned channels = format.channels;
    std::array<ImaChannel, kMaxChannels> state{};
    for (unsigned c = 0; c < channels; ++c) {
        // An index beyond the table is taken as its last, as decoders commonly do.
        state[c] = {s16(block, 4 * c), std::min<int>(u8(block, 4 * c + 2), kImaLastIndex)};
        out.set(first, c, state[c].sample);
    }
    for (std::size_t frame = 1; frame < frames; ++frame) {
        const std::size_t k = frame - 1;
        for (unsigned c = 0; c < channels; ++c) {
            const std::size_t at = 4 * channels * (1 + k / 8) + 4 * c + k % 8 / 2;
            const unsigned byte = u8(block, at);
            out.set(first + frame, c, state[c].next(k % 2 == 0 ? byte & 0x0F : byte >> 4));
        }
    }
}

constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                   768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMsMinStep = 16;
constexpr int kMsMaxStep = 0xFFFF;  // the step is a 16-bit value

struct MsChannel {
    int coefficient1;
    int coefficient2;
    int step;
    int sample1;  // the latest sample
    int sample2;  // the one before

    int next(unsigned code)
    {
        const std::int64_t predicted =
            (std::int64_t{sample1} * coefficient1 + std::int64_t{sample2} * coefficient2) / 256;
        const int error = code >= 8 ? static_cast<int>(code) - 16 : static_cast<int>(code);
        const int sample = clampToInt16(predicted + std::int64_t{error} * step);
        step = std::clamp(kMsAdaptation[code] * step / 256, kMsMinStep, kMsMaxStep);
        sample2 = sample1;
        sample1 = sample;
        return sample;
    }
};

// Per block: each channel's predictor, then step, then two samples, the later one first;
// then 4-bit codes across the channels in turn, the high nibble of each byte first.
void decodeMsBlock(Bytes block, std::size_t frames, const Format& format, Pcm16& out, std::size_t first)
{
    const unsigned channels = format.channels;
    std::array<MsChannel, kMaxChannels> state{};
    for (unsigned c = 0; c < channels; ++c) {
        const std::size_t predictor = u8(block, c);
        if (predictor >= format.coefficients.size() / 4)
            notPlayable();
        state[c] = {s16(format.coefficients, 4 * predictor), s16(format.coefficients, 4 * predictor + 2),
                    s16(block, channels + 2 * c), s16(block, 3 * channels + 2 * c),
                    s16(block, 5 * channels + 2 * c)};
        out.set(first, c, state[c].sample2);
        out.set(first + 1, c, state[c].sample1);
    }
    for (std::size_t frame = 2; frame < frames; ++frame) {
        for (unsigned c = 0; c < channels; ++c) {
            const std::size_t code = (frame - 2) * channels + c;
            const unsigned byte = u8(block, 7 * channels + code / 2);
            out.set(first + frame, c, state[c].next(code % 2 == 0 ? byte >> 4 : byte & 0x0F));
        }
    }
}

Pcm16 decodeAdpcm(Bytes data, const Format& format)
{
    std::size_t frames = 0;
    for (std::size_t at = 0; at < data.size(); at += format.blockAlign)
        frames += adpcmFrames(format, data.size() - at);
    Pcm16 out(frames, format.channels);
    std::size_t first = 0;
    for (std::size_t at = 0; at < data.size(); at += format.blockAlign) {
        const Bytes block = data.subspan(at, std::min<std::size_t>(format.blockAlign, data.size() - at));
        const std::size_t blockFrames = adpcmFrames(format, block.size());
        if (blockFrames == 0)
            break;
        if (format.tag == kImaAdpcm)
            decodeImaBlock(block, blockFrames, format, out, first);
        else
            decodeMsBlock(block, blockFrames, format, out, first);
        first += blockFrames;
    }
    return out;
}

}  // namespace

std::vector<float> decodeWav(Bytes bytes)
{
    const Chunks chunks = findChunks(bytes);
    const Format format = checkFormat(chunks.fmt, chunks.data.size());
    if (format.tag == kImaAdpcm || format.tag == kMsAdpcm) {
        const Pcm16 pcm = decodeAdpcm(chunks.data, format);
        return resample(Samples(pcm.bytes(), {kPcm, format.channels, format.rate, 16, 0, 0, {}}), format.rate);
    }
    return resample(Samples(chunks.data, format), format.rate);
}

}  // namespace platform::detail
