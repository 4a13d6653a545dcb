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
#include <string>
#include <vector>

#include "tests/kit/kit.h"
#include "tests/kit/verdict.h"

namespace runner {

bool UnderWine();
std::string WineVersion();

// The options the Wine lanes give: --relay FILE (the trace Wine writes of
// each run) and --host-tool PATH (the host's kit_tool).
std::string TakeWineOption(const std::string &option, const std::string &value);
bool HostTool();

// Whether the host's kit_tool lays out the kit under way, and readies it to
// (false: Windows' calls do).
bool HostLays();
void LetHostLay(bool host);
// What kit_tool does for it: lays out a phase under `root`, renames an
// entry it laid out, reads the tree under `root` back, removes it.
bool HostLay(const kits::Kit &kit, size_t phase, const std::wstring &root);
bool HostRename(const std::wstring &from, const std::wstring &to);
bool HostSnap(const std::wstring &root, kits::Snapshot *snapshot);
bool HostClear(const std::wstring &root);

// The runner's environment with Wine's relay trace on, for a run, where the
// trace is asked for; empty otherwise.
std::wstring TracedEnvironment();

// Reads what the relay trace shows of the run that just ended, process
// `processId`, its calls from the installer's image [base, base + size):
// the file calls made from the installer's own code, by name, a copy
// renamed before its flush, and MessageBoxA's style and caption (bytes in
// `codePage`). False when the trace cannot be read.
bool ReadTrace(unsigned long processId, std::uintptr_t base, std::uintptr_t size, unsigned codePage,
               kits::Run *run, std::vector<std::string> *problems);

}  // namespace runner
