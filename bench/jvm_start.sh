#!/usr/bin/env bash
# The Java VM's start with the app's jar (bench/jvm_start.cpp), one process a start.
# Usage: bench/jvm_start.sh BINARY [RUNS]
set -euo pipefail
bin="$1"; runs="${2:-20}"
python3 - "$bin" "$runs" <<'PY'
import statistics, subprocess, sys
bin, runs = sys.argv[1], int(sys.argv[2])
total, vm = [], []
for _ in range(runs):
    out = subprocess.run([bin], capture_output=True, text=True, check=True).stdout.split()
    total.append(float(out[0])); vm.append(float(out[1]))
print(f"VM start with the jar, to the backend ready: median {statistics.median(total):.1f} ms, best {min(total):.1f} ms over {runs} runs")
print(f"  of that, the VM itself (libjvm loaded, VM created, class loader made): median {statistics.median(vm):.1f} ms")
PY
