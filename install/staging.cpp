#include "install/staging.h"

#include <cstring>

#include "install/paths.h"
#include "install/retry.h"
#include "text/bounded.h"

namespace {

// "~kalvo-<process id>.tmp", then "~kalvo-<process id>-<n>.tmp" for n from
// 1: the 8.3 short names of these end in ".TMP" too, so no unit pattern
// matches them either way.
const char kStagingPrefix[] = "~kalvo-";
const char kCounterMark[] = "-";
const char kStagingSuffix[] = ".tmp";

unsigned Candidate;          // the name in StagingPath, or the last one tried
LeftReason NoStagingReason;  // why there is none, when StagingPath is empty
TargetPlace Place = kPlaceUnknown;
bool Leftover[kStagingNames];  // names whose copies could not be removed

// StagingPath from where the target directory ends.
const char *BareName() { return StagingPath + (NameSlot - TargetPath); }

// Writes staging name n after the target directory; false when it does not fit.
bool FormName(unsigned n) {
  const size_t directoryLength = static_cast<size_t>(NameSlot - TargetPath);
  memcpy(StagingPath, TargetPath, directoryLength);
  StagingPath[directoryLength] = '\0';
  char digits[kDecimalSize];
  bool fits =
      AppendWithin(StagingPath, kTargetPathSize, kStagingPrefix) &&
      AppendWithin(StagingPath, kTargetPathSize, FormatDecimal(GetCurrentProcessId(), digits));
  if (n > 0)
    fits = fits && AppendWithin(StagingPath, kTargetPathSize, kCounterMark) &&
           AppendWithin(StagingPath, kTargetPathSize, FormatDecimal(n, digits));
  return fits && AppendWithin(StagingPath, kTargetPathSize, kStagingSuffix);
}

// Nothing stands under the name (a file, a folder, a link, a file being
// deleted), as far as a look can tell: one that finds no such name, or
// one too long, leaves the name to the copy, which never replaces
// anything and has the last word. A look that fails otherwise counts as
// taken: a name the kit holds would make LocateTarget take LIB for the kit.
bool Free(const char *path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  return NamesNothing(GetLastError()) || GetLastError() == ERROR_FILENAME_EXCED_RANGE;
}

// Tries the staging names from `first` on; leaves the first free one in
// StagingPath, or StagingPath empty with the reason: names taken (`taken`
// says whether one before `first` was) or too long.
bool ChooseFrom(unsigned first, bool taken) {
  for (Candidate = first; Candidate < kStagingNames; ++Candidate) {
    if (!FormName(Candidate)) continue;
    if (Free(StagingPath) && Free(BareName())) return true;
    taken = true;
  }
  NoStagingReason = taken ? kLeftNoStagingName : kLeftPathTooLong;
  StagingPath[0] = '\0';
  return false;
}

// Removes the staging file; false with *refusal set when it stands still:
// the delete's error, or none where a delete that answered success left it.
bool RemoveStaging(DWORD *refusal) {
  // A copy of a read-only unit can be read-only from its creation on, and a
  // read-only file cannot be deleted.
  SetFileAttributesA(StagingPath, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(StagingPath)) {
    // A delete can answer success and leave the file: Wine's does where
    // the file system refuses to unlink it (a failing stick, a read-only
    // mount). One look tells. A name being deleted refuses even that with
    // access denied, and goes once whoever holds it lets go.
    if (GetFileAttributesA(StagingPath) == INVALID_FILE_ATTRIBUTES &&
        (NamesNothing(GetLastError()) || GetLastError() == ERROR_ACCESS_DENIED))
      return true;
    *refusal = ERROR_SUCCESS;
  } else if (NamesNothing(*refusal = GetLastError())) {
    return true;  // the copy did not make it, or LIB is no folder
  }
  Leftover[Candidate] = true;
  return false;
}

}  // namespace

void BeginStaging(bool targetFormed) {
  memset(Leftover, 0, sizeof Leftover);
  StagingPath[0] = '\0';
  // None is chosen until a unit needs one.
  NoStagingReason = targetFormed ? kLeftNoStagingName : kLeftPathTooLong;
}

bool StagingReady(LeftReason *reason) {
  // The first unit that needs a name looks for one; names that were taken
  // may have been freed since, so a later unit looks again from the first.
  // A name too long stays too long.
  if (StagingPath[0] == '\0' && NoStagingReason == kLeftNoStagingName) ChooseFrom(0, false);
  *reason = NoStagingReason;
  return StagingPath[0] != '\0';
}

bool NextStaging() { return ChooseFrom(Candidate + 1, true); }

bool DiscardStaging() {
  DWORD refusal = ERROR_SUCCESS;
  return RemoveStaging(&refusal);
}

unsigned RemoveLeftovers(char names[][kStagingNameSize]) {
  unsigned left = 0;
  for (Candidate = 0; Candidate < kStagingNames; ++Candidate) {
    if (!Leftover[Candidate] || !FormName(Candidate)) continue;
    Step step;
    DWORD refusal = ERROR_SUCCESS;
    while (!RemoveStaging(&refusal))
      if (!RetryAfter(refusal, &step)) {
        if (WriteWithin(names[left], kStagingNameSize, names[left], BareName())) ++left;
        break;
      }
  }
  return left;
}

TargetPlace KnownTargetPlace() { return Place; }

void SetTargetPlace(TargetPlace place) { Place = place; }

TargetPlace LocateTarget(DWORD *error) {
  if (Place != kPlaceUnknown) return Place;
  if (GetFileAttributesA(BareName()) != INVALID_FILE_ATTRIBUTES) {
    Place = kPlaceWorkDir;
  } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
    Place = kPlaceElsewhere;
  } else {
    *error = GetLastError();
  }
  return Place;
}
