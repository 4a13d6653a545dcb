// The kit runner's files on Windows: where it is, its work folder's lock,
// and a file's whole bytes. Paths come in UTF-8 and go to the wide calls.
#include "tests/win32/kit_runner/files.h"

#include <windows.h>

#include <algorithm>

#include "tests/kit/runner.h"
#include "tests/win32/kit_runner/system.h"
#include "tests/win32/kit_runner/text.h"

namespace runner {

namespace {

constexpr DWORD kPathMax = 32768;
constexpr DWORD kReadChunk = 1 << 20;

HANDLE LockFile = INVALID_HANDLE_VALUE;

}  // namespace

bool ReadWhole(const std::wstring &path, std::string *text) {
  const HANDLE file = CreateFileW(Extended(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string chunk(kReadChunk, '\0');
  DWORD got = 0;
  bool read;
  while ((read = ReadFile(file, &chunk[0], kReadChunk, &got, nullptr) != FALSE) && got > 0)
    text->append(chunk.data(), got);
  CloseHandle(file);
  return read;
}

char Separator() { return '\\'; }

std::string ModuleFolder() {
  std::wstring path(kPathMax, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], kPathMax));
  return Utf8(path.substr(0, path.find_last_of(L"\\/")));
}

std::string Lock(const std::string &path, bool *busy) {
  LockFile = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         0, nullptr);
  *busy = LockFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
  return LockFile == INVALID_HANDLE_VALUE ? ErrorText(GetLastError()) : "";
}

void Unlock(const std::string &path) {
  CloseHandle(LockFile);
  DeleteFileW(Wide(path).c_str());
}

std::string WindowsTemp() {
  std::wstring windows(MAX_PATH, L'\0');
  windows.resize(GetWindowsDirectoryW(&windows[0], MAX_PATH));
  const std::wstring temp = windows + L"\\Temp";
  // The Windows folder's Temp is Windows' own: the runner lays out a folder
  // of its own in it, and takes nothing else there for its own.
  if (GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
  return Utf8(temp) + "\\kalvo-kits-" + std::to_string(GetCurrentProcessId());
}

}  // namespace runner
