#!/usr/bin/env bash
# A real-sized add-on (two packs, about 20,000 files, 250 MB unpacked, 160 MB zipped, made by
# scripts/make_real_addons.py --large into /tmp) installed through "Install manually" in a
# headless app run, side by side with `unzip -q` of the same file, alternating, RUNS times each:
#   time:   (app run that installs) - (the same app run without the install), against unzip
#   memory: peak resident memory of the run that installs, against the run without it
# Usage: bench/import_addon.sh [BUILD_DIR [RUNS [APP ARGUMENTS...]]], e.g. build/release 5
#        --bridge jni
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-3}"
shift $(($# > 2 ? 2 : $#))
app="$build/addon-showcase"
addon=/tmp/import-bench/large.mcaddon
[ -f "$addon" ] || python3 scripts/make_real_addons.py --large /tmp/import-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r assets "$work/assets"
ln -s "$addon" "$work/assets/addons/large.mcaddon"

start='wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 12
expect-visible @WindowsManager.mainMenuScreen'
printf '%s\nquit\n' "$start" >"$work/idle"
printf '%s\ntap @StartMenu.installBtnManual\nwait 3\nexpect-log MinecraftCallback onSuccess\nquit\n' \
    "$start" >"$work/install"

measure() {  # name, command...: appends "seconds kib" to $work/<name>
    local name=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1 ||
        { echo "$name failed:" >&2; tail -n 20 "$work/out" >&2; exit 1; }
    cat "$work/time" >>"$work/t-$name"
}

for _ in $(seq "$runs"); do
    rm -rf "$work/unzip" && mkdir "$work/unzip"
    measure unzip unzip -q "$addon" -d "$work/unzip"
    rm -rf "$work/unzip"
    for run in idle install; do
        rm -rf "$work/data" "$work/minecraft" && mkdir -p "$work/minecraft"
        measure "$run" "$app" --headless --fixed-step 0.02 --assets "$work/assets" \
            --set Core.modName=large.mcaddon --data-dir "$work/data" \
            --minecraft-dir "$work/minecraft" --ads primary=nofill,secondary=nofill \
            --set InternetHelper.probeHost=127.0.0.1:9 --script "$work/$run" \
            --log-file "$work/log.jsonl" "$@"
    done
    files=$(find "$work/minecraft" -type f | wc -l)
    [ "$files" -eq 20002 ] || { echo "the game holds $files files, not 20002" >&2; exit 1; }
done

python3 - "$work" "$(stat -c %s "$addon")" <<'PY'
import statistics, sys
work, size = sys.argv[1], int(sys.argv[2])
def rows(name):
    return [tuple(float(v) for v in line.split()) for line in open(f"{work}/t-{name}")]
unzip, idle, install = rows("unzip"), rows("idle"), rows("install")
imports = [i[0] - d[0] for i, d in zip(install, idle)]
ratios = [t / u[0] for t, u in zip(imports, unzip)]
print(f"add-on {size / 2**20:.1f} MiB, {len(unzip)} runs each")
print("unzip -q:            " + ", ".join(f"{u[0]:.2f} s" for u in unzip))
print("install (app - idle): " + ", ".join(f"{t:.2f} s" for t in imports))
print(f"time: median {statistics.median(ratios):.2f} x unzip (runs: "
      + ", ".join(f"{r:.2f}" for r in ratios) + ")")
peak = [i[1] / 1024 for i in install]
base = [d[1] / 1024 for d in idle]
print(f"peak memory: install {max(peak):.1f} MiB, idle start {max(base):.1f} MiB: "
      f"+{max(p - b for p, b in zip(peak, base)):.1f} MiB at most")
PY
