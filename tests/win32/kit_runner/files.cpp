#include "tests/win32/kit_runner/files.h"

#include <windows.h>
// After windows.h, whose types it takes.
#include <wincrypt.h>

#include <algorithm>

#include "tests/win32/kit_runner/text.h"

namespace runner {

namespace {

constexpr DWORD kPathMax = 32768;
constexpr DWORD kReadChunk = 1 << 20;

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

std::wstring ModulePath() {
  std::wstring path(kPathMax, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], kPathMax));
  return path;
}

std::wstring Folder(const std::wstring &path) { return path.substr(0, path.find_last_of(L"\\/")); }

std::wstring FullPath(const std::wstring &path) {
  std::wstring full(kPathMax, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), kPathMax, &full[0], nullptr));
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool Inside(const std::wstring &path, const std::wstring &folder) {
  const std::wstring p = Lower(FullPath(path)), f = Lower(FullPath(folder));
  return p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == L'\\');
}

bool Readable(const std::wstring &path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadText(const std::wstring &path, std::string *text) {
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

bool WriteText(const std::wstring &path, const std::string &text) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  return CloseHandle(file) && whole;
}

std::wstring FreshTempFolder() {
  std::wstring temp(kPathMax, L'\0');
  temp.resize(GetTempPathW(kPathMax, &temp[0]));
  return FullPath(temp + L"kalvo-kits-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount()));
}

bool EmptyFolder(const std::wstring &folder, bool make) {
  if (make && !CreateDirectoryW(Extended(folder).c_str(), nullptr)) return false;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do
    empty =
        empty && (lstrcmpW(found.cFileName, L".") == 0 || lstrcmpW(found.cFileName, L"..") == 0);
  while (empty && FindNextFileW(search, &found));
  FindClose(search);
  return empty;
}

bool IsWindowsProgram(const std::wstring &path) {
  constexpr size_t kHeadSize = 4096, kNewHeaderAt = 0x3C;
  const HANDLE file = CreateFileW(Extended(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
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

bool Fingerprint(const std::wstring &path, std::uint64_t *size, std::string *sha256) {
  std::string bytes;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  BYTE digest[32];
  DWORD length = sizeof digest;
  const bool done =
      ReadText(path, &bytes) &&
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

bool ClearFolder(const std::wstring &folder, const std::wstring &keep,
                 const std::function<bool(const std::wstring &)> &remove) {
  std::vector<std::wstring> entries;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && name != keep) entries.push_back(folder + L"\\" + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  bool all = true;
  for (const std::wstring &entry : entries) all = remove(entry) && all;
  return all;
}

std::wstring WindowsTemp() {
  std::wstring windows(MAX_PATH, L'\0');
  windows.resize(GetWindowsDirectoryW(&windows[0], MAX_PATH));
  return windows + L"\\Temp\\kalvo-kits-" + std::to_wstring(GetCurrentProcessId());
}

std::vector<std::wstring> KitFiles(const std::vector<std::wstring> &given) {
  std::vector<std::wstring> files;
  for (const std::wstring &path : given) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      files.push_back(path);
      continue;
    }
    std::vector<std::wstring> inFolder;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*.kit").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do inFolder.push_back(path + L"\\" + found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  return files;
}

}  // namespace runner
