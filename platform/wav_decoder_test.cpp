// WAV decoding: the flavours and what they decode to, ADPCM sample by sample, resampling,
// the files refused, and reading a sound file by name.
#include "platform/wav_decoder.h"

#include "platform/exception.h"
#include "platform/sound_file.h"
#include "tests/support/mci_error.h"
#include "tests/support/wav_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace wavtest;
using platform::detail::kCannotOpenFile;
using platform::detail::kFileNotFound;
using platform::detail::kNotPlayable;
using platform::detail::kOutputRate;

// The levels most fixtures hold on their channels: left, then right.
constexpr double kLeft = 0.5;
constexpr double kRight = -0.25;

double level(unsigned channel)
{
    return channel == 0 ? kLeft : kRight;
}

// Integer PCM (8-bit unsigned, wider signed) or float, each channel at its level.
std::string pcmData(unsigned bits, bool isFloat, unsigned channels, int frames)
{
    Le d;
    for (int i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            const double v = level(c);
            if (isFloat && bits == 64) {
                std::uint64_t u;
                std::memcpy(&u, &v, 8);
                d.u32(u).u32(u >> 32);
            } else if (isFloat) {
                const float f = static_cast<float>(v);
                std::uint32_t u;
                std::memcpy(&u, &f, 4);
                d.u32(u);
            } else if (bits == 8) {
                d.u8(static_cast<std::uint64_t>(128 + v * 128));
            } else {
                const auto s = static_cast<std::int64_t>(std::ldexp(v, static_cast<int>(bits) - 1));
                const auto u = static_cast<std::uint64_t>(s);
                if (bits == 16)
                    d.u16(u);
                else if (bits == 24)
                    d.u24(u);
                else
                    d.u32(u);
            }
        }
    }
    return d;
}

std::string pcmWav(unsigned bits, unsigned channels, unsigned rate, int frames)
{
    return wav(fmtBody(1, channels, rate, bits, channels * bits / 8),
               pcmData(bits, false, channels, frames));
}

std::string floatWav(unsigned bits, unsigned channels, int frames)
{
    return wav(fmtBody(3, channels, 48000, bits, channels * bits / 8),
               pcmData(bits, true, channels, frames));
}

// 48 stereo frames of 32-bit float at these levels.
std::string floatFrames(float left, float right)
{
    Le d;
    for (int i = 0; i < 48; ++i)
        for (const float f : {left, right}) {
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            d.u32(u);
        }
    return wav(fmtBody(3, 2, 48000, 32, 8), d);
}

// 48 stereo frames of 8-bit A-law (tag 6) or µ-law (tag 7) with these codes.
std::string companded(unsigned tag, unsigned left, unsigned right)
{
    Le d;
    for (int i = 0; i < 48; ++i)
        d.u8(left).u8(right);
    return wav(fmtBody(tag, 2, 48000, 8, 2), d);
}

// WAVE_FORMAT_EXTENSIBLE around a plain format tag.
std::string extensibleWav(unsigned tag, unsigned bits, unsigned channels, int frames)
{
    const std::string extra = Le()
                                  .u16(bits)
                                  .u32(channels == 1 ? 0x4 : 0x3)
                                  .u32(tag)
                                  .u16(0x0000)
                                  .u16(0x0010)
                                  .raw(std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8));
    return wav(fmtBody(0xFFFE, channels, 48000, bits, channels * bits / 8, extra),
               pcmData(bits, tag == 3, channels, frames));
}

unsigned imaBlockAlign(unsigned channels, unsigned perBlock)
{
    return 4 * channels + (perBlock - 1) / 2 * channels;
}

// IMA ADPCM blocks whose first sample is each channel's level and whose zero codes at
// step index 0 keep it there. The header may claim other samples per block.
std::string imaWav(unsigned channels, unsigned rate, int blocks, unsigned perBlock, int claimed = -1)
{
    const unsigned blockAlign = imaBlockAlign(channels, perBlock);
    Le data;
    for (int b = 0; b < blocks; ++b) {
        for (unsigned c = 0; c < channels; ++c)
            data.s16(static_cast<std::int64_t>(level(c) * 32768)).u8(0).u8(0);
        data.zeros(blockAlign - 4 * channels);
    }
    return wav(fmtBody(0x11, channels, rate, 4, blockAlign, Le().u16(claimed < 0 ? perBlock : static_cast<unsigned>(claimed))), data);
}

