#!/usr/bin/env python3
"""Writes the seeds of the wav_clip target into corpus/wav_clip/: one small WAV of each kind the
reader takes, and a few it must refuse. Each file starts with the byte that picks the device
format. Run from anywhere: python3 fuzz/wav_clip_seeds.py"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "wav_clip")


def wav(tag, channels, rate, bits, data, extra=b"", block=None, data_size=None):
    block = block if block is not None else channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if extra:
        fmt += struct.pack("<H", len(extra)) + extra
    size = len(data) if data_size is None else data_size
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", size) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sine(frames, rate, scale, offset=0):
    return [int(offset + scale * math.sin(2 * math.pi * 440 * i / rate)) for i in range(frames)]


def write(name, device, content):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(bytes([device]) + content)


def main():
    os.makedirs(OUT, exist_ok=True)
    pcm16 = struct.pack("<100h", *sine(100, 22050, 2000))
    write("pcm16_mono_22050", 0, wav(1, 1, 22050, 16, pcm16))
    write("pcm8_mono_1khz_to_8ch", 4, wav(1, 1, 1000, 8, bytes(sine(500, 1000, 60, 128))))
    floats = struct.pack("<128f", *[s / 32768 for s in sine(128, 48000, 3000)])
    write("float_stereo_48k", 1, wav(3, 2, 48000, 32, floats))
    write("mulaw_8k", 2, wav(7, 1, 8000, 8, bytes(range(200))))
    write("alaw_8k_to_6ch", 3, wav(6, 1, 8000, 8, bytes(range(56, 256))))
    # 24-bit stereo in the extensible form: valid bits, channel mask, the PCM sub-format.
    guid = struct.pack("<IHH", 1, 0, 0x10) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    pcm24 = b"".join(struct.pack("<i", s << 8)[1:] for s in sine(64, 44100, 4000) * 2)
    write("extensible_pcm24_stereo", 0, wav(0xFFFE, 2, 44100, 24, pcm24,
                                            extra=struct.pack("<HI", 24, 3) + guid))
    # IMA ADPCM, one block of 256 bytes: 505 samples.
    ima = struct.pack("<hBB", 0, 10, 0) + bytes((i * 37) & 0xFF for i in range(252))
    write("ima_adpcm_mono", 0, wav(0x11, 1, 22050, 4, ima, extra=struct.pack("<H", 505),
                                   block=256))
    # MS ADPCM, one block of 256 bytes (500 samples) with the seven standard coefficient pairs.
    coefs = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
    extra = struct.pack("<HH", 500, 7) + b"".join(struct.pack("<hh", *c) for c in coefs)
    ms = struct.pack("<Bhhh", 1, 16, 100, 50) + bytes((i * 53) & 0xFF for i in range(249))
    write("ms_adpcm_mono", 0, wav(2, 1, 22050, 4, ms, extra=extra, block=256))
    # Refused or cut short: 11 s at 1 Hz; a data chunk claiming 2 GiB with 16 bytes behind it.
    write("over_length_1hz", 0, wav(1, 1, 1, 8, bytes(11)))
    write("data_claims_2gib", 0, wav(1, 1, 22050, 16, bytes(16), data_size=0x7FFFFFF0))
    with open(os.path.join(HERE, "..", "assets", "sounds", "click.wav"), "rb") as click:
        write("click", 0, click.read())


if __name__ == "__main__":
    main()
