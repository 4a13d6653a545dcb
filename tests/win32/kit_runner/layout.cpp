#include "tests/win32/kit_runner/layout.h"

#include <windows.h>
#include <winioctl.h>

#include "tests/kit/runner.h"
#include "tests/win32/kit_runner/files.h"
#include "tests/win32/kit_runner/text.h"
#include "tests/win32/kit_runner/wine.h"

namespace runner {

namespace {

constexpr long long kUnixEpochTicks = 116444736000000000LL;
constexpr long long kTicksPerSecond = 10000000LL;
constexpr DWORD kReparseBufferSize = 16 * 1024;
constexpr DWORD kWriteChunk = 1 << 20;
constexpr int kRemoveTries = 20;
constexpr DWORD kRemovePauseMs = 100;

// What FSCTL_GET_REPARSE_POINT gives for a symbolic link or a junction
// (the driver kit's REPARSE_DATA_BUFFER; a junction has no Flags).
struct LinkReparse {
  DWORD tag;
  WORD dataLength, reserved;
  WORD substituteOffset, substituteLength, printOffset, printLength;
};

FILETIME FileTimeOf(long long seconds) {
  const unsigned long long ticks =
      static_cast<unsigned long long>(seconds * kTicksPerSecond + kUnixEpochTicks);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

long long SecondsOf(const FILETIME &time) {
  const long long ticks = static_cast<long long>(
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kUnixEpochTicks) / kTicksPerSecond;
}

std::wstring ParentOf(const std::wstring &path) { return path.substr(0, path.rfind(L'\\')); }

// A kit's path as a path on disk: "../" steps out of the kit's folder.
std::wstring OnDisk(const std::wstring &kitFolder, std::string path) {
  std::wstring base = kitFolder;
  while (path.rfind("../", 0) == 0) {
    base = ParentOf(base);
    path = path.substr(3);
  }
  return base + L"\\" + Backslashed(kits::StagingName(path, kits::kStandInId));
}

bool MakeFolders(const std::wstring &path) {
  if (CreateDirectoryW(Extended(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
    return true;
  return GetLastError() == ERROR_PATH_NOT_FOUND && MakeFolders(ParentOf(path)) &&
         CreateDirectoryW(Extended(path).c_str(), nullptr);
}

// A file with the entry's bytes, last-write time and attributes, over
// whatever file stood there.
bool WriteWhole(const std::wstring &path, const kits::Entry &entry) {
  const std::wstring extended = Extended(path);
  SetFileAttributesW(extended.c_str(), FILE_ATTRIBUTE_NORMAL);
  const HANDLE file = CreateFileW(extended.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string bytes = kits::ContentOf(entry.content);
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, kWriteChunk));
    written = WriteFile(file, bytes.data() + at, chunk, &done, nullptr) && done > 0;
    at += done;
  }
  const FILETIME when = FileTimeOf(entry.newer ? kits::kNewerTime : kits::kLaidOutTime);
  written = written && SetFileTime(file, nullptr, nullptr, &when);
  written = CloseHandle(file) && written;
  const DWORD attributes = (entry.readOnly ? FILE_ATTRIBUTE_READONLY : 0) | entry.attributes;
  return written &&
         SetFileAttributesW(extended.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// A symbolic link to `target`, as the entry writes it, relative to the
// link's folder: to a folder where the target is one. Developer mode lets
// it be made without the privilege.
bool MakeLink(const std::wstring &path, const std::string &target) {
  const std::wstring to = Backslashed(target);
  const DWORD pointed = GetFileAttributesW(Extended(ParentOf(path) + L"\\" + to).c_str());
  DWORD flags = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (pointed != INVALID_FILE_ATTRIBUTES && (pointed & FILE_ATTRIBUTE_DIRECTORY))
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  return CreateSymbolicLinkW(Extended(path).c_str(), to.c_str(), flags) ||
         CreateSymbolicLinkW(Extended(path).c_str(), to.c_str(), flags & ~0x2u);
}

// Where a symbolic link or a junction points, as it was written.
std::string LinkTarget(const std::wstring &path) {
  const HANDLE link = CreateFileW(
      Extended(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return "?";
  std::string buffer(kReparseBufferSize, '\0');
  DWORD got = 0;
  const bool read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, &buffer[0],
                                    kReparseBufferSize, &got, nullptr) != FALSE;
  CloseHandle(link);
  LinkReparse head;
  if (!read || got < sizeof head) return "?";
  memcpy(&head, buffer.data(), sizeof head);
  // A symbolic link's names follow its flags; a junction's follow the lengths.
  const size_t names = sizeof head + (head.tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
  const size_t offset = names + (head.printLength > 0 ? head.printOffset : head.substituteOffset);
  const size_t length = head.printLength > 0 ? head.printLength : head.substituteLength;
  if (offset + length > got) return "?";
  std::wstring target(length / sizeof(wchar_t), L'\0');
  memcpy(&target[0], buffer.data() + offset, length);
  std::string utf8 = Utf8(target);
  for (char &c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

// A name that no Windows path can hold: a separator, a character names
// cannot have, a control character, or bytes that are no UTF-8.
bool NoWindowsName(const std::string &path) {
  for (unsigned char c : path)
    if (c < 0x20 || std::string("\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return true;
  return Utf8(Wide(path)) != path;
}

bool Walk(const std::wstring &root, const std::wstring &relative, kits::Snapshot *snapshot) {
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(Extended(folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool whole = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
    const std::wstring path = root + L"\\" + rel;
    const DWORD attributes = found.dwFileAttributes;
    kits::Node node;
    node.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    std::string bytes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      node.kind = kits::kLink;
      node.target = LinkTarget(path);
      node.toFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!node.toFolder && ReadWhole(path, &bytes)) node.hash = kits::HashOf(bytes);
      node.readOnly = false;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      node.kind = kits::kDirectory;
      whole = Walk(root, rel, snapshot) && whole;
    } else {
      whole = ReadWhole(path, &bytes) && whole;
      node.hash = kits::HashOf(bytes);
      node.mtime = SecondsOf(found.ftLastWriteTime);
      node.attributes = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    std::string key = Utf8(rel);
    for (char &c : key)
      if (c == '\\') c = '/';
    (*snapshot)[key] = node;
  } while (FindNextFileW(search, &found));
  whole = GetLastError() == ERROR_NO_MORE_FILES && whole;
  FindClose(search);
  return whole;
}

// Deletes a file or removes an empty folder, read-only or not, trying again
// for a moment: a program that just ended may not have let go yet.
bool RemoveOne(const std::wstring &path, bool folder) {
  const std::wstring extended = Extended(path);
  for (int tries = 0; tries < kRemoveTries; ++tries, Sleep(kRemovePauseMs)) {
    SetFileAttributesW(extended.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (folder ? RemoveDirectoryW(extended.c_str()) : DeleteFileW(extended.c_str())) return true;
    if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
      return true;
  }
  return false;
}

bool RemoveWide(const std::wstring &root) {
  const DWORD attributes = GetFileAttributesW(Extended(root).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link goes as itself; a folder's entries go before it.
  if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(Extended(root + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemoveWide(root + L"\\" + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  return RemoveOne(root, folder);
}

}  // namespace

std::string NeedsAnotherSystem(const kits::Kit &kit) {
  for (const std::string &need : kits::NeedsOf(kit))
    if (need == "case-sensitive" || need == "mounts" || need == "fifos" ||
        need == "backslash-names")
      return kits::NeedText(need);
  for (const kits::Phase &phase : kit.phases)
    for (const kits::Entry &entry : phase.entries)
      if (NoWindowsName(entry.path)) return "a name no Windows path can hold";
  return "";
}

bool LayOut(const kits::Kit &kit, size_t phase, const std::string &root,
            const std::string &kitFolderUtf8, std::string *error) {
  if (HostLays())
    return HostLay(kit, phase, Wide(root)) ||
           (*error = "the host's kit_tool could not lay it out", false);
  const std::wstring kitFolder = Wide(kitFolderUtf8);
  if (phase == 0 && !MakeFolders(kitFolder)) return *error = "cannot make the kit's folder", false;
  for (const kits::Entry &entry : kit.phases[phase].entries) {
    const std::wstring path = OnDisk(kitFolder, entry.path);
    bool made = MakeFolders(ParentOf(path));
    switch (entry.kind) {
      case kits::kFile:
        made = made && WriteWhole(path, entry);
        break;
      case kits::kDirectory:
        made = made && MakeFolders(path);
        break;
      case kits::kLink:
        made = made && MakeLink(path, entry.content);
        break;
      case kits::kHardLink:
        made = made && CreateHardLinkW(Extended(path).c_str(),
                                       Extended(OnDisk(kitFolder, entry.content)).c_str(), nullptr);
        break;
      case kits::kFifo:
        made = false;
        break;
    }
    if (!made)
      return *error =
                 "cannot lay out " + entry.path + " (error " + std::to_string(GetLastError()) + ")",
             false;
  }
  return true;
}

std::vector<std::string> StandIns(const std::string &kitFolder) {
  std::vector<std::string> found;
  for (const std::string &folder : {kitFolder, kitFolder + "\\LIB"}) {
    WIN32_FIND_DATAW entry;
    const HANDLE search =
        FindFirstFileExW(Extended(Wide(folder + "\\" + kits::kStagingStandIn + "*")).c_str(),
                         FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) continue;
    do found.push_back(folder + "\\" + Utf8(entry.cFileName));
    while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  return found;
}

// Wine renames what a link points at: the host renames what it laid out.
bool Rename(const std::string &from, const std::string &to) {
  if (HostLays()) return HostRename(Wide(from), Wide(to));
  return MoveFileW(Extended(Wide(from)).c_str(), Extended(Wide(to)).c_str());
}

bool CopyProgram(const std::string &from, const std::string &to) {
  return CopyFileW(Wide(from).c_str(), Extended(Wide(to)).c_str(), TRUE);
}

bool TakeSnapshot(const std::string &root, kits::Snapshot *snapshot) {
  snapshot->clear();
  if (HostLays()) return HostSnap(Wide(root), snapshot);
  return Walk(Wide(root), L"", snapshot);
}

bool RemoveTree(const std::string &root) {
  return HostLays() ? HostClear(Wide(root)) : RemoveWide(Wide(root));
}

}  // namespace runner