constexpr int kStandardPredictors[7][2] = {{256, 0}, {512, -256}, {0, 0},      {192, 64},
                                           {240, 0}, {460, -208}, {392, -232}};

// The MS ADPCM extension: samples per block, then the predictor table (the standard seven,
// changed or cut where asked, and any extra pairs).
std::string msExtra(unsigned perBlock, int tableSize = 7, std::vector<std::pair<int, int>> extra = {},
                    int changed = -1)
{
    Le e;
    e.u16(perBlock).u16(static_cast<std::uint64_t>(tableSize + static_cast<int>(extra.size())));
    for (int i = 0; i < tableSize && i < 7; ++i)
        e.s16(kStandardPredictors[i][0] + (i == changed ? 1 : 0)).s16(kStandardPredictors[i][1]);
    for (const auto& [first, second] : extra)
        e.s16(first).s16(second);
    return e;
}

// MS ADPCM blocks on the first standard predictor (the last sample again) with zero
// codes, so each channel holds its level.
std::string msAdpcmWav(unsigned channels, unsigned rate, int blocks, unsigned bytesPerChannel,
                       unsigned predictor = 0)
{
    const unsigned blockAlign = (7 + bytesPerChannel) * channels;
    const unsigned perBlock = 2 + bytesPerChannel * 2;
    Le data;
    for (int b = 0; b < blocks; ++b) {
        for (unsigned c = 0; c < channels; ++c)
            data.u8(predictor);
        for (unsigned c = 0; c < channels; ++c)
            data.u16(16);  // step
        for (int sample = 0; sample < 2; ++sample)
            for (unsigned c = 0; c < channels; ++c)
                data.s16(static_cast<std::int64_t>(level(c) * 32768));
        data.zeros(bytesPerChannel * channels);
    }
    return wav(fmtBody(2, channels, rate, 4, blockAlign, msExtra(perBlock)), data);
}

std::vector<float> decode(const std::string& file)
{
    return platform::detail::decodeWav(std::as_bytes(std::span(file.data(), file.size())));
}

using test::errorOf;

// One channel of the output, at the output rate.
std::vector<float> channelOf(const std::vector<float>& out, unsigned channel)
{
    std::vector<float> samples;
    for (std::size_t i = channel; i < out.size(); i += 2)
        samples.push_back(out[i]);
    return samples;
}

std::vector<float> scaled(const std::vector<int>& samples)
{
    std::vector<float> out;
    for (int s : samples)
        out.push_back(static_cast<float>(s) / 32768.0f);
    return out;
}

