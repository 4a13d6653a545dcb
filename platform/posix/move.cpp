// MoveFileExA with Win32's contract: a rename within one volume (across
// volumes it fails, as Windows does without MOVEFILE_COPY_ALLOWED, which
// the stand-in does not offer); over an existing name only with
// MOVEFILE_REPLACE_EXISTING, and never over a folder or a read-only file.
// A link at the target is replaced itself, never what it points at.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/errors.h"
#include "platform/posix/paths.h"

namespace {

// Checks an existing target against the source. Sets the last error when
// Windows would refuse to replace it.
bool MayReplace(const std::string &from, const struct stat &existing, DWORD flags, bool *sameFile) {
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) return FailWith(ERROR_ALREADY_EXISTS) != FALSE;
  struct stat source {};
  if (lstat(from.c_str(), &source) != 0) return FailWithErrno() != FALSE;
  if (S_ISDIR(existing.st_mode) || S_ISDIR(source.st_mode))
    return FailWith(ERROR_ACCESS_DENIED) != FALSE;
  if (!S_ISLNK(existing.st_mode) && !(existing.st_mode & S_IWUSR))
    return FailWith(ERROR_ACCESS_DENIED) != FALSE;
  *sameFile = source.st_dev == existing.st_dev && source.st_ino == existing.st_ino;
  return true;
}

// Whether two paths name one entry of one folder (through a link to the
// folder, say): a rename onto itself, which Windows takes as done.
bool SameEntry(const std::string &from, const std::string &to) {
  struct stat a {
  }, b{};
  const size_t fromName = from.rfind('/') + 1, toName = to.rfind('/') + 1;
  return from.compare(fromName, std::string::npos, to, toName, std::string::npos) == 0 &&
         stat(DirectoryOf(from).c_str(), &a) == 0 && stat(DirectoryOf(to).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

extern "C" BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  const std::string from = PosixPath(existingName);
  const std::string to = PosixPath(newName);
  // A new name needs no checks: one call, which fails where the name exists.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  // A name missing is the source's, or where the source is there, the
  // target's folder: Windows tells the two apart.
  struct stat source {};
  if (errno == ENOENT) return FailMissing(lstat(from.c_str(), &source) != 0 ? from : to);
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return FailWithErrno();
  struct stat existing {};
  bool sameFile = false;
  if (lstat(to.c_str(), &existing) == 0) {
    if (!MayReplace(from, existing, flags, &sameFile)) return FALSE;
  } else if (errno != ENOENT) {
    return FailWithErrno();
  }
  // rename() between two names of one file leaves both; Windows leaves the
  // new name only, and a name renamed onto itself as it is.
  if (sameFile && SameEntry(from, to)) return TRUE;
  if (sameFile) return unlink(from.c_str()) == 0 ? TRUE : FailWithErrno();
  if (rename(from.c_str(), to.c_str()) != 0) return FailWithErrno();
  return TRUE;
}
