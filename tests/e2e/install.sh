#!/usr/bin/env bash
# Both install paths without a connection (so no ad comes first), with the game and without it,
# through whichever bridge the extra arguments choose: Install opens the add-on and the game
# imports its packs; Install manually applies it and the result popup follows, the packs
# replacing the ones the first install left (the game knows packs by their uuid); without the
# game Install shows the install-Minecraft popup and Install manually ends in the plugin's error.
# Runs the app made from the tests' own showcase, ADDON_TEST_SHOWCASE (ctest sets it).
# Usage: install.sh BINARY SOURCE_DIR [APP ARGUMENTS...], e.g. --bridge jni.
set -euo pipefail
app="$1"
src="$2"
shift 2
source "$(dirname "${BASH_SOURCE[0]}")/net_lib.bash"
showcase="${ADDON_TEST_SHOWCASE:?the tests\' showcase folder}"
archive=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["addon"]["archive"])' \
    "$showcase/showcase.json")
work=$(mktemp -d)
closed_pid=""
trap 'stop_helper "$closed_pid"; rm -rf "$work"' EXIT
hold_closed_port
closed=$closed_port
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
        --log-file "$dir/log.jsonl" --showcase "$showcase" "$@" >"$dir/out" 2>&1 || status=$?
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
tap @StartMenu.installBtnManual
wait 3
expect-log MinecraftCallback onSuccess
expect-visible @WindowsManager.savingResult
expect-hidden @WindowsManager.savingScreen
quit" --minecraft-dir "$game" "$@"
# Each pack of the showcase's add-on once, where its manifest's uuid and type put it, and the open
# path's log line naming them.
python3 - "$showcase/$archive" "$game" "$work/with/log.jsonl" <<'PY'
import json, os, sys, zipfile
archive, game, log = sys.argv[1:4]
kinds = {"resources": "resource_packs", "data": "behavior_packs", "script": "behavior_packs"}
with zipfile.ZipFile(archive) as z:
    packs = []
    for name in z.namelist():
        if name.endswith("/manifest.json") and name.count("/") == 1:
            manifest = json.loads(z.read(name))
            packs.append(kinds[manifest["modules"][0]["type"]] + "/" + manifest["header"]["uuid"])
places = sorted(f"{kind}/{uuid}" for kind in os.listdir(game) for uuid in os.listdir(f"{game}/{kind}"))
if places != sorted(packs):
    sys.exit(f"with: the game holds {places}, expected one of each of {sorted(packs)}")
for place in packs:
    if not os.path.isfile(f"{game}/{place}/manifest.json"):
        sys.exit(f"with: {place} has no manifest")
texts = [json.loads(line)["text"] for line in open(log, encoding="utf-8")]
# "NAME (kind/uuid), ...": each pack's place, after the name it shows.
lines = [t for t in texts if t.startswith(f"Minecraft: imported {os.path.basename(archive)}: ")]
if not lines or not all(f" ({place})" in lines[-1] for place in packs):
    sys.exit("with: no log line says where the opened add-on's packs went")
PY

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
