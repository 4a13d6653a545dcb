#include "tests/win32/kit_runner/installer.h"

#include <windows.h>
// After windows.h, whose types it takes.
#include <psapi.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/kit/runner.h"
#include "tests/win32/kit_runner/text.h"
#include "tests/win32/kit_runner/wine.h"

namespace runner {

namespace {

// The job of the run under way, which Ctrl-C ends.
HANDLE volatile CurrentJob = nullptr;
// The installer's own image in the process of the last run.
std::uintptr_t Base = 0, Size = 0;

}  // namespace

namespace {

constexpr int kTextId = 0xFFFF;           // a message box's text
constexpr int kIconIds[] = {0x14, 1088};  // its icon: Windows', Wine's
constexpr DWORD kPollMs = 20;
constexpr DWORD kHoldPollMs = 1;
constexpr UINT kAnswerMs = 2000;  // for a box to give its text
constexpr size_t kTextMax = 8192;

struct Box {
  DWORD thread;
  HWND window;
};

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t kind[16];
  if (!IsWindowVisible(window) || !GetClassNameW(window, kind, 16) ||
      lstrcmpW(kind, L"#32770") != 0 || GetDlgItem(window, kTextId) == nullptr)
    return TRUE;
  reinterpret_cast<Box *>(found)->window = window;
  return FALSE;
}

std::wstring WindowText(HWND window) {
  std::wstring text(kTextMax, L'\0');
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, kTextMax, reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, kAnswerMs, &length))
    return L"";
  text.resize(length);
  return text;
}

// The box's icon as MessageBox's style gives it: none, or the warning or
// the error one where its handle is the system's; -1 where it cannot tell.
int IconStyle(HWND box) {
  for (int id : kIconIds) {
    const HWND control = GetDlgItem(box, id);
    if (control == nullptr || !IsWindowVisible(control)) continue;
    const HICON icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
    if (icon == LoadIconW(nullptr, IDI_WARNING)) return MB_ICONWARNING;
    if (icon == LoadIconW(nullptr, IDI_ERROR)) return MB_ICONERROR;
    return -1;
  }
  return 0;
}

// Another program (a virus scanner) opens the run's first copy in LIB as
// soon as it shows, sharing its reading and writing but not its deletion,
// and holds it for a time.
struct Holder {
  std::wstring lib;
  unsigned ms = 0;
  std::atomic<bool> stop{false}, held{false};
};

DWORD WINAPI Hold(void *argument) {
  Holder &holder = *static_cast<Holder *>(argument);
  while (!holder.stop) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((holder.lib + L"\\~kalvo-*.tmp").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      const HANDLE copy =
          CreateFileW((holder.lib + L"\\" + found.cFileName).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (copy != INVALID_HANDLE_VALUE) {
        holder.held = true;
        Sleep(holder.ms);
        CloseHandle(copy);
        return 0;
      }
    }
    Sleep(kHoldPollMs);
  }
  return 0;
}

// The installer's own image in its process.
void FindImage(HANDLE process) {
  HMODULE image;
  DWORD needed;
  MODULEINFO info;
  if (EnumProcessModules(process, &image, sizeof image, &needed) &&
      GetModuleInformation(process, image, &info, sizeof info)) {
    Base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
    Size = info.SizeOfImage;
  }
}

// Waits for the run's box, or for the run to end without one; reads it
// and presses its OK.
void AnswerBox(const PROCESS_INFORMATION &started, DWORD timeoutMs, Shown *shown) {
  Box box{started.dwThreadId, nullptr};
  const DWORD start = GetTickCount();
  while (box.window == nullptr && GetTickCount() - start < timeoutMs) {
    EnumThreadWindows(box.thread, FindBox, reinterpret_cast<LPARAM>(&box));
    if (box.window == nullptr && WaitForSingleObject(started.hProcess, kPollMs) == WAIT_OBJECT_0)
      break;
  }
  shown->run.boxShown = box.window != nullptr;
  if (box.window == nullptr) {
    if (WaitForSingleObject(started.hProcess, 0) != WAIT_OBJECT_0)
      shown->endedBecause =
          "it showed no box within " + std::to_string(timeoutMs / 1000) + " s, the time limit";
    return;
  }
  FindImage(started.hProcess);
  shown->run.caption = Utf8(WindowText(box.window));
  shown->run.text = Utf8(WindowText(GetDlgItem(box.window, kTextId)));
  shown->run.style = IconStyle(box.window);
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

}  // namespace

