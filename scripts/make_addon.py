#!/usr/bin/env python3
"""Builds the default showcase's add-on, showcases/glimmer-caves/glimmer-caves.mcaddon.

The add-on is ours: Glimmer Caves, a behaviour pack with a welcome function and a resource pack
with its texts, each with a manifest. Both packs carry the add-on's name, in English and Russian,
so the game lists them as the app's manual calls them. The archive is reproducible (fixed order,
times and modes), so running the script again changes no byte unless the contents below change.

    python3 scripts/make_addon.py [OUTPUT]
"""
import json
import struct
import zlib
import pathlib
import sys
import zipfile

ADDON_NAME = "glimmer-caves.mcaddon"
VERSION = [1, 2, 0]
MIN_ENGINE = [1, 20, 0]

# Fixed identities: the game tells packs apart by these, so they must not change between builds.
BP_HEADER = "a73274ac-730a-496a-a29b-b4467d0b2fcb"
BP_MODULE = "4b2846f1-7848-4661-a269-a178aa47a005"
RP_HEADER = "17fb83dd-8dd9-4d84-b9c1-e422797af1df"
RP_MODULE = "07b4fa4b-a602-4dbc-b011-d217aee7acb1"


def manifest(name, description, header, module, module_type, depends_on=None):
    data = {
        "format_version": 2,
        "header": {
            "name": name,
            "description": description,
            "uuid": header,
            "version": VERSION,
            "min_engine_version": MIN_ENGINE,
        },
        "modules": [{"type": module_type, "uuid": module, "version": VERSION}],
    }
    if depends_on:
        data["dependencies"] = [{"uuid": depends_on, "version": VERSION}]
    return json.dumps(data, indent=2) + "\n"


def pack_icon(size=512):
    """The packs' icon, and so the app's: a glowing crystal on the cave's dark blue."""
    rows = bytearray()
    half = size // 2
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            d = abs(x - half) / 0.55 + abs(y - half)
            if d < size * 0.30:
                color = (120, 230, 240) if x < half else (80, 190, 220)
            elif d < size * 0.36:
                color = (40, 90, 130)
            else:
                color = (16, 22, 38)
            rows += bytes(color)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


FILES = {
    "GlimmerCavesBP/manifest.json": manifest(
        "pack.name", "pack.description", BP_HEADER, BP_MODULE, "data", depends_on=RP_HEADER),
    "GlimmerCavesBP/functions/glimmer/welcome.mcfunction":
        "# Run with /function glimmer/welcome\n"
        "say Welcome to Glimmer Caves!\n"
        "give @s torch 16\n",
    "GlimmerCavesBP/texts/en_US.lang":
        "pack.name=Glimmer Caves\n"
        "pack.description=Glow crystals, lanterns and glowmoths for your caves.\n",
    "GlimmerCavesBP/texts/ru_RU.lang":
        "pack.name=Мерцающие пещеры\n"
        "pack.description=Светящиеся кристаллы, фонари и мотыльки для ваших пещер.\n",
    "GlimmerCavesBP/texts/languages.json": json.dumps(["en_US", "ru_RU"]) + "\n",
    "GlimmerCavesBP/pack_icon.png": pack_icon(),
    "GlimmerCavesRP/manifest.json": manifest(
        "pack.name", "pack.description", RP_HEADER, RP_MODULE, "resources"),
    "GlimmerCavesRP/texts/en_US.lang":
        "pack.name=Glimmer Caves\n"
        "pack.description=Textures and texts of Glimmer Caves.\n",
    "GlimmerCavesRP/texts/ru_RU.lang":
        "pack.name=Мерцающие пещеры\n"
        "pack.description=Текстуры и тексты дополнения «Мерцающие пещеры».\n",
    "GlimmerCavesRP/texts/languages.json": json.dumps(["en_US", "ru_RU"]) + "\n",
    "GlimmerCavesRP/pack_icon.png": pack_icon(),
}


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    output = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "showcases" / "glimmer-caves" / ADDON_NAME
    output.parent.mkdir(parents=True, exist_ok=True)
    temporary = output.with_name(output.name + ".tmp")
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name in sorted(FILES):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            data = FILES[name]
            archive.writestr(info, data if isinstance(data, bytes) else data.encode("utf-8"))
    temporary.replace(output)
    print(output)


if __name__ == "__main__":
    main()
