#!/usr/bin/env bash
# Installs with a connection and both networks filled: the offer comes, Yes plays the rewarded ad,
# and the add-on is installed in both modes (the manual one ends in the result popup). A viewer
# who closes the ad before its reward gets the install all the same. Runs the app made from the
# tests' own showcase, ADDON_TEST_SHOWCASE (ctest sets it).
set -euo pipefail
app="$1"
source "$2/tests/e2e/net_lib.bash"
showcase="${ADDON_TEST_SHOWCASE:?the tests\' showcase folder}"
# The file the app copies and the name it saves it under: the archive's, and the title the
# config gives or else the behaviour pack's own name.
saved=$(python3 - "$showcase" <<'PY'
import json, os, re, sys, zipfile
folder = sys.argv[1]
config = json.load(open(os.path.join(folder, "showcase.json"), encoding="utf-8"))
title = config["addon"].get("title", {}).get("en", "")
with zipfile.ZipFile(os.path.join(folder, config["addon"]["archive"])) as z:
    for name in z.namelist():
        if title or not name.endswith("/manifest.json") or name.count("/") != 1:
            continue
        if json.loads(z.read(name))["modules"][0]["type"] in ("data", "script"):
            lang = z.read(name.replace("manifest.json", "texts/en_US.lang")).decode("utf-8")
            title = re.search(r"^pack\.name=(.*?)\r?$", lang, re.M)[1]
print(os.path.basename(config["addon"]["archive"]), title)
PY
)
work=$(mktemp -d)
site_pid=""
trap 'stop_helper "$site_pid"; rm -rf "$work"' EXIT

mkdir -p "$work/site"
printf 'up' > "$work/site/index.html"
start_site "$work/site"
port=$site_port

run() {  # viewer, the offer's expected outcome line
    local viewer=$1 outcome=$2 dir="$work/$1"
    mkdir -p "$dir/minecraft"
    cat > "$dir/script" <<SCRIPT
wait 0.5
tap @PrivacyPolicyScreen.okBtn
wait 6
expect-visible @WindowsManager.mainMenuScreen
expect-hidden @WindowsManager.loadingScreen

# Install: the offer, the ad, then the add-on is opened.
tap @StartMenu.installBtn
wait 1
expect-visible @WindowsManager.watchAdPopup
tap @WatchAdPopup.OnYesButtonClick
wait 0.2
expect-hidden @WindowsManager.watchAdPopup
wait 2
expect-log ADS: show admob
expect-log $outcome

# Install manually: the offer, the ad, the saving popup, then the result.
tap @StartMenu.installBtnManual
wait 1
expect-visible @WindowsManager.watchAdPopup
tap @WatchAdPopup.OnYesButtonClick
wait 2.2
expect-log SRAC
expect-log AMFA -> $saved
wait 1
expect-visible @WindowsManager.savingResult
expect-hidden @WindowsManager.savingScreen
quit
SCRIPT
    "$app" --headless --fixed-step 0.02 --data-dir "$dir/data" --minecraft-dir "$dir/minecraft" \
        --set "InternetHelper.probeHost=127.0.0.1:$port" \
        --ads "primary=fill,secondary=fill,latency=0.5,show-time=1,viewer=$viewer" \
        --script "$dir/script" --log-file "$dir/log.jsonl" --showcase "$showcase"
    python3 - "$dir/log.jsonl" "$outcome" <<'PY'
import json, sys
texts = [json.loads(line)["text"] for line in open(sys.argv[1], encoding="utf-8")]
if not any(t.startswith("AdMob (simulated): initialize ") for t in texts):
    sys.exit("the app runs without the simulated ad networks (simads::InstallSimulatedAdNetworks)")
outcomes = [t for t in texts if t in ("ON SUCCESS REV", "ON FAIL REV")]
if outcomes != [sys.argv[2]] * 2:
    sys.exit(f"expected {sys.argv[2]!r} for each install, saw {outcomes}")
if "MinecraftCallback onSuccess" not in texts:
    sys.exit("the manual install did not succeed")
PY
    [ -n "$(ls -A "$dir/minecraft")" ] || { echo "$viewer: nothing was imported into the game" >&2; exit 1; }
}

run watch "ON SUCCESS REV"
run close "ON FAIL REV"
echo "ads install e2e: ok"
