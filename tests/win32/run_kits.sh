#!/usr/bin/env bash
# Runs the test kits under Wine through kit_runner.exe, the runner a vendor
# runs on Windows (docs/windows.md), with the real installer:
#   run_kits.sh RUNNER INSTALL.EXE [KIT...]
# RUNNER is wine (UTF-8), wine-legacy (code page 1252) or wine-932 (932, a
# Japanese locale). Besides what it checks everywhere, the runner reads
# Wine's relay trace of each run here (the file calls, no copy renamed
# before its flush, MessageBoxA's own arguments), and has the host's
# kit_tool lay out the kits Windows cannot hold (links, names with a
# backslash, folders that tell case).
set -uo pipefail

RUNNER="${1:?runner: wine, wine-legacy or wine-932}"
BINARY="$(realpath -m "${2:?path to install.exe}")"
shift 2
HERE="$(cd "$(dirname "$0")" && pwd)"
KIT_RUNNER="${KALVO_KIT_RUNNER:-$HERE/../../build/win32/kit_runner.exe}"
KIT_TOOL="$(realpath -m "${KALVO_KIT_TOOL:-$HERE/../../build/host/kit_tool}")"
case "$RUNNER" in
  wine) ;;
  wine-legacy) export LC_ALL=C.UTF-8 ;;
  wine-932) WINE_LOCALE=ja_JP.UTF-8 ;;
  *) echo "no runner $RUNNER"; exit 2 ;;
esac
BOX_READER=no
source "$HERE/../e2e/runner_win32.sh"
[ -x "$KIT_TOOL" ] || { echo "no $KIT_TOOL (cmake --build --preset host)"; exit 1; }
[ -f "$KIT_RUNNER" ] || { echo "no $KIT_RUNNER (cmake --build --preset win32)"; exit 1; }
runner_start || exit 1
SCRATCH="$(mktemp -d /tmp/kalvo-kits-XXXXXX)"
# Xvfb runs no window manager. Told so, Wine takes a closed box's window for
# gone at once, instead of waiting 2 s a run for a manager to withdraw it;
# the end-to-end runs, which press keys on the box's X window, keep the
# default.
X11_KEY='HKCU\Software\Wine\X11 Driver'
WINEDEBUG=-all wine reg add "$X11_KEY" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
trap 'WINEDEBUG=-all wine reg delete "$X11_KEY" /v Managed /f >/dev/null 2>&1; runner_stop; rm -rf "$SCRATCH"' EXIT
# Every kit in UTF-8; in the other code pages, the kits written for them.
KITS="$HERE/../kits"
case "$RUNNER:$#" in
  wine:0) set -- "$KITS" ;;
  wine-legacy:0) set -- "$KITS/basic_move.kit" $(grep -l '^code-page 1252$' "$KITS"/*.kit) ;;
  wine-932:0) set -- "$KITS/basic_move.kit" $(grep -l '^code-page 932$' "$KITS"/*.kit) ;;
esac
kits=()
for kit in "$@"; do kits+=("Z:$(realpath "$kit")"); done
# The installer beside the runner, and a work folder under %TEMP%, are the
# runner's own choice, as on a vendor's machine.
options=()
[ "$BINARY" -ef "$(dirname "$KIT_RUNNER")/install.exe" ] || options+=(--install "Z:$BINARY")

# The runner's own calls are not traced; each run's are (kit_runner.exe
# gives the installer +relay), into the file the runner reads back.
WINEDEBUG=-all wine_ "$KIT_RUNNER" --runner "$RUNNER" "${options[@]}" --outcomes "Z:$SCRATCH/outcomes" \
  --relay "Z:$SCRATCH/trace" --host-tool "$KIT_TOOL" "${kits[@]}" 2>"$SCRATCH/trace" | stdbuf -oL tr -d '\r' |
  tee "$SCRATCH/printed"
status=${PIPESTATUS[0]}
given=0
for kit in "$@"; do
  if [ -d "$kit" ]; then given=$((given + $(find "$kit" -maxdepth 1 -name '*.kit' | wc -l))); else given=$((given + 1)); fi
done
# Every kit given has its line and its verdict written, after a line on the
# system and one on the installer.
ran="$(grep -c -e '^PASS: ' -e '^FAIL: ' -e '^UNSUPPORTED: ' "$SCRATCH/printed")"
written="$(grep -c -e '^# PASS: ' -e '^# FAIL: ' -e '^# UNSUPPORTED: ' "$SCRATCH/outcomes" 2>/dev/null)"
head -1 "$SCRATCH/outcomes" 2>/dev/null | grep -q '^# Windows .*, ANSI code page ' &&
  sed -n 2p "$SCRATCH/outcomes" | grep -q "^# installer .*install.exe, $(stat -c %s "$BINARY") bytes, SHA-256 $(sha256sum "$BINARY" | cut -d' ' -f1)\$" &&
  [ "$ran" = "$written" ] && [ "$ran" = "$given" ] ||
  { cat "$SCRATCH/outcomes" 2>/dev/null; echo "FAIL: the outcomes file: $written kits written of $ran printed and $given given, headed '$(head -2 "$SCRATCH/outcomes")'"; exit 1; }
exit "$status"
