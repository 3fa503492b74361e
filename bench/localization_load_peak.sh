#!/usr/bin/env bash
# Peak resident memory of the app's start (headless, one frame) with extra localization tables:
# five tables of 90,000 languages each (each under the 1 MiB file limit), and the largest set the
# bounds let through (eight languages, 8192 phrases in all, about 1 MiB of text) and one phrase more.
# Usage: bench/localization_load_peak.sh BUILD_DIR
set -euo pipefail
build="$1"
src="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
run() {
    local name="$1"; shift
    rm -rf "$work/assets"; cp -rL "$build/assets" "$work/assets"
    "$@"
    local status=0
    /usr/bin/time -v "$build/addon-showcase" --headless --frames 1 --data-dir "$work/data" \
        --assets "$work/assets" --set InternetHelper.probeHost=127.0.0.1:1 \
        > "$work/out" 2> "$work/time" || status=$?
    echo "$name: exit $status, peak resident $(awk -F': ' '/Maximum resident/ {print $2}' "$work/time") KiB"
    grep -h -m1 "more than the" "$work/out" "$work/time" || true
}
wide() {
    python3 - "$work/assets/localization" <<'PY'
import os, sys
for t in range(5):
    langs = [f"{t}{i:x}" for i in range(90000)]
    rows = ["key," + ",".join(langs)]
    for p in range(3):
        rows.append(f"t{t}p{p}" + "," * len(langs))
    text = "\n".join(rows) + "\n"
    assert len(text) <= 1 << 20, len(text)
    open(os.path.join(sys.argv[1], f"wide{t}.csv"), "w").write(text)
PY
}
at_limit() {
    python3 - "$work/assets/localization" "${1:-8192}" <<'PY'
import csv, glob, os, sys
folder, phrases = sys.argv[1], int(sys.argv[2])
ours = set()
for name in glob.glob(os.path.join(folder, "*.csv")):
    with open(name, encoding="utf-8-sig", newline="") as f:
        ours.update(row[0] for row in list(csv.reader(f))[1:] if row)
ours = len(ours)
langs = ["English", "Russian"] + [f"Language{i}" for i in range(6)]
rows = ["key," + ",".join(langs)]
# Cells as long as the 1 MiB file allows.
cell = (1000000 // (phrases - ours) - 16) // len(langs)
for p in range(phrases - ours):
    rows.append(f"extra{p}," + ",".join("x" * cell for _ in langs))
text = "\n".join(rows) + "\n"
assert len(text) <= 1 << 20, len(text)
open(os.path.join(folder, "extra.csv"), "w").write(text)
PY
}
run "the app's own tables" true
run "five tables of 90,000 languages" wide
run "eight languages, 8192 phrases in all" at_limit 8192
run "eight languages, 8193 phrases in all" at_limit 8193
