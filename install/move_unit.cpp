// The move of one unit never exposes a partial file under a unit's name in
// the target directory, and never deletes a source whose copy does not
// stand: the source is copied to a staging file that the copy itself
// creates, the copy of a read-only unit is made writable, the copy is
// flushed to the disk, found as long as its unit (a copy can answer success
// short of the end: Wine's, when a read fails) and renamed over the target
// in one step, and only then is the source deleted, so that not even a
// power cut loses it. When any step fails, the staging file is removed and
// the target keeps exactly what it held.
#include "install/move_unit.h"

#include <cstring>

#include "install/names/moved_names.h"
#include "install/names/name_rules.h"
#include "install/names/short_names.h"
#include "install/paths.h"
#include "install/retry.h"
#include "install/staging.h"
#include "install/unit_copy.h"
#include "text/bounded.h"

namespace {

// A namesake that is read-only or a folder refuses to be replaced for good.
bool TargetRefusesForGood() {
  const DWORD attributes = GetFileAttributesA(TargetPath);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

MoveResult Left(LeftReason reason, DWORD error = ERROR_SUCCESS) {
  return {kUnitLeft, reason, error};
}

// An entry that was not copied is left, unless it is gone: moved away
// meanwhile by another run. Gone means gone by its name and by its short
// name, in case paths reach it by the one and not the other.
MoveResult LeftUnlessGone(const WIN32_FIND_DATAA &found, LeftReason reason,
                          DWORD error = ERROR_SUCCESS) {
  if (Vanished(found.cFileName) &&
      (found.cAlternateFileName[0] == '\0' || Vanished(found.cAlternateFileName)))
    return {kUnitGone, reason, error};
  return Left(reason, error);
}

// Renames the staging copy over the target in one step, replacing a
// namesake there only with `replace`. Returns false with *reason (and
// *code) set when that fails.
bool PutInPlace(bool replace, LeftReason *reason, DWORD *code) {
  *reason = kLeftOnError;
  for (Step step; !MoveFileExA(StagingPath, TargetPath, replace ? MOVEFILE_REPLACE_EXISTING : 0);) {
    *code = GetLastError();
    if (!replace && (*code == ERROR_ALREADY_EXISTS || *code == ERROR_FILE_EXISTS)) {
      *reason = kLeftShortNameTaken;
      return false;
    }
    if (TargetRefusesForGood() || !RetryAfter(*code, &step)) return false;
  }
  return true;
}

}  // namespace

void BeginMoves() {
  BeginRetries();
  ForgetMovedNames();
}

MoveResult MoveUnit(const UnitMatch &match) {
  const WIN32_FIND_DATAA &found = match.found;
  // The search matches folders too; they cannot be copied as files and stay.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {kNotAUnit, kLeftOnError, 0};
  const char *name = found.cFileName;
  // A name that is not the entry's own reaches another file, or none.
  LeftReason reason = kLeftNameNotExact;
  if (!NameIsOwn(match, &reason)) return Left(reason);
  if (!StagingReady(&reason)) return LeftUnlessGone(found, reason);
  if (!WriteWithin(TargetPath, kTargetPathSize, NameSlot, name)) {
    *NameSlot = '\0';
    return LeftUnlessGone(found, kLeftPathTooLong);
  }
  if (KnownTargetPlace() == kPlaceWorkDir) return LeftUnlessGone(found, kLeftTargetIsSource);
  // A name of a short name's form may reach another entry of the target
  // directory by that entry's short name: the rename would replace it. One
  // the search finds nothing under may still reach an entry by a short name
  // the search does not know (Wine's search on an NTFS volume), or made
  // meanwhile: its rename replaces no namesake it was not shown.
  bool replace = true;
  if (CouldBeShortName(match.name)) {
    DWORD error = ERROR_SUCCESS;
    const ShortNameLook look = LookThroughShortName(TargetPath, match.name, &error);
    if (look == kAnotherEntry) return LeftUnlessGone(found, kLeftShortNameTaken);
    if (look == kLookFailed) return LeftUnlessGone(found, kLeftOnError, error);
    replace = look == kNamesake;
  }
  // Two units whose names differ only in case would end under one name.
  const NameMemory memory = LookUpMovedName(match.name);
  if (memory != kNameNew)
    return LeftUnlessGone(found, memory == kNameTaken ? kLeftNameTaken : kLeftNoRoomForName);

  DWORD code = ERROR_SUCCESS;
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
  if (!SecureStaging(found, &reason, &code) || !PutInPlace(replace, &reason, &code)) {
    DiscardStaging();
    return LeftUnlessGone(found, reason, code);
  }
  // A source that cannot be deleted (read-only, or in use) stays where it
  // is; its copy stands, so it counts as moved.
  RememberMovedName();
  DeleteFileA(name);
  return {kUnitMoved, kLeftOnError, ERROR_SUCCESS};
}
