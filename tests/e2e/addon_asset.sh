#!/usr/bin/env bash
# The bundled add-on is what scripts/make_addon.py makes: same entries, contents, times and modes.
# The compressed bytes may differ only where another zlib compresses differently.
set -euo pipefail
source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/scripts/make_addon.py" "$work/addon.mcaddon" >/dev/null
python3 - "$source_dir/showcases/glimmer-caves/glimmer-caves.mcaddon" "$work/addon.mcaddon" <<'PY'
import sys, zipfile
def entries(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, i.CRC, i.file_size, i.date_time, i.external_attr, i.compress_type)
                for i in z.infolist()]
committed, made = entries(sys.argv[1]), entries(sys.argv[2])
if committed != made:
    sys.exit(f"showcases/glimmer-caves/glimmer-caves.mcaddon is not what scripts/make_addon.py makes:\n"
             f"  committed {committed}\n  made      {made}")
same = open(sys.argv[1], "rb").read() == open(sys.argv[2], "rb").read()
print("bundled add-on: ok" + ("" if same else " (same entries; compressed bytes differ)"))
PY
