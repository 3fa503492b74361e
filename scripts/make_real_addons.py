#!/usr/bin/env python3
"""Writes add-ons in every form real ones ship in, small, for the importer's tests; or one
real-sized add-on for the import benchmark.

    make_real_addons.py OUT            every form: OUT/<form>.mcaddon (or .mcpack), and for each
                                       that imports, OUT/<form>.expected/: the game folder it
                                       leaves (<kind>/<uuid>/..., byte for byte)
    make_real_addons.py --large OUT    OUT/large.mcaddon: two packs, about 20,000 files, about
                                       250 MB unpacked, 150 MB zipped

Needs python3 and the zip tool (zip64, archives written to a pipe, encryption, bzip2).
"""

import io
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

BP_UUID = "3f1c2a4e-6b7d-4e8f-9a0b-1c2d3e4f5a6b"
RP_UUID = "8e7d6c5b-4a39-4281-b0c1-d2e3f4a5b6c7"
MODULE_UUID = "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9"
KIND = {"data": "behavior_packs", "script": "behavior_packs", "resources": "resource_packs"}


def manifest(kind, uuid, name="Mossy Burrows", *, fmt=2, module_uuid=MODULE_UUID):
    if fmt == 3:
        modules = [{"type": kind, "uuid": module_uuid, "version": "1.0.0"}]
        if kind == "script":
            modules[0].update({"language": "javascript", "entry": "scripts/main.js"})
            modules.append({"type": "data", "uuid": "6f7a8b9c-0d1e-4f2a-b3c4-d5e6f7a8b9c0",
                            "version": "1.0.0"})
        doc = {
            "format_version": 3,
            "header": {"name": name, "description": "Caves that glow", "uuid": uuid,
                       "version": "1.2.0", "min_engine_version": "1.21.0"},
            "modules": modules,
            "dependencies": [{"module_name": "@minecraft/server", "version": "1.11.0"},
                             {"uuid": RP_UUID, "version": "1.2.0"}] if kind == "script" else [],
            "metadata": {"authors": ["Someone"], "generated_with": {"tool": ["1.0.0"]}},
            "capabilities": ["script_eval"] if kind == "script" else [],
        }
        if kind == "resources":
            doc["subpacks"] = [{"folder_name": "low", "name": "Low", "memory_tier": 1}]
    else:
        doc = {"format_version": 2,
               "header": {"name": name, "uuid": uuid, "version": [1, 0, 0],
                          "min_engine_version": [1, 20, 0]},
               "modules": [{"type": kind, "uuid": module_uuid, "version": [1, 0, 0]}]}
    return json.dumps(doc, indent=2, ensure_ascii=False).encode()


def bp_files(fmt=2, kind="data"):
    files = {"manifest.json": manifest(kind, BP_UUID, fmt=fmt),
             "functions/glow.mcfunction": b"say glow\n",
             "entities/cave_bat.json": b'{"format_version": "1.20.0"}\n',
             "pack_icon.png": png(16, 16, 0.5, 1)}
    if kind == "script":
        files["scripts/main.js"] = b'import { world } from "@minecraft/server";\n'
    return files


def rp_files(fmt=2):
    files = {"manifest.json": manifest("resources", RP_UUID, fmt=fmt),
             "texts/en_US.lang": b"pack.name=Mossy Burrows\r\n",
             "textures/blocks/glow_stone.png": png(32, 32, 0.3, 2)}
    if fmt == 3:
        files["subpacks/low/textures/blocks/glow_stone.png"] = png(16, 16, 0.3, 3)
    return files


def png(width, height, density, seed):
    """A PNG whose rows are mostly transparent with a sprinkle of noise, its image data stored
    (zlib level 0), so a zip deflates it as it would a texture's pixels."""
    rng = random.Random(seed)
    rows = bytearray()
    for _ in range(height):
        rows.append(0)
        for _ in range(width):
            rows += bytes(rng.randrange(256) for _ in range(4)) if rng.random() < density \
                else b"\0\0\0\0"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + \
        chunk(b"IDAT", zlib.compress(bytes(rows), 0)) + chunk(b"IEND", b"")


