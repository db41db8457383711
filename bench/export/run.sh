#!/usr/bin/env bash
# The pack export of a large instance against `zip -r -6` of the same game
# folder, in three sizes: wall time and peak resident memory of each, from GNU
# time, and each as a ratio to zip's in the same run. ROUNDS rounds of each
# (default 1), the two tools taking turns. SIZES changes the sizes, as
# "<bytes>:<files> ..." (for a short trial run).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build.sh release >/dev/null
bin="$(pwd)/build/release/bench/export/vantorel_export_bench"
rounds="${ROUNDS:-1}"
sizes=(${SIZES:-2000000000:20000 200000000:20000 2000000000:2000})

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-export-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
each_size() { awk -v b="$1" 'BEGIN { if (b < 1024) printf "%d B", b; else printf "%.0f KiB", b / 1024 }'; }
verdict() { awk -v r="$1" -v op="$2" -v t="$3" 'BEGIN { ok = op == ">=" ? r >= t : r <= t; print ok ? "met" : "NOT met" }'; }

met=1
peaks=()
read -r load _ < /proc/loadavg
echo "Export benchmark: pack export against zip -r -6 of the same folder, median of $rounds round(s), load $load"
for size in "${sizes[@]}"; do
  bytes=${size%%:*}
  files=${size##*:}
  rm -rf "$work/data" "$work"/*.time
  "$bin" make "$work/data" "$bytes" "$files"
  sync
  game="$work/data/instances/big/minecraft"
  # One warm-up read so both tools start from the same page cache.
  find "$game" -type f -exec cat {} + >/dev/null

  for round in $(seq "$rounds"); do
    rm -f "$work/Big.mrpack" "$work/big.zip"
    /usr/bin/time -f '%e %M' -a -o "$work/export.time" "$bin" export "$work/data" "$work/Big.mrpack"
    (cd "$game" && /usr/bin/time -f '%e %M' -a -o "$work/zip.time" zip -r -6 -q "$work/big.zip" .)
  done
  export_s=$(cut -d' ' -f1 "$work/export.time" | median)
  export_kib=$(cut -d' ' -f2 "$work/export.time" | median)
  zip_s=$(cut -d' ' -f1 "$work/zip.time" | median)
  zip_kib=$(cut -d' ' -f2 "$work/zip.time" | median)
  pack_bytes=$(stat -c %s "$work/Big.mrpack")
  zip_bytes=$(stat -c %s "$work/big.zip")

  speed=$(ratio "$zip_s" "$export_s")
  speed_met=$(verdict "$speed" ">=" 1)
  [ "$speed_met" = met ] || met=0
  printf '\n%s MB in %s files (%s each)\n' "$((bytes / 1000000))" "$files" "$(each_size "$((bytes / files))")"
  printf '  %-40s %8.2f s %10d KiB peak %12d bytes\n' "export" "$export_s" "$export_kib" "$pack_bytes"
  printf '  %-40s %8.2f s %10d KiB peak %12d bytes\n' "zip -r -6" "$zip_s" "$zip_kib" "$zip_bytes"
  printf '  %-40s %7sx  (target 1.0x: %s)\n' "export / zip, speed" "$speed" "$speed_met"
  printf '  %-40s %7sx\n' "export / zip, peak memory" "$(ratio "$export_kib" "$zip_kib")"
  peaks+=("$((bytes / files)) $bytes $files $export_kib")
  rm -rf "$work/data" "$work/Big.mrpack" "$work/big.zip"
done

# Flat in the size of the files: each size's peak against the peak with the
# smallest files.
if [ ${#peaks[@]} -gt 1 ]; then
  echo
  smallest=$(printf '%s\n' "${peaks[@]}" | sort -n | head -1)
  read -r smallest_each _ _ smallest_peak <<< "$smallest"
  for entry in "${peaks[@]}"; do
    [ "$entry" = "$smallest" ] && continue
    read -r each bytes files kib <<< "$entry"
    growth=$(ratio "$kib" "$smallest_peak")
    growth_met=$(verdict "$growth" "<=" 1.25)
    [ "$growth_met" = met ] || met=0
    printf '  %-40s %7sx  (target flat, at most 1.25x: %s)\n' \
      "export peak, files of $(each_size "$each") / of $(each_size "$smallest_each")" "$growth" "$growth_met"
  done
fi
if [ "$met" = 1 ]; then echo "all targets met"; else echo "some targets NOT met"; exit 3; fi
