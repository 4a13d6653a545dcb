// A unit goes into the target directory by one rename, which replaces a
// namesake there in the same step: nothing is copied, so nothing can come
// out short, need room or miss what another program writes; the file goes
// whole with its bytes, times and attributes, and a program that holds it
// open goes on writing to it there. A rename is all or nothing, so not
// even a power cut loses the unit. Where no rename can take it (the target
// directory is on another disk, or the unit is a link), it is copied
// (unit_copy.h). Whatever fails, the unit stays where it was, and the
// namesake in the target directory as it was.
#include "install/move_unit.h"

#include "install/lib_folder.h"
#include "install/medium.h"
#include "install/names/moved_names.h"
#include "install/names/name_rules.h"
#include "install/names/short_names.h"
#include "install/paths.h"
#include "install/retry.h"
#include "install/staging.h"
#include "install/target.h"
#include "install/unit_copy.h"
#include "install/unit_state.h"
#include "text/bounded.h"

namespace {

// The target directory answered that it is on another disk than the
// units: the run copies each from then on.
bool OtherDisk;

// A unit that was read-only is made writable in the target directory, so
// that its next version can replace it. Where that is refused, it has
// moved all the same, read-only as Windows' own move leaves it: its next
// version is then left, and the box says to clear the attribute.
MoveResult KeepWritable(const WIN32_FIND_DATAA &found) {
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) return Moved();
  Step step;
  while (!MakeWritable(TargetPath, found.dwFileAttributes) && RetryAfter(GetLastError(), &step))
    continue;
  return Moved();
}

// Whether a unit whose rename was refused with access denied, its namesake
// not being read-only, refuses to be written too: then the disk or the
// folder refuses every write (a read-only mount under Wine answers no
// more), where another program holding the namesake leaves the unit
// writable. A read-only unit tells nothing.
WriteRefusal UnitRefusal(const WIN32_FIND_DATAA &found) {
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return kNoRefusal;
  const HANDLE unit = CreateFileA(found.cFileName, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (unit == INVALID_HANDLE_VALUE) return RefusalOf(GetLastError());
  CloseHandle(unit);
  return kNoRefusal;
}

// Where the folders could not be told apart, the first rename tells: one
// of the unit onto itself (the target directory is the working folder
// under another name) did nothing, and its name still stands.
bool PutOntoItself(const char *name) {
  if (KnownTargetPlace() != kPlaceUnknown) return false;
  if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) {
    SetTargetPlace(kPlaceWorkDir);
    return true;
  }
  if (NamesNothing(GetLastError())) SetTargetPlace(kPlaceElsewhere);
  return false;
}

// Renames the unit onto its name in the target directory. A refusal that
// outlasts the run's pauses leaves it: another program holds it, or its
// namesake; or the disk, or the kit's folder, cannot be written.
MoveResult RenameUnit(const WIN32_FIND_DATAA &found, bool replace) {
  DWORD code = RenameToTarget(found.cFileName, replace);
  switch (code) {
    case ERROR_SUCCESS:
      return PutOntoItself(found.cFileName) ? Left(kLeftTargetIsSource) : KeepWritable(found);
    case ERROR_NOT_SAME_DEVICE:
      OtherDisk = true;
      return MoveByCopy(found, replace);
    case ERROR_FILE_NOT_FOUND:
      return Gone();  // moved away meanwhile, whatever a look finds there now
    case ERROR_PATH_NOT_FOUND: {
      const LeftReason reason = WhyNoLib(&code);
      return LeftUnlessGone(found, reason, code);
    }
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      if (!replace) return LeftUnlessGone(found, kLeftShortNameTaken);
      break;
    default:
      break;
  }
  if (RefusalOf(code) == kMediumReadOnly) return Left(kLeftReadOnlyMedium);
  if (code == ERROR_ACCESS_DENIED && !TargetRefusesForGood()) {
    const WriteRefusal refusal = UnitRefusal(found);
    if (refusal != kNoRefusal)
      return Left(refusal == kMediumReadOnly ? kLeftReadOnlyMedium : kLeftWriteRefused, code);
  }
  return LeftUnlessGone(found, kLeftOnError, code);
}

}  // namespace

void BeginMoves() {
  BeginRetries();
  ForgetMovedNames();
  OtherDisk = false;
}

MoveResult MoveUnit(const UnitMatch &match) {
  const WIN32_FIND_DATAA &found = match.found;
  // The search matches folders too; they cannot be moved as units and stay.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotAUnit();
  const char *name = found.cFileName;
  // A name that is not the entry's own reaches another file, or none.
  LeftReason reason = kLeftNameNotExact;
  if (!NameIsOwn(match, &reason)) return Left(reason);
  if (!WriteWithin(TargetPath, kTargetPathSize, NameSlot, name)) {
    *NameSlot = '\0';
    return LeftUnlessGone(found, kLeftPathTooLong);
  }
  if (KnownTargetPlace() == kPlaceWorkDir) return LeftUnlessGone(found, kLeftTargetIsSource);
  // A name of a short name's form may reach another entry of the target
  // directory by that entry's short name: the rename would replace it. One
  // the look finds nothing under may still reach an entry by a short name
  // the look does not know, or made meanwhile: its rename replaces no
  // namesake it was not shown.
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

  // A link is copied: its rename would move the link, not the unit.
  const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const MoveResult result =
      link || OtherDisk ? MoveByCopy(found, replace) : RenameUnit(found, replace);
  if (result.fate == kUnitMoved) RememberMovedName();
  return result;
}
