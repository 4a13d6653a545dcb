#!/usr/bin/env bash
# Times bench/flush_ways.c's four ways of moving UNITS units of 4 KiB under
# Wine, on fresh kits in /var/tmp, ROUNDS rounds with the order of the ways
# turned each round, and prints each way's median. Wine runs under qemu
# here: compare the ways, not the milliseconds.
#   bench/flush_ways.sh [UNITS] [ROUNDS]
set -euo pipefail
units="${1:-500}" rounds="${2:-8}"
HERE="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /var/tmp/kalvo-ways-XXXXXX)"
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-gcc -O2 -o "$work/ways.exe" "$HERE/flush_ways.c"
export WINEPREFIX="${KALVO_WINEPREFIX:-$HOME/.cache/kalvo-wine-bench}" WINEDEBUG=-all
for round in $(seq 0 $((rounds - 1))); do
  for k in 0 1 2 3; do
    way=$(((k + round) % 4))
    rm -rf "$work/kit" && mkdir "$work/kit"
    for i in $(seq "$units"); do head -c 4096 /dev/urandom >"$work/kit/u$i.dcu"; done
    sync
    echo "$way $(cd "$work/kit" && wine "$work/ways.exe" "$units" "$way" 2>/dev/null | tr -d '\r')"
  done
done | sort -k1,1n -k2,2n | awk -v n="$units" '{ ms[$1] = ms[$1] " " $2; count[$1]++ }
  END { for (w = 0; w < 4; w++) { split(substr(ms[w], 2), v, " "); c = count[w]
    m = (c % 2) ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
    printf "way %d: %.2f ms a unit (median of %d)\n", w, m / n, c } }'
