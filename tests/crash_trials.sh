#!/usr/bin/env bash
# Kills the host build with SIGKILL at random instants while it moves the
# units of tests/kits/many_large_units.kit (in half the trials over older
# versions of a third of them in LIB), and has the kits' verdict judge what
# the kill left (each unit whole in the kit or in LIB, every other name as
# it was, at most one staging file) and the run after it, which must
# install everything.
#   crash_trials.sh INSTALLER [TRIALS]
set -uo pipefail
installer="$(realpath "${1:?path to the host build}")"
trials="${2:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/report.sh"
kit_tool="${KALVO_KIT_TOOL:-$here/../build/host/kit_tool}"
kit="$here/kits/many_large_units.kit"
scratch="$(mktemp -d /tmp/kalvo-crash-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
"${KALVO_PRINT_TEXTS:-$here/../build/host/print_texts}" --errors $("$kit_tool" error-codes) >"$scratch/errors"

lay_kit() {
  rm -rf "$root"
  eval "$("$kit_tool" lay "$kit" 0 "$root")" || exit 1
  if [ "$1" -gt $((trials / 2)) ]; then
    mkdir "$KIT_DIR/LIB"
    for i in $(seq 1 100); do head -c 300000 /dev/urandom >"$KIT_DIR/LIB/u$i.dcu"; done
  fi
  "$kit_tool" snap "$root" "$scratch/before"
}
judge() {
  "$kit_tool" judge "$kit" 0 host "$root" "$KIT_FOLDER" "$scratch/before" "$scratch/result" \
    "$scratch/errors" 2>&1 || echo "(the verdict failed)"
}
now_ms() { date +%s%3N; }

# How long a whole run takes, so that kills land inside runs.
lay_kit 0; start=$(now_ms); (cd "$KIT_DIR" && "$installer" >/dev/null); span=$(( $(now_ms) - start + 1 ))

kills=0 stale=0
for trial in $(seq 1 "$trials"); do
  lay_kit "$trial"
  delay_ms=$((RANDOM % span))
  # Every other trial, the stand-in copies through read and write, in
  # smaller steps, so that a kill lands inside a copy more often.
  copy_env=()
  [ $((trial % 2)) = 0 ] && copy_env=(KALVO_STANDIN_COPY=readwrite)
  (cd "$KIT_DIR" && exec env "${copy_env[@]}" "$installer" >/dev/null) &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null && kills=$((kills + 1))
  wait "$pid" 2>/dev/null
  echo killed >"$scratch/result"
  report "trial $trial: the kill at ${delay_ms} ms" "$(judge)"
  stale=$((stale + $(find "$KIT_DIR/LIB" -maxdepth 1 -name '~kalvo-*' 2>/dev/null | wc -l)))

  "$kit_tool" snap "$root" "$scratch/before"
  box="$(cd "$KIT_DIR" && "$installer")"
  printf 'status %s\nafter-kill\ntext\n%s\n' "$?" "${box#install: }" >"$scratch/result"
  problems="$(judge)"
  grep -q '^status 0$' "$scratch/result" || problems+=" the run after the kill did not install everything"
  report "trial $trial: the run after the kill" "$problems"
done
echo "crash trials: $trials trials, $kills killed mid-run (a run takes ~${span} ms), $stale left a staging file"
report_summary "crash trials"
