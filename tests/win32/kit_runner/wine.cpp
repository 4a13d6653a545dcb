/*
 * Carries out the runner's Wine-only work: telling Wine from Windows, taking the Wine options,
 * starting Linux programs through a shell and parsing Wine's relay trace. The --relay and
 * --host-tool options fill file-level state that the other functions read. Each Host call runs
 * kit_tool or mv as a Linux program through RunLinux and succeeds only on exit status 0. ReadTrace
 * keeps an offset into the trace file across calls, so each call parses only what was added since
 * the last.
 */
#include "tests/win32/kit_runner/wine.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/kit/runner.h"
#include "tests/kit/snapshot_file.h"
#include "tests/win32/kit_runner/files.h"
#include "tests/win32/kit_runner/system.h"
#include "tests/win32/kit_runner/text.h"

namespace runner {

namespace {

// Five minutes a Linux program may take before RunLinux gives up, checked every 10 ms.
constexpr DWORD kLinuxTimeoutMs = 300000;
constexpr DWORD kLinuxPollMs = 10;

std::wstring Relay;       // the trace file, where the lane asks for one
std::string Tool;         // the host's kit_tool, as Linux names it
// Bytes of the trace consumed by earlier calls of ReadTrace; starts at zero, as a namespace-scope
// variable.
std::uint64_t TraceRead;  // how far the trace is read
// Set by LetHostLay for each kit, read back through HostLays.
bool ThroughHost = false;

// What the relay trace shows of one run.
struct Trace {
  std::map<std::string, int> calls;  // from the installer's own code, by name
  int unflushedRenames = 0;          // renames of a copy not flushed since it was made
  bool boxCalled = false;
  // -1 until a MessageBoxA call is read.
  int style = -1;
  std::string caption;  // MessageBoxA's, as bytes
};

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
  // The style is the eight hex digits just before ") ret=", preceded by the caption's closing
  // quote and a comma; a line not shaped so is left alone. For ...,7b012345 "Title",00000030)
  // ret=..., the style is 0x30.
  const size_t end = line.rfind(") ret=");
  if (end == std::string::npos || end < 12 || line.compare(end - 10, 2, "\",") != 0) return;
  trace->boxCalled = true;
  trace->style = static_cast<int>(std::strtoul(line.substr(end - 8, 8).c_str(), nullptr, 16));
  // Walks back to the nearest opening quote whose comma lies nine characters earlier, past the
  // caption address's eight digits; the caption is the bytes between it and the closing quote,
  // unescaped.
  for (size_t open = end - 10; (open = line.rfind(" \"", open - 1)) != std::string::npos;) {
    if (open >= 9 && line[open - 9] == ',') {
      trace->caption = Unescaped(line.substr(open + 2, end - 10 - open - 2));
      return;
    }
    // A search from open - 1 at zero would wrap to the whole line and loop, so the walk stops at
    // the line's start.
    if (open == 0) break;
  }
}

}  // namespace

// wine_get_version is exported by Wine's ntdll alone, so its presence marks Wine.
bool UnderWine() { return WineExport(L"ntdll.dll", "wine_get_version") != nullptr; }

std::string WineVersion() {
  typedef const char *(__cdecl * Version)(void);
  const Version version = reinterpret_cast<Version>(
      reinterpret_cast<void *>(WineExport(L"ntdll.dll", "wine_get_version")));
  return version != nullptr ? std::string("Wine ") + version() : "";
}

// Wine's export returns a buffer from the process heap, freed here once copied; "" when the export
// is missing or the path has no Linux name.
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

namespace {

// The folder the runner's Linux programs leave their status in: the
// system's temporary one.
std::wstring Scratch() {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends the folder in a backslash, dropped here since callers add their own; a
  // failed or too long result gives "".
  return std::wstring(temp, length > 0 && length < MAX_PATH ? length - 1 : 0);
}

// Wine starts a Linux program but gives no handle to wait on: a shell runs
// it, quiet, and leaves its exit status in a file of the runner's, which
// the runner waits for.
bool RunLinux(const std::vector<std::string> &args) {
  const std::wstring scratch = Scratch();
  // Counted so each call waits on a status file of its own.
  static unsigned runs;
  const std::wstring done = scratch + L"\\linux-" + std::to_wstring(++runs) + L".done";
  // The shell gets the status file as $1, then the program and its arguments; the status goes to a
  // .part file renamed into place, so the poll never reads half a status.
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
  // Both handles are closed at once; completion is known only from the status file.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::string status;
  // Polls at most 300000 / 10 = 30000 times; a timeout leaves status unread, which counts as
  // failure.
  for (DWORD waited = 0; !ReadWhole(done, &status) && waited < kLinuxTimeoutMs;
       waited += kLinuxPollMs)
    Sleep(kLinuxPollMs);
  DeleteFileW(done.c_str());
  // Only exit status 0, written by echo as "0\n", counts as success.
  return status == "0\n";
}

}  // namespace

