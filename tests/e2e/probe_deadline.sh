#!/usr/bin/env bash
# A probe host and a key server that answer a byte a second: with the app's own deadlines the
# user who taps Install manually sees the result within 15 s, and the ads start without the keys.
set -euo pipefail
app="$1"
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

cat > "$work/trickle.py" <<'PY'
import socket, sys, threading, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
def serve(connection):
    try:
        connection.recv(65536)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")
        for _ in range(100):
            connection.sendall(b"x")
            time.sleep(1)
    except OSError:
        pass
    finally:
        connection.close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
PY
python3 "$work/trickle.py" > "$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

mkdir -p "$work/minecraft"
cat > "$work/script" <<'SCRIPT'
wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 12
tap @StartMenu.installBtnManual
wait 14.5
expect-visible @WindowsManager.savingResult
expect-log AdmobKeysLoader: the ad-key download failed (connection error: Transfer timed out: not finished within 15 seconds); the keys stay as they were
SCRIPT
"$app" --headless --fixed-step 0.02 --data-dir "$work/data" --minecraft-dir "$work/minecraft" \
    --set "InternetHelper.probeHost=127.0.0.1:$port" \
    --set "AdmobKeysLoader.configUrl=http://127.0.0.1:$port/keys.json" \
    --script "$work/script" --log-file "$work/log.jsonl"
python3 - "$work/log.jsonl" <<'PY'
import json, sys
texts = [json.loads(line)["text"] for line in open(sys.argv[1], encoding="utf-8")]
probes = [t for t in texts if t.startswith("CheckConnection")]
want = "CheckConnection: Error: Transfer timed out: not finished within 10 seconds"
if probes != [want, want]:
    sys.exit(f"expected the start-up and the install probe to time out, saw {probes}")
PY
echo "probe deadline e2e: ok"
