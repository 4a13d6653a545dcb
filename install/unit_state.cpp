/*
 * Tells whether a unit is gone and reads its current state, so that a unit copied to another disk
 * is deleted only when it has not changed. ReadUnitState is called at several points of one move.
 * SameState then compares a later reading with the first one.
 */
#include "install/unit_state.h"

namespace {

// For example, high 1 and low 5 give 4294967301.
long long Joined(DWORD high, DWORD low) { return static_cast<long long>(high) << 32 | low; }

}  // namespace

bool Vanished(const char *name) {
  // GetLastError is read right after the failed look, with no call in between that could change
  // it.
  return GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_ACCESS_DENIED);
}

MoveResult LeftUnlessGone(const WIN32_FIND_DATAA &found, LeftReason reason, DWORD error) {
  // An empty short name counts as gone, so such a unit is judged by its long name alone.
  if (Vanished(found.cFileName) &&
      (found.cAlternateFileName[0] == '\0' || Vanished(found.cAlternateFileName)))
    return Gone();
  return Left(reason, error);
}

// Opened without access, which no other program's hold refuses: only what
// the file is and its times are read.
bool ReadUnitState(const char *name, UnitState *state, DWORD *code) {
  const HANDLE unit =
      CreateFileA(name, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (unit == INVALID_HANDLE_VALUE) {
    *code = GetLastError();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION file;
  FILE_BASIC_INFO times;
  const bool read =
      GetFileInformationByHandle(unit, &file) != FALSE &&
      GetFileInformationByHandleEx(unit, FileBasicInfo, &times, sizeof times) != FALSE;
  if (!read) *code = GetLastError();
  CloseHandle(unit);
  if (!read) return false;
  state->volume = file.dwVolumeSerialNumber;
  state->indexHigh = file.nFileIndexHigh;
  state->indexLow = file.nFileIndexLow;
  // The times are 100 ns counts kept whole, so SameState compares them exactly.
  state->size = Joined(file.nFileSizeHigh, file.nFileSizeLow);
  state->lastWrite = times.LastWriteTime.QuadPart;
  state->lastChange = times.ChangeTime.QuadPart;
  return true;
}

bool MakeWritable(const char *path, DWORD listed) {
  // If read-only was the only attribute left, writable is zero, and FILE_ATTRIBUTE_NORMAL is
  // passed instead.
  const DWORD writable = listed & ~FILE_ATTRIBUTE_READONLY;
  return SetFileAttributesA(path, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool SameState(const UnitState &a, const UnitState &b) {
  // Matching volume and index mean the name still reaches the same file. Matching size and both
  // times mean that file was not written or changed.
  return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow &&
         a.size == b.size && a.lastWrite == b.lastWrite && a.lastChange == b.lastChange;
}
