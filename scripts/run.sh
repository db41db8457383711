#!/usr/bin/env bash
# Builds the launcher and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
exec ./build/release/app/vantorel "$@"
