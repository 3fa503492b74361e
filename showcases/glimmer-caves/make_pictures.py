#!/usr/bin/env python3
"""Draws this showcase's pictures: the cover and four screenshots under images/, pixel art on
the app's own Canvas (scripts/make_images.py). Deterministic: running it again changes no byte.

    python3 showcases/glimmer-caves/make_pictures.py
"""
import math
import pathlib
import random
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "scripts"))
from make_images import Canvas  # noqa: E402

def shade(color, factor):
    return tuple(max(0, min(255, round(c * factor))) for c in color[:3]) + (255,)


GRASS = (86, 170, 62)
DIRT = (134, 96, 62)
STONE = (118, 118, 124)
DEEP_STONE = (58, 56, 70)
WOOD = (120, 84, 50)
LEAVES = (48, 128, 52)
CRYSTAL = (120, 230, 255)
CRYSTAL_PINK = (236, 130, 255)
LANTERN = (255, 200, 90)
SNOW = (236, 242, 250)


def block(c, x, y, size, color, rng):
    """One textured block: a little noise per pixel and a darker edge."""
    for yy in range(size):
        for xx in range(size):
            edge = xx == size - 1 or yy == size - 1
            f = 0.8 if edge else 0.92 + rng.random() * 0.16
            c.set(x + xx, y + yy, shade(color, f))


