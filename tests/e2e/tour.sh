#!/usr/bin/env bash
# The screen tour, headless: every screen and back with expect-visible and expect-hidden after
# each step and a screenshot of each screen, the install's popups with a connection, quick taps,
# back on every screen and a resize (checking which screens take input), and cancel on the
# policy screen ending the run.
# Usage: tour.sh BINARY SOURCE_DIR [OUT_DIR]. Give docs/screens as OUT_DIR to refresh the
# README's pictures; without it they go to a temporary folder.
set -euo pipefail
app="$1"
src="$2"
source "$src/tests/e2e/tour_lib.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out="${3:-$tmp/shots}"
run_tour "$app" "$src" "$out" -- --headless
run_install_tour "$app" "$src" "$out" -- --headless
TOUR_SCRIPT=tour_nav.script run_tour "$app" "$src" "$tmp/nav" -- --headless --set AdsManager.popupDelay=0.5
TOUR_SCRIPT=tour_nav_install.script run_install_tour "$app" "$src" "$tmp/nav" -- --headless --set AdsManager.popupDelay=0.5
run_cancel "$app" -- --headless
echo "tour e2e: ok"
