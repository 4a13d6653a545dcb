// GetVolumeInformationA with Win32's contract, for the one thing the
// program asks of it: whether the volume can be written at all. A file
// system mounted read-only (a CD, an image, a read-only bind mount) says
// so, as Windows says it of a CD or a write-protected stick; Wine says it
// of none, which the program copes with too.
#include <sys/statvfs.h>

#include <string>

#include "platform/posix/errors.h"
#include "platform/posix/paths.h"

// The root given is taken as any folder of the volume; none means the
// current folder's. Only the flags are filled in, and of them only the one
// the program reads.
extern "C" BOOL GetVolumeInformationA(LPCSTR root, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD flags,
                                      LPSTR, DWORD) {
  struct statvfs volume {};
  if (statvfs(root == nullptr ? "." : PosixPath(root).c_str(), &volume) != 0)
    return FailWithErrno();
  if (flags != nullptr) *flags = (volume.f_flag & ST_RDONLY) != 0 ? FILE_READ_ONLY_VOLUME : 0;
  return TRUE;
}
