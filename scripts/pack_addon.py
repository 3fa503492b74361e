#!/usr/bin/env python3
"""Packs a folder of pack folders into an add-on archive (.mcaddon), reproducibly: a showcase
keeps its add-on's packs in showcases/<name>/addon/ and its archive is made from them.

Every file below PACKS_DIR goes in, in sorted order, with fixed times and modes, so packing the
same files again changes no byte. The archive is written beside OUTPUT first and moved into place,
so a reader never sees half of it.

    python3 scripts/pack_addon.py PACKS_DIR OUTPUT
"""
import pathlib
import sys
import zipfile


def pack(packs_dir, output):
    packs_dir = pathlib.Path(packs_dir)
    output = pathlib.Path(output)
    files = sorted(p for p in packs_dir.rglob("*") if p.is_file())
    if not files:
        raise SystemExit(f"{packs_dir}: no pack files to pack")
    output.parent.mkdir(parents=True, exist_ok=True)
    temporary = output.with_name(output.name + ".tmp")
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path in files:
            info = zipfile.ZipInfo(path.relative_to(packs_dir).as_posix(),
                                   date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, path.read_bytes())
    temporary.replace(output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    pack(sys.argv[1], sys.argv[2])
