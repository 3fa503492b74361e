#!/usr/bin/env bash
# The same screen tour in a real window, under a virtual X server: every screen, quick taps, back
# on every screen, a resize of the window and back, real Escape and Back keys, and cancel
# closing the window.
set -euo pipefail
app="$1"
src="$2"
source "$src/tests/e2e/tour_lib.bash"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# SDL 2.26 keeps its D-Bus connection and the GL driver its caches until exit: in a sanitizer build
# those are reported as leaks that aren't ours. The headless tour keeps leak checking on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
run_tour "$app" "$src" "$tmp/shots" xvfb-run -a -s "-screen 0 1024x1024x24" --
run_install_tour "$app" "$src" "$tmp/shots" xvfb-run -a -s "-screen 0 1024x1024x24" --
TOUR_SCRIPT=tour_nav.script run_tour "$app" "$src" "$tmp/nav" xvfb-run -a -s "-screen 0 1024x1024x24" -- --set AdsManager.popupDelay=0.5
TOUR_SCRIPT=tour_nav_install.script run_install_tour "$app" "$src" "$tmp/nav" xvfb-run -a -s "-screen 0 1024x1024x24" -- --set AdsManager.popupDelay=0.5
for key in Escape XF86Back; do
    run_back_key "$key" "$app" xvfb-run -a -s "-screen 0 1024x1024x24" --
done
run_cancel "$app" xvfb-run -a -s "-screen 0 1024x1024x24" --
echo "tour in a window e2e: ok"
