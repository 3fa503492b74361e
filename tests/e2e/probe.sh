#!/usr/bin/env bash
# The start-up probe against a loopback web server and against a closed port, as seen in the
# JSON-lines log; and the exit status for bad arguments and a bad scene.
set -euo pipefail
app="$1"
source "$2/tests/e2e/net_lib.bash"
work=$(mktemp -d)
site_pid="" closed_pid=""
trap 'stop_helper "$site_pid" "$closed_pid"; rm -rf "$work"' EXIT

mkdir -p "$work/site"
printf 'probe-ok' > "$work/site/index.html"
start_site "$work/site"
port=$site_port
hold_closed_port
closed=$closed_port
echo "wait 1" > "$work/script"

has_line() {  # file level prefix
    python3 - "$@" <<'PY'
import json, sys
path, level, prefix = sys.argv[1:]
for line in open(path, encoding="utf-8"):
    entry = json.loads(line)
    if entry["level"] == level and entry["text"].startswith(prefix):
        sys.exit(0)
print(f"no {level} line starting with {prefix!r} in {path}:", open(path).read(), file=sys.stderr)
sys.exit(1)
PY
}

"$app" --headless --fixed-step 0.02 --data-dir "$work/data" --log-file "$work/up.jsonl" \
    --set "InternetHelper.probeHost=127.0.0.1:$port" --script "$work/script"
has_line "$work/up.jsonl" info $'CheckConnection:\nReceived probe-ok'

"$app" --headless --fixed-step 0.02 --data-dir "$work/data" --log-file "$work/down.jsonl" \
    --set "InternetHelper.probeHost=127.0.0.1:$closed" --script "$work/script"
has_line "$work/down.jsonl" error 'CheckConnection: Error: '

expect_status() {  # status args...
    local want=$1; shift
    set +e; "$app" "$@" >/dev/null 2>&1; local got=$?; set -e
    [ "$got" -eq "$want" ] || { echo "expected exit $want, got $got: $*" >&2; exit 1; }
}
expect_status 2 --no-such-option
expect_status 2 --headless --data-dir "$work/data" --set Nope.field=1
mkdir -p "$work/badassets" && echo '{"objects": [{"name": "A", "components": [{"type": "Nope"}]}]}' > "$work/badassets/scene.json"
expect_status 2 --headless --data-dir "$work/data" --assets "$work/badassets"
echo "expect-log no such line" > "$work/failing"
expect_status 1 --headless --fixed-step 0.02 --data-dir "$work/data" --set "InternetHelper.probeHost=127.0.0.1:$closed" --script "$work/failing"
expect_status 0 --help
echo "probe e2e: ok"
