#!/usr/bin/env bash
# The headless start with the Java bridge against the default one, in one run: process start to
# exit after the first frame, `--bridge jni` (the VM, the Java stand-ins, the first calls through
# JNI, the VM's end at exit) against `--bridge desktop`; CPU, wall time and peak memory, medians
# of RUNS alternating runs. Usage: bench/bridge_startup.sh BUILD_DIR [RUNS]   (e.g. build/release)
set -euo pipefail
build="$1"; runs="${2:-30}"
data=$(mktemp -d); trap 'rm -rf "$data"' EXIT
app=("$build/addon-showcase" --headless --fixed-step 0.02 --frames 1 --data-dir "$data"
     --set InternetHelper.probeHost=127.0.0.1:1)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/startup_compare" "$runs" jni -- "${app[@]}" --bridge jni -- desktop -- "${app[@]}" --bridge desktop
