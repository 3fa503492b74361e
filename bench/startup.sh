#!/usr/bin/env bash
# Process start to the end of the first frame of the headless app (the run ends after it), and
# its peak memory. Usage: bench/startup.sh BINARY [RUNS [APP ARGUMENTS...]], e.g. --bridge jni.
set -euo pipefail
app="$1"; runs="${2:-20}"
data=$(mktemp -d); trap 'rm -rf "$data"' EXIT
args=(--headless --fixed-step 0.02 --frames 1 --data-dir "$data" --set InternetHelper.probeHost=127.0.0.1:1 "${@:3}")
python3 - "$app" "$runs" "${args[@]}" <<'PY'
import statistics, subprocess, sys, time
app, runs, args = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run([app, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
print(f"start to end of first frame: median {statistics.median(times):.1f} ms, best {min(times):.1f} ms over {runs} runs")
PY
/usr/bin/time -o "$data/time" -f '%M' "$app" "${args[@]}" >/dev/null 2>&1
echo "peak resident memory: $(( $(cat "$data/time") / 1024 )) MiB ($(cat "$data/time") KiB)"
