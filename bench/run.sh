#!/usr/bin/env bash
# Runs the benchmarks by hand (never in CI); bench/README.md says what each
# measures. ROUNDS sets the rounds per tool. Every server listens on
# 127.0.0.1 only and is stopped on the way out.
#   bench/run.sh [download] [road] [startup] [page] [export]    (all five by default)
set -euo pipefail
selected=" ${*:-download road startup page export} "
wants() { [[ "$selected" == *" $1 "* ]]; }
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release >/dev/null
bin="$(pwd)/build/release/bench/download/vantorel_download_bench"
road="$(pwd)/build/release/bench/road/vantorel_road_bench"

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
"$road" serve "$work/road-port" &
servers+=($!)
for _ in $(seq 400); do
  [ -f "$work/port" ] && [ -f "$work/tls-port" ] && [ -f "$work/road-port" ] && break
  sleep 0.05
done
[ -f "$work/port" ] && [ -f "$work/tls-port" ] && [ -f "$work/road-port" ] ||
  { echo "the benchmark servers did not start" >&2; exit 1; }

if wants download; then
  "$bin" report "http://127.0.0.1:$(cat "$work/port")" "$work" "${ROUNDS:-3}" \
    "https://127.0.0.1:$(cat "$work/tls-port")" "$work/roots.pem" || status=$?
fi

# A cold install of a real-shaped version from a distant host, then play.
if wants road; then
  "$road" report "http://127.0.0.1:$(cat "$work/road-port")" "$work" "${ROUNDS:-3}" || status=$?
fi

# Start-up of the program and its memory, in a display of its own.
if wants startup; then
  xvfb-run -a dbus-run-session -- ./build/release/bench/startup/vantorel_startup_bench || status=$?
fi

# The page with a large data folder, in the real window under Xvfb.
if wants page; then
  xvfb-run -a dbus-run-session -- ./build/release/bench/page/vantorel_page_bench || status=$?
fi

# The pack export against zip -r -6.
if wants export; then
  bash bench/export/run.sh || status=$?
fi
exit "${status:-0}"