// Each flavour decodes to its levels at the output rate.
TEST(WavDecoder, DecodesCommonFlavours)
{
    // A file of n channels holds kLeft on its first and kRight on all others. Mono plays
    // on both sides; more than two are mixed down with the front left weighing w on
    // the left, so the left hears 0.75 w - 0.25 and the right, whose weights sum to
    // one, kRight.
    constexpr double kMono = kLeft;
    auto leftOfMix = [](double w) { return 0.75 * w - 0.25; };
    struct Flavour {
        const char* what;
        std::string bytes;
        double left;
        double right;
        long frames;  // at the file's own rate
        unsigned rate;
    };
    const Flavour flavours[] = {
        {"8-bit mono", pcmWav(8, 1, 48000, 480), kMono, kMono, 480, 48000},
        {"16-bit stereo", pcmWav(16, 2, 48000, 480), kLeft, kRight, 480, 48000},
        {"24-bit stereo", pcmWav(24, 2, 48000, 480), kLeft, kRight, 480, 48000},
        {"32-bit stereo", pcmWav(32, 2, 48000, 480), kLeft, kRight, 480, 48000},
        {"float stereo", floatWav(32, 2, 480), kLeft, kRight, 480, 48000},
        {"64-bit float stereo", floatWav(64, 2, 480), kLeft, kRight, 480, 48000},
        {"float beyond full scale is clipped", floatFrames(1.5f, -3.0f), 1.0, -1.0, 48, 48000},
        {"float NaN is silence, infinity full scale",
         floatFrames(std::nanf(""), -INFINITY), 0.0, -1.0, 48, 48000},
        {"A-law full scale", companded(6, 0xAA, 0x2A), 32256.0 / 32768, -32256.0 / 32768, 48, 48000},
        {"A-law smallest step", companded(6, 0xD5, 0x55), 8.0 / 32768, -8.0 / 32768, 48, 48000},
        {"µ-law full scale", companded(7, 0x80, 0x00), 32124.0 / 32768, -32124.0 / 32768, 48, 48000},
        {"µ-law half scale", companded(7, 0x8F, 0x0F), 16764.0 / 32768, -16764.0 / 32768, 48, 48000},
        {"2.1", pcmWav(16, 3, 48000, 480), leftOfMix(0.8), kRight, 480, 48000},
        {"quad", pcmWav(16, 4, 48000, 480), leftOfMix(0.421), kRight, 480, 48000},
        {"4.1", pcmWav(16, 5, 48000, 480), leftOfMix(0.374222), kRight, 480, 48000},
        {"5.1", pcmWav(16, 6, 48000, 480), leftOfMix(0.294545), kRight, 480, 48000},
        {"6.1", pcmWav(24, 7, 48000, 480), leftOfMix(0.247385), kRight, 480, 48000},
        {"7.1", pcmWav(32, 8, 48000, 480), leftOfMix(0.211867), kRight, 480, 48000},
        {"8 kHz", pcmWav(16, 1, 8000, 800), kMono, kMono, 800, 8000},
        {"11025 Hz", pcmWav(8, 2, 11025, 1102), kLeft, kRight, 1102, 11025},
        {"22050 Hz", pcmWav(16, 2, 22050, 2205), kLeft, kRight, 2205, 22050},
        {"44100 Hz", pcmWav(16, 2, 44100, 4410), kLeft, kRight, 4410, 44100},
        {"96 kHz", pcmWav(24, 2, 96000, 9600), kLeft, kRight, 9600, 96000},
        {"5.1 at 44100 Hz", pcmWav(16, 6, 44100, 4410), leftOfMix(0.294545), kRight, 4410, 44100},
        {"extensible 16-bit", extensibleWav(1, 16, 2, 480), kLeft, kRight, 480, 48000},
        {"extensible float", extensibleWav(3, 32, 1, 480), kMono, kMono, 480, 48000},
        {"extensible 5.1", extensibleWav(1, 16, 6, 480), leftOfMix(0.294545), kRight, 480, 48000},
        {"IMA ADPCM mono", imaWav(1, 22050, 4, 505), kMono, kMono, 4 * 505, 22050},
        {"IMA ADPCM stereo", imaWav(2, 22050, 4, 505), kLeft, kRight, 4 * 505, 22050},
        {"MS ADPCM mono", msAdpcmWav(1, 22050, 4, 249), kMono, kMono, 4 * 500, 22050},
        {"MS ADPCM stereo", msAdpcmWav(2, 44100, 4, 249), kLeft, kRight, 4 * 500, 44100},
        {"list and fact chunks first, odd sizes",
         riffWave(chunk("LIST", Le().id("INFO").id("ISFT").u32(3).raw("abc")) +
                  chunk("fact", Le().u32(481)) +
                  chunk("fmt ", fmtBody(1, 1, 48000, 8, 1)) + chunk("data", pcmData(8, false, 1, 481)) +
                  "junk"),
         kMono, kMono, 481, 48000},
    };
    for (const Flavour& f : flavours) {
        SCOPED_TRACE(f.what);
        const std::vector<float> out = decode(f.bytes);
        const double frames = static_cast<double>(f.frames) * kOutputRate / f.rate;
        const double outFrames = static_cast<double>(out.size()) / 2;
        EXPECT_NEAR(outFrames, frames, f.rate == 48000 ? 0 : frames * 0.01 + 2);
        ASSERT_GE(out.size(), 4u);
        const std::size_t middle = out.size() / 4 * 2;
        EXPECT_NEAR(out[middle], f.left, 0.001);
        EXPECT_NEAR(out[middle + 1], f.right, 0.001);
    }
}

