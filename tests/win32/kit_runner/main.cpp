// kit_runner.exe: runs the test kits (tests/kits/*.kit) on Windows, with
// the real installer, and judges every run by the kits' one verdict, as
// kit_tool judges the double's and the host's. It lays each kit out with
// Windows' own calls, starts the installer in the kit's folder as a user
// does, reads its box, presses OK, reads the tree back and prints a line a
// kit: PASS, FAIL with the verdict's difference, or UNSUPPORTED with why.
//   kit_runner.exe [--install EXE] [--work FOLDER] [--runner NAME]
//                  [--outcomes FILE] [--timeout SECONDS] [KIT or FOLDER ...]
// Under Wine besides: --relay FILE (the relay trace Wine writes, to check
// the file calls a run makes) and --host-tool PATH (the host's kit_tool, for
// the kits Windows cannot hold). docs/windows.md tells a vendor how to run
// it (README.md beside it in the folder a vendor gets). Exit status: 0
// when no kit failed, 1 when one did, 2 on a bad command line, a setup it
// cannot use (said before any kit), or Ctrl-C.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/kit/kit.h"
#include "tests/kit/snapshot_file.h"
#include "tests/kit/verdict.h"
#include "tests/win32/kit_runner/files.h"
#include "tests/win32/kit_runner/installer.h"
#include "tests/win32/kit_runner/layout.h"
#include "tests/win32/kit_runner/system.h"
#include "tests/win32/kit_runner/text.h"
#include "tests/win32/kit_runner/wine.h"

using namespace runner;

