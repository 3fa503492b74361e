# Shared by the tour's end-to-end tests: runs tests/e2e/tour.script and checks what it leaves.
# Usage: run_tour APP SOURCE_DIR OUT_DIR [LAUNCHER...] -- [APP ARGUMENTS...]

source "$(dirname "${BASH_SOURCE[0]}")/net_lib.bash"

# Every picture the script names exists and is a PNG of the asked size.
check_screenshots() {  # script out width height
    python3 - "$@" <<'PY'
import re, struct, sys
script, out, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
names = re.findall(r"^screenshot @OUT@/(\S+)$", open(script).read(), re.M)
if not names:
    sys.exit("the tour takes no screenshots")
for name in names:
    data = open(f"{out}/{name}", "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{name} is not a PNG")
    w, h = struct.unpack(">II", data[16:24])
    if (w, h) != (width, height):
        sys.exit(f"{name} is {w}x{h}, expected {width}x{height}")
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
    sed "s|@OUT@|$out|g" "$src/tests/e2e/tour.script" > "$work/tour"
    # No connection (a closed port) and no fill: the first close waits out both ad networks, the
    # later ones go straight on. The game is missing, so Install shows its popup.
    local status=0
    hold_closed_port
    "${launcher[@]}" "$app" --fixed-step 0.02 --size 540x960 --dpi 240 --data-dir "$work/data" \
        --no-minecraft --lang English --set "InternetHelper.probeHost=127.0.0.1:$closed_port" \
        --ads primary=nofill,secondary=nofill --log-file "$work/log.jsonl" \
        --script "$work/tour" "$@" || status=$?
    stop_helper "$closed_pid"
    if [ "$status" -ne 0 ]; then
        echo "tour failed with status $status; its log:" >&2
        cat "$work/log.jsonl" >&2
        rm -rf "$work"
        return 1
    fi
    check_screenshots "$src/tests/e2e/tour.script" "$out" 540 960
    rm -rf "$work"
}

# Declining the policy ends the run at once with status 0: the failing line after it is never
# reached.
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
        >/dev/null 2>&1 || status=$?
    stop_helper "$closed_pid"
    rm -rf "$work"
    if [ "$status" -ne 0 ]; then
        echo "cancel on the policy screen: expected exit 0, got $status" >&2
        return 1
    fi
    echo "cancel quits with status 0"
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
    sed "s|@OUT@|$out|g" "$src/tests/e2e/tour_install.script" > "$work/tour"
    local status=0
    "${launcher[@]}" "$app" --fixed-step 0.02 --size 540x960 --dpi 240 --data-dir "$work/data" \
        --minecraft-dir "$work/game" --lang English --set "InternetHelper.probeHost=127.0.0.1:$port" \
        --ads primary=nofill,secondary=nofill --log-file "$work/log.jsonl" \
        --script "$work/tour" "$@" || status=$?
    stop_helper "$site_pid"
    if [ "$status" -ne 0 ]; then
        echo "install tour failed with status $status; its log:" >&2
        cat "$work/log.jsonl" >&2
        rm -rf "$work"
        return 1
    fi
    check_screenshots "$src/tests/e2e/tour_install.script" "$out" 540 960
    rm -rf "$work"
}
