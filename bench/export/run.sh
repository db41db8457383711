#!/usr/bin/env bash
# The pack export of an instance of 2 GB in 20,000 files against `zip -r -6`
# of the same game folder: wall time and peak resident memory of each, from
# GNU time. BYTES and FILES change the instance's size.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build.sh release >/dev/null
bin="$(pwd)/build/release/bench/export/vantorel_export_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-export-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin" make "$work/data" "${BYTES:-2000000000}" "${FILES:-20000}"
sync

# One warm-up read so both tools start from the same page cache.
cat $(find "$work/data/instances/big/minecraft" -type f) >/dev/null

report() { printf '%-8s %8.2f s %8d KiB peak\n' "$1" "$(cut -d' ' -f1 "$2")" "$(cut -d' ' -f2 "$2")"; }
/usr/bin/time -f '%e %M' -o "$work/export.time" "$bin" export "$work/data" "$work/Big.mrpack"
(cd "$work/data/instances/big/minecraft" && /usr/bin/time -f '%e %M' -o "$work/zip.time" zip -r -6 -q "$work/big.zip" .)
report export "$work/export.time"
report zip "$work/zip.time"
ls -l "$work/Big.mrpack" "$work/big.zip" | awk '{print $5, $9}'
