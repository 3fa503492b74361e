#!/usr/bin/env bash
# `publish preview` in a window under a virtual X server: the app starts on a copy of the tests'
# own showcase; a changed file of the folder (the policy's date) starts a fresh app that shows
# it; SIGTERM ends the preview and its app.
# Usage: publish_preview.sh BINARY SOURCE_DIR
set -euo pipefail
app="$(realpath "$1")"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }
fixture="$(dirname "$app")/tests/showcase-fixture"
[ -f "$fixture/showcase.json" ] || { echo "no fixture showcase at $fixture" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$fixture" "$tmp/show"
# Each app the preview starts draws its first screen (the policy) and stays up.
printf 'wait 1\nscreenshot %s/shot.png\nwait 120\n' "$tmp" > "$tmp/script"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

cat > "$tmp/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -euo pipefail
cd "$tmp"
"$app" publish preview "$tmp/show" --lang English --size 540x960 -- --script "$tmp/script" \
    > preview.log 2>&1 &
preview=\$!
wait_for_shot() {
    for _ in \$(seq 300); do [ -s shot.png ] && sleep 0.3 && return 0; sleep 0.1; done
    echo "no screenshot within 30 s" >&2; cat preview.log >&2; return 1
}
wait_for_shot; mv shot.png before.png
sed -i 's/"date": "[0-9-]*"/"date": "2026-04-15"/' show/showcase.json
wait_for_shot; mv shot.png after.png
kill -TERM \$preview
status=0; wait \$preview || status=\$?
echo "preview status \$status" >> preview.log
DRIVE
chmod +x "$tmp/drive.sh"
xvfb-run -a -s "-screen 0 1024x1024x24" "$tmp/drive.sh"

fail() { echo "publish preview: $1" >&2; cat "$tmp/preview.log" >&2; exit 1; }
[ "$(grep -c '^preview: started the app' "$tmp/preview.log")" = 2 ] || fail "expected two starts"
grep -q '^preview: the showcase changed; starting it again' "$tmp/preview.log" || fail "no reload"
grep -q '^preview status 0$' "$tmp/preview.log" || fail "SIGTERM did not end it with status 0"
cmp -s "$tmp/before.png" "$tmp/after.png" && fail "the app after the change draws the same"
# No app of the preview outlives it.
if pgrep -f -- "--showcase $tmp/show" > /dev/null; then fail "an app outlived the preview"; fi
echo "publish preview e2e: ok"
