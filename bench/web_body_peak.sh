#!/usr/bin/env bash
# Peak resident memory of a web answer that is large or inflates: 1 MiB of gzip that inflates
# to 1 GiB, and a plain 500 MiB answer, fetched by a bare request (the platform's 512 MiB body
# limit) and by the app's connectivity probe, each under /usr/bin/time -v.
# Usage: bench/web_body_peak.sh BUILD_DIR [APP_BINARY]   (APP_BINARY defaults to BUILD_DIR's)
set -euo pipefail
build="$1"; app="${2:-$build/addon-showcase}"
work=$(mktemp -d)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
head -c 1G /dev/zero | gzip -9 > "$work/bomb.gz"
truncate -s 500M "$work/plain.bin"
cat > "$work/serve.py" <<'PY'
import http.server, os, shutil, sys
root = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        gzip = self.path.startswith("/bomb")
        name = os.path.join(root, "bomb.gz" if gzip else "plain.bin")
        self.send_response(200)
        self.send_header("Content-Length", str(os.path.getsize(name)))
        if gzip:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        with open(name, "rb") as f:
            try:
                shutil.copyfileobj(f, self.wfile, 1 << 20)
            except (BrokenPipeError, ConnectionResetError):
                pass
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
sys.stdout.close()
server.serve_forever()
PY
python3 "$work/serve.py" "$work" > "$work/port" &
server_pid=$!
until [ -s "$work/port" ]; do sleep 0.05; done
read -r port < "$work/port"
echo "gzip answer: $(stat -c %s "$work/bomb.gz") bytes, inflating to 1073741824"
# Runs a command; prints the last line of its output (with "show") and its peak resident set.
peak() { local show="$1"; shift
         /usr/bin/time -v "$@" > "$work/out" 2> "$work/time" || true
         [ "$show" = show ] && tail -n 1 "$work/out"
         echo "  peak resident: $(awk -F': ' '/Maximum resident/ {print $2}' "$work/time") KiB"; }
for path in bomb plain; do
    echo "== bare request, /$path"
    peak show "$build/bench/web_body_peak" "http://127.0.0.1:$port/$path"
done
printf 'wait 8\n' > "$work/script"
for path in bomb plain; do
    echo "== the app's probe, /$path"
    peak quiet "$app" --headless --fixed-step 0.02 --data-dir "$work/data" --log-file "$work/$path.log" \
        --set "InternetHelper.probeHost=127.0.0.1:$port/$path" --script "$work/script"
    grep -o 'CheckConnection[^"]*' "$work/$path.log" | sed 's/Received .*\.\.\. (/Received ... (/'
done
