# What no kit can say, run in the kit folder by both runners: a disk that
# fills up, a kill in the middle of a replacement, two runs at once, a disk
# whose reads fail, a read-only disk, a unit over 4 GiB and programs that
# write units while they are moved. (Every other case is a kit:
# tests/kits.) Where LIB is on a disk of its own, units go by copy.
SCENARIOS=(disk_full_during_replacement full_disk_moves_by_rename killed_during_replacement
  two_runs_at_once read_errors read_only_disk unit_over_4_gib units_written_during_run
  unit_held_by_a_program started_past_wines_limit)

# The disks mounted for this scenario, the last first, unmounted when it ends.
MOUNTED=()
# mount_at PATH WHAT MOUNT-ARGS...: mounts over PATH for this scenario
# (root only).
mount_at() {
  local path="$1" what="$2"; shift 2
  if ! "$@" 2>/dev/null; then
    [ "${CI:-}" = true ] && { fail "cannot mount $what (not root?)"; return 1; }
    echo "  skipped: cannot mount $what here"; return 1
  fi
  MOUNTED=("$path" "${MOUNTED[@]}")
  trap 'cd /; for m in "${MOUNTED[@]}"; do umount "$m"; done' EXIT
}
# mount_over_kit WHAT MOUNT-ARGS...: mounts over the kit.
mount_over_kit() { local kit="$PWD"; mount_at "$kit" "$@" && cd "$kit"; }

# Mounts a tmpfs of $1 MiB over the kit.
on_small_disk() { mount_over_kit "a tmpfs" mount -t tmpfs -o "size=${1}m" kalvo-e2e "$PWD"; }

# Makes LIB a disk of its own, a tmpfs of $1 MiB.
lib_on_own_disk() {
  mkdir -p LIB
  mount_at "$PWD/LIB" "a tmpfs" mount -t tmpfs -o "size=${1}m" kalvo-e2e-lib "$PWD/LIB"
}

# Makes the kit's folder, as laid out, a read-only mount of itself.
on_read_only_disk() {
  mount_over_kit "read-only" eval 'mount --bind "$PWD" "$PWD" && mount -o remount,bind,ro "$PWD" "$PWD"'
}

# Mounts a disk with bad sectors over the kit (tests/e2e/bad_sector.c):
# reads of the files named fail at the bytes given, NAME=OFFSET,... What is
# laid out below goes to $DISK, the folder it passes through.
on_failing_disk() {
  local bad="$1" tool="$PWD/../bad_sector"
  DISK="$PWD/../disk"
  mkdir -p "$DISK"
  # shellcheck disable=SC2046
  if ! gcc -O2 -o "$tool" "$HERE/bad_sector.c" $(pkg-config fuse3 --cflags --libs 2>/dev/null); then
    [ "${CI:-}" = true ] && fail "cannot build a failing disk (scripts/setup.sh extra)"
    echo "  skipped: cannot build a failing disk here"; return 1
  fi
  mount_over_kit "a failing disk" eval '{ "$tool" "$DISK" "$bad" "$PWD" -f -s & } &&
    for i in $(seq 100); do mountpoint -q "$PWD" && break; sleep 0.05; done; mountpoint -q "$PWD"'
}

# LIB's disk of its own fills up while an older unit in LIB is replaced by
# a larger one: the older unit stays whole, and nothing else is left in LIB.
scenario_disk_full_during_replacement() {
  lib_on_own_disk 8 || return "$FAILURES"
  head -c 3M /dev/urandom >../old.dcu; head -c 6M /dev/urandom >../new.dcu
  cp ../old.dcu LIB/b.dcu; cp ../new.dcu b.dcu
  run_installer
  [ "$STATUS" = 1 ] && [ "$(head -1 <<<"$TEXT")" = "$(text left_one 1)" ] && grep -q '^b.dcu: ' <<<"$TEXT" ||
    fail "status $STATUS, '$TEXT': b.dcu not named as the one unit left"
  same_file LIB/b.dcu ../old.dcu; same_file b.dcu ../new.dcu; no_staging
  [ "$(ls LIB)" = b.dcu ] || fail "LIB holds $(ls LIB | tr '\n' ' ')"
  done_checks
}

# A full disk costs no unit its move: each goes by its rename, which needs
# no room.
scenario_full_disk_moves_by_rename() {
  on_small_disk 8 || return "$FAILURES"
  head -c 5M /dev/urandom >../a.dcu; cp ../a.dcu a.dcu
  mkdir LIB; head -c 2M /dev/urandom >b.dcu; cp b.dcu ../b.dcu
  head -c 2M /dev/zero >filler 2>/dev/null
  install_expect 0 "$OK_TEXT"
  same_file LIB/a.dcu ../a.dcu; same_file LIB/b.dcu ../b.dcu; gone a.dcu; gone b.dcu
  done_checks
}

