#!/usr/bin/env bash
# Installs what is missing, builds the app and runs it. Arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release >/dev/null
# The default showcase, which the build bundles beside the binary; another with
# SHOWCASE=showcases/<name>.
if [ -n "${SHOWCASE:-}" ]; then
    exec build/release/addon-showcase --showcase "$SHOWCASE" "$@"
fi
exec build/release/addon-showcase "$@"
