#include "tests/win32/kit_runner/wine.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/win32/kit_runner/files.h"
#include "tests/win32/kit_runner/text.h"

namespace runner {

namespace {

constexpr DWORD kLinuxTimeoutMs = 300000;
constexpr DWORD kLinuxPollMs = 10;

FARPROC WineExport(const wchar_t *module, const char *name) {
  return GetProcAddress(GetModuleHandleW(module), name);
}

// Wine's debug strings: \\ \" \n \r \t and \xNN for any other byte.
std::string Unescaped(const std::string &text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      bytes += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      bytes += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
  }
  return bytes;
}

// MessageBoxA's style and caption from its call's line: "...,<caption's
// address> "<caption>",<style>) ret=...".
void ReadBoxCall(const std::string &line, Trace *trace) {
  const size_t end = line.rfind(") ret=");
  if (end == std::string::npos || end < 12 || line.compare(end - 10, 2, "\",") != 0) return;
  trace->boxCalled = true;
  trace->style = static_cast<int>(std::strtoul(line.substr(end - 8, 8).c_str(), nullptr, 16));
  for (size_t open = end - 10; (open = line.rfind(" \"", open - 1)) != std::string::npos;) {
    if (open >= 9 && line[open - 9] == ',') {
      trace->caption = Unescaped(line.substr(open + 2, end - 10 - open - 2));
      return;
    }
    if (open == 0) break;
  }
}

}  // namespace

bool UnderWine() { return WineExport(L"ntdll.dll", "wine_get_version") != nullptr; }

std::string WineVersion() {
  typedef const char *(__cdecl * Version)(void);
  const Version version = reinterpret_cast<Version>(
      reinterpret_cast<void *>(WineExport(L"ntdll.dll", "wine_get_version")));
  return version != nullptr ? std::string("Wine ") + version() : "";
}

std::string LinuxPath(const std::wstring &path) {
  typedef char *(WINAPI * UnixName)(LPCWSTR);
  const UnixName unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void *>(WineExport(L"kernel32.dll", "wine_get_unix_file_name")));
  char *name = unixName != nullptr ? unixName(path.c_str()) : nullptr;
  if (name == nullptr) return "";
  const std::string unixPath = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unixPath;
}

// Wine starts a Linux program but gives no handle to wait on: a shell runs
// it, quiet, and leaves its exit status in a file of the runner's, which
// the runner waits for.
bool RunLinux(const std::wstring &scratch, const std::vector<std::string> &args) {
  static unsigned runs;
  const std::wstring done = scratch + L"\\linux-" + std::to_wstring(++runs) + L".done";
  std::wstring line = L"/bin/sh -c " +
                      QuotedArgument(
                          L"d=$1; shift; \"$@\" >/dev/null 2>&1; echo $? >\"$d.part\" && "
                          L"mv \"$d.part\" \"$d\"") +
                      L" sh " + QuotedArgument(Wide(LinuxPath(done)));
  for (const std::string &arg : args) line += L" " + QuotedArgument(Wide(arg));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started;
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started))
    return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::string status;
  for (DWORD waited = 0; !ReadText(done, &status) && waited < kLinuxTimeoutMs;
       waited += kLinuxPollMs)
    Sleep(kLinuxPollMs);
  DeleteFileW(done.c_str());
  return status == "0\n";
}

std::wstring TracedEnvironment() {
  std::wstring block;
  wchar_t *strings = GetEnvironmentStringsW();
  for (const wchar_t *entry = strings; *entry != L'\0'; entry += lstrlenW(entry) + 1)
    if (_wcsnicmp(entry, L"WINEDEBUG=", 10) != 0) block.append(entry).push_back(L'\0');
  FreeEnvironmentStringsW(strings);
  block.append(L"WINEDEBUG=-all,+pid,+relay").push_back(L'\0');
  return block;
}

bool ReadTrace(const std::wstring &file, std::uint64_t *offset, DWORD processId,
               std::uintptr_t base, std::uintptr_t size, Trace *trace) {
  const HANDLE in = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(*offset);
  SetFilePointerEx(in, at, nullptr, FILE_BEGIN);
  std::string text, chunk(1 << 16, '\0');
  DWORD got = 0;
  while (ReadFile(in, &chunk[0], static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
    text.append(chunk.data(), got);
  CloseHandle(in);
  // Only whole lines: a line being written is read the next time.
  const size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  *offset += whole;
  char prefix[16];
  snprintf(prefix, sizeof prefix, "%04lx:", static_cast<unsigned long>(processId));
  bool flushed = true;
  std::istringstream lines(text.substr(0, whole));
  for (std::string line; std::getline(lines, line);) {
    const size_t call = line.find(":Call ");
    if (line.rfind(prefix, 0) != 0 || call == std::string::npos) continue;
    const size_t dot = line.find('.', call), paren = line.find('(', call);
    const size_t ret = line.rfind(" ret=");
    if (dot == std::string::npos || paren == std::string::npos || ret == std::string::npos)
      continue;
    const std::string module = line.substr(call + 6, dot - call - 6);
    const std::string name = line.substr(dot + 1, paren - dot - 1);
    if (name == "MessageBoxA") ReadBoxCall(line, trace);
    const std::uintptr_t from = std::strtoul(line.substr(ret + 5, 8).c_str(), nullptr, 16);
    if (module != "KERNEL32" || (base != 0 && (from < base || from >= base + size))) continue;
    ++trace->calls[name];
    if (name == "CopyFileA") flushed = false;
    if (name == "FlushFileBuffers") flushed = true;
    if (name == "MoveFileExA" && !flushed) ++trace->unflushedRenames;
  }
  return true;
}

}  // namespace runner