def write_zip(path, entries, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, data in entries:
            z.writestr(name, data)


def zip_bytes(entries):
    buffer = io.BytesIO()
    write_zip(buffer, entries)
    return buffer.getvalue()


def in_folder(folder, files):
    return [(f"{folder}/{name}" if folder else name, data) for name, data in files.items()]


def expect(out, form, packs):
    """packs: (kind, uuid, files) as the game folder must hold them."""
    root = os.path.join(out, form + ".expected")
    for kind, uuid, files in packs:
        for name, data in files.items():
            path = os.path.join(root, kind, uuid, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


def zip_tool(out, archive, folders, files, *args, pipe=False):
    """Runs the zip tool in a folder holding `files` (name -> bytes) under `folders`."""
    with tempfile.TemporaryDirectory() as work:
        for name, data in files.items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        target = os.path.join(out, archive)
        if pipe:
            # Written to a pipe, zip can't seek back: sizes go into data descriptors.
            with open(target, "wb") as f:
                zipper = subprocess.Popen(["zip", "-q", *args, "-r", "-", *folders], cwd=work,
                                          stdout=subprocess.PIPE)
                shutil.copyfileobj(zipper.stdout, f)
                if zipper.wait() != 0:
                    raise SystemExit("zip failed")
        else:
            subprocess.run(["zip", "-q", *args, "-r", target, *folders], cwd=work, check=True)


def raw_zip(path, entries):
    """A stored zip with names as given bytes and no UTF-8 flag, as Windows' own zip writes."""
    body, directory = bytearray(), bytearray()
    for name, data in entries:
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x21, crc, len(data),
                            len(data), len(name), 0) + name + data
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x21, crc,
                                 len(data), len(data), len(name), 0, 0, 0, 0, 0, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory),
                      len(body), 0)
    with open(path, "wb") as f:
        f.write(body + directory + end)


