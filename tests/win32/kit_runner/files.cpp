// The kit runner's files on Windows: its own folders and files, its work
// folder's lock, the outcomes file. Paths come in UTF-8 and go to the wide
// calls, past 259 characters where they are long.
#include "tests/win32/kit_runner/files.h"

#include <windows.h>
// After windows.h, whose types it takes.
#include <wincrypt.h>

#include <algorithm>

#include "tests/kit/runner.h"
#include "tests/win32/kit_runner/system.h"
#include "tests/win32/kit_runner/text.h"

namespace runner {

namespace {

constexpr DWORD kPathMax = 32768;
constexpr DWORD kReadChunk = 1 << 20;

HANDLE LockFile = INVALID_HANDLE_VALUE;
HANDLE Outcomes = INVALID_HANDLE_VALUE;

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

// A Windows program: an MZ header that leads to a PE one.
bool IsProgram(const std::string &path) {
  constexpr size_t kHeadSize = 4096, kNewHeaderAt = 0x3C;
  const HANDLE file = CreateFileW(Extended(Wide(path)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string head(kHeadSize, '\0');
  DWORD got = 0;
  ReadFile(file, &head[0], kHeadSize, &got, nullptr);
  CloseHandle(file);
  head.resize(got);
  if (head.size() < kNewHeaderAt + 4 || head.compare(0, 2, "MZ") != 0) return false;
  const std::uint32_t at =
      static_cast<unsigned char>(head[kNewHeaderAt]) |
      static_cast<unsigned char>(head[kNewHeaderAt + 1]) << 8 |
      static_cast<unsigned char>(head[kNewHeaderAt + 2]) << 16 |
      static_cast<std::uint32_t>(static_cast<unsigned char>(head[kNewHeaderAt + 3])) << 24;
  return at + 4 <= head.size() && head.compare(at, 4, std::string("PE\0\0", 4)) == 0;
}

bool Fingerprint(const std::string &path, std::uint64_t *size, std::string *sha256) {
  std::string bytes;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  BYTE digest[32];
  DWORD length = sizeof digest;
  const bool done =
      ReadWhole(Wide(path), &bytes) &&
      CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
      CryptHashData(hash, reinterpret_cast<const BYTE *>(bytes.data()),
                    static_cast<DWORD>(bytes.size()), 0) &&
      CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
  if (hash != 0) CryptDestroyHash(hash);
  if (provider != 0) CryptReleaseContext(provider, 0);
  if (!done) return false;
  *size = bytes.size();
  const char hex[] = "0123456789abcdef";
  sha256->clear();
  for (DWORD i = 0; i < length; ++i) *sha256 += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return true;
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

std::string OpenOutcomes(const std::string &path) {
  Outcomes = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         0, nullptr);
  return Outcomes == INVALID_HANDLE_VALUE ? ErrorText(GetLastError()) : "";
}

void Record(const std::string &lines) {
  if (Outcomes == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(Outcomes, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  FlushFileBuffers(Outcomes);
}

void CloseOutcomes() {
  if (Outcomes != INVALID_HANDLE_VALUE) CloseHandle(Outcomes);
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
