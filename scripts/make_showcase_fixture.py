#!/usr/bin/env python3
"""Builds the tests' own showcase folder from its sources: the config and texts are copied, the
add-on archive the config names is packed from SOURCE/addon/ (each pack given a drawn
pack_icon.png), and the pictures it names are drawn (plain bands of colour, each picture its own,
at the sizes the layout draws sharp and unsqueezed).

    python3 scripts/make_showcase_fixture.py SOURCE OUTPUT

OUTPUT is replaced whole. Deterministic: the same sources always make the same bytes.
"""
import json
import pathlib
import shutil
import struct
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import pack_addon  # noqa: E402

COVER = (640, 400)
SCREENSHOT = (1024, 576)
ICON = (512, 512)


def png(width, height, top, bottom):
    """An RGB picture fading from `top` to `bottom`, one colour per row."""
    rows = bytearray()
    for y in range(height):
        t = y / max(1, height - 1)
        color = bytes(round(top[i] * (1 - t) + bottom[i] * t) for i in range(3))
        rows += b"\0" + color * width

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    config = json.loads((source / "showcase.json").read_text(encoding="utf-8"))
    temporary = output.with_name(output.name + ".tmp")
    shutil.rmtree(temporary, ignore_errors=True)
    shutil.copytree(source, temporary, ignore=shutil.ignore_patterns("addon"))
    packs = temporary / ".packs"
    shutil.copytree(source / "addon", packs)
    for index, pack in enumerate(sorted(p for p in packs.iterdir() if p.is_dir())):
        (pack / "pack_icon.png").write_bytes(png(*ICON, (90, 40 + 60 * index, 30), (30, 90, 40)))
    pack_addon.pack(packs, temporary / config["addon"]["archive"])
    shutil.rmtree(packs)

    pictures = [(config["cover"], COVER)]
    pictures += [(shot["file"], SCREENSHOT) for shot in config["screenshots"]]
    if "icon" in config["app"]:
        pictures.append((config["app"]["icon"], ICON))
    for index, (name, size) in enumerate(pictures):
        path = temporary / name
        path.parent.mkdir(parents=True, exist_ok=True)
        shade = 40 + 50 * index
        path.write_bytes(png(*size, (20, shade % 256, 60), (40, 60, (shade * 3) % 128)))

    shutil.rmtree(output, ignore_errors=True)
    temporary.rename(output)


if __name__ == "__main__":
    main()
