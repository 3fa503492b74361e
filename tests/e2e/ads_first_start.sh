#!/usr/bin/env bash
# A first start without a network and with no ad on either network: accepting the policy keeps the
# loading popup up for both interstitial waits (about 5 s each, 51 checks each), then the main
# menu comes.
set -euo pipefail
app="$1"
source "$2/tests/e2e/net_lib.bash"
work=$(mktemp -d)
closed_pid=""
trap 'stop_helper "$closed_pid"; rm -rf "$work"' EXIT

hold_closed_port
closed=$closed_port
cat > "$work/script" <<'SCRIPT'
wait 0.5
expect-visible @WindowsManager.privacyPolicyScreen
tap @PrivacyPolicyScreen.okBtn
expect-visible @WindowsManager.loadingScreen
wait 9.9
expect-visible @WindowsManager.loadingScreen
expect-hidden @WindowsManager.mainMenuScreen
wait 1.2
expect-hidden @WindowsManager.loadingScreen
expect-visible @WindowsManager.mainMenuScreen
expect-log TIME ADMOB: 5.0999975
expect-log SHOW INTERSTITITAL TAVIR
expect-log TIME TAVIR: 5.0999975
quit
SCRIPT

"$app" --headless --fixed-step 0.02 --data-dir "$work/data" --no-minecraft \
    --set "InternetHelper.probeHost=127.0.0.1:$closed" --ads primary=nofill,secondary=nofill \
    --script "$work/script" --log-file "$work/log.jsonl"

python3 - "$work/log.jsonl" <<'PY'
import json, sys
texts = [json.loads(line)["text"] for line in open(sys.argv[1], encoding="utf-8")]
if not any(t.startswith("AdMob (simulated): initialize ") for t in texts):
    sys.exit("the app runs without the simulated ad networks (simads::InstallSimulatedAdNetworks)")
checks = sum(t.startswith("IsVideoAdReady! Initialized -> ") for t in texts)
if checks != 51:
    sys.exit(f"expected 51 checks of the secondary network, saw {checks}")
PY
echo "ads first start e2e: ok"
