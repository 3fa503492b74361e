#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the plain build, then the
# address+undefined and thread sanitizer builds. `scripts/test.sh debug` runs only one preset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(debug asan tsan)
for preset in "${presets[@]}"; do
    echo "=== $preset"
    scripts/build.sh "$preset"
    case "$preset" in
        tsan) export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" ;;
        asan) export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ;;
    esac
    # Under the thread sanitizer, a kernel with high mmap randomness breaks its shadow memory.
    runner=()
    if [ "$preset" = tsan ] && command -v setarch >/dev/null; then runner=(setarch "$(uname -m)" -R); fi
    "${runner[@]}" ctest --preset "$preset" -j "$(nproc)" --timeout 300
done
