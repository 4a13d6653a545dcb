#pragma once
// One run of the installer, as a user makes it: started in the kit's folder
// under the kit's program name and arguments, its box read and its OK
// pressed, its exit status taken.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/kit/verdict.h"

namespace runner {

struct Launch {
  std::wstring program;      // the installer, under the kit's program name
  std::wstring commandLine;  // the whole of it, program path first
  std::wstring folder;       // the kit's folder, where the run starts
  std::wstring environment;  // the run's environment block; empty for the runner's own
  unsigned holdMs = 0;       // another program holds the run's first copy so long
  DWORD timeoutMs = 0;       // for its box to show, and for it to end once dismissed
};

// What the run showed and where the installer's image lay in its process.
struct Shown {
  kits::Run run;  // status, box, text, caption, style (-1 where the icon is not known)
  DWORD processId = 0;
  std::uintptr_t imageBase = 0, imageSize = 0;
  std::vector<std::string> problems;  // the runner's own: no box in time, a process left
  // Why the runner ended the run itself, "" where the run ended on its own:
  // what it left on the disk can be judged, its status and box cannot.
  std::string endedBecause;
};

// The command line that starts `program` with `args`, quoted as Windows
// programs read theirs.
std::wstring CommandLineOf(const std::wstring &program, const std::vector<std::string> &args);

// Runs the installer. `ready`, given the process id, is called while the
// process is suspended, before any of its code runs; false from it ends the
// process. False when the installer could not be started at all.
bool RunInstaller(const Launch &launch, const std::function<bool(DWORD)> &ready, Shown *shown);
// Ends the run under way, and every process it started, at once: from
// another thread (Ctrl-C's).
void EndRunNow();

}  // namespace runner