std::string TakeWineOption(const std::string &option, const std::string &value) {
  // "" means taken; an option other than the two is also accepted and changes nothing.
  if (!UnderWine()) return option + " is for Wine alone";
  if (option == "--relay") Relay = Wide(value);
  if (option == "--host-tool") Tool = value;
  return "";
}

bool HostTool() { return !Tool.empty(); }
bool HostLays() { return ThroughHost; }
void LetHostLay(bool host) { ThroughHost = host; }

bool HostLay(const kits::Kit &kit, size_t phase, const std::wstring &root) {
  return RunLinux({Tool, "lay", LinuxPath(Wide(kit.path)), std::to_string(phase), LinuxPath(root)});
}

bool HostRename(const std::wstring &from, const std::wstring &to) {
  // -T makes mv treat `to` as the new name itself, never as a folder to move into.
  return RunLinux({"/bin/mv", "-T", LinuxPath(from), LinuxPath(to)});
}

bool HostSnap(const std::wstring &root, kits::Snapshot *snapshot) {
  // kit_tool writes the snapshot beside the root; success needs the tool, the load and the file's
  // removal to succeed, in that order.
  const std::wstring file = root + L".snapshot";
  return RunLinux({Tool, "snap", LinuxPath(root), LinuxPath(file)}) &&
         kits::LoadSnapshot(Utf8(file), snapshot) && DeleteFileW(file.c_str());
}

bool HostClear(const std::wstring &root) { return RunLinux({Tool, "clear", LinuxPath(root)}); }

// Any WINEDEBUG already set is dropped, case-insensitively, and the trace's own appended; each
// entry ends in a null, and the string's own terminator closes the block.
std::wstring TracedEnvironment() {
  std::wstring block;
  if (Relay.empty()) return block;
  wchar_t *strings = GetEnvironmentStringsW();
  for (const wchar_t *entry = strings; *entry != L'\0'; entry += lstrlenW(entry) + 1)
    if (_wcsnicmp(entry, L"WINEDEBUG=", 10) != 0) block.append(entry).push_back(L'\0');
  FreeEnvironmentStringsW(strings);
  block.append(L"WINEDEBUG=-all,+pid,+relay").push_back(L'\0');
  return block;
}

bool ReadTrace(unsigned long processId, std::uintptr_t base, std::uintptr_t size, unsigned codePage,
               kits::Run *run, std::vector<std::string> *problems) {
  // Nothing to read without a relay file; that counts as success, with no calls counted.
  if (Relay.empty()) return true;
  Trace trace;
  std::uint64_t *const offset = &TraceRead;
  const HANDLE in = CreateFileW(Relay.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    problems->push_back("cannot read Wine's relay trace of the run");
    return false;
  }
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
  // Lines of the run's process start with its id in at least four hex digits, such as "04a2:";
  // other processes' lines are skipped.
  char prefix[16];
  snprintf(prefix, sizeof prefix, "%04lx:", static_cast<unsigned long>(processId));
  bool flushed = true;
  std::istringstream lines(text.substr(0, whole));
  for (std::string line; std::getline(lines, line);) {
    const size_t call = line.find(":Call ");
    if (line.rfind(prefix, 0) != 0 || call == std::string::npos) continue;
    // A call line holds ":Call MODULE.Name(args) ... ret=" and the return address in eight hex
    // digits, which tells whose code made the call.
    const size_t dot = line.find('.', call), paren = line.find('(', call);
    const size_t ret = line.rfind(" ret=");
    if (dot == std::string::npos || paren == std::string::npos || ret == std::string::npos)
      continue;
    const std::string module = line.substr(call + 6, dot - call - 6);
    const std::string name = line.substr(dot + 1, paren - dot - 1);
    // The box is read before the filters below, so it is recorded whichever module and caller it
    // comes from.
    if (name == "MessageBoxA") ReadBoxCall(line, &trace);
    const std::uintptr_t from = std::strtoul(line.substr(ret + 5, 8).c_str(), nullptr, 16);
    // Only KERNEL32 calls returning into the installer's image are counted; base 0 counts them
    // from any caller.
    if (module != "KERNEL32" || (base != 0 && (from < base || from >= base + size))) continue;
    ++trace.calls[name];
    // A CopyFileA leaves the copy unflushed until the next FlushFileBuffers, so CopyFileA then
    // MoveFileExA counts one, while CopyFileA, FlushFileBuffers, MoveFileExA counts none.
    if (name == "CopyFileA") flushed = false;
    if (name == "FlushFileBuffers") flushed = true;
    if (name == "MoveFileExA" && !flushed) ++trace.unflushedRenames;
  }
  // The run's calls are replaced with this read's, even when the read found none.
  run->callsCounted = true;
  run->calls = trace.calls;
  if (trace.boxCalled) {
    run->style = trace.style;
    // The caption's bytes are in the installer's code page; FromCodePage marks them where they are
    // not whole text.
    run->caption = FromCodePage(trace.caption, codePage);
  }
  if (trace.unflushedRenames > 0)
    problems->push_back(std::to_string(trace.unflushedRenames) +
                        " copies renamed before their flush");
  return true;
}

}  // namespace runner
