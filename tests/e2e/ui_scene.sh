#!/usr/bin/env bash
# The UI test scene: a headless run writes a picture of it, the same scene opens in a window under
# Xvfb, and missing or bad data stops the start with exit status 2 and the file's name.
set -euo pipefail
app="$1"
src="$2"
driver="$(dirname "$app")/tests/ui-scene-driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

png_size() {  # file → "W H", or fails when it isn't a PNG
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
    sys.exit(f"{sys.argv[1]} is not a PNG")
w, h = struct.unpack(">II", data[16:24])
print(w, h)
PY
}

"$driver" --headless --lang Russian --screenshot "$work/headless.png"
[ "$(png_size "$work/headless.png")" = "540 960" ]

expect_bad_start() {  # what → assets folder → text the error must hold
    local status=0
    "$driver" --headless --assets "$2" 2> "$work/err" || status=$?
    if [ "$status" -ne 2 ] || ! grep -q "$3" "$work/err"; then
        echo "$1: expected exit 2 naming '$3', got $status: $(cat "$work/err")" >&2
        exit 1
    fi
}
cp -r "$src/tests/data/ui-scene" "$work/no-image"
rm "$work/no-image/images/star.png"
expect_bad_start "missing image" "$work/no-image" "images/star.png"
huge_png() {  # file: a valid 30000 x 30000 one-bit picture of 120 KB
    python3 - "$1" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 30000
z = zlib.compressobj(1)
row = bytes(1 + side // 8)
idat = b"".join(z.compress(row) for _ in range(side)) + z.flush()
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
PY
}
cp -r "$src/tests/data/ui-scene" "$work/huge-image"
huge_png "$work/huge-image/images/star.png"
expect_bad_start "30000x30000 image" "$work/huge-image" "images/star.png.*30000x30000"

# The app itself: a broken picture of its scene ends the start, quickly and in little memory.
cp -rL "$(dirname "$app")/assets" "$work/app-assets"
huge_png "$work/app-assets/images/checkmark.png"
status=0
/usr/bin/time -f "%M" -o "$work/peak" "$app" --headless --data-dir "$work/data" \
    --assets "$work/app-assets" --set InternetHelper.probeHost=127.0.0.1:1 2> "$work/err" \
    > /dev/null || status=$?
if [ "$status" -ne 2 ] || ! grep -q "images/checkmark.png.*30000x30000" "$work/err"; then
    echo "app with a 30000x30000 image: expected exit 2 naming it, got $status: $(cat "$work/err")" >&2
    exit 1
fi
peak_kib=$(tail -1 "$work/peak")
echo "app with a 30000x30000 image: exit 2, peak $((peak_kib / 1024)) MiB: $(grep checkmark "$work/err")"
[ "$peak_kib" -lt 512000 ]
rm "$work/app-assets/images/checkmark.png"
status=0
"$app" --headless --data-dir "$work/data" --assets "$work/app-assets" \
    --set InternetHelper.probeHost=127.0.0.1:1 2> "$work/err" > /dev/null || status=$?
if [ "$status" -ne 2 ] || ! grep -q "images/checkmark.png" "$work/err"; then
    echo "app with a missing image: expected exit 2 naming it, got $status: $(cat "$work/err")" >&2
    exit 1
fi

cp -r "$src/tests/data/ui-scene" "$work/bad-row"
printf 'broken,only two\n' >> "$work/bad-row/localization/texts.csv"
expect_bad_start "bad localization row" "$work/bad-row" "texts.csv, row 4"

# Without a virtual X server the window run can't happen: say so as a skip (ctest's skip code),
# not as a pass.
if ! command -v xvfb-run > /dev/null; then
    echo "xvfb-run is missing (scripts/setup.sh installs it): the window run is skipped" >&2
    exit 77
fi
# SDL 2.26 keeps its D-Bus connection and the GL driver its caches until exit: in a sanitizer
# build those are reported as leaks that aren't ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    xvfb-run -a "$driver" --frames 20 --screenshot "$work/window.png"
[ "$(png_size "$work/window.png")" = "540 960" ]
