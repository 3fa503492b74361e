#!/usr/bin/env bash
# Both install paths without a connection (so no ad comes first), with the game and without it,
# through whichever bridge the extra arguments choose: Install opens the add-on and the game
# imports it under the file's name; Install manually applies it under the save-file name and
# the result popup follows; without the game Install shows the install-Minecraft popup and
# Install manually ends in the plugin's error.
# Usage: install.sh BINARY SOURCE_DIR [APP ARGUMENTS...], e.g. --bridge jni.
set -euo pipefail
app="$1"
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
jni=0
for arg in "$@"; do [ "$arg" = jni ] && jni=1; done

run() {  # name, script, app arguments...
    local name=$1 script=$2 dir="$work/$1"
    shift 2
    mkdir -p "$dir"
    printf '%s\n' "$script" > "$dir/script"
    local status=0
    "$app" --headless --fixed-step 0.02 --data-dir "$dir/data" --ads primary=nofill,secondary=nofill \
        --set "InternetHelper.probeHost=127.0.0.1:$closed" --script "$dir/script" \
        --log-file "$dir/log.jsonl" "$@" >"$dir/out" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$name: exit status $status; the end of its output:" >&2
        tail -n 20 "$dir/out" >&2
        exit 1
    fi
    python3 - "$dir/log.jsonl" "$name" "$jni" <<'PY'
import json, sys
texts = [json.loads(line)["text"] for line in open(sys.argv[1], encoding="utf-8")]
name, jni = sys.argv[2], sys.argv[3] == "1"
java = [t for t in texts if t.startswith("Java bridge: Java VM ")]
if jni and not java:
    sys.exit(f"{name}: the run did not use the Java bridge")
if not jni and java:
    sys.exit(f"{name}: the run started a Java VM without --bridge jni")
vm = [t for t in texts if t.startswith("Java VM: ")]
if vm:
    sys.exit(f"{name}: the Java VM complained: {vm}")
PY
}

start='wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 12
expect-visible @WindowsManager.mainMenuScreen'

game="$work/with/minecraft"
mkdir -p "$game"
run with "$start
tap @StartMenu.installBtn
wait 2
expect-hidden @WindowsManager.installMinecraftPopup
expect-log Minecraft: imported showcase-addon.mcaddon into $game/showcase-addon
tap @StartMenu.installBtnManual
wait 3
expect-log MinecraftCallback onSuccess
expect-visible @WindowsManager.savingResult
expect-hidden @WindowsManager.savingScreen
quit" --minecraft-dir "$game" "$@"
for folder in showcase-addon "Showcase Add-on"; do
    count=$(find "$game/$folder" -name manifest.json | wc -l)
    [ "$count" -ge 2 ] || { echo "with: $folder holds $count pack manifests" >&2; exit 1; }
done

run without "$start
tap @StartMenu.installBtn
wait 1
expect-visible @WindowsManager.installMinecraftPopup
tap @WindowsManager.installMinecraftPopup
wait 1
expect-hidden @WindowsManager.installMinecraftPopup
tap @StartMenu.installBtnManual
wait 3
expect-log MinecraftCallback onError: Minecraft is not installed
expect-visible @WindowsManager.savingResult
quit" --no-minecraft "$@"
[ ! -e "$work/without/data/minecraft" ] || { echo "without: a game folder was made" >&2; exit 1; }

# A bad --bridge is a usage error.
status=0
"$app" --headless --bridge nothing >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "--bridge nothing: expected exit 2, got $status" >&2; exit 1; }
echo "install e2e ($*): ok"
