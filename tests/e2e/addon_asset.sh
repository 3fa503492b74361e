#!/usr/bin/env bash
# Every shipped add-on whose packs' sources lie beside it (showcases/<name>/addon/) is what
# scripts/pack_addon.py makes of them: same entries, contents, times and modes. The compressed
# bytes may differ only where another zlib compresses differently.
set -euo pipefail
source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0
for packs in "$source_dir"/showcases/*/addon; do
    [ -d "$packs" ] || continue
    folder="$(dirname "$packs")"
    name="$(basename "$folder")"
    archive=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["addon"]["archive"])' \
        "$folder/showcase.json")
    python3 "$source_dir/scripts/pack_addon.py" "$packs" "$work/$name.mcaddon"
    python3 - "$folder/$archive" "$work/$name.mcaddon" "$name/$archive" <<'PY'
import sys, zipfile
def entries(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, i.CRC, i.file_size, i.date_time, i.external_attr, i.compress_type)
                for i in z.infolist()]
committed, made = entries(sys.argv[1]), entries(sys.argv[2])
if committed != made:
    sys.exit(f"showcases/{sys.argv[3]} is not what scripts/pack_addon.py makes of its addon/:\n"
             f"  committed {committed}\n  made      {made}")
same = open(sys.argv[1], "rb").read() == open(sys.argv[2], "rb").read()
print(f"{sys.argv[3]}: ok" + ("" if same else " (same entries; compressed bytes differ)"))
PY
    checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "no showcase keeps its packs' sources in addon/" >&2; exit 77; }