def forms(out):
    bp, rp = bp_files(), rp_files()
    both = [("behavior_packs", BP_UUID, bp), ("resource_packs", RP_UUID, rp)]

    write_zip(os.path.join(out, "folders.mcaddon"), in_folder("BP", bp) + in_folder("RP", rp))
    expect(out, "folders", both)

    # Pack archives in a folder of the add-on, each with its manifest at its root.
    write_zip(os.path.join(out, "nested.mcaddon"),
              [("Mossy Burrows/Burrows BP.mcpack", zip_bytes(in_folder("", bp))),
               ("Mossy Burrows/Burrows RP.mcpack", zip_bytes(in_folder("", rp)))])
    expect(out, "nested", both)

    write_zip(os.path.join(out, "mixed.mcaddon"),
              in_folder("BP", bp) + [("RP.mcpack", zip_bytes(in_folder("RP", rp)))])
    expect(out, "mixed", both)

    # A pack folder beside a pack archive that is no pack: nothing may land.
    broken = dict(rp, **{"manifest.json": b"{ not json"})
    write_zip(os.path.join(out, "mixed-broken.mcaddon"),
              in_folder("BP", bp) + [("RP.mcpack", zip_bytes(in_folder("", broken)))])

    write_zip(os.path.join(out, "twice-nested.mcaddon"),
              [("outer.mcpack", zip_bytes(in_folder("BP", bp) +
                                          [("RP.mcpack", zip_bytes(in_folder("", rp)))]))])

    # Twice the size of a large vanilla texture; sparse noise deflates 200 to 300 times.
    hd = dict(rp, **{"textures/entity/banner_hd.png": png(1024, 1024, 0.0015, 4)})
    write_zip(os.path.join(out, "hd.mcpack"), in_folder("", hd))
    with zipfile.ZipFile(os.path.join(out, "hd.mcpack")) as z:
        info = z.getinfo("textures/entity/banner_hd.png")
        ratio = info.file_size / info.compress_size
        if not 200 <= ratio <= 300 or info.file_size < 2 * 1024 * 1024:
            raise SystemExit(f"the HD texture deflates {ratio:.0f}:1, not 200 to 300")
    expect(out, "hd", [("resource_packs", RP_UUID, hd)])

    files = {f"BP/{k}": v for k, v in bp.items()} | {f"RP/{k}": v for k, v in rp.items()}
    zip_tool(out, "zip64.mcaddon", ["BP", "RP"], files, "-fz")
    expect(out, "zip64", both)
    zip_tool(out, "streamed.mcaddon", ["BP", "RP"], files, "-fz", pipe=True)
    expect(out, "streamed", both)
    zip_tool(out, "encrypted.mcaddon", ["BP", "RP"], files, "-P", "secret")
    zip_tool(out, "bzip2.mcaddon", ["BP", "RP"], files | {"RP/big.txt": b"glow " * 4096},
             "-Z", "bzip2")

    # Saved by an editor on Windows: a byte order mark, CRLF; the newer format, with a script.
    def windows(text):
        return b"\xef\xbb\xbf" + text.replace(b"\n", b"\r\n")
    bp3 = dict(bp_files(3, "script"))
    bp3["manifest.json"] = windows(bp3["manifest.json"])
    rp3 = dict(rp_files(3))
    rp3["manifest.json"] = windows(rp3["manifest.json"])
    write_zip(os.path.join(out, "format3.mcaddon"), in_folder("BP", bp3) + in_folder("RP", rp3))
    expect(out, "format3", [("behavior_packs", BP_UUID, bp3), ("resource_packs", RP_UUID, rp3)])

    # Windows' own zip on a Russian system: names in code page 866, no UTF-8 flag.
    ru = {"manifest.json": manifest("data", BP_UUID, "Мшистые норы"),
          "functions/свет.mcfunction": b"say \xd1\x81\xd0\xb2\xd0\xb5\xd1\x82\n",
          "Ёлка/ёж.json": b"{}\n"}
    raw_zip(os.path.join(out, "cp866.mcaddon"),
            [(f"Пещеры/{k}".encode("cp866"), v) for k, v in ru.items()])
    expect(out, "cp866", [("behavior_packs", BP_UUID, ru)])

    # From a Mac: resource forks under __MACOSX (one of a manifest, one of a pack archive) and
    # Finder's .DS_Store files.
    write_zip(os.path.join(out, "mac.mcaddon"),
              in_folder("BP", bp) + [("RP.mcpack", zip_bytes(in_folder("", rp))),
                                     ("BP/.DS_Store", b"\0\0\0\1Bud1"),
                                     (".DS_Store", b"\0\0\0\1Bud1"),
                                     ("__MACOSX/BP/._manifest.json", b"\0\5\26\7 fork"),
                                     ("__MACOSX/._RP.mcpack", b"\0\5\26\7 fork"),
                                     ("__MACOSX/._BP", b"\0\5\26\7 fork")])
    expect(out, "mac", both)


def large(out):
    """Two packs: a behaviour pack of 2,500 small JSON files and a resource pack of 17,500
    texture-like pictures and a few large ones."""
    rng = random.Random(19)
    path = os.path.join(out, "large.mcaddon")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("BP/manifest.json", manifest("data", BP_UUID))
        z.writestr("RP/manifest.json", manifest("resources", RP_UUID))
        for i in range(2500):
            body = ('{"format_version": "1.20.0", "minecraft:entity": {"description": '
                    f'{{"identifier": "burrows:thing_{i}"}}, "components": {{')
            body += ", ".join(f'"minecraft:c{j}": {{"value": {rng.randrange(1000)}}}'
                              for j in range(rng.randrange(5, 60)))
            z.writestr(f"BP/entities/thing_{i}.json", body + "}}}\n")
        # Textures: pixels that deflate to about 60 %, as real ones do.
        pool = os.urandom(1 << 20)
        for i in range(17500):
            size = rng.randrange(4000, 24000)
            start = rng.randrange(len(pool) - size)
            noisy = bytearray(pool[start:start + size])
            for k in range(0, size, 2):
                noisy[k] = 0
            z.writestr(f"RP/textures/t{i // 500}/tex_{i}.png", bytes(noisy))
    print(path, os.path.getsize(path))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        os.makedirs(sys.argv[2], exist_ok=True)
        large(sys.argv[2])
    elif len(sys.argv) == 2:
        os.makedirs(sys.argv[1], exist_ok=True)
        forms(sys.argv[1])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
