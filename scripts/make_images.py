#!/usr/bin/env python3
"""Draws the app's own pictures (a few UI sprites) and synthesizes its button click; a showcase
draws its own pictures with the Canvas below.

Pure Python (zlib, struct, wave), deterministic: the same script always writes the same bytes, so
assets/images/*.png and assets/sounds/click.wav can be regenerated and compared. Run from anywhere:

    python3 scripts/make_images.py [ASSETS_DIR]
"""

import math
import os
import random
import struct
import sys
import wave
import zlib


class Canvas:
    """An RGBA picture with the few drawing operations pixel art needs."""

    def __init__(self, width, height, color=(0, 0, 0, 255)):
        self.width = width
        self.height = height
        self.px = [list(color) for _ in range(width * height)]

    def set(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            r, g, b = color[:3]
            a = color[3] if len(color) > 3 else 255
            p = self.px[y * self.width + x]
            if a >= 255:
                p[0], p[1], p[2], p[3] = r, g, b, 255
            else:
                t = a / 255.0
                p[0] = round(p[0] * (1 - t) + r * t)
                p[1] = round(p[1] * (1 - t) + g * t)
                p[2] = round(p[2] * (1 - t) + b * t)
                p[3] = max(p[3], a)

    def add(self, x, y, color, amount):
        """Adds light: glow halos brighten whatever lies beneath."""
        if 0 <= x < self.width and 0 <= y < self.height:
            p = self.px[y * self.width + x]
            for i in range(3):
                p[i] = min(255, round(p[i] + color[i] * amount))

    def rect(self, x, y, w, h, color):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, color)

    def vgradient(self, top, bottom, y0=0, y1=None):
        y1 = self.height if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(round(top[i] * (1 - t) + bottom[i] * t) for i in range(3)) + (255,)
            for x in range(self.width):
                self.set(x, y, c)

    def glow(self, cx, cy, radius, color, strength=1.0):
        for y in range(int(cy - radius), int(cy + radius) + 1):
            for x in range(int(cx - radius), int(cx + radius) + 1):
                d = math.hypot(x - cx, y - cy) / radius
                if d < 1:
                    self.add(x, y, color, strength * (1 - d) ** 2)

    def disc(self, cx, cy, radius, color):
        for y in range(int(cy - radius), int(cy + radius) + 1):
            for x in range(int(cx - radius), int(cx + radius) + 1):
                if math.hypot(x - cx, y - cy) <= radius:
                    self.set(x, y, color)

    def scaled(self, factor):
        out = Canvas(self.width * factor, self.height * factor)
        for y in range(out.height):
            row = (y // factor) * self.width
            for x in range(out.width):
                out.px[y * out.width + x] = list(self.px[row + x // factor])
        return out

    def write_png(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(self.px[y * self.width + x])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def background():
    c = Canvas(8, 256)
    c.vgradient((38, 52, 78), (16, 20, 34))
    return c


def checkmark():
    c = Canvas(64, 64, (0, 0, 0, 0))
    for t in range(200):
        s = t / 199
        # Two strokes: down to the bottom point, then up to the right.
        if s < 0.35:
            x, y = 12 + s / 0.35 * 14, 32 + s / 0.35 * 14
        else:
            u = (s - 0.35) / 0.65
            x, y = 26 + u * 26, 46 - u * 32
        c.disc(x, y, 4.5, (90, 220, 120, 255))
    return c


def close_icon():
    c = Canvas(64, 64, (0, 0, 0, 0))
    for t in range(120):
        s = 14 + t / 119 * 36
        c.disc(s, s, 4, (255, 255, 255, 255))
        c.disc(s, 64 - s, 4, (255, 255, 255, 255))
    return c


def write_click(path, rate=22050):
    """A short, soft tick: a decaying tone with a little noise at its onset."""
    rng = random.Random(3)
    frames = bytearray()
    count = int(rate * 0.06)
    for i in range(count):
        t = i / rate
        envelope = math.exp(-t * 90)
        sample = 0.55 * math.sin(2 * math.pi * 1800 * t) + 0.25 * math.sin(2 * math.pi * 900 * t)
        if i < rate * 0.004:
            sample += 0.3 * (rng.random() * 2 - 1)
        frames += struct.pack("<h", int(max(-1, min(1, sample * envelope)) * 20000))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    out = os.path.join(assets, "images")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "background.png": background(),
        "checkmark.png": checkmark(),
        "close.png": close_icon(),
    }
    for name, picture in pictures.items():
        picture.write_png(os.path.join(out, name))
        print(f"{name}: {picture.width}x{picture.height}")
    sounds = os.path.join(assets, "sounds")
    os.makedirs(sounds, exist_ok=True)
    write_click(os.path.join(sounds, "click.wav"))
    print("click.wav")


if __name__ == "__main__":
    main()