# Killed while it replaces a large unit on LIB's disk of its own (copied
# through read and write on the host, so that the kill lands inside the
# copy): LIB holds the old unit or the whole new one, and a run after that
# completes.
scenario_killed_during_replacement() {
  lib_on_own_disk 256 || return "$FAILURES"
  head -c 64M /dev/urandom >../old.dcu; head -c 64M /dev/urandom >../new.dcu
  cp ../old.dcu LIB/big.dcu; cp ../new.dcu big.dcu
  local log i stale; log="$(mktemp)"
  KALVO_STANDIN_COPY=readwrite launch_installer "$log"
  # Until the copy is under way: a staging file shows in LIB (at most 5 s).
  for i in $(seq 1000); do
    compgen -G 'LIB/~kalvo-*' >/dev/null || ! kill -0 "$LAUNCHED" 2>/dev/null && break
    sleep 0.005
  done
  kill -KILL "$LAUNCHED" 2>/dev/null; wait "$LAUNCHED" 2>/dev/null; rm -f "$log"
  if cmp -s LIB/big.dcu ../old.dcu; then same_file big.dcu ../new.dcu
  else same_file LIB/big.dcu ../new.dcu; fi
  stale="$(staging_files)"
  [ "$stale" -le 1 ] || fail "$stale staging files after the kill"
  install_expect 0 "$OK_TEXT"
  same_file LIB/big.dcu ../new.dcu; gone big.dcu
  [ "$(staging_files)" -le "$stale" ] || fail "the run after the kill left a staging file"
  done_checks
}

# Started twice at once in a kit of 1,000 units: both runs tell the truth,
# and every unit ends whole in LIB.
scenario_two_runs_at_once() {
  local i logs=() pids=()
  for i in $(seq 1000); do printf 'unit %d' "$i" >"u$i.dcu"; done
  for i in 1 2; do logs+=("$(mktemp)"); launch_installer "${logs[-1]}"; pids+=("$LAUNCHED"); done
  settle_installers "${pids[@]}"
  for i in 0 1; do
    read_box "${logs[$i]}"
    [ "${STATUSES[$i]}" = 0 ] && [ "$TEXT" = "$OK_TEXT" ] ||
      fail "run $((i + 1)): status ${STATUSES[$i]}, $TEXT"
    rm -f "${logs[$i]}"
  done
  diff <(for i in $(seq 1000); do echo "u$i.dcu:unit $i"; done | sort) \
    <(cd LIB && grep -H '' u*.dcu | sort) >/dev/null || fail "not every unit is whole in LIB"
  no_staging
  done_checks
}

# Reads of units fail at their first byte, midway and at their last (a
# failing stick's bad sectors), and LIB is on a disk of its own: Wine's
# copy answers success short of the end, the stand-in's fails. Each such
# unit stays in the kit, whole and named, its namesake in LIB as it was, no
# copy is left, and the unit beside them moves.
scenario_read_errors() {
  local size=307200 unit
  on_failing_disk "first.dcu=0,middle.dcu=$((size / 2)),last.dcu=$((size - 1))" || return "$FAILURES"
  lib_on_own_disk 8 || return "$FAILURES"
  put a.dcu A; put LIB/middle.dcu old
  for unit in first middle last; do head -c "$size" /dev/urandom >"$unit.dcu"; cp "$DISK/$unit.dcu" "../$unit"; done
  run_installer
  [ "$STATUS" = 1 ] && [ "$(head -1 <<<"$TEXT")" = "$(text left_many 3)" ] ||
    fail "status $STATUS, '$TEXT': not the three units left"
  for unit in first middle last; do
    same_file "$DISK/$unit.dcu" "../$unit"
    grep -q "^$unit.dcu: " <<<"$TEXT" || fail "$unit.dcu is not named: $TEXT"
    [ "$RUNNER" = host ] || grep -qxF "$unit.dcu: $(text reason_copy_not_whole)" <<<"$TEXT" ||
      fail "$unit.dcu is not named for its copy: $TEXT"
  done
  has LIB/middle.dcu old; has LIB/a.dcu A; gone a.dcu; no_staging
  done_checks
}

# A kit on a read-only disk (a CD; here a read-only mount), with LIB and
# without, and under Wine at a drive's root: every unit stays, named, and
# the box says to copy the kit to a disk. The host build is told that the
# disk is read-only; Wine is told only that access is denied, and its box
# says that the folder or its disk cannot be written to.
scenario_read_only_disk() {
  local folder folders=(with without) reason closing
  reason="$(text reason_read_only_medium)" closing="$(text remedy_copy_kit)"
  [ "$RUNNER" = host ] ||
    folders+=(root) reason="$(probe_platform errors 5 | cut -d' ' -f2-)" closing="$(text remedy_no_write)"
  put with/LIB/a.dcu old
  for folder in "${folders[@]}"; do put "$folder/a.dcu" A; put "$folder/b.dcu" B; done
  on_read_only_disk || return "$FAILURES"
  for folder in "${folders[@]}"; do
    cd "$folder"
    # Wine starts a program in R:\ where the drive R: is this folder.
    [ "$folder" = root ] && ln -sfn "$PWD" "$WINEPREFIX/dosdevices/r:"
    run_installer
    [ "$folder" = root ] && rm -f "$WINEPREFIX/dosdevices/r:"
    [ "$STATUS" = 1 ] && [ "$TEXT" = "$(text left_many 2)"$'\n'"a.dcu: $reason"$'\n'"b.dcu: $reason"$'\n'"$closing" ] ||
      fail "$folder: status $STATUS, '$TEXT'"
    has a.dcu A; has b.dcu B; [ "$folder" = with ] || gone LIB
    cd ..
  done
  has with/LIB/a.dcu old
  done_checks
}

