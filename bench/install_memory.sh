#!/usr/bin/env bash
# Peak resident memory of a headless "Install manually" of a large add-on, side by side with the
# app's idle start (policy accepted, the main menu up, quit), through each bridge. Without the game
# (--no-minecraft) the install is the app's own copy alone, asset to add-on folder, ending in the
# plugin's error; with the game the game stand-in's import follows. Medians of RUNS runs each;
# the add-on (two packs of incompressible "textures", SIZE_MIB MiB) is made here, nothing large
# is kept. The assets are the build's bundle of the tests' own showcase (an older build, from
# before showcases, runs on its source tree's assets/ with its own scene), the add-on grown from
# the one they hold. Usage: bench/install_memory.sh BUILD_DIR [SIZE_MIB] [RUNS]
set -euo pipefail
build="$(cd "$1" && pwd)"; size="${2:-145}"; runs="${3:-3}"
src="$(cd "$build/../.." && pwd)"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

assets="$build/tests/showcase-fixture-assets"
[ -d "$assets" ] || assets="$src/assets"
cp -r "$assets" "$work/assets"
addon=$(find "$work/assets/addons" -maxdepth 1 -name '*.mcaddon' | head -n 1)
[ -n "$addon" ] || { echo "no add-on in $assets/addons" >&2; exit 1; }
python3 - "$addon" "$size" <<'PY'
import os, sys, zipfile
addon, size = sys.argv[1], int(sys.argv[2]) << 20
with zipfile.ZipFile(addon) as z:
    files = {n: z.read(n) for n in z.namelist() if not n.endswith("/")}
packs = sorted({n.split("/")[0] for n in files if n.endswith("/manifest.json") and n.count("/") == 1})
each = 256 << 10
with zipfile.ZipFile(addon + ".new", "w", zipfile.ZIP_STORED) as z:
    for name, data in files.items():
        z.writestr(name, data)
    for i in range(size // each):
        z.writestr(f"{packs[i % len(packs)]}/textures/t{i:05}.png", os.urandom(each))
os.replace(addon + ".new", addon)
PY
echo "add-on: $(du -m "$addon" | cut -f1) MiB; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

start='wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 12
expect-visible @WindowsManager.mainMenuScreen'

measure() {  # label, script, app arguments...: median peak resident MiB and wall seconds
    local label=$1 script=$2
    shift 2
    printf '%s\nquit\n' "$script" > "$work/script"
    local peaks=() walls=()
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/data" "$work/game"
        mkdir -p "$work/game"
        /usr/bin/time -f "%M %e" -o "$work/time" "$build/addon-showcase" --headless \
            --fixed-step 0.02 --data-dir "$work/data" --assets "$work/assets" \
            --ads primary=nofill,secondary=nofill --set InternetHelper.probeHost=127.0.0.1:1 \
            --script "$work/script" "$@" > "$work/out" 2>&1 ||
            { echo "$label: the run failed:" >&2; tail -n 5 "$work/out" >&2; exit 1; }
        read -r kib wall < "$work/time"
        peaks+=("$kib"); walls+=("$wall")
    done
    python3 - "$label" "${peaks[*]}" "${walls[*]}" <<'PY'
import statistics, sys
label, peaks, walls = sys.argv[1], [int(v) for v in sys.argv[2].split()], [float(v) for v in sys.argv[3].split()]
print(f"{label:34} peak {statistics.median(peaks) / 1024:7.1f} MiB  "
      f"(runs {min(peaks) / 1024:.1f}-{max(peaks) / 1024:.1f})  wall {statistics.median(walls):.2f} s")
PY
}

manual="$start
tap @StartMenu.installBtnManual
wait 30"
for bridge in desktop jni; do
    measure "$bridge: idle start" "$start" --bridge "$bridge" --minecraft-dir "$work/game"
    measure "$bridge: install manually, no game" "$manual
expect-log MinecraftCallback onError: Minecraft is not installed" --bridge "$bridge" --no-minecraft
    measure "$bridge: install manually, with game" "$manual
expect-log MinecraftCallback onSuccess" --bridge "$bridge" --minecraft-dir "$work/game"
done
