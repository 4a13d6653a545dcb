#include "install/unit_copy.h"

#include "install/medium.h"
#include "install/paths.h"
#include "install/retry.h"
#include "install/staging.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A copy takes the source's attributes, which the search record gives. One
// that stayed read-only would refuse to be replaced by the next version of
// its unit.
bool MakeWritable(const char *path, DWORD sourceAttributes) {
  const DWORD writable = sourceAttributes & ~FILE_ATTRIBUTE_READONLY;
  return SetFileAttributesA(path, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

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

// Why the unit `name`, whose copy failed with *code, is left: a disk that
// cannot be written, a folder the user may not write in (access denied
// under a name of the run's own, so no namesake is involved, to a copy of
// a unit that can be read), and where LIB is missing, whatever kept it from
// being made.
LeftReason WhyCopyFailed(const char *name, DWORD *code) {
  const bool noLib = *code == ERROR_PATH_NOT_FOUND;
  const WriteRefusal refusal = noLib ? LibRefusal() : RefusalOf(*code);
  if (refusal == kMediumReadOnly) return kLeftReadOnlyMedium;
  if (refusal == kNoRefusal || (!noLib && !Readable(name))) return kLeftOnError;
  *code = ERROR_ACCESS_DENIED;
  return kLeftWriteRefused;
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

// The unit's size as the file system has it now, through a handle that
// follows a link as the copy did: a listing's size can be out of date (NTFS
// brings a file's entry up to date lazily, under the name it was written
// through) or a link's own. False when the unit cannot be opened.
bool SizeNow(const char *name, long long *size) {
  const HANDLE unit =
      CreateFileA(name, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (unit == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  const bool known = GetFileSizeEx(unit, &length) != FALSE;
  CloseHandle(unit);
  *size = length.QuadPart;
  return known;
}

// A copy is whole when it is as long as its unit as the search listed it,
// both halves of the size, or where the two differ, as long as the unit is
// now: a unit is never left for a stale listing. When not, *code is the
// error of the look at the unit, or ERROR_SUCCESS where the sizes differ.
bool CopyIsWhole(const WIN32_FIND_DATAA &found, long long copySize, DWORD *code) {
  const long long listed = static_cast<long long>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  if (copySize == listed) return true;
  long long now = -1;
  if (!SizeNow(found.cFileName, &now)) {
    *code = GetLastError();
    return false;
  }
  *code = ERROR_SUCCESS;
  return now == copySize;
}

}  // namespace

bool Vanished(const char *name) {
  return GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_ACCESS_DENIED);
}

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

bool SecureStaging(const WIN32_FIND_DATAA &found, LeftReason *reason, DWORD *code) {
  *reason = kLeftOnError;
  const bool readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !MakeWritable(StagingPath, found.dwFileAttributes)) {
    *code = GetLastError();
    return false;
  }
  long long size = 0;
  if (!FlushStaging(&size, code)) return false;
  if (CopyIsWhole(found, size, code)) return true;
  if (*code == ERROR_SUCCESS) *reason = kLeftCopyNotWhole;
  return false;
}
