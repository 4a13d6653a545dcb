#!/usr/bin/env bash
# Runs the test kits on the host build, each laid out in a fresh folder on a
# real disk, and has kit_tool judge every run by the one verdict:
#   run.sh <the host build's install> [KIT...]
# Without KITs, every kit in tests/kits that runs on the host. (Under Wine
# and on Windows, kit_runner.exe runs them: tests/win32/run_kits.sh.)
set -uo pipefail

BINARY="$(realpath -m "${1:?path to build/host/install}")"
shift
HERE="$(cd "$(dirname "$0")" && pwd)"
KIT_TOOL="${KALVO_KIT_TOOL:-$HERE/../../build/host/kit_tool}"
PRINT_TEXTS="${KALVO_PRINT_TEXTS:-$HERE/../../build/host/print_texts}"
source "$HERE/../report.sh"
source "$HERE/../e2e/runner_host.sh"

[ -x "$KIT_TOOL" ] || { echo "no $KIT_TOOL (cmake --build --preset host)"; exit 1; }
[ "$#" -gt 0 ] || set -- "$HERE"
mapfile -t KITS < <("$KIT_TOOL" list host "$@") || exit 1

runner_start || exit 1
SCRATCH="$(mktemp -d /tmp/kalvo-kits-XXXXXX)"
# Removes a kit's folder, unmounting the disks a kit mounted in it first.
clear_root() {
  awk -v under="$(realpath "$1")/" 'index($2, under) == 1 { print $2 }' /proc/mounts | sort -r | xargs -r umount -l
  chmod -R u+w "$1" 2>/dev/null; rm -rf "$1"
}
trap 'clear_root "$SCRATCH"' EXIT

# The stand-in's own texts for the error codes kits name.
ERRORS="$SCRATCH/errors"
"$PRINT_TEXTS" --errors $("$KIT_TOOL" error-codes) >"$ERRORS"

# Runs the installer once in the kit folder; writes the result for kit_tool.
# Entries laid out under staging names, in the kit or in LIB, with a
# stand-in for the process id take the names of the run's own id, given by
# the shell that then becomes the installer, and their own names back after.
run_once() {
  local result="$1" log pid p
  local stand_ins_laid=($(find . ./LIB -maxdepth 1 -name "$STAGING_STAND_IN*" 2>/dev/null))
  log="$(mktemp)"
  (ulimit -n 1024
   env "${KIT_ENV[@]}" bash -c 'echo $$ >"$1"; shift
     for p in $(find . ./LIB -maxdepth 1 -name "$0*" 2>/dev/null); do mv -T "$p" "${p/STAGING/$$}"; done
     exec "$@"' "$STAGING_STAND_IN" "$log.pid" "$BINARY" "${ARGS[@]}" >"$log" 2>&1 </dev/null)
  STATUS=$?
  pid="$(cat "$log.pid")"; rm -f "$log.pid"
  read_box "$log"
  for p in "${stand_ins_laid[@]}"; do mv -T "${p/STAGING/$pid}" "$p" 2>/dev/null; done
  { echo "status $STATUS"; echo "caption $CAPTION"; echo text; printf '%s\n' "$TEXT"; } >"$result"
  rm -f "$log"
}

for kit in "${KITS[@]}"; do
  name="$(basename "$kit" .kit)"
  root="$SCRATCH/$name"
  mkdir -p "$root"
  problems=""
  phases=1 phase=0
  while [ "$phase" -lt "$phases" ]; do
    layout="$("$KIT_TOOL" lay "$kit" "$phase" "$root")" || { problems+="cannot lay out: $layout"$'\n'; break; }
    eval "$layout"
    phases="$PHASES"
    [ "$PROGRAM" = install.exe ] || { problems+="only install.exe runs here: $PROGRAM"$'\n'; break; }
    "$KIT_TOOL" snap "$root" "$root.before"
    (cd "$KIT_DIR" && run_once "$root.result") >>"$root.runner" 2>&1
    verdict="$("$KIT_TOOL" judge "$kit" "$phase" host "$root" "$KIT_FOLDER" "$root.before" \
      "$root.result" "$ERRORS")" || problems+="${verdict:-the verdict failed}"$'\n'
    phase=$((phase + 1))
  done
  [ -s "$root.runner" ] && problems+="$(cat "$root.runner")"
  report "host $name" "$problems"
  clear_root "$root"
done
report_summary "kits on host"