// Two stereo blocks of 17 frames: on the left mid-range steps, then a block whose step
// index byte lies beyond the table; on the right steps that run into both limits, then
// silence. Each channel's codes come in 4-byte words, low nibble first.
TEST(WavDecoder, DecodesImaAdpcmCodes)
{
    Le data;
    data.s16(1000).u8(20).u8(0).s16(30000).u8(80).u8(0);
    data.u32(0x12348f70).u32(0x08ff7777).u32(0x8877ff00).u32(0x33990080);
    data.s16(-32768).u8(200).u8(0).s16(0).u8(0).u8(0);
    data.u32(0x2301bc9a).u32(0).u32(0xde896745).u32(0);
    const std::vector<float> out = decode(wav(fmtBody(0x11, 2, 48000, 4, 24, Le().u16(17)), data));
    EXPECT_EQ(channelOf(out, 0),
              scaled({1000,   1006,   1089,   908,    882,    1095,   1295,   1425,   1495,
                      1516,   1535,   1269,   695,    1928,   4572,   4194,   3851,   -32768,
                      -32768, -32768, -32768, -32768, -21596, -18211, 3332,   17322,  32767,
                      32767,  32767,  32767,  20481,  16757,  -27257, -32768}));
    EXPECT_EQ(channelOf(out, 1),
              scaled({30000,  32767,  32767,  32767,  32767,  -28669, -32768, -32768, -29044,
                      -25659, -28736, -25938, -23395, -30332, -32768, -19391, -7231,  0,
                      0,      0,      0,      0,      0,      0,      0,      0,      0,
                      0,      0,      0,      0,      0,      0,      0}));
}

// One stereo block of 8 frames: the left on the second standard predictor, the right on
// the file's own eighth; the two header samples come earlier one first, then codes with
// the high nibble for the left.
TEST(WavDecoder, DecodesMsAdpcmCodes)
{
    Le data;
    data.u8(1).u8(7).s16(100).s16(16).s16(2000).s16(-500).s16(1000).s16(-400);
    data.u8(0x7F).u8(0x18).u8(0x80).u8(0x3C).u8(0x55).u8(0xE2);
    const std::vector<float> out =
        decode(wav(fmtBody(2, 2, 48000, 4, 20, msExtra(8, 7, {{128, 128}})), data));
    EXPECT_EQ(channelOf(out, 0), scaled({1000, 2000, 3700, 5639, 5866, 8019, 13052, 16245}));
    EXPECT_EQ(channelOf(out, 1), scaled({-400, -500, -466, -611, -538, -746, -387, -404}));
}

// On the predictor that predicts silence each sample is its code times the step: two
// codes of -8 triple the step past its 16-bit ceiling, then each +1 takes 230/256 of it.
TEST(WavDecoder, MsAdpcmStepStopsAtItsCeiling)
{
    Le data;
    data.u8(2).s16(20000).s16(0).s16(0);
    data.u8(0x88).u8(0x11).u8(0x11).u8(0x11).u8(0x11);
    const std::vector<float> out = decode(wav(fmtBody(2, 1, 48000, 4, 12, msExtra(12)), data));
    EXPECT_EQ(channelOf(out, 0),
              scaled({0, 0, -32768, -32768, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 30964}));
}

// A data chunk that ends inside its last block plays the frames whose bytes are all
// there; one that ends inside a block header plays none of that block.
TEST(WavDecoder, AdpcmLastBlockCutShort)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t frames;
    };
    const auto withData = [](const std::string& fmt, std::size_t blocks, std::size_t blockAlign,
                             std::size_t tail) {
        return wav(fmt, std::string(blocks * blockAlign + tail, '\0'));
    };
    const std::string imaMono = fmtBody(0x11, 1, 48000, 4, 256, Le().u16(505));
    const std::string imaStereo = fmtBody(0x11, 2, 48000, 4, 24, Le().u16(17));
    const std::string msStereo = fmtBody(2, 2, 48000, 4, 20, msExtra(8));
    const Case cases[] = {
        {"IMA mono, 3 bytes of samples", withData(imaMono, 2, 256, 4 + 3), 2 * 505 + 1 + 6},
        {"IMA mono, header only", withData(imaMono, 1, 256, 4), 505 + 1},
        {"IMA mono, cut in the header", withData(imaMono, 1, 256, 3), 505},
        // The right channel's word of the second group is cut after 2 bytes.
        {"IMA stereo, into the second group", withData(imaStereo, 1, 24, 8 + 8 + 4 + 2), 17 + 1 + 8 + 4},
        {"IMA stereo, left word of a group only", withData(imaStereo, 1, 24, 8 + 4), 17 + 1},
        {"MS stereo, 3 frames of codes", withData(msStereo, 1, 20, 14 + 3), 8 + 2 + 3},
        {"MS stereo, cut in the header", withData(msStereo, 1, 20, 13), 8},
        {"MS stereo, only a part of a header", withData(msStereo, 0, 20, 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.bytes).size(), 2 * c.frames);
    }
}

