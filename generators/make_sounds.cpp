// Synthesises the click and the success jingle as 16-bit mono PCM WAV files.
//   make_sounds <data dir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds two short sounds sample by sample as doubles and writes each to its own file in the
// directory given on the command line. The click and success generators mix their waves at
// whatever level the sums reach, then pass them through finished, which sets the volume, fades the
// tail and converts to 16 bits. The writer puts a fixed 44-byte header before those samples, and
// kRate ties the synthesis and the header together.
constexpr int kRate = 44100;

double seconds(std::size_t sample)
{
    return static_cast<double>(sample) / kRate;
}

// Scales the loudest sample to peak, and fades the last few milliseconds so the sound ends without a pop.
std::vector<std::int16_t> finished(std::vector<double> wave, double peak, double fadeSeconds)
{
    double loudest = 0;
    for (double v : wave)
        loudest = std::max(loudest, std::abs(v));
    const std::size_t fade = static_cast<std::size_t>(fadeSeconds * kRate);
    std::vector<std::int16_t> samples;
    samples.reserve(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
        // The wave needs at least one nonzero sample, because loudest is the divisor here.
        double v = wave[i] * peak / loudest;
        // Counts the samples still to come, so the last one is multiplied by zero. With 0.008 s,
        // fade is 352 samples and the ramp starts at 351/352.
        const std::size_t left = wave.size() - 1 - i;
        if (left < fade)
            v *= static_cast<double>(left) / static_cast<double>(fade);
        samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
    return samples;
}

// A wooden tap: a noise transient over two quickly dying tones.
std::vector<std::int16_t> click()
{
    const std::size_t length = static_cast<std::size_t>(0.045 * kRate);
    std::vector<double> wave(length);
    // The fixed seed makes every run produce the same click.
    std::uint32_t noise = 12345;
    double smoothed = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = seconds(i);
        noise = noise * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 0 to 16777215, which maps to -1 up to just under 1.
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        // A one-pole low-pass: each step moves 35% of the way to the new noise value, dulling the
        // hiss.
        smoothed += 0.35 * (white - smoothed);
        const double attack = std::min(1.0, t / 0.0004);
        wave[i] = attack * (0.9 * smoothed * std::exp(-t / 0.0015)
                            + 0.7 * std::sin(2 * M_PI * 2350 * t) * std::exp(-t / 0.004)
                            + 0.5 * std::sin(2 * M_PI * 820 * t) * std::exp(-t / 0.009));
    }
    return finished(wave, 0.7, 0.008);
}

// A rising C major arpeggio of soft bell-like notes, the last one left to ring.
std::vector<std::int16_t> success()
{
    const double notes[][2] = {{523.25, 0.00}, {659.25, 0.11}, {783.99, 0.22}, {1046.50, 0.33}};
    const std::size_t length = static_cast<std::size_t>(1.1 * kRate);
    std::vector<double> wave(length, 0.0);
    for (const auto& note : notes) {
        const double frequency = note[0];
        const double start = note[1];
        const bool last = start > 0.3;
        // Each note runs to the end of the buffer and adds to the earlier ones, so they overlap.
        // The sum may pass 1.0, since finished rescales it.
        for (std::size_t i = static_cast<std::size_t>(start * kRate); i < length; ++i) {
            const double t = seconds(i) - start;
            const double attack = std::min(1.0, t / 0.012);
            const double decay = std::exp(-t / (last ? 0.32 : 0.18));
            const double tone = std::sin(2 * M_PI * frequency * t)
                                + 0.28 * std::sin(2 * M_PI * 2 * frequency * t) * std::exp(-t / 0.08)
                                + 0.08 * std::sin(2 * M_PI * 3 * frequency * t) * std::exp(-t / 0.05);
            wave[i] += (last ? 1.0 : 0.8) * attack * decay * tone;
        }
    }
    return finished(wave, 0.6, 0.15);
}

void put(std::ofstream& out, std::uint32_t value, int bytes)
{
    // Low byte first, as WAV requires, whatever the machine's byte order: 44100 in 4 bytes becomes
    // 44 AC 00 00.
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);           // PCM format chunk
    put(out, 1, 2);            // PCM
    put(out, 1, 2);            // mono
    put(out, kRate, 4);
    put(out, kRate * 2, 4);    // bytes a second
    put(out, 2, 2);            // bytes a frame
    put(out, 16, 2);           // bits a sample
    out.write("data", 4);
    put(out, dataBytes, 4);
    for (std::int16_t s : samples)
        put(out, static_cast<std::uint16_t>(s), 2);
    // Stream errors stick, so this one check after flushing also covers a failed open or any
    // earlier write.
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <data dir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The directory must already exist, as opening a stream does not create it. If the click
    // fails, the jingle is not attempted.
    if (!writeWav(dir + "/click.wav", click()) || !writeWav(dir + "/success.wav", success())) {
        std::fprintf(stderr, "make_sounds: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