void EndRunNow() {
  const HANDLE job = CurrentJob;
  if (job != nullptr) TerminateJobObject(job, 1);
}

std::uintptr_t ImageBase() { return Base; }
std::uintptr_t ImageSize() { return Size; }

namespace {

// The command line that starts `program` with `args`, quoted as Windows
// programs read theirs.
std::wstring CommandLineOf(const std::wstring &program, const std::vector<std::string> &args) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string &arg : args) line += L" " + QuotedArgument(Wide(arg));
  return line;
}

}  // namespace

bool RunInstaller(const Launch &launch, const std::function<bool(unsigned long)> &ready,
                  Shown *shown, std::string *why) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started;
  const std::wstring program = Wide(launch.program), folder = Wide(launch.folder);
  std::wstring line = CommandLineOf(program, launch.args), environment = TracedEnvironment();
  Base = Size = 0;
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                      environment.empty() ? nullptr : &environment[0], folder.c_str(), &startup,
                      &started)) {
    *why = "error " + std::to_string(GetLastError());
    if (folder.size() >= MAX_PATH)
      shown->cannotHere = "Windows starts no program in a folder past 259 characters here";
    return false;
  }
  shown->processId = started.dwProcessId;
  // Every process of the run ends with it, also one it leaves behind.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  const bool inJob =
      job != nullptr &&
      SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
      AssignProcessToJobObject(job, started.hProcess);
  CurrentJob = inJob ? job : nullptr;
  Holder holder;
  holder.lib = folder + L"\\LIB";
  holder.ms = launch.holdMs;
  HANDLE holding = nullptr;
  const bool go = ready(started.dwProcessId);
  if (!go) {
    shown->run.boxShown = false;
    shown->problems.push_back("the run could not be readied; it was ended before it began");
  }
  if (go && launch.holdMs > 0) holding = CreateThread(nullptr, 0, Hold, &holder, 0, nullptr);
  if (go) ResumeThread(started.hThread);
  if (go) AnswerBox(started, launch.killAfterMs > 0 ? launch.killAfterMs : launch.timeoutMs, shown);
  shown->killed = launch.killAfterMs > 0 && !shown->endedBecause.empty();
  if (shown->killed) shown->endedBecause.clear();
  // Once its box is answered, a run ends; one without a box has had its time.
  const bool answered = go && shown->run.boxShown;
  if (WaitForSingleObject(started.hProcess, answered ? launch.timeoutMs : 0) != WAIT_OBJECT_0) {
    if (answered)
      shown->endedBecause = "it did not end within " + std::to_string(launch.timeoutMs / 1000) +
                            " s once its box was answered (a second box?)";
    TerminateProcess(started.hProcess, 1);
    WaitForSingleObject(started.hProcess, INFINITE);
  }
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  shown->run.status = static_cast<int>(status);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  if (inJob &&
      QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                sizeof accounting, nullptr) &&
      accounting.ActiveProcesses > 0) {
    shown->problems.push_back("the run left a process behind; it was ended");
    TerminateJobObject(job, 1);
  }
  if (holding != nullptr) {
    holder.stop = true;
    WaitForSingleObject(holding, INFINITE);
    CloseHandle(holding);
    if (!holder.held) shown->problems.push_back("the holder held no copy");
  }
  CurrentJob = nullptr;
  if (job != nullptr) CloseHandle(job);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace runner
