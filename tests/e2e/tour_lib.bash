# Shared by the tour's end-to-end tests: runs a tour script and checks what it leaves.
# Usage: run_tour APP SOURCE_DIR OUT_DIR [LAUNCHER...] -- [APP ARGUMENTS...]; TOUR_SCRIPT names
# another script of tests/e2e than tour.script (run_install_tour: tour_install.script).

source "$(dirname "${BASH_SOURCE[0]}")/net_lib.bash"

# A run that failed: says so with the app's log and removes its work folder.
fail_run() {  # what status work
    echo "$1 failed with status $2; its log:" >&2
    cat "$3/log.jsonl" >&2
    rm -rf "$3"
}

# Every picture the script names exists and is a PNG of the asked size: the start size, or the
# size of the last resize before it. A window may keep the phone's shape inside a resized window,
# so there the picture fills it in one direction and fits in the other.
check_screenshots() {  # script out width height
    python3 - "$@" <<'PY'
import re, struct, sys
script, out, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
size, names = (width, height), []
for line in open(script).read().splitlines():
    if m := re.match(r"^resize (\d+)x(\d+)$", line):
        size = (int(m[1]), int(m[2]))
    elif m := re.match(r"^screenshot @OUT@/(\S+)$", line):
        names.append((m[1], size))
if not names:
    sys.exit("the tour takes no screenshots")
for name, (sw, sh) in names:
    data = open(f"{out}/{name}", "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{name} is not a PNG")
    w, h = struct.unpack(">II", data[16:24])
    if (w, h) != (sw, sh) and not (w <= sw and h <= sh and (w == sw or h == sh)):
        sys.exit(f"{name} is {w}x{h}, expected {sw}x{sh}")
print(f"{len(names)} screenshots in {out}")
PY
}

run_tour() {  # app source out [launcher...] -- [app args...]
    local app=$1 src=$2 out=$3
    shift 3
    local launcher=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do launcher+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    local work
    work=$(mktemp -d)
    mkdir -p "$out"
    local script="$src/tests/e2e/${TOUR_SCRIPT:-tour.script}"
    sed "s|@OUT@|$out|g" "$script" > "$work/tour"
    # No connection (a closed port) and no fill: the first close waits out both ad networks, the
    # later ones go straight on. The game is missing, so Install shows its popup.
    local status=0
    hold_closed_port
    "${launcher[@]}" "$app" --fixed-step 0.02 --size 540x960 --dpi 240 --data-dir "$work/data" \
        --no-minecraft --lang English --set "InternetHelper.probeHost=127.0.0.1:$closed_port" \
        --ads primary=nofill,secondary=nofill --log-file "$work/log.jsonl" \
        --script "$work/tour" "$@" || status=$?
    stop_helper "$closed_pid"
    [ "$status" -eq 0 ] || { fail_run "tour" "$status" "$work"; return 1; }
    check_screenshots "$script" "$out" 540 960
    rm -rf "$work"
}

# Declining the policy ends the run at once: the failing line after it is never reached, and
# the run fails only for the script it cut short.
run_cancel() {  # app [launcher...] -- [app args...]
    local app=$1
    shift
    local launcher=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do launcher+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    local work
    work=$(mktemp -d)
    printf 'wait 0.5\ntap @PrivacyPolicyScreen.cancelBtn\nwait 1\nexpect-log the app should have quit\n' \
        > "$work/cancel"
    local status=0
    hold_closed_port
    "${launcher[@]}" "$app" --fixed-step 0.02 --data-dir "$work/data" \
        --set "InternetHelper.probeHost=127.0.0.1:$closed_port" --script "$work/cancel" "$@" \
        >/dev/null 2>"$work/err" || status=$?
    stop_helper "$closed_pid"
    local err
    err=$(cat "$work/err")
    rm -rf "$work"
    if [ "$status" -ne 1 ] || [[ "$err" != *"The script had not finished when the app quit"* ]] ||
        [[ "$err" == *"script line 4"* ]]; then
        echo "cancel on the policy screen: expected exit 1 for the script it cut short, got $status:" >&2
        echo "$err" >&2
        return 1
    fi
    echo "cancel quits at once (status 1: the script was cut short)"
}

# The install screens: a probe host that answers and a game folder that exists, so Install
# manually offers an ad, saves and shows the result.
run_install_tour() {  # app source out [launcher...] -- [app args...]
    local app=$1 src=$2 out=$3
    shift 3
    local launcher=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do launcher+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    local work port
    work=$(mktemp -d)
    mkdir -p "$out" "$work/site" "$work/game"
    printf 'up' > "$work/site/index.html"
    start_site "$work/site"
    port=$site_port
    local script="$src/tests/e2e/${TOUR_SCRIPT:-tour_install.script}"
    sed "s|@OUT@|$out|g" "$script" > "$work/tour"
    local status=0
    "${launcher[@]}" "$app" --fixed-step 0.02 --size 540x960 --dpi 240 --data-dir "$work/data" \
        --minecraft-dir "$work/game" --lang English --set "InternetHelper.probeHost=127.0.0.1:$port" \
        --ads primary=nofill,secondary=nofill --log-file "$work/log.jsonl" \
        --script "$work/tour" "$@" || status=$?
    stop_helper "$site_pid"
    [ "$status" -eq 0 ] || { fail_run "install tour" "$status" "$work"; return 1; }
    check_screenshots "$script" "$out" 540 960
    rm -rf "$work"
}

# A real back key in the window (Escape, or the keyboard's Back key, which is Android's back)
# closes the description as its close control would. The script opens it and writes a picture
# when it is up; the key is sent then, and the script checks the main menu is back.
run_back_key() {  # key app [launcher...] --
    local key=$1 app=$2
    shift 2
    local launcher=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do launcher+=("$1"); shift; done
    local work
    work=$(mktemp -d)
    cat > "$work/script" <<SCRIPT
wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 2
expect-input @WindowsManager.mainMenuScreen
tap @StartMenu.descriptionBtn
wait 1.2
expect-input @WindowsManager.descriptionScreen
screenshot $work/ready.png
wait 4
expect-log HIDE WITH ANIM
expect-input @WindowsManager.mainMenuScreen
expect-no-input @WindowsManager.descriptionScreen
SCRIPT
    # Real time, so the key lands while the script waits; the first ad step is kept short.
    hold_closed_port
    cat > "$work/run" <<RUN
"$app" --size 540x960 --dpi 240 --data-dir "$work/data" --no-minecraft --lang English \
    --set "InternetHelper.probeHost=127.0.0.1:$closed_port" --set AdsManager.popupDelay=0.5 \
    --ads primary=nofill,secondary=nofill --log-file "$work/log.jsonl" --script "$work/script" \
    >/dev/null 2>&1 &
app=\$!
for _ in \$(seq 400); do [ -s "$work/ready.png" ] && break; sleep 0.05; done
xdotool key --window "\$(xdotool search --name addon-showcase | head -1)" $key
wait \$app
RUN
    local status=0
    "${launcher[@]}" bash "$work/run" || status=$?
    stop_helper "$closed_pid"
    [ "$status" -eq 0 ] || { fail_run "$key in the window" "$status" "$work"; return 1; }
    rm -rf "$work"
    echo "$key closes the description"
}
