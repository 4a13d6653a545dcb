#!/usr/bin/env bash
# End-to-end scenarios of the installer that no kit can say, one list for
# every build:
#   run.sh host  <path to the host build's install>
#   run.sh win32 <path to install.exe>        (runs it under Wine)
# Each scenario lays out a kit in a fresh temporary folder, runs the
# installer there, disturbs it, and checks what it left and said.
set -uo pipefail

RUNNER="${1:?runner: host or win32}"
BINARY="$(realpath -m "${2:?path to the installer}")"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/runner_$RUNNER.sh"
source "$HERE/checks.sh"
source "$HERE/scenarios.sh"
source "$HERE/../report.sh"
# E2E_ONLY="name ..." runs just those scenarios.
[ -n "${E2E_ONLY:-}" ] && read -ra SCENARIOS <<<"$E2E_ONLY"

runner_start || exit 1
trap 'runner_stop; rm -rf "$SCRATCH"' EXIT
SCRATCH="$(mktemp -d /tmp/kalvo-e2e-XXXXXX)"

for scenario in "${SCENARIOS[@]}"; do
  KIT="$SCRATCH/$scenario/kit"
  mkdir -p "$KIT"
  FAILURES=0
  problems=""
  (cd "$KIT" && "scenario_$scenario") >"$SCRATCH/$scenario.log" 2>&1 ||
    problems="$(cat "$SCRATCH/$scenario.log") (failed)"
  report "$RUNNER $scenario" "$problems"
done
report_summary "e2e $RUNNER"
