#!/usr/bin/env bash
# The headless start side by side with its floor, in one run: the app (process start to exit
# after its first frame) against a bare SDL2 program doing the same work (parse the scene file,
# one software frame), and against the same bare program that also sets up libcurl, as the app's
# first frame starts web requests. CPU is user + system time of the process, peak memory its
# peak resident set, both as the kernel accounts them; medians of RUNS alternating runs.
# Usage: bench/startup.sh BUILD_DIR [RUNS]   (e.g. build/release)
set -euo pipefail
build="$1"; runs="${2:-30}"
src="$(cd "$(dirname "$0")/.." && pwd)"
data=$(mktemp -d); trap 'rm -rf "$data"' EXIT
app=("$build/addon-showcase" --headless --fixed-step 0.02 --frames 1 --data-dir "$data"
     --set InternetHelper.probeHost=127.0.0.1:1)
bare=("$build/bench/bare_start" "$src/assets/scene.json" 540x960)
web=("$build/bench/bare_start_web" "$src/assets/scene.json" 540x960)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/startup_compare" "$runs" app -- "${app[@]}" -- bare -- "${bare[@]}"
"$build/bench/startup_compare" "$runs" app -- "${app[@]}" -- bare+web -- "${web[@]}"
"$build/bench/startup_compare" "$runs" bare+web -- "${web[@]}" -- bare -- "${bare[@]}"
echo "libraries: app $(ldd "$build/addon-showcase" | wc -l), bare $(ldd "$build/bench/bare_start" | wc -l), bare+web $(ldd "$build/bench/bare_start_web" | wc -l)"
