#!/usr/bin/env bash
# Runs the benchmarks by hand (never in CI): the download engine against
# `curl --parallel` and `aria2c` on a local server, and its verification of
# files on disk against `xargs -P 8 sha1sum`. ROUNDS sets the rounds per tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release >/dev/null
bin="$(pwd)/build/release/bench/download/vantorel_download_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-bench-XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$bin" serve "$work/port" &
server=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.05; done
[ -f "$work/port" ] || { echo "the benchmark server did not start" >&2; exit 1; }

"$bin" report "http://127.0.0.1:$(cat "$work/port")" "$work" "${ROUNDS:-3}"

# The page with a large data folder, in the real window under Xvfb.
xvfb-run -a dbus-run-session -- ./build/release/bench/page/vantorel_page_bench

# The pack export against zip -r -6.
bash bench/export/run.sh