// A ramp resampled to the output rate stays on its line: frame j of the output lies
// at j × rate / 48000 frames into the file.
TEST(WavDecoder, ResamplingKeepsTheTimeline)
{
    for (const unsigned rate : {8000u, 32000u, 44100u, 96000u}) {
        SCOPED_TRACE(rate);
        const int frames = static_cast<int>(rate / 100);
        Le data;
        for (int i = 0; i < frames; ++i)
            data.u16(static_cast<std::uint64_t>(i * 4)).u16(static_cast<std::uint64_t>(-i * 4));
        const std::vector<float> out = decode(wav(fmtBody(1, 2, rate, 16, 4), data));
        ASSERT_EQ(out.size(), 2u * 480);
        for (std::size_t j = 0; j + 1 < out.size() / 2; ++j) {
            const double at = static_cast<double>(j) * rate / kOutputRate;
            if (at > frames - 1)
                break;
            ASSERT_NEAR(out[2 * j], at * 4 / 32768, 1e-6) << "frame " << j;
            ASSERT_NEAR(out[2 * j + 1], -at * 4 / 32768, 1e-6) << "frame " << j;
        }
    }
}

TEST(WavDecoder, RefusesWhatItCannotPlay)
{
    const std::string good = pcmWav(16, 2, 44100, 441);
    const std::string fmt16 = fmtBody(1, 2, 44100, 16, 4);
    const std::string silence(64, '\0');
    const std::string msBlock = std::string(Le().u8(0).s16(16).s16(0).s16(0)) + std::string(9, '\0');
    struct Bad {
        const char* what;
        std::string bytes;
    };
    const Bad cases[] = {
        {"empty", ""},
        {"text", "just some text, not a sound\n"},
        {"other RIFF", riffWave(chunk("avih", std::string(56, '\0'))).replace(8, 4, "AVI ")},
        {"header only", good.substr(0, 12)},
        {"truncated data", good.substr(0, good.size() - 100)},
        {"huge data length", riffWave(chunk("fmt ", fmt16) + std::string(Le().id("data").u32(0xFFFFFFF0).zeros(64)))},
        {"no data chunk", riffWave(chunk("fmt ", fmt16))},
        {"no format chunk", riffWave(chunk("data", silence))},
        {"short format", wav(fmt16.substr(0, 14), silence)},
        {"zero channels", wav(fmtBody(1, 0, 44100, 16, 4), silence)},
        {"rate 0", wav(fmtBody(1, 2, 0, 16, 4), silence)},
        {"rate 4 GHz", wav(fmtBody(1, 2, 0xFFFFFFFF, 16, 4), silence)},
        {"12-bit", wav(fmtBody(1, 1, 44100, 12, 2), silence)},
        {"64-bit integer", wav(fmtBody(1, 1, 44100, 64, 8), silence)},
        {"16-bit float", wav(fmtBody(3, 1, 44100, 16, 2), silence)},
        {"block of part of a frame", wav(fmtBody(1, 2, 44100, 16, 3), silence)},
        {"block align 0", wav(fmtBody(1, 2, 44100, 16, 0), silence)},
        {"A-law frame over two blocks", wav(fmtBody(6, 2, 44100, 8, 1), silence)},
        {"MP3", wav(fmtBody(0x55, 2, 44100, 0, 1), silence)},
        {"longer than a minute", pcmWav(8, 1, 4000, 241000)},
        {"rate below 4 kHz", pcmWav(8, 1, 2000, 100)},
        // A quarter of a second whose header would have each block play 8 of its 505 frames.
        {"IMA samples per block short of the block's", imaWav(1, 22050, 11, 505, 8)},
        {"IMA samples per block beyond the block's", imaWav(1, 22050, 1, 505, 65535)},
        {"IMA samples per block one beyond", imaWav(2, 22050, 1, 505, 506)},
        {"IMA samples per block zero", imaWav(1, 22050, 1, 505, 0)},
        {"IMA block of part of a word", wav(fmtBody(0x11, 2, 22050, 4, 12, Le().u16(5)), std::string(12, '\0'))},
        {"IMA of 3 bits", wav(fmtBody(0x11, 1, 22050, 3, 256, Le().u16(505)), std::string(256, '\0'))},
        {"IMA block of a header only", wav(fmtBody(0x11, 1, 22050, 4, 4, Le().u16(1)), std::string(4, '\0'))},
        {"IMA without its samples per block", wav(fmtBody(0x11, 1, 22050, 4, 256), std::string(256, '\0'))},
        {"MS samples per block one short", wav(fmtBody(2, 1, 22050, 4, 16, msExtra(19)), msBlock)},
        {"MS with six predictors", wav(fmtBody(2, 1, 22050, 4, 16, msExtra(20, 6)), msBlock)},
        {"MS counting six of its seven predictors",
         wav(fmtBody(2, 1, 22050, 4, 16, std::string(msExtra(20)).replace(2, 2, Le().u16(6))), msBlock)},
        {"MS with the last standard predictor changed",
         wav(fmtBody(2, 1, 22050, 4, 16, msExtra(20, 7, {}, 6)), msBlock)},
        {"MS predictor table beyond the extension's size",
         wav(fmtBody(2, 1, 22050, 4, 16, msExtra(20)).replace(16, 2, Le().u16(28)), msBlock)},
        {"MS block naming a predictor beyond the table",
         wav(fmtBody(2, 1, 22050, 4, 16, msExtra(20, 7, {{128, 128}})), std::string(msBlock).replace(0, 1, "\x08"))},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { decode(c.bytes); }), kNotPlayable);
    }
}

