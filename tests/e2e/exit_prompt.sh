#!/usr/bin/env bash
# SIGTERM ends a run through the normal exit (the log complete), promptly, while a web request is
# still pending on a server that never answers: status 0 for a run without a script, 1 with a
# message for a script it cut short. Exit figures: bench/window_bench.py.
set -euo pipefail
app="$1"
work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Accepts every connection and never answers.
python3 - "$work/port" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
s.settimeout(60)
try:
    while True:
        held.append(s.accept())
except OSError:
    pass
PY
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

# Runs the app with the extra arguments, sends SIGTERM a second in; sets status, ms and err.
run_and_terminate() {
    rm -rf "$work/data" "$work/log.jsonl"
    "$app" --headless --data-dir "$work/data" --log-file "$work/log.jsonl" \
        --set "InternetHelper.probeHost=127.0.0.1:$port" "$@" > /dev/null 2> "$work/err" &
    local pid=$!
    sleep 1
    local start
    start=$(date +%s%N)
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    # Generous: this checks the path, not the figure, on a machine that may be busy.
    if [ "$ms" -gt 3000 ]; then
        echo "SIGTERM with a request pending ($*): took $ms ms" >&2
        exit 1
    fi
    grep -q '"Show policy screen"' "$work/log.jsonl"
    if grep -q '"CheckConnection' "$work/log.jsonl"; then
        echo "the probe was answered before SIGTERM: nothing was pending" >&2
        exit 1
    fi
}

printf 'wait 60\nexpect-log never logged\n' > "$work/script"
run_and_terminate --script "$work/script"
if [ "$status" -ne 1 ] || ! grep -q 'The script had not finished when a signal ended the run' "$work/err"; then
    echo "SIGTERM before the script's end: expected exit 1 saying so, got $status:" >&2
    cat "$work/err" >&2
    exit 1
fi
scripted_ms=$ms

run_and_terminate --frames 1000000
if [ "$status" -ne 0 ]; then
    echo "SIGTERM without a script: expected exit 0, got $status after $ms ms:" >&2
    cat "$work/err" >&2
    exit 1
fi
echo "exit after SIGTERM with the probe pending: status 0 in $ms ms without a script," \
    "status 1 in $scripted_ms ms with an unfinished one"
