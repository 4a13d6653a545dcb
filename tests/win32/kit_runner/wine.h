#pragma once
// What the runner does only under Wine. Wine's relay trace shows what no
// Windows call tells: the file calls a run makes, in their order, and
// MessageBoxA's own arguments. And Wine's folders are Linux's, which can
// hold what Windows cannot (links Wine does not make, names with a
// backslash, names that differ only in case): the host's kit_tool lays
// such kits out, reads them back and removes them, started as a Linux
// program.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace runner {

bool UnderWine();
std::string WineVersion();

// A Windows path as Linux names it ("Z:\tmp\x" is "/tmp/x").
std::string LinuxPath(const std::wstring &path);

// Runs a Linux program with `args` and waits for it; false when it could
// not be started or did not end in success. `scratch` is a folder of the
// runner's own.
bool RunLinux(const std::wstring &scratch, const std::vector<std::string> &args);

// The runner's environment with Wine's relay trace on, for a run.
std::wstring TracedEnvironment();

// What the relay trace shows of one run: the file calls made from the
// installer's own code, by name; the renames of a copy not flushed since
// it was made; MessageBoxA's style and caption, as bytes.
struct Trace {
  std::map<std::string, int> calls;
  int unflushedRenames = 0;
  bool boxCalled = false;
  int style = -1;
  std::string caption;
};

// Reads the trace file from *offset on (moving it to the end) for the
// lines of process `processId`, its calls from within [base, base + size).
bool ReadTrace(const std::wstring &file, std::uint64_t *offset, DWORD processId,
               std::uintptr_t base, std::uintptr_t size, Trace *trace);

}  // namespace runner
