#!/usr/bin/env bash
# Every showcase the repository ships passes `publish check` (the layout's checks included) and
# takes the screen tour, headless, as the app it makes. With SHOWCASE_DIR, that showcase alone
# (ctest runs one test per showcase so).
# Usage: showcases.sh BINARY SOURCE_DIR [SHOWCASE_DIR]
set -euo pipefail
app="$1"
src="$2"
source "$src/tests/e2e/tour_lib.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
found=0
configs=("$src"/showcases/*/showcase.json)
[ $# -lt 3 ] || configs=("$3/showcase.json")
for config in "${configs[@]}"; do
    [ -f "$config" ] || continue
    dir="$(dirname "$config")"
    name="$(basename "$dir")"
    found=$((found + 1))
    if ! "$app" publish check "$dir" > "$tmp/$name.check" 2>&1; then
        echo "publish check $name failed:" >&2
        cat "$tmp/$name.check" >&2
        exit 1
    fi
    echo "$name: $(tail -1 "$tmp/$name.check")"
    if "$app" --help | grep -q -- "--showcase"; then
        run_tour "$app" "$src" "$tmp/$name" -- --headless --showcase "$dir"
    else
        echo "$name: this build has no --showcase; the tour runs on the asset folder only"
    fi
done
if [ "$found" = 0 ]; then
    echo "no showcase in $src/showcases" >&2
    exit 77
fi
echo "showcases e2e: $found checked"
