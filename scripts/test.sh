#!/usr/bin/env bash
# Builds everything and runs every test: the page's pure modules under Node, unit tests (also under the address and
# undefined-behaviour sanitizers), keyring tests against a real Secret Service in
# a private D-Bus session, and window tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh release
jobs=$(nproc)
status=0
# Every run below fails when its selection holds no test, so a renamed or
# lost test program is never taken for a passing one. Only the window tests
# are skipped, and only by a build without the app.

echo "== page module tests"
node --test tests/page/*.test.mjs || status=1

echo "== unit tests"
ctest --test-dir build/release --no-tests=error -L unit -j "$jobs" --output-on-failure --timeout 300 || status=1

echo "== keyring tests"
scratch=$(mktemp -d)
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" dbus-run-session -- sh -c \
  'echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; sleep 0.5; \
   ctest --test-dir "$1" --no-tests=error -L keyring -j 4 --output-on-failure --timeout 300' sh "$root/build/release" || status=1
rm -rf "$scratch"

if grep -q "^VANTOREL_BUILD_APP:BOOL=ON$" build/release/CMakeCache.txt; then
  echo "== window tests"
  # Under Xvfb, with a keyring of their own: the end-to-end tests keep an
  # account's token there as a sign-in does.
  scratch=$(mktemp -d)
  mkdir -p "$scratch/home" "$scratch/run"
  chmod 700 "$scratch/run"
  HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" xvfb-run -a dbus-run-session -- sh -c \
    'echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; sleep 0.5; \
     ctest --test-dir "$1" --no-tests=error -L window --output-on-failure --timeout 300' sh "$root/build/release" || status=1
  rm -rf "$scratch"
fi

echo "== unit tests under sanitizers"
bash scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --no-tests=error -L unit -j "$jobs" --output-on-failure --timeout 600 || status=1

exit $status
