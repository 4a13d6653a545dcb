#!/usr/bin/env bash
# Kills the host build at random instants while it moves the units of
# tests/kits/many_large_units.kit (in half the trials over older versions
# of a third of them in LIB: many_large_units_over_older.kit). The kit
# runner (--crash) runs each kit whole, timed, then in each trial lays it
# out anew, kills the run at a random instant within that time, judges
# what the kill left (each unit whole in the kit or in LIB, every other
# name as it was, at most one staging file), and runs it again, which must
# install everything.
#   crash_trials.sh INSTALLER [TRIALS]
set -uo pipefail
installer="$(realpath "${1:?path to the host build}")"
trials="${2:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
runner="${KALVO_KIT_RUNNER:-$here/../build/host/kit_runner}"
outcomes="$(mktemp)"
trap 'rm -f "$outcomes"' EXIT
"$runner" --install "$installer" --crash $((trials / 2)) --outcomes "$outcomes" \
  "$here/kits/many_large_units.kit" "$here/kits/many_large_units_over_older.kit"
status=$?
mid="$(grep '^killed at ' "$outcomes" | grep -vc ', after its end$')"
echo "crash trials: $trials, $mid killed mid-run"
[ "$status" -eq 0 ] && [ "$mid" -gt 0 ]