def terrain(c, rng, base, amplitude, size, top, fill, deep=None):
    heights = []
    h = base
    for col in range(c.width // size + 1):
        h += rng.choice((-1, 0, 0, 1))
        h = max(base - amplitude, min(base + amplitude, h))
        heights.append(h)
        for row in range(h, c.height // size + 1):
            color = top if row == h else fill
            if deep and row > h + 3:
                color = deep
            block(c, col * size, row * size, size, color, rng)
    return heights


def tree(c, rng, col, ground, size):
    trunk = 3 + rng.randint(0, 1)
    for i in range(1, trunk + 1):
        block(c, col * size, (ground - i) * size, size, WOOD, rng)
    top = ground - trunk
    for dy in range(-2, 1):
        for dx in range(-2, 3):
            if abs(dx) + abs(dy) < 4:
                block(c, (col + dx) * size, (top + dy) * size, size, LEAVES, rng)


def crystal(c, x, y, height, color):
    """A pointed crystal standing on (x, y), with its glow."""
    c.glow(x, y - height * 0.5, height * 1.6, color, 0.55)
    for i in range(height):
        half = max(1, round((height - i) / height * height * 0.28))
        for dx in range(-half, half + 1):
            light = 1.25 if dx < 0 else 0.85
            c.set(x + dx, y - i, shade(color, light))
    c.set(x - 1, y - height + 2, (255, 255, 255, 255))


def lantern(c, x, y, size):
    c.glow(x + size / 2, y + size / 2, size * 4, LANTERN, 0.7)
    c.rect(x, y, size, size, (90, 60, 30, 255))
    c.rect(x + 1, y + 1, size - 2, size - 2, (255, 214, 120, 255))


def glowmoth(c, x, y, color):
    """The add-on's creature: a small moth with glowing wings."""
    c.glow(x, y, 9, color, 0.6)
    for dx, dy in ((-3, -1), (-2, -2), (-2, -1), (-2, 0), (-1, -1), (1, -1), (2, -2), (2, -1),
                   (2, 0), (3, -1)):
        c.set(x + dx, y + dy, shade(color, 1.1))
    c.set(x, y - 1, (60, 40, 70, 255))
    c.set(x, y, (60, 40, 70, 255))


def stars(c, rng, count, max_y):
    for _ in range(count):
        x, y = rng.randrange(c.width), rng.randrange(max_y)
        c.set(x, y, (255, 255, 230, 255) if rng.random() < 0.3 else (170, 180, 220, 255))


def crystal_cave():
    rng = random.Random(11)
    c = Canvas(160, 90)
    c.vgradient((28, 24, 40), (14, 12, 22))
    size = 6
    # A ceiling and a floor of stone, with crystals growing up and hanging down.
    for col in range(c.width // size + 1):
        for row in range(rng.randint(1, 3)):
            block(c, col * size, row * size, size, DEEP_STONE, rng)
    heights = terrain(c, rng, 11, 1, size, STONE, DEEP_STONE)
    for col in range(2, len(heights) - 1, 3):
        x = col * size + rng.randint(0, size - 1)
        color = CRYSTAL if rng.random() < 0.6 else CRYSTAL_PINK
        crystal(c, x, heights[col] * size - 1, rng.randint(7, 15), color)
    glowmoth(c, 60, 30, CRYSTAL)
    glowmoth(c, 112, 22, CRYSTAL_PINK)
    return c


def lantern_village():
    rng = random.Random(23)
    c = Canvas(160, 90)
    c.vgradient((12, 18, 48), (44, 40, 84))
    stars(c, rng, 70, 50)
    c.disc(130, 16, 7, (238, 238, 210, 255))
    size = 6
    heights = terrain(c, rng, 12, 0, size, GRASS, DIRT, STONE)
    ground = heights[0] * size
    for hx, width, height, roof in ((14, 30, 22, (150, 60, 50)), (70, 36, 26, (70, 90, 150))):
        c.rect(hx, ground - height, width, height, (170, 140, 100, 255))
        for i in range(width // 2 + 3):
            c.rect(hx - 3 + i, ground - height - i // 2, width + 6 - 2 * i, 1, roof + (255,))
        c.rect(hx + width // 2 - 3, ground - 10, 6, 10, (90, 60, 40, 255))
        c.rect(hx + 4, ground - height + 6, 6, 5, (255, 210, 120, 255))
    for lx in (52, 116, 146):
        c.rect(lx + 2, ground - 20, 2, 20, (80, 60, 40, 255))
        lantern(c, lx, ground - 26, 6)
    glowmoth(c, 104, 34, LANTERN)
    return c


def crystal_meadow():
    rng = random.Random(37)
    c = Canvas(160, 90)
    c.vgradient((110, 180, 255), (200, 232, 255))
    c.disc(26, 16, 8, (255, 244, 170, 255))
    for cx, cy in ((70, 14), (120, 22)):
        for dx in range(-12, 13, 4):
            c.rect(cx + dx, cy - (4 if abs(dx) < 6 else 0), 4, 8 if abs(dx) < 6 else 4,
                   (250, 250, 255, 255))
    size = 6
    heights = terrain(c, rng, 10, 2, size, GRASS, DIRT, STONE)
    for col in (3, 17):
        tree(c, rng, col, heights[col], size)
    for col in range(8, 13):
        x = col * size + 3
        crystal(c, x, heights[col] * size - 1, rng.randint(8, 16), CRYSTAL_PINK if col % 2 else CRYSTAL)
    for col in range(0, len(heights), 2):
        c.set(col * size + 2, heights[col] * size - 1, (250, 230, 80, 255))
    glowmoth(c, 96, 34, CRYSTAL)
    return c


def snowy_peaks():
    rng = random.Random(41)
    c = Canvas(160, 90)
    c.vgradient((20, 30, 70), (90, 120, 170))
    stars(c, rng, 40, 30)
    # An aurora: soft green bands.
    for x in range(c.width):
        y = 20 + 6 * math.sin(x / 14.0)
        for k in range(14):
            c.add(x, int(y + k), (60, 255, 160), 0.35 * (1 - k / 14))
    size = 6
    heights = terrain(c, rng, 9, 3, size, SNOW, STONE, DEEP_STONE)
    for col in range(0, len(heights), 5):
        lantern(c, col * size + 1, (heights[col] - 1) * size, 5)
    crystal(c, 84, heights[14] * size - 1, 14, CRYSTAL)
    return c


def cover():
    rng = random.Random(5)
    c = Canvas(128, 80)
    c.vgradient((70, 60, 150), (150, 110, 200))
    stars(c, rng, 30, 40)
    # A floating island with a crystal cluster and a lantern.
    size = 4
    for row, (x0, x1) in enumerate(((8, 24), (9, 23), (11, 21), (13, 19), (15, 17))):
        for col in range(x0, x1):
            block(c, col * size, (12 + row) * size, size, GRASS if row == 0 else DIRT, rng)
    for x, h, color in ((56, 20, CRYSTAL), (64, 28, CRYSTAL_PINK), (72, 18, CRYSTAL),
                        (48, 12, CRYSTAL_PINK)):
        crystal(c, x, 12 * size - 1, h, color)
    lantern(c, 84, 38, 6)
    c.rect(86, 44, 2, 4, (80, 60, 40, 255))
    glowmoth(c, 30, 26, CRYSTAL)
    glowmoth(c, 100, 20, CRYSTAL_PINK)
    return c


def main():
    out = HERE / "images"
    out.mkdir(exist_ok=True)
    pictures = {
        "cover.png": cover().scaled(5),
        "screenshot_1.png": crystal_cave().scaled(4),
        "screenshot_2.png": lantern_village().scaled(4),
        "screenshot_3.png": crystal_meadow().scaled(4),
        "screenshot_4.png": snowy_peaks().scaled(4),
    }
    for name, picture in pictures.items():
        picture.write_png(str(out / name))
        print(f"{name}: {picture.width}x{picture.height}")


if __name__ == "__main__":
    main()
