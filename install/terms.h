#pragma once
// The terms every step of a run shares: why a unit was left, what the
// transfer tells the run at its end, and which refusals pass. Nothing here
// depends on any other file of the program.
#include "platform/win32_api.h"

// Why a unit was left in the working folder.
enum LeftReason {
  kLeftOnError,          // a step failed with a system error code
  kLeftPathTooLong,      // its path in the target directory would not fit
  kLeftTargetIsSource,   // the target directory is the working folder itself
  kLeftNameUnreachable,  // its name ends in a dot or a space, which paths strip
  kLeftNameHoldsPath,    // its name holds a separator or a character names cannot
  kLeftNameNotExact,     // the code page cannot spell its name exactly
  kLeftDeviceName,       // Windows keeps its name for a device
  kLeftNameTaken,        // a unit of the same name but for case was put in place
  kLeftNoRoomForName,    // no room was left to remember its name
  kLeftNoStagingName,    // every name for its copy in the target was taken
  kLeftShortNameTaken,   // its name is another entry's short name in the target
  kLeftCopyNotWhole,     // its copy came out of another size than the unit
  kLeftReadOnlyMedium,   // the disk cannot be written at all
  kLeftWriteRefused,     // writing in the kit or the target was refused
  kLeftUnitChanged,      // a program kept writing it while it was copied
  kLeftReasonCount
};

struct LeftUnit {
  char name[MAX_PATH];
  LeftReason reason;
  DWORD error;  // the system error code, for kLeftOnError and kLeftWriteRefused
};

// A handle the run opens lets every other program read, write and delete
// the file meanwhile: the run never keeps another from its work.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What became of one matched entry of the working folder.
enum UnitFate {
  kUnitMoved,  // it stands under its name in the target directory
  kUnitLeft,   // it is still in the working folder, for the reason given
  kNotAUnit,   // a folder: the search matches those too, but they stay
  kUnitGone,   // no longer there: another run moved it meanwhile
};

// A fate, and for a unit left, why: its reason and error code, which mean
// nothing for any other fate.
struct MoveResult {
  UnitFate fate;
  LeftReason reason;
  DWORD error;
};

inline MoveResult Moved() { return {kUnitMoved, kLeftOnError, ERROR_SUCCESS}; }
inline MoveResult Gone() { return {kUnitGone, kLeftOnError, ERROR_SUCCESS}; }
inline MoveResult NotAUnit() { return {kNotAUnit, kLeftOnError, ERROR_SUCCESS}; }
inline MoveResult Left(LeftReason reason, DWORD error = ERROR_SUCCESS) {
  return {kUnitLeft, reason, error};
}

// The first units left are named; the rest are only counted.
constexpr unsigned kLeftUnitsNamed = 5;

// The run's own names for copies in the target directory: the first, and
// the ones with a counter, which stays one digit. Bare, a name is at most
// "~kalvo-", ten digits, "-9" and ".tmp" long.
constexpr unsigned kStagingNames = 10;
constexpr unsigned kStagingNameSize = 24;

struct TransferOutcome {
  // Matched files that could not be moved: they are still in the working
  // folder. Folders, and units that another run moved meanwhile, are not.
  unsigned unitsLeft;
  // The first of them, in the order the search met them.
  LeftUnit named[kLeftUnitsNamed];
  // The search ended on an error instead of at its last match, so further
  // units may be left in the working folder.
  bool searchBroken;
  // WorkDir could not be made current again; the walk was skipped and no
  // file was touched.
  bool walkSkipped;
  // Copies of the run's own that could not be removed from the target
  // directory (another program held them, or a delete that answered
  // success left them), by their bare names.
  unsigned stagingLeft;
  char stagingNames[kStagingNames][kStagingNameSize];
};

// A look at a name that found nothing there: no such file, or no such
// folder on its way.
inline bool NamesNothing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Another process (a second run of the installer, a virus scanner, a search
// indexer) can hold a file open for a moment, and Windows then refuses to
// read or replace it with one of these. A step refused so is tried again,
// and a unit left for one is cured by closing that program.
inline bool IsMomentaryRefusal(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}
