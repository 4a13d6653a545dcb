#pragma once
// What the runner knows of the Windows it runs on, read once (runner.h's
// ReadSetting, Meets): its version, its code pages, its long-path policy,
// the work folder's file system, whether it makes symbolic links, its own
// texts for error codes; and what a run made in Windows' own folders.
#include <set>
#include <string>

#include "tests/kit/verdict.h"

namespace runner {

// The system's own text for an error code, without its line break; its
// number where it has none.
std::string ErrorText(unsigned long code);

// Text in the code page `codePage` as UTF-8, marked where it is no whole
// text.
std::string FromCodePage(const std::string &bytes, unsigned codePage);

// The entries of Windows' own folders that a run there would make: LIB,
// units, copies of the run's own.
using WindowsEntries = std::set<std::wstring>;
WindowsEntries WindowsFoldersNow();
// Those made since `before`, named; "" for none.
std::string MadeSince(const WindowsEntries &before);

}  // namespace runner