namespace {

constexpr DWORD kDefaultTimeoutSeconds = 60;
constexpr DWORD kMaxTimeoutSeconds = 3600;
// Held open in the work folder while a runner uses it, and left by one
// that was stopped: what else stands there then is that runner's.
const wchar_t kLockName[] = L"kit_runner.lock";

struct Options {
  std::wstring install, work, outcomes, relay;
  std::string runner = "windows", hostTool;
  DWORD timeoutMs = kDefaultTimeoutSeconds * 1000;
  std::vector<std::wstring> kits;
  bool help = false;
};

// Ctrl-C (or the console closing) asks the runner to stop: the run under
// way is ended, and no kit after it runs.
volatile bool Stopping = false;

BOOL WINAPI Stop(DWORD) {
  Stopping = true;
  EndRunNow();
  return TRUE;
}

// What the runner knows of this system, once.
struct Setting {
  System system;
  unsigned installerCodePage = 0;
  bool linksWork = false;
  kits::ErrorTexts errors;
  std::uint64_t traceOffset = 0;
};

// The runner's output, through a handle of its own: Wine takes the standard
// handles from a process that starts a Linux program.
HANDLE Out = INVALID_HANDLE_VALUE;

void Print(const std::string &line) {
  const std::string text = line + "\n";
  DWORD written;
  WriteFile(Out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The outcomes file, written kit by kit, so that a stopped run keeps what
// it saw.
HANDLE Outcomes = INVALID_HANDLE_VALUE;

void Record(const std::string &lines) {
  if (Outcomes == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(Outcomes, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  FlushFileBuffers(Outcomes);
}

// Says why the runner cannot go on (where there is a why) and how to run
// it; `status` is the exit status.
int Usage(const std::string &why, int status = 2) {
  if (!why.empty()) Print("kit_runner: " + why);
  Print("usage: kit_runner.exe [--install EXE] [--work FOLDER] [--outcomes FILE]");
  Print("                      [--timeout SECONDS] [--runner NAME] [KIT or FOLDER ...]");
  Print("Runs every kit (the folder kits beside it, or those given) with install.exe beside");
  Print("it, and prints a line a kit; README.md beside it says more, KITS.md how a kit is");
  Print("written. --help, -h or /? prints this.");
  return status;
}

// A whole number of seconds, within the runner's limits.
bool Seconds(const std::wstring &text, DWORD *ms) {
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of(L"0123456789") != std::wstring::npos)
    return false;
  const DWORD seconds = static_cast<DWORD>(std::stoul(text));
  *ms = seconds * 1000;
  return seconds >= 1 && seconds <= kMaxTimeoutSeconds;
}

bool ParseOptions(int argc, wchar_t **argv, Options *options, std::string *error) {
  const std::wstring beside = Folder(ModulePath());
  const wchar_t *const valuedOptions[] = {L"--install", L"--work",  L"--runner",   L"--outcomes",
                                          L"--timeout", L"--relay", L"--host-tool"};
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      options->help = true;
      continue;
    }
    const bool valued = std::find(std::begin(valuedOptions), std::end(valuedOptions), arg) !=
                        std::end(valuedOptions);
    if (!valued && arg.rfind(L"-", 0) == 0) return *error = "no option " + Utf8(arg), false;
    if (valued && i + 1 >= argc) return *error = "no value for " + Utf8(arg), false;
    if (arg == L"--install") {
      options->install = FullPath(argv[++i]);
    } else if (arg == L"--work") {
      options->work = FullPath(argv[++i]);
    } else if (arg == L"--runner") {
      options->runner = Utf8(argv[++i]);
      named = true;
    } else if (arg == L"--outcomes") {
      options->outcomes = FullPath(argv[++i]);
    } else if (arg == L"--relay") {
      options->relay = FullPath(argv[++i]);
    } else if (arg == L"--host-tool") {
      options->hostTool = Utf8(argv[++i]);
    } else if (arg == L"--timeout") {
      if (!Seconds(argv[++i], &options->timeoutMs))
        return *error = "the timeout is a whole number of seconds from 1 to " +
                        std::to_string(kMaxTimeoutSeconds) + ", not " + Utf8(argv[i]),
               false;
    } else {
      options->kits.push_back(FullPath(arg));
    }
  }
  if (options->install.empty()) options->install = beside + L"\\install.exe";
  // Under Wine the kits' Wine lines hold, unless the runner is named.
  if (!named && UnderWine()) options->runner = "wine";
  if (options->kits.empty()) options->kits.push_back(beside + L"\\kits");
  const char *const runners[] = {"windows", "wine", "wine-legacy", "wine-932"};
  if (std::find(std::begin(runners), std::end(runners), options->runner) == std::end(runners))
    return *error = "no runner " + options->runner + ": windows, wine, wine-legacy or wine-932",
           false;
  if ((!options->relay.empty() || !options->hostTool.empty()) && !UnderWine())
    return *error = "--relay and --host-tool are for Wine alone", false;
  return true;
}

// Whether every name the kit gives is ASCII, which every code page spells.
bool AsciiNames(const kits::Kit &kit) {
  std::string names = kit.folder + kit.program;
  for (const std::string &arg : kit.args) names += arg;
  for (const kits::Phase &phase : kit.phases)
    for (const kits::Entry &entry : phase.entries) names += entry.path;
  return std::all_of(names.begin(), names.end(), [](char c) { return (c & 0x80) == 0; });
}

// Why the kit cannot run here, or "" when it can; *host says whether the
// host's kit_tool lays it out.
std::string Unsupported(const kits::Kit &kit, const Options &options, const Setting &setting,
                        bool *host) {
  *host = false;
  if (!kit.fails.empty()) return "a call made to fail, which only the double does";
  for (const kits::Action &action : kit.actions)
    if (action.kind != kits::Action::kHold)
      return "another program's doing, which only the double plays";
  if (!kit.volume.empty()) return "a volume only the double has";
  if (kit.codePage != setting.installerCodePage && !AsciiNames(kit))
    return "for code page " + std::to_string(kit.codePage) + "; the installer runs in " +
           std::to_string(setting.installerCodePage);
  if (kit.longPaths && !setting.system.longPaths)
    return "paths past 259 characters, without Windows' long-path policy";
  std::string why = NeedsAnotherSystem(kit);
  const bool links = std::any_of(kit.phases.begin(), kit.phases.end(), [](const kits::Phase &p) {
    return std::any_of(p.entries.begin(), p.entries.end(),
                       [](const kits::Entry &e) { return e.kind == kits::kLink; });
  });
  if (why.empty() && links && !setting.linksWork)
    why = "symbolic links, without the privilege or developer mode";
  if (!why.empty() && !options.hostTool.empty() && !kit.inWindowsTemp) {
    *host = true;
    return "";
  }
  return why;
}

// The first hold the kit plays that shares no deletion and ends: a virus
// scanner opening the run's first copy.
unsigned HoldMs(const kits::Kit &kit) {
  for (const kits::Action &action : kit.actions)
    if (action.kind == kits::Action::kHold && !action.shareDelete && action.holdMs > 0)
      return action.holdMs;
  return 0;
}

struct KitRun {
  const kits::Kit &kit;
  std::wstring file, root, kitFolder;
  std::string kitFolderName;  // as the snapshots name it
  bool host = false;
};

// Entries laid out under staging names take the run's process id, and
// their own names back after it. Wine renames what a link points at, so
// the host renames the kits it laid out.
bool Plant(const KitRun &k, const std::vector<std::wstring> &standIns, DWORD processId, bool back,
           const Options &options) {
  const std::wstring from = Wide(kits::kStagingStandIn),
                     to = L"~kalvo-" + std::to_wstring(processId);
  bool all = true;
  for (const std::wstring &path : standIns) {
    const size_t at = path.rfind(from);
    const std::wstring planted = path.substr(0, at) + to + path.substr(at + from.size());
    const std::wstring &was = back ? planted : path, &now = back ? path : planted;
    all = (k.host ? RunLinux(options.work, {"/bin/mv", "-T", LinuxPath(was), LinuxPath(now)})
                  : MoveFileW(Extended(was).c_str(), Extended(now).c_str())) &&
          all;
  }
  return all;
}

bool Snap(const KitRun &k, kits::Snapshot *snapshot, const Options &options) {
  if (!k.host) return TakeSnapshot(k.root, snapshot);
  const std::wstring file = k.root + L".snapshot";
  snapshot->clear();
  return RunLinux(options.work, {options.hostTool, "snap", LinuxPath(k.root), LinuxPath(file)}) &&
         kits::LoadSnapshot(Utf8(file), snapshot) && DeleteFileW(file.c_str());
}

bool Lay(const KitRun &k, size_t phase, const Options &options, std::string *error) {
  if (!k.host) return LayOut(k.kit, phase, k.kitFolder, error);
  return RunLinux(options.work, {options.hostTool, "lay", LinuxPath(k.file), std::to_string(phase),
                                 LinuxPath(k.root)}) ||
         (*error = "the host's kit_tool could not lay it out", false);
}

// Runs phase `phase` of the kit; its problems, and its outcome in *outcome.
// *unsupported says why the run could not be made here.
std::vector<std::string> RunPhase(const KitRun &k, size_t phase, const Options &options,
                                  Setting *setting, std::vector<std::string> *outcome,
                                  std::string *unsupported) {
  std::string error;
  if (!Lay(k, phase, options, &error)) return {error};
  const std::wstring program = Folder(k.kitFolder) + L"\\" + Wide(k.kit.program);
  if (phase == 0 && !CopyFileW(options.install.c_str(), Extended(program).c_str(), TRUE))
    return {"cannot put the installer beside the kit"};
  Shown shown;
  kits::Run &run = shown.run;
  if (!Snap(k, &run.before, options)) return {"cannot read the kit back before the run"};
  const WindowsEntries madeBefore = WindowsFoldersNow();
  Launch launch;
  launch.program = program;
  launch.commandLine = CommandLineOf(program, k.kit.args);
  launch.folder = k.kitFolder;
  launch.holdMs = HoldMs(k.kit);
  launch.timeoutMs = options.timeoutMs;
  if (!options.relay.empty()) launch.environment = TracedEnvironment();
  const std::vector<std::wstring> standIns = StandIns(k.kitFolder);
  if (!RunInstaller(
          launch, [&](DWORD id) { return Plant(k, standIns, id, false, options); }, &shown)) {
    if (k.kitFolder.size() >= MAX_PATH)
      *unsupported = "Windows starts no program in a folder past 259 characters here";
    return {"cannot start the installer (error " + std::to_string(GetLastError()) + ")"};
  }
  Plant(k, standIns, shown.processId, true, options);
  std::vector<std::string> problems = shown.problems;
  if (Stopping) shown.endedBecause = "Ctrl-C stopped the runner";
  // A run the runner ended is judged by what it left, not by its kill.
  const bool ended = !shown.endedBecause.empty();
  if (ended) problems.push_back("the runner ended the run: " + shown.endedBecause);
  run.cut = ended;
  if (!options.relay.empty()) {
    Trace trace;
    if (!ReadTrace(options.relay, &setting->traceOffset, shown.processId, shown.imageBase,
                   shown.imageSize, &trace))
      problems.push_back("cannot read Wine's relay trace of the run");
    run.callsCounted = true;
    run.calls = trace.calls;
    if (trace.boxCalled) {
      run.style = trace.style;
      run.caption = FromCodePage(trace.caption, setting->installerCodePage);
    }
    if (trace.unflushedRenames > 0)
      problems.push_back(std::to_string(trace.unflushedRenames) +
                         " copies renamed before their flush");
  }
  const std::string made = MadeSince(madeBefore);
  if (!made.empty()) problems.push_back("made in a folder of Windows' own: " + made);
  if (!Snap(k, &run.after, options)) problems.push_back("cannot read the kit back after the run");
  for (const std::string &problem :
       kits::Judge(k.kit, phase, options.runner, k.kitFolderName, run, setting->errors))
    problems.push_back(problem);
  const std::vector<std::string> lines = kits::OutcomeOf(k.kitFolderName, run, setting->errors);
  if (!ended) outcome->insert(outcome->end(), lines.begin(), lines.end());
  return problems;
}

// Prints a kit's line and, for a run, what failed, and records it in the
// outcomes with what its runs came to.
int Report(const std::string &name, int result, const std::vector<std::string> &why,
           const std::vector<std::string> &outcome = {}) {
  const char *const words[] = {"PASS", "FAIL", "UNSUPPORTED"};
  const bool unsupported = result == 2;
  const std::string reason = unsupported && !why.empty() ? " (" + why.front() + ")" : "";
  Print(std::string(words[result]) + ": " + name + reason);
  std::string lines = "# kit " + name + ": " + words[result] + reason + "\n";
  for (const std::string &problem : unsupported ? std::vector<std::string>() : why) {
    Print("      " + problem);
    lines += "#   " + problem + "\n";
  }
  for (const std::string &text : outcome) lines += text + "\n";
  Record(lines);
  return result;
}

// Runs one kit file; prints its line and returns 0 passed, 1 failed, 2
// unsupported here.
int RunKit(const std::wstring &file, const Options &options, Setting *setting) {
  kits::Kit kit;
  std::string text, error;
  const std::string name = Utf8(file.substr(file.rfind(L'\\') + 1));
  if (!ReadText(file, &text) || !kits::ParseKit(Utf8(file), text, &kit, &error))
    return Report(name, 1, {error.empty() ? "cannot read it" : error});
  // A kit for other runners gets its line too, with what it needs.
  KitRun k{kit, file, L"", L"", "", false};
  std::string why = Unsupported(kit, options, *setting, &k.host);
  if (!kit.RunsOn(options.runner) && (why.empty() || k.host))
    why = "its runners line leaves out " + options.runner;
  // The Windows folder's Temp is Windows' own: the runner lays out a folder
  // of its own in it, and takes nothing else there for its own.
  if (why.empty() && kit.inWindowsTemp &&
      GetFileAttributesW(Folder(WindowsTemp()).c_str()) == INVALID_FILE_ATTRIBUTES)
    why = "no Temp folder in the Windows folder";
  k.root = (kit.inWindowsTemp ? WindowsTemp() : options.work) + L"\\" + Wide(kit.name);
  k.kitFolder = Wide(kits::KitFolderUnder(kit, Utf8(k.root), '\\'));
  if (why.empty() && k.kitFolder.empty())
    why = "its folder would be shorter than the work folder's path";
  if (!why.empty()) return Report(kit.name, 2, {why});
  k.kitFolderName = Utf8(k.kitFolder.substr(k.root.size() + 1));
  std::replace(k.kitFolderName.begin(), k.kitFolderName.end(), '\\', '/');
  std::vector<std::string> problems, outcome;
  std::string unsupported;
  for (size_t phase = 0; phase < kit.phases.size() && unsupported.empty() && !Stopping; ++phase) {
    if (phase > 0) outcome.push_back("then");
    const std::string which =
        kit.phases.size() > 1 ? "run " + std::to_string(phase + 1) + ": " : "";
    for (const std::string &problem : RunPhase(k, phase, options, setting, &outcome, &unsupported))
      problems.push_back(which + problem);
  }
  const bool removed =
      (k.host ? RunLinux(options.work, {options.hostTool, "clear", LinuxPath(k.root)})
              : RemoveTree(k.root)) &&
      (!kit.inWindowsTemp || RemoveTree(Folder(k.root)));
  if (!removed) problems.push_back("cannot remove what it laid out in " + Utf8(k.root));
  if (!unsupported.empty() && removed) return Report(kit.name, 2, {unsupported});
  return Report(kit.name, problems.empty() ? 0 : 1, problems, outcome);
}

// Readies the work folder: made where it is missing, locked against a
// second runner, cleared of what a runner stopped there left. "" or what
// to do instead. *made says whether the runner made it.
std::string ReadyWork(const Options &options, HANDLE *lock, bool *made) {
  const std::string work = Utf8(options.work);
  const std::string what = ": give --work a folder on a disk you can write to, or none";
  const DWORD attributes = GetFileAttributesW(options.work.c_str());
  *made = attributes == INVALID_FILE_ATTRIBUTES;
  if (*made && !CreateDirectoryW(Extended(options.work).c_str(), nullptr))
    return "cannot make the work folder " + work + " (" + ErrorText(GetLastError()) + ")" + what;
  if (!*made && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return "the work folder " + work + " is a file" + what;
  const std::wstring lockPath = options.work + L"\\" + kLockName;
  const bool stopped = GetFileAttributesW(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!stopped && !EmptyFolder(options.work, false))
    return "the work folder " + work + " is not empty: give --work an empty folder, or none";
  *lock = CreateFileW(lockPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0,
                      nullptr);
  if (*lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
    return "another kit_runner uses the work folder " + work + ": give this one another --work";
  if (*lock == INVALID_HANDLE_VALUE)
    return "cannot write in the work folder " + work + " (" + ErrorText(GetLastError()) + ")" +
           what;
  // What a runner that was stopped left there: its kits' layouts.
  const auto remove = [&options](const std::wstring &entry) {
    return !options.hostTool.empty()
               ? RunLinux(options.work, {options.hostTool, "clear", LinuxPath(entry)})
               : RemoveTree(entry);
  };
  if (stopped && !ClearFolder(options.work, kLockName, remove))
    return "cannot clear what a stopped kit_runner left in " + work + ": empty it by hand";
  return "";
}

// The outcomes file, made anew, headed by the system and the installer.
std::string OpenOutcomes(const Options &options, const std::string &system) {
  if (options.outcomes.empty()) return "";
  Outcomes = CreateFileW(options.outcomes.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  if (Outcomes == INVALID_HANDLE_VALUE)
    return "cannot write the outcomes to " + Utf8(options.outcomes) + " (" +
           ErrorText(GetLastError()) + "): give --outcomes a file in a folder you can write to";
  std::uint64_t size = 0;
  std::string sha256 = "unread";
  Fingerprint(options.install, &size, &sha256);
  Record("# " + system + "\n# installer " + Utf8(options.install) + ", " + std::to_string(size) +
         " bytes, SHA-256 " + sha256 + "\n");
  return "";
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  SetConsoleOutputCP(CP_UTF8);
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &Out,
                  0, FALSE, DUPLICATE_SAME_ACCESS);
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Usage(error);
  if (options.help) return Usage("", 0);
  // Faults of the setup are told once, before any kit.
  if (!Readable(options.install))
    return Usage("no installer to run at " + Utf8(options.install) +
                 ": build it, or give --install the path of install.exe");
  if (!IsWindowsProgram(options.install))
    return Usage("the installer " + Utf8(options.install) +
                 " is not a Windows program: give --install the path of install.exe");
  for (const std::wstring &kits : options.kits) {
    if (GetFileAttributesW(kits.c_str()) == INVALID_FILE_ATTRIBUTES)
      return Usage("no kit or folder of kits at " + Utf8(kits));
    if (!options.work.empty() && Inside(options.work, kits))
      return Usage("the work folder lies inside the kits' folder " + Utf8(kits));
  }
  const std::vector<std::wstring> files = KitFiles(options.kits);
  if (files.empty()) return Usage("no kits in " + Utf8(options.kits.front()));
  if (options.work.empty()) options.work = FreshTempFolder();
  // A work folder the runner makes goes at the end; one given stays, empty.
  HANDLE lock = INVALID_HANDLE_VALUE;
  bool ownWork = false;
  error = ReadyWork(options, &lock, &ownWork);
  if (!error.empty()) return Usage(error);
  const auto release = [&] {
    CloseHandle(lock);
    DeleteFileW((options.work + L"\\" + kLockName).c_str());
    if (ownWork) RemoveTree(options.work);
  };
  Setting setting;
  setting.system = ReadSystem(options.work);
  setting.installerCodePage = InstallerCodePage(options.install);
  setting.linksWork = LinksWork(options.work);
  setting.errors = SystemErrorTexts();
  error = OpenOutcomes(options, Describe(setting.system, setting.installerCodePage));
  if (!error.empty()) {
    release();
    return Usage(error);
  }
  SetConsoleCtrlHandler(Stop, TRUE);
  int counts[3] = {0, 0, 0};
  for (const std::wstring &file : files) {
    if (Stopping) break;
    int result;
    try {
      result = RunKit(file, options, &setting);
    } catch (const std::exception &failure) {  // the runner's own, never a PASS
      result = Report(Utf8(file), 1, {std::string("the runner failed: ") + failure.what()});
    }
    ++counts[result];
  }
  release();
  const std::string count = std::to_string(counts[0]) + " passed, " + std::to_string(counts[1]) +
                            " failed, " + std::to_string(counts[2]) + " skipped";
  Record("# " + count + (Stopping ? ", then stopped by Ctrl-C\n" : "\n"));
  if (Outcomes != INVALID_HANDLE_VALUE) CloseHandle(Outcomes);
  Print(count);
  if (Stopping) {
    Print("kit_runner: stopped by Ctrl-C; the outcomes hold the kits that ran");
    return 2;
  }
  return counts[1] == 0 ? 0 : 1;
}
