#include "install/lib_folder.h"

#include <cstring>

#include "install/medium.h"
#include "install/paths.h"
#include "install/staging.h"
#include "text/bounded.h"

namespace {

// A folder opened for writing, which its flush needs, or where that is
// refused, only to tell what it is.
struct Folder {
  HANDLE handle;
  bool writable;
};

DWORD LibNotMade;
Folder Kit = {INVALID_HANDLE_VALUE, false};
Folder Lib = {INVALID_HANDLE_VALUE, false};
// LIB's path in LIB, which stands only where LIB is the kit's folder.
char LibInLib[kTargetPathSize];

Folder OpenFolder(const char *path) {
  Folder folder = {CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                   true};
  if (folder.handle == INVALID_HANDLE_VALUE)
    folder = {CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                          nullptr),
              false};
  return folder;
}

// Of two folders of one volume and index, whether LIB holds itself: the
// kit's folder, where LIB is, then; unknown where the look fails.
TargetPlace LookForItself(const char *lib) {
  LibInLib[0] = '\0';
  const char *name = strrchr(lib, '\\');
  if (name == nullptr || !AppendWithin(LibInLib, sizeof LibInLib, lib) ||
      !AppendWithin(LibInLib, sizeof LibInLib, name))
    return kPlaceUnknown;
  if (GetFileAttributesA(LibInLib) != INVALID_FILE_ATTRIBUTES) return kPlaceWorkDir;
  return NamesNothing(GetLastError()) ? kPlaceElsewhere : kPlaceUnknown;
}

// Whether two handles hold one folder: the same index on the same volume.
// Unknown where either cannot say. A LIB that is no folder is closed.
TargetPlace PlaceOf(HANDLE kit, Folder *lib) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileInformationByHandle(kit, &a) || !GetFileInformationByHandle(lib->handle, &b))
    return kPlaceUnknown;
  if ((b.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(lib->handle);
    lib->handle = INVALID_HANDLE_VALUE;
    return kPlaceUnknown;
  }
  const bool same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  return same ? LookForItself(TargetPath) : kPlaceElsewhere;
}

void FlushAndClose(Folder *folder) {
  if (folder->handle == INVALID_HANDLE_VALUE) return;
  if (folder->writable) FlushFileBuffers(folder->handle);
  CloseHandle(folder->handle);
  folder->handle = INVALID_HANDLE_VALUE;
}

}  // namespace

void BeginLib() {
  SetTargetPlace(kPlaceUnknown);
  LibNotMade = ERROR_SUCCESS;
}

void NoteLibNotMade(DWORD error) { LibNotMade = error; }

LeftReason WhyNoLib(DWORD *code) {
  switch (LibNotMade) {
    case ERROR_SUCCESS:  // made, or there, and gone since
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return kLeftOnError;  // a file holds its name: the unit's own error tells
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      *code = LibNotMade;
      return kLeftOnError;
    default:
      *code = LibNotMade;
      return RefusalOf(LibNotMade) == kMediumReadOnly ? kLeftReadOnlyMedium : kLeftWriteRefused;
  }
}

void OpenFolders(bool libFormed) {
  Kit = OpenFolder(WorkDir);
  // LIB is looked for whatever its probe and its making answered: a probe
  // can fail for a moment, and a folder made by another run meanwhile
  // refuses to be made.
  if (!libFormed) return;
  Lib = OpenFolder(TargetPath);
  if (Kit.handle != INVALID_HANDLE_VALUE && Lib.handle != INVALID_HANDLE_VALUE)
    SetTargetPlace(PlaceOf(Kit.handle, &Lib));
}

void CloseFolders() {
  FlushAndClose(&Lib);
  FlushAndClose(&Kit);
}
