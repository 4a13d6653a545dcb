// A file handle with Win32's contract, for what the program does with one:
// open an existing file for writing, for reading, or only to read its size;
// flush it to the disk, read its size and state, close it; and open a
// folder (with FILE_FLAG_BACKUP_SEMANTICS), to tell what it is and flush
// its names. The open refuses what Windows refuses the program (a folder
// without that flag, a pipe or a device; for writing, a read-only file or a
// folder the user may not write in) and follows a link as Windows does;
// the flush is fsync, as Wine makes it, of a folder too. A handle is the
// descriptor, one up so that none is 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/posix/errors.h"
#include "platform/posix/paths.h"

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }

int DescriptorOf(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE
             ? -1
             : static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

// Seconds from 1601, Windows' epoch, to 1970, and 100 ns ticks a second.
constexpr long long kEpochGap = 11644473600LL;
constexpr long long kTicksPerSecond = 10000000LL;

long long Ticks(const struct timespec &time) {
  return (time.tv_sec + kEpochGap) * kTicksPerSecond + time.tv_nsec / 100;
}

FILETIME FileTime(const struct timespec &time) {
  const long long ticks = Ticks(time);
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD AttributesOf(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return st.st_mode & S_IWUSR ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_READONLY;
}

// A folder opened for writing, whose flush needs a descriptor that reads
// it; refused where the user may not write in it.
int OpenFolder(const std::string &path, bool write) {
  if (write && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EROFS || errno == EPERM) errno = EACCES;
    return -1;
  }
  return open(path.c_str(), (write ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                              DWORD creation, DWORD flags, HANDLE) {
  const bool write = access == GENERIC_WRITE;
  if ((access != 0 && access != GENERIC_READ && !write) || creation != OPEN_EXISTING) {
    FailWith(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = PosixPath(fileName);
  struct stat st {};
  if ((flags & FILE_FLAG_BACKUP_SEMANTICS) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    const int folder = OpenFolder(path, write);
    if (folder < 0) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
    return HandleOf(folder);
  }
  // Non-blocking, so that a FIFO cannot stall the open; it is refused below.
  // Without access, the file is only looked at.
  const int mode = write ? O_WRONLY : access == GENERIC_READ ? O_RDONLY : O_PATH;
  const int fd = open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      FailMissing(path);
    else if (errno == EISDIR || errno == ENXIO)
      FailWith(ERROR_ACCESS_DENIED);
    else
      FailWithErrno();
    return INVALID_HANDLE_VALUE;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (write && !(st.st_mode & S_IWUSR))) {
    close(fd);
    FailWith(ERROR_ACCESS_DENIED);  // a device, or read-only for Windows
    return INVALID_HANDLE_VALUE;
  }
  return HandleOf(fd);
}

extern "C" BOOL FlushFileBuffers(HANDLE file) {
  const int fd = DescriptorOf(file);
  if (fd < 0) return FailWith(ERROR_INVALID_HANDLE);
  return fsync(fd) == 0 ? TRUE : FailWithErrno();
}

extern "C" BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  struct stat st {};
  if (fstat(DescriptorOf(file), &st) != 0) return FailWithErrno();
  size->QuadPart = st.st_size;
  return TRUE;
}

extern "C" BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  struct stat st {};
  if (fstat(DescriptorOf(file), &st) != 0) return FailWithErrno();
  const std::uint64_t index = st.st_ino;
  *info = {AttributesOf(st),
           FileTime(st.st_mtim),
           FileTime(st.st_atim),
           FileTime(st.st_mtim),
           static_cast<DWORD>(st.st_dev),
           static_cast<DWORD>(st.st_size >> 32),
           static_cast<DWORD>(st.st_size),
           static_cast<DWORD>(st.st_nlink),
           static_cast<DWORD>(index >> 32),
           static_cast<DWORD>(index)};
  return TRUE;
}

// Only FileBasicInfo, whose change time is the inode's: any write, a new
// size or new attributes change it.
extern "C" BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                             LPVOID buffer, DWORD size) {
  if (kind != FileBasicInfo || size < sizeof(FILE_BASIC_INFO))
    return FailWith(ERROR_INVALID_PARAMETER);
  struct stat st {};
  if (fstat(DescriptorOf(file), &st) != 0) return FailWithErrno();
  FILE_BASIC_INFO *info = static_cast<FILE_BASIC_INFO *>(buffer);
  info->CreationTime.QuadPart = Ticks(st.st_mtim);
  info->LastAccessTime.QuadPart = Ticks(st.st_atim);
  info->LastWriteTime.QuadPart = Ticks(st.st_mtim);
  info->ChangeTime.QuadPart = Ticks(st.st_ctim);
  info->FileAttributes = AttributesOf(st);
  return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE object) {
  const int fd = DescriptorOf(object);
  if (fd < 0) return FailWith(ERROR_INVALID_HANDLE);
  return close(fd) == 0 ? TRUE : FailWithErrno();
}
