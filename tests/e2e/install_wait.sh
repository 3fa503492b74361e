#!/usr/bin/env bash
# A slow connection check, in the real scene: from the tap of either install button until the
# probe answers, the loading popup covers the menu with the check's caption and takes every tap;
# the answer hides it and the offer follows, over the menu the user could not leave.
set -euo pipefail
app="$1"
source "$2/tests/e2e/net_lib.bash"
work=$(mktemp -d)
slow_pid=""
trap 'stop_helper "$slow_pid"; rm -rf "$work"' EXIT

# Answers every request after SECONDS.
_start_helper "$_helper_common"'
import http.server
delay = float(sys.argv[3])
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(delay)
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
report(server.server_address[1])
server.serve_forever()
' 2
slow_pid=$helper_pid
port=$helper_port

for button in installBtn installBtnManual; do
    for lang in English Russian; do
        dir="$work/$button-$lang"
        mkdir -p "$dir"
        cat > "$dir/script" <<SCRIPT
wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 14
expect-visible @WindowsManager.mainMenuScreen
expect-hidden @WindowsManager.loadingScreen
tap @StartMenu.$button
expect-visible @WindowsManager.loadingScreen
expect-no-input @StartMenu.descriptionBtn
expect-no-input @StartMenu.installBtn
wait 0.5
screenshot $dir/checking.png
tap @StartMenu.descriptionBtn
tap @StartMenu.languageBtn
expect-visible @WindowsManager.loadingScreen
wait 4
expect-hidden @WindowsManager.loadingScreen
expect-hidden @WindowsManager.descriptionScreen
expect-hidden @WindowsManager.languageSelectScreen
expect-visible @WindowsManager.watchAdPopup
expect-input @WatchAdPopup.OnYesButtonClick
SCRIPT
        status=0
        "$app" --headless --fixed-step 0.02 --size 540x960 --dpi 240 --lang "$lang" \
            --data-dir "$dir/data" --ads primary=nofill,secondary=nofill \
            --set "InternetHelper.probeHost=127.0.0.1:$port" --script "$dir/script" \
            --log-file "$dir/log.jsonl" >"$dir/out" 2>&1 || status=$?
        if [ "$status" -ne 0 ]; then
            echo "$button $lang: exit status $status" >&2
            tail -n 20 "$dir/out" >&2
            exit 1
        fi
        [ -s "$dir/checking.png" ] || { echo "$button $lang: no screenshot" >&2; exit 1; }
        [ -n "${KEEP_SHOTS:-}" ] && cp "$dir/checking.png" "$KEEP_SHOTS/checking-$button-$lang.png"
    done
done
echo "install wait e2e: ok"
