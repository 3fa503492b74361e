# Loopback helpers for the end-to-end scripts. No port is picked and then released for someone
# else to take: a server binds port 0 itself and reports the port it got, and a closed port stays
# bound, without listening, until its holder is stopped. Each helper process also ends by itself
# when the script that started it is gone.

# Runs a Python helper in the background and waits for the port it writes; sets helper_pid and
# helper_port.
_start_helper() {  # python-source args...
    local source=$1 portfile
    shift
    portfile=$(mktemp)
    rm -f "$portfile"
    python3 -c "$source" "$portfile" "$$" "$@" >/dev/null 2>&1 &
    helper_pid=$!
    for _ in $(seq 100); do
        [ -s "$portfile" ] && break
        kill -0 "$helper_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$portfile" ]; then
        echo "a loopback helper did not start" >&2
        rm -f "$portfile"
        return 1
    fi
    helper_port=$(cat "$portfile")
    rm -f "$portfile"
}

# Writes the port, atomically, then watches for its parent script to go.
_helper_common='
import os, sys, threading, time
def report(port):
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
def end_with_parent():
    parent = int(sys.argv[2])
    while True:
        try:
            os.kill(parent, 0)
        except OSError:
            os._exit(0)
        time.sleep(0.5)
threading.Thread(target=end_with_parent, daemon=True).start()
'

# start_site DIR: serves DIR over HTTP on 127.0.0.1; sets site_pid and site_port.
start_site() {
    _start_helper "$_helper_common"'
import functools, http.server
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Quiet, directory=sys.argv[3]))
report(server.server_address[1])
server.serve_forever()
' "$1" || return 1
    site_pid=$helper_pid
    site_port=$helper_port
}

# hold_closed_port: a port on 127.0.0.1 that refuses connections; sets closed_pid and closed_port.
hold_closed_port() {
    _start_helper "$_helper_common"'
import socket
held = socket.socket()
held.bind(("127.0.0.1", 0))
report(held.getsockname()[1])
while True:
    time.sleep(3600)
' || return 1
    closed_pid=$helper_pid
    closed_port=$helper_port
}

# stop_helper PID...: ends helpers this script started (empty arguments are skipped).
stop_helper() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
