#!/usr/bin/env python3
"""Writes the WAV seed corpus: one small file of each flavour sound programs write."""
import math
import os
import random
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "wav")
FRAMES = 48
EXTENSIBLE_TAIL = b"\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
MS_COEFFICIENTS = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]


def chunk(fourcc, body):
    return fourcc + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt(tag, channels, rate, bits, align, extra=None):
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if extra is not None:
        body += struct.pack("<H", len(extra)) + extra
    return chunk(b"fmt ", body)


def wave(x, channel):
    """A sine per channel, in -1..1."""
    return math.sin(2 * math.pi * (x / 12 + channel / 4)) * 0.8


def pcm(bits, channels, frames=FRAMES, is_float=False):
    out = b""
    for i in range(frames):
        for c in range(channels):
            v = wave(i, c)
            if is_float:
                out += struct.pack("<f", v)
            elif bits == 8:
                out += struct.pack("<B", int(128 + v * 127))
            else:
                s = int(v * (2 ** (bits - 1) - 1))
                out += (s & ((1 << bits) - 1)).to_bytes(bits // 8, "little")
    return out


def plain(bits, channels, rate=22050, tag=1, is_float=False, frames=FRAMES):
    align = channels * bits // 8
    return riff(fmt(tag, channels, rate, bits, align), chunk(b"data", pcm(bits, channels, frames, is_float)))


def extensible(tag, bits, channels, is_float=False):
    align = channels * bits // 8
    extra = struct.pack("<HII", bits, 0x3 if channels == 2 else 0x4, tag) + EXTENSIBLE_TAIL
    return riff(fmt(0xFFFE, channels, 44100, bits, align, extra),
                chunk(b"data", pcm(bits, channels, is_float=is_float)))


def ima(channels, blocks, per_channel_words, rng):
    per_block = 1 + 8 * per_channel_words
    align = 4 * channels * (1 + per_channel_words)
    data = b""
    for _ in range(blocks):
        for c in range(channels):
            data += struct.pack("<hBB", rng.randint(-20000, 20000), rng.randint(0, 88), 0)
        data += bytes(rng.randrange(256) for _ in range(align - 4 * channels))
    return riff(fmt(0x11, channels, 22050, 4, align, struct.pack("<H", per_block)),
                chunk(b"fact", struct.pack("<I", blocks * per_block)), chunk(b"data", data))


def ms_adpcm(channels, blocks, per_channel_bytes, rng):
    align = (7 + per_channel_bytes) * channels
    per_block = 2 + 2 * per_channel_bytes
    extra = struct.pack("<HH", per_block, len(MS_COEFFICIENTS))
    extra += b"".join(struct.pack("<hh", a, b) for a, b in MS_COEFFICIENTS)
    data = b""
    for _ in range(blocks):
        data += bytes(rng.randrange(7) for _ in range(channels))
        data += b"".join(struct.pack("<h", rng.randint(16, 2000)) for _ in range(channels))
        data += b"".join(struct.pack("<h", rng.randint(-20000, 20000)) for _ in range(2 * channels))
        data += bytes(rng.randrange(256) for _ in range(per_channel_bytes * channels))
    return riff(fmt(2, channels, 22050, 4, align, extra),
                chunk(b"fact", struct.pack("<I", blocks * per_block)), chunk(b"data", data))


def main():
    rng = random.Random(7)
    files = {
        "pcm8_mono.wav": plain(8, 1, 11025),
        "pcm16_stereo.wav": plain(16, 2, 44100),
        "pcm24_stereo.wav": plain(24, 2, 48000),
        "pcm32_mono.wav": plain(32, 1, 96000),
        "float32_stereo.wav": plain(32, 2, 48000, tag=3, is_float=True),
        "pcm16_8khz.wav": plain(16, 1, 8000),
        "alaw.wav": riff(fmt(6, 1, 8000, 8, 1), chunk(b"data", bytes(rng.randrange(256) for _ in range(64)))),
        "mulaw.wav": riff(fmt(7, 1, 8000, 8, 1), chunk(b"data", bytes(rng.randrange(256) for _ in range(64)))),
        "extensible_pcm16.wav": extensible(1, 16, 2),
        "extensible_float.wav": extensible(3, 32, 1, is_float=True),
        "extensible_6ch.wav": riff(fmt(0xFFFE, 6, 48000, 16, 12, struct.pack("<HII", 16, 0x3F, 1) + EXTENSIBLE_TAIL),
                                   chunk(b"data", pcm(16, 6, 8))),
        "ima_mono.wav": ima(1, 2, 7, rng),
        "ima_stereo.wav": ima(2, 2, 3, rng),
        "ms_adpcm_mono.wav": ms_adpcm(1, 2, 25, rng),
        "ms_adpcm_stereo.wav": ms_adpcm(2, 2, 9, rng),
        "list_and_odd_chunks.wav": riff(chunk(b"LIST", b"INFOISFT" + struct.pack("<I", 3) + b"abc"),
                                        fmt(1, 1, 22050, 8, 1), chunk(b"data", pcm(8, 1, 31)), chunk(b"junk", b"x")),
        "empty_data.wav": riff(fmt(1, 2, 44100, 16, 4), chunk(b"data", b"")),
    }
    os.makedirs(OUT, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
