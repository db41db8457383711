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
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A certificate of the benchmark's own for the TLS server. The clients trust
# it next to the system's roots, so each still reads a bundle of full size.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cat /etc/ssl/certs/ca-certificates.crt "$work/cert.pem" > "$work/roots.pem"

"$bin" serve "$work/port" &
servers+=($!)
"$bin" serve "$work/tls-port" "$work/cert.pem" "$work/key.pem" &
servers+=($!)
for _ in $(seq 100); do [ -f "$work/port" ] && [ -f "$work/tls-port" ] && break; sleep 0.05; done
[ -f "$work/port" ] && [ -f "$work/tls-port" ] || { echo "the benchmark servers did not start" >&2; exit 1; }

"$bin" report "http://127.0.0.1:$(cat "$work/port")" "$work" "${ROUNDS:-3}" \
  "https://127.0.0.1:$(cat "$work/tls-port")" "$work/roots.pem"

# The page with a large data folder, in the real window under Xvfb.
xvfb-run -a dbus-run-session -- ./build/release/bench/page/vantorel_page_bench

# The pack export against zip -r -6.
bash bench/export/run.sh
