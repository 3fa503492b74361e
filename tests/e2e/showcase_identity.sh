#!/usr/bin/env bash
# The app takes its identity from the showcase it runs on (the tests' own): --version, the data
# folder named by the app id, the same identity from a bundle made by `publish bundle`, and a
# phrase missing at run time shown as its key with one warning.
set -euo pipefail
app="$1"
fixture="$(dirname "$app")/tests/showcase-fixture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(HOME="$work" XDG_DATA_HOME= "$app" --version --showcase "$fixture")
[ "$version" = "Mossy Burrows 0.3 (3)" ] || fail "--version --showcase said '$version'"

HOME="$work" XDG_DATA_HOME= "$app" --headless --fixed-step 0.02 --no-minecraft \
    --showcase "$fixture" --set InternetHelper.probeHost=127.0.0.1:1 --frames 2 > "$work/run.txt" 2>&1 \
    || { cat "$work/run.txt"; fail "the run on the showcase failed"; }
bundle="$work/.local/share/org.showcasefixture.mossyburrows/showcase-assets"
[ -f "$bundle/app.json" ] || fail "no bundle in the data folder named by the app id"
[ ! -e "$work/.local/share/addon-showcase" ] || fail "the plain app's data folder was made too"

"$app" publish bundle "$fixture" --out "$work/assets" > /dev/null
version=$("$app" --version --assets "$work/assets")
[ "$version" = "Mossy Burrows 0.3 (3)" ] || fail "--version --assets said '$version'"
if "$app" publish bundle "$fixture" --out "$work/.local" 2> "$work/err"; then
    fail "bundled over a folder that is not a bundle"
fi
grep -q "neither empty nor a bundle" "$work/err" || fail "refusal said: $(cat "$work/err")"

# A misspelt phrase key: the label shows the key, and the log says so once, not every refresh.
cat > "$work/lang.script" <<'SCRIPT'
wait 0.5
expect-log Phrase 'no_such_phrase' has no English translation: 'Canvas/Safe/MainMenu/Subtitle' shows its key
quit
SCRIPT
"$app" --headless --fixed-step 0.02 --no-minecraft --data-dir "$work/data" --assets "$work/assets" \
    --lang English --set InternetHelper.probeHost=127.0.0.1:1 \
    --set Canvas/Safe/MainMenu/Subtitle:LocalizedTextMesh.phrase=no_such_phrase \
    --script "$work/lang.script" --log-file "$work/log.jsonl" > "$work/run.txt" 2>&1 \
    || { cat "$work/run.txt"; fail "the misspelt phrase run failed"; }
count=$(grep -c "no_such_phrase" "$work/log.jsonl" || true)
[ "$count" = 1 ] || fail "the missing phrase was logged $count times"
echo "showcase identity: ok"
