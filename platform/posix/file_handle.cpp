// A file handle with Win32's contract, for what the program does with one:
// open an existing file for writing, for reading, or only to read its size;
// flush it to the disk, read its size, close it. The open refuses what
// Windows refuses the program (a folder, a pipe or a device; for writing, a
// read-only file) and follows a link as Windows does; the flush is fsync,
// as Wine makes it. A handle is the descriptor, one up
// so that none is 0.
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

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                              DWORD creation, DWORD, HANDLE) {
  const bool write = access == GENERIC_WRITE;
  if ((access != 0 && access != GENERIC_READ && !write) || creation != OPEN_EXISTING) {
    FailWith(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = PosixPath(fileName);
  // Non-blocking, so that a FIFO cannot stall the open; it is refused below.
  // Without access, the file is only looked at.
  const int mode = write ? O_WRONLY : access == GENERIC_READ ? O_RDONLY : O_PATH;
  const int fd = open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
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

extern "C" BOOL CloseHandle(HANDLE object) {
  const int fd = DescriptorOf(object);
  if (fd < 0) return FailWith(ERROR_INVALID_HANDLE);
  return close(fd) == 0 ? TRUE : FailWithErrno();
}