# A unit over 4 GiB (a sparse file, on a tmpfs) moves whole to LIB on a
# disk of its own: its copy is held to both halves of its size. The host
# build only, and not under the sanitizers: under Wine the copy would take
# minutes.
scenario_unit_over_4_gib() {
  [ "$RUNNER" = host ] && [ -z "${ASAN_OPTIONS:-}" ] || { echo "  skipped here"; return 0; }
  on_small_disk 4200 || return "$FAILURES"
  lib_on_own_disk 4200 || return "$FAILURES"
  truncate -s 4G big.dcu && printf end >>big.dcu
  install_expect 0 "$OK_TEXT"
  [ "$(stat -c %s LIB/big.dcu 2>/dev/null)" = $((4 * 1024 * 1024 * 1024 + 3)) ] &&
    [ "$(tail -c 3 LIB/big.dcu)" = end ] || fail "LIB/big.dcu is not the whole unit"
  gone big.dcu
  done_checks
}

# Programs write units while the installer moves them. One holds a unit
# open and writes to it after the run: what it writes lands in LIB, under
# the unit's name. With LIB on a disk of its own, one that keeps writing a
# unit throughout keeps it in the kit, with all it wrote, and the box
# names it.
scenario_units_written_during_run() {
  local holder writer
  head -c 1M /dev/urandom >a.dcu; cp a.dcu ../a.dcu
  exec {holder}>>a.dcu
  install_expect 0 "$OK_TEXT"
  printf 'written after the move' >&"$holder"; exec {holder}>&-
  cat ../a.dcu - <<<'written after the move' | head -c -1 >../a.after
  same_file LIB/a.dcu ../a.after; gone a.dcu

  rm -rf LIB; lib_on_own_disk 256 || return "$FAILURES"
  head -c 32M /dev/urandom >b.dcu; cp b.dcu ../b.dcu
  (while :; do printf x >>b.dcu; done) &
  writer=$!
  run_installer
  kill "$writer"; wait "$writer" 2>/dev/null
  [ "$STATUS" = 1 ] && grep -qxF "b.dcu: $(text reason_unit_changed)" <<<"$TEXT" ||
    fail "status $STATUS, '$TEXT': b.dcu not named as changed"
  cmp -s -n "$(stat -c %s ../b.dcu)" b.dcu ../b.dcu && [ "$(stat -c %s b.dcu)" -gt "$(stat -c %s ../b.dcu)" ] ||
    fail "b.dcu lost what was written to it"
  gone LIB/b.dcu; no_staging
  done_checks
}

# A Windows program holds a unit open without sharing its deletion, as an
# editor does (under Wine: POSIX has no share modes), and writes to it after
# the run: the unit stays in the kit with all it wrote, named as in use, no
# copy of it is made, and the unit beside it moves.
scenario_unit_held_by_a_program() {
  [ "$RUNNER" = win32 ] || { echo "  skipped here"; return 0; }
  local holder="$PWD/../holder.exe" held in_use i
  i686-w64-mingw32-gcc -O2 -o "$holder" "$HERE/holder.c" || { fail "cannot build the holder"; return "$FAILURES"; }
  put a.dcu A; put b.dcu B
  launch_exe ../holder.log "$holder" b.dcu '..\held' '..\release' ' and more'
  held=$LAUNCHED
  for i in $(seq 600); do [ -e ../held ] && break; sleep 0.1; done
  run_installer
  touch ../release; wait "$held" || fail "the holder failed"
  in_use="$(probe_platform errors 32 | cut -d' ' -f2-)"
  [ "$STATUS" = 1 ] && [ "$TEXT" = "$(text left_one 1)"$'\n'"b.dcu: $in_use"$'\n'"$(text remedy_in_use)" ] ||
    fail "status $STATUS, '$TEXT': b.dcu not named as in use"
  has b.dcu "B and more"; gone LIB/b.dcu; has LIB/a.dcu A; gone a.dcu; no_staging
  done_checks
}

# Started from Linux in a kit folder longer than 259 characters, Wine starts
# the program in C:\windows instead, where it touches nothing and says to
# start it in the kit's folder. Windows has no such start.
scenario_started_past_wines_limit() {
  [ "$RUNNER" = win32 ] || { echo "  skipped here"; return 0; }
  local deep="$PWD/$(printf 'd%.0s' $(seq 150))/$(printf 'k%.0s' $(seq 150))"
  put "$deep/a.dcu" A
  cd "$deep"
  install_expect 2 "$(text not_in_kit)"
  has a.dcu A; gone LIB; gone "$WINEPREFIX/drive_c/windows/LIB"
  done_checks
}
