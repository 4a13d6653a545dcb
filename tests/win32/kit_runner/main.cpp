// kit_runner.exe: the kit runner (tests/kit/runner.h) on Windows, with the
// real installer: started in the kit's folder as a user does, its box read
// and its OK pressed. Its command line, its output and Ctrl-C; the runners
// it stands for: windows, and under Wine wine, wine-legacy and wine-932
// (the kits' Wine lines, in code pages UTF-8, 1252 and 932).
//   kit_runner.exe [--install EXE] [--work FOLDER] [--runner NAME]
//                  [--outcomes FILE] [--timeout SECONDS] [KIT or FOLDER ...]
// Under Wine besides: --relay FILE and --host-tool PATH (wine.h).
// docs/windows.md tells a vendor how to run it (README.md beside it in the
// folder a vendor gets).
#include <windows.h>

#include "tests/kit/runner.h"
#include "tests/win32/kit_runner/text.h"
#include "tests/win32/kit_runner/wine.h"

namespace runner {

namespace {

// The runner's output, through a handle of its own: Wine takes the standard
// handles from a process that starts a Linux program.
HANDLE Out = INVALID_HANDLE_VALUE;
void (*StopRunner)() = nullptr;

BOOL WINAPI OnCtrl(DWORD) {
  if (StopRunner != nullptr) StopRunner();
  return TRUE;
}

}  // namespace

std::string DefaultRunner() { return UnderWine() ? "wine" : "windows"; }

std::vector<std::string> Runners() { return {"windows", "wine", "wine-legacy", "wine-932"}; }

void Print(const std::string &line) {
  const std::string text = line + "\n";
  DWORD written;
  WriteFile(Out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void OnStop(void (*stop)()) {
  StopRunner = stop;
  SetConsoleCtrlHandler(OnCtrl, TRUE);
}

}  // namespace runner

int wmain(int argc, wchar_t **argv) {
  SetConsoleOutputCP(CP_UTF8);
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(),
                  &runner::Out, 0, FALSE, DUPLICATE_SAME_ACCESS);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(runner::Utf8(argv[i]));
  return runner::RunKits(args);
}
