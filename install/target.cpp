/*
 * Moves a unit or its staging copy onto TargetPath by a rename that is retried while a momentary
 * refusal may still pass, and returns the last error code.
 */
#include "install/target.h"

#include "install/medium.h"
#include "install/paths.h"
#include "install/retry.h"
#include "install/unit_state.h"

// A failed attribute read gives INVALID_FILE_ATTRIBUTES, which counts as no refusal: a missing
// namesake cannot block the rename.
bool TargetRefusesForGood() {
  const DWORD attributes = GetFileAttributesA(TargetPath);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

DWORD RenameToTarget(const char *from, bool replace) {
  for (Step step;;) {
    if (MoveFileExA(from, TargetPath, replace ? MOVEFILE_REPLACE_EXISTING : 0))
      return ERROR_SUCCESS;
    const DWORD code = GetLastError();
    if (!IsMomentaryRefusal(code) || TargetRefusesForGood() || RefusalOf(code) == kMediumReadOnly ||
        (code == ERROR_ACCESS_DENIED && Vanished(from)) || !RetryAfter(code, &step))
      return code;
  }
}
