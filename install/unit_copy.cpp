#include "install/unit_copy.h"

#include "install/lib_folder.h"
#include "install/medium.h"
#include "install/paths.h"
#include "install/retry.h"
#include "install/staging.h"
#include "install/target.h"
#include "install/unit_state.h"

namespace {

// How often a unit that changed during its copy is copied again.
constexpr int kCopyTries = 3;

// Whether the unit can be opened for reading: a copy refused with access
// denied was refused the unit (a pipe, a file only others may read) or its
// copy.
bool Readable(const char *name) {
  const HANDLE unit = CreateFileA(name, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (unit == INVALID_HANDLE_VALUE) return false;
  CloseHandle(unit);
  return true;
}

// Why the unit `name`, whose copy failed with *code, is left: where LIB is
// missing, whatever kept it from being made; a disk that cannot be
// written; a folder the user may not write in (access denied under a name
// of the run's own, so no namesake is involved, to a copy of a unit that
// can be read).
LeftReason WhyCopyFailed(const char *name, DWORD *code) {
  if (*code == ERROR_PATH_NOT_FOUND) return WhyNoLib(code);
  const WriteRefusal refusal = RefusalOf(*code);
  if (refusal == kMediumReadOnly) return kLeftReadOnlyMedium;
  if (refusal == kNoRefusal || !Readable(name)) return kLeftOnError;
  *code = ERROR_ACCESS_DENIED;
  return kLeftWriteRefused;
}

enum CopyResult { kCopied, kCopyFailed, kNoNameLeft };

// Copies the unit to the staging name, creating the file there: the copy
// refuses where the name exists, so nothing else is ever written over.
// When another process has taken the name, the next one is tried. A copy
// that failed otherwise may have left what it wrote under the name, which
// was free when the copy began; that is removed before the copy is tried
// again or given up.
CopyResult CopyToStaging(const char *name, LeftReason *reason, DWORD *code) {
  Step step;
  while (!CopyFileA(name, StagingPath, TRUE)) {
    *code = GetLastError();
    if (*code == ERROR_FILE_EXISTS) {
      if (!NextStaging()) return kNoNameLeft;
      continue;
    }
    DiscardStaging();
    // A unit being deleted refuses every access until it is gone, and a
    // disk that cannot be written refuses every write for good.
    if ((*code == ERROR_ACCESS_DENIED && Vanished(name)) || RefusalOf(*code) == kMediumReadOnly ||
        !RetryAfter(*code, &step)) {
      *reason = WhyCopyFailed(name, code);
      return kCopyFailed;
    }
  }
  return kCopied;
}

// Flushes the staging copy's data to the disk. A power cut keeps names in
// the order they were made, but a file's data only as of its last flush:
// a copy renamed over its unit unflushed, its source then deleted, could
// come back as zeros or nothing. CopyFileA gives no handle to its copy, so
// the copy is opened for the flush, which Windows takes only through a
// handle with write access (so a read-only copy is made writable first);
// the same handle gives the copy's size. Returns false with *code set when
// the open, the flush or the size fails.
bool FlushStaging(long long *size, DWORD *code) {
  for (Step step;;) {
    const HANDLE copy = CreateFileA(StagingPath, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    bool flushed = false;
    if (copy != INVALID_HANDLE_VALUE) {
      LARGE_INTEGER length;
      flushed = FlushFileBuffers(copy) != FALSE && GetFileSizeEx(copy, &length) != FALSE;
      if (flushed)
        *size = length.QuadPart;
      else
        *code = GetLastError();
      CloseHandle(copy);
    } else {
      *code = GetLastError();
    }
    if (flushed) return true;
    if (!RetryAfter(*code, &step)) return false;
  }
}

// Makes the staging copy of the unit listed as `found` writable and
// flushes it: it may then take the unit's name once it is found whole.
// *size gets its size. False with *code set when that fails.
bool ReadyStaging(const WIN32_FIND_DATAA &found, long long *size, DWORD *code) {
  const bool readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !MakeWritable(StagingPath, found.dwFileAttributes)) {
    *code = GetLastError();
    return false;
  }
  return FlushStaging(size, code);
}

// One try at the move: the result, or kUnitLeft with kLeftUnitChanged
// where the unit changed, so that it is tried again.
MoveResult TryCopy(const WIN32_FIND_DATAA &found, bool *replace) {
  const char *name = found.cFileName;
  UnitState before, now;
  DWORD code = ERROR_SUCCESS;
  LeftReason reason = kLeftOnError;
  if (!ReadUnitState(name, &before, &code)) return LeftUnlessGone(found, kLeftOnError, code);
  switch (CopyToStaging(name, &reason, &code)) {
    case kCopied:
      break;
    case kCopyFailed:
      return LeftUnlessGone(found, reason, code);
    case kNoNameLeft:
      return LeftUnlessGone(found, kLeftNoStagingName);
  }
  const TargetPlace place = LocateTarget(&code);
  if (place != kPlaceElsewhere) {
    DiscardStaging();
    return Left(place == kPlaceWorkDir ? kLeftTargetIsSource : kLeftOnError, code);
  }
  long long size = 0;
  if (!ReadyStaging(found, &size, &code) || !ReadUnitState(name, &now, &code)) {
    DiscardStaging();
    return LeftUnlessGone(found, kLeftOnError, code);
  }
  // A copy of a unit that changed meanwhile is no copy of the unit now;
  // one of an unchanged unit is whole only at the unit's size.
  if (!SameState(before, now) || size != now.size) {
    DiscardStaging();
    return Left(SameState(before, now) ? kLeftCopyNotWhole : kLeftUnitChanged);
  }
  code = RenameToTarget(StagingPath, *replace);
  if (code != ERROR_SUCCESS) {
    DiscardStaging();
    const bool taken = !*replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS);
    return LeftUnlessGone(found, taken ? kLeftShortNameTaken : kLeftOnError, code);
  }
  // The copy is the unit's namesake now; a second try replaces it.
  *replace = true;
  // A unit written between the look and the rename keeps its newer bytes
  // in the kit. One that cannot be looked at is not deleted: its copy
  // stands, so it counts as moved, as one that cannot be deleted (read-only,
  // or in use) does.
  if (!ReadUnitState(name, &now, &code)) return Moved();
  if (!SameState(before, now)) return Left(kLeftUnitChanged);
  DeleteFileA(name);
  return Moved();
}

}  // namespace

MoveResult MoveByCopy(const WIN32_FIND_DATAA &found, bool replace) {
  LeftReason reason = kLeftOnError;
  if (!StagingReady(&reason)) return LeftUnlessGone(found, reason);
  for (int tries = 1;; ++tries) {
    const MoveResult result = TryCopy(found, &replace);
    if (result.fate != kUnitLeft || result.reason != kLeftUnitChanged || tries == kCopyTries)
      return result;
  }
}
