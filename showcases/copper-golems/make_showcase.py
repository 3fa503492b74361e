#!/usr/bin/env python3
"""Makes this showcase's add-on and pictures from the sources below: the pack folders under
addon/ (manifests, texts, pack icons), copper-golems.mcaddon packed from them, and the cover and
three screenshots under images/. Deterministic: running it again changes no byte.

    python3 showcases/copper-golems/make_showcase.py
"""
import json
import pathlib
import struct
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "scripts"))
import pack_addon  # noqa: E402

VERSION = [2, 0, 1]
MIN_ENGINE = [1, 21, 0]
BP_HEADER = "5d0c6f1e-3b7a-4c52-9e41-8a2f6b9d3c17"
BP_MODULE = "b8e2a4c6-1f3d-4e5a-8b7c-9d0e1f2a3b4c"
RP_HEADER = "e4f1a2b3-c5d6-4e7f-a8b9-0c1d2e3f4a5b"
RP_MODULE = "0a9b8c7d-6e5f-4a3b-9c2d-1e0f9a8b7c6d"

COPPER = (196, 110, 66)
VERDIGRIS = (86, 170, 150)
SKY = (150, 196, 230)
GRASS = (92, 150, 70)
DIRT = (120, 86, 58)
STONE = (128, 128, 132)


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


class Scene:
    """Rectangles drawn in order over a sky and ground: the last one that covers a pixel wins."""

    def __init__(self, width, height, sky, ground, horizon):
        self.width, self.height = width, height
        self.sky, self.ground, self.horizon = sky, ground, horizon
        self.boxes = []

    def box(self, x, y, w, h, color):
        self.boxes.append((int(x), int(y), int(x + w), int(y + h), color))

    def golem(self, x, base, size, body=COPPER, patina=None):
        s = size
        self.box(x - s * 0.35, base - s * 0.45, s * 0.25, s * 0.45, body)       # legs
        self.box(x + s * 0.10, base - s * 0.45, s * 0.25, s * 0.45, body)
        self.box(x - s * 0.50, base - s * 1.10, s * 1.00, s * 0.70, body)       # body
        if patina:
            self.box(x - s * 0.50, base - s * 0.80, s * 1.00, s * 0.18, patina)
        self.box(x - s * 0.70, base - s * 1.05, s * 0.20, s * 0.55, body)       # arms
        self.box(x + s * 0.50, base - s * 1.05, s * 0.20, s * 0.55, body)
        self.box(x - s * 0.30, base - s * 1.55, s * 0.60, s * 0.45, body)       # head
        self.box(x - s * 0.04, base - s * 1.80, s * 0.08, s * 0.25, (225, 140, 90))  # rod
        self.box(x - s * 0.18, base - s * 1.40, s * 0.10, s * 0.10, (30, 30, 30))   # eyes
        self.box(x + s * 0.08, base - s * 1.40, s * 0.10, s * 0.10, (30, 30, 30))

    def pixel(self, x, y):
        for x0, y0, x1, y1, color in reversed(self.boxes):
            if x0 <= x < x1 and y0 <= y < y1:
                return color
        if y < self.horizon:
            t = y / max(1, self.horizon)
            return tuple(int(c * (1 - 0.25 * t)) for c in self.sky)
        return self.ground

    def png(self):
        return png(self.width, self.height, self.pixel)


def workshop():
    s = Scene(1024, 576, (70, 56, 48), STONE, 400)
    for i in range(6):
        s.box(60 + i * 160, 120, 90, 60, (230, 190, 120))  # lamps on the wall
    s.box(0, 400, 1024, 12, DIRT)
    s.golem(300, 400, 200)
    s.golem(700, 400, 160, patina=VERDIGRIS)
    return s.png()


def button_press():
    s = Scene(1024, 576, SKY, GRASS, 360)
    s.box(0, 430, 1024, 146, DIRT)
    s.box(420, 250, 260, 180, (150, 110, 80))  # a house wall
    s.box(520, 320, 60, 110, (90, 60, 40))     # its door
    s.box(600, 330, 30, 20, (200, 60, 60))     # a button by the door
    s.golem(760, 430, 180)
    return s.png()


def oxidised_garden():
    s = Scene(1024, 576, (180, 210, 235), GRASS, 330)
    for i in range(9):
        s.box(40 + i * 110, 300, 18, 60, (60, 120, 50))
        s.box(25 + i * 110, 280, 48, 30, (230, 200, 80) if i % 2 else (210, 90, 120))
    s.golem(260, 480, 150, body=VERDIGRIS)
    s.golem(560, 480, 150, body=(140, 150, 120), patina=VERDIGRIS)
    s.golem(840, 480, 150, patina=VERDIGRIS)
    return s.png()


def cover():
    s = Scene(640, 400, (60, 46, 40), STONE, 330)
    s.golem(320, 330, 170, patina=VERDIGRIS)
    return s.png()


def pack_icon():
    size = 512
    half = size // 2

    def pixel(x, y):
        d = max(abs(x - half), abs(y - half))
        if d < size * 0.30:
            return COPPER if (x // 64 + y // 64) % 2 else (220, 140, 90)
        if d < size * 0.36:
            return VERDIGRIS
        return (40, 30, 26)
    return png(size, size, pixel)


def manifest(header, module, module_type, depends_on=None):
    data = {
        "format_version": 2,
        "header": {"name": "pack.name", "description": "pack.description", "uuid": header,
                   "version": VERSION, "min_engine_version": MIN_ENGINE},
        "modules": [{"type": module_type, "uuid": module, "version": VERSION}],
    }
    if depends_on:
        data["dependencies"] = [{"uuid": depends_on, "version": VERSION}]
    return json.dumps(data, indent=2) + "\n"


def pack_files():
    names = {"en_US": "Copper Golems", "ru_RU": "Медные големы"}
    about = {"en_US": "Small copper helpers that press buttons for you.",
             "ru_RU": "Маленькие медные помощники, которые нажимают кнопки за вас."}
    files = {}
    for folder, header, module, kind, depends in (
            ("CopperGolemsBP", BP_HEADER, BP_MODULE, "data", RP_HEADER),
            ("CopperGolemsRP", RP_HEADER, RP_MODULE, "resources", None)):
        files[f"{folder}/manifest.json"] = manifest(header, module, kind, depends)
        for lang in ("en_US", "ru_RU"):
            files[f"{folder}/texts/{lang}.lang"] = (
                f"pack.name={names[lang]}\npack.description={about[lang]}\n")
        files[f"{folder}/texts/languages.json"] = json.dumps(["en_US", "ru_RU"]) + "\n"
        files[f"{folder}/pack_icon.png"] = pack_icon()
    files["CopperGolemsBP/functions/copper/hello.mcfunction"] = (
        "# Run with /function copper/hello\nsay A copper golem says hello!\n")
    return files


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))


def main():
    for name, data in pack_files().items():
        write(HERE / "addon" / name, data)
    pack_addon.pack(HERE / "addon", HERE / "copper-golems.mcaddon")
    write(HERE / "images" / "cover.png", cover())
    write(HERE / "images" / "workshop.png", workshop())
    write(HERE / "images" / "button.png", button_press())
    write(HERE / "images" / "garden.png", oxidised_garden())
    print(HERE)


if __name__ == "__main__":
    main()
