#!/usr/bin/env bash
# Installs what is missing, builds the app and runs it. Arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release >/dev/null
# The default showcase, which the build bundles beside the binary; another with
# SHOWCASE=showcases/<name>. The publisher's commands (`run.sh publish ...`) name their own.
if [ -n "${SHOWCASE:-}" ] && [ "${1:-}" != publish ]; then
    exec build/release/addon-showcase --showcase "$SHOWCASE" "$@"
fi
exec build/release/addon-showcase "$@"
