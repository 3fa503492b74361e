#!/usr/bin/env bash
# SIGTERM ends a run through the normal exit (status 0, the log complete), promptly, while a web
# request is still pending on a server that never answers. Exit figures: bench/window_bench.py.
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

printf 'wait 60\n' > "$work/script"
"$app" --headless --data-dir "$work/data" --log-file "$work/log.jsonl" \
    --set "InternetHelper.probeHost=127.0.0.1:$port" --script "$work/script" \
    > /dev/null 2>&1 &
pid=$!
sleep 1
start=$(date +%s%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$status" -ne 0 ]; then
    echo "SIGTERM with a request pending: expected exit 0, got $status after $ms ms" >&2
    exit 1
fi
# Generous: this checks the path, not the figure, on a machine that may be busy.
if [ "$ms" -gt 3000 ]; then
    echo "SIGTERM with a request pending: took $ms ms" >&2
    exit 1
fi
grep -q '"Show policy screen"' "$work/log.jsonl"
if grep -q '"CheckConnection' "$work/log.jsonl"; then
    echo "the probe was answered before SIGTERM: nothing was pending" >&2
    exit 1
fi
echo "exit after SIGTERM with the probe pending: status 0 in $ms ms"
