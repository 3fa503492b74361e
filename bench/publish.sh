#!/usr/bin/env bash
# publish check (every check, the layout's included: three sizes, both languages, every screen)
# and publish shots (two languages x two sizes, four screens each) of one showcase, wall time of
# RUNS runs each, with the best and the median.
# Usage: bench/publish.sh BUILD_DIR [SHOWCASE_DIR] [RUNS]   (e.g. build/release)
set -euo pipefail
build="$1"
src="$(cd "$(dirname "$0")/.." && pwd)"
showcase="${2:-$(find "$src/showcases" -mindepth 2 -maxdepth 2 -name showcase.json -printf '%h\n' 2>/dev/null | sort | head -1)}"
runs="${3:-5}"
[ -n "$showcase" ] || { echo "no showcase: give SHOWCASE_DIR" >&2; exit 2; }
app="$build/addon-showcase"
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); showcase: $showcase"

# Runs the command RUNS times; prints the best and the median wall time in seconds.
measure() {
    local name="$1"; shift
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N)
        "$@" > "$out/last.log" 2>&1 || { echo "$name failed:" >&2; cat "$out/last.log" >&2; exit 1; }
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v name="$name" '
        { t[NR] = $1 } END { printf "%s: best %.2f s, median %.2f s over %d runs\n",
                             name, t[1], t[int((NR + 1) / 2)], NR }'
}

measure "publish check" "$app" publish check "$showcase"
tail -1 "$out/last.log"
measure "publish shots, 2 languages x 2 sizes" "$app" publish shots "$showcase" --out "$out/shots" \
    --size 1080x1920 --size 1536x2048 --lang English --lang Russian
echo "pictures: $(find "$out/shots" -name '*.png' | wc -l)"