fs::path utf8Path(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string utf8Of(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

class SoundFile : public testing::Test {
protected:
    SoundFile()
    {
        std::random_device random;
        do
            m_dir = fs::temp_directory_path() / ("sound_file_" + std::to_string(random()));
        while (!fs::create_directory(m_dir));
    }
    ~SoundFile() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The file's name in UTF-8, as the game passes it.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_dir / utf8Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return utf8Of(path);
    }

    std::string pathOf(const std::string& name) const { return utf8Of(m_dir / utf8Path(name)); }

    fs::path m_dir;
};

TEST_F(SoundFile, ReadsAndDecodesByName)
{
    for (const char* name : {"click.wav", "щелчок.wav"}) {
        SCOPED_TRACE(name);
        const std::vector<float> samples = platform::detail::readSoundFile(write(name, pcmWav(16, 2, 48000, 48)));
        ASSERT_EQ(samples.size(), 2u * 48);
        EXPECT_EQ(samples[0], static_cast<float>(kLeft));
        EXPECT_EQ(samples[1], static_cast<float>(kRight));
    }
}

TEST_F(SoundFile, ErrorsOfTheMultimediaService)
{
    fs::create_directory(m_dir / "success.wav");
    write("bad.wav", "not a sound");
    const std::string huge = write("huge.wav", "");
    // Checked by its size before it is read: a sparse file where the system has them.
    fs::resize_file(utf8Path(huge), platform::detail::kMaxSoundFileSize + 1);
    struct Case {
        std::string name;
        std::string error;
    };
    const Case cases[] = {
        {"", kFileNotFound},
        {pathOf("missing.wav"), kFileNotFound},
        {pathOf("missing/click.wav"), kFileNotFound},
        {pathOf("success.wav"), kCannotOpenFile},
        {pathOf("bad.wav"), kNotPlayable},
        {huge, kNotPlayable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { platform::detail::readSoundFile(c.name); }), c.error);
    }
}

}  // namespace
