// The kit runner's driver: its options, its setup, and each kit's runs,
// judged and reported, the same on every platform (runner.h).
#include "tests/kit/runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace runner {

namespace {

using kits::kFailed;
using kits::kPassed;
using kits::kUnsupported;
using kits::Result;

constexpr unsigned kDefaultTimeoutSeconds = 60;
constexpr unsigned kMaxTimeoutSeconds = 3600;
constexpr unsigned kMaxCrashes = 1000;
constexpr size_t kMaxDigits = 4;  // of a number an option takes
// Held open in the work folder while a runner uses it, and left by one
// that was stopped: what else stands there then is that runner's.
const char kLockName[] = "kit_runner.lock";

struct Options {
  std::string install, work, outcomes, runner;
  unsigned timeoutMs = kDefaultTimeoutSeconds * 1000;
  std::vector<std::string> kits;
  bool help = false;
  // Each kit's first run is made whole and timed, then so many times laid
  // out anew and killed at a random instant within that time, as a crash
  // would; the run after each kill must still come to the kit's status.
  unsigned crashes = 0;
};

// A stop (Ctrl-C) ends the run under way, and no kit after it runs.
volatile bool Stopping = false;

void Stop() {
  Stopping = true;
  EndRunNow();
}

// The outcomes file, written kit by kit, so that a stopped runner keeps
// what it saw.
std::ofstream Outcomes;

void Record(const std::string &lines) {
  if (Outcomes.is_open()) Outcomes << lines << std::flush;
}

// Says why the runner cannot go on (where there is a why) and how to run
// it; `status` is the exit status.
int Usage(const std::string &why, int status = 2) {
  if (!why.empty()) Print("kit_runner: " + why);
  Print("usage: kit_runner [--install PROGRAM] [--work FOLDER] [--outcomes FILE]");
  Print("                  [--timeout SECONDS] [--runner NAME] [--crash N] [KIT or FOLDER ...]");
  Print("Runs every kit (the folder kits beside it, or those given) with the installer");
  Print("beside it, and prints a line a kit; README.md beside it says more, KITS.md how a");
  Print("kit is written. --crash N kills each kit's run N times at a random instant, and");
  Print("runs it again each time (the crash trials). --help, -h or /? prints this.");
  return status;
}

// A whole number from 1 to `most`, which has at most kMaxDigits digits.
bool Count(const std::string &text, unsigned *count, unsigned most = kMaxCrashes) {
  if (text.empty() || text.size() > kMaxDigits ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *count = static_cast<unsigned>(std::stoul(text));
  return *count >= 1 && *count <= most;
}

// A whole number of seconds, within the runner's limits.
bool Seconds(const std::string &text, unsigned *ms) {
  unsigned seconds = 0;
  const bool taken = Count(text, &seconds, kMaxTimeoutSeconds);
  *ms = seconds * 1000;
  return taken;
}

std::string ParseOptions(const std::vector<std::string> &args, Options *options) {
  const std::vector<std::string> own = PlatformOptions();
  const char *const valuedOptions[] = {"--install",  "--work",    "--runner",
                                       "--outcomes", "--timeout", "--crash"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options->help = true;
      continue;
    }
    const bool platform = std::find(own.begin(), own.end(), arg) != own.end();
    const bool valued = platform || std::find(std::begin(valuedOptions), std::end(valuedOptions),
                                              arg) != std::end(valuedOptions);
    if (!valued && arg.rfind("-", 0) == 0) return "no option " + arg;
    if (valued && i + 1 >= args.size()) return "no value for " + arg;
    const std::string value = valued ? args[++i] : "";
    if (platform) {
      const std::string error = TakeOption(arg, value);
      if (!error.empty()) return error;
    } else if (arg == "--install") {
      options->install = FullPath(value);
    } else if (arg == "--work") {
      options->work = FullPath(value);
    } else if (arg == "--runner") {
      options->runner = value;
    } else if (arg == "--outcomes") {
      options->outcomes = FullPath(value);
    } else if (arg == "--crash") {
      if (!Count(value, &options->crashes))
        return "--crash takes a whole number of kills from 1 to " + std::to_string(kMaxCrashes) +
               ", not " + value;
    } else if (arg == "--timeout") {
      if (!Seconds(value, &options->timeoutMs))
        return "the timeout is a whole number of seconds from 1 to " +
               std::to_string(kMaxTimeoutSeconds) + ", not " + value;
    } else {
      options->kits.push_back(FullPath(arg));
    }
  }
  const std::string beside = ModuleFolder() + Separator();
  if (options->install.empty())
    options->install = beside + (Separator() == '\\' ? "install.exe" : "install");
  if (options->runner.empty()) options->runner = DefaultRunner();
  if (options->kits.empty()) options->kits.push_back(beside + "kits");
  const std::vector<std::string> runners = Runners();
  if (std::find(runners.begin(), runners.end(), options->runner) == runners.end()) {
    std::string names;
    for (const std::string &name : runners) names += (names.empty() ? "" : ", ") + name;
    return "no runner " + options->runner + ": " + names;
  }
  return "";
}

// Whether every name the kit gives is ASCII, which every code page spells.
bool AsciiNames(const kits::Kit &kit) {
  std::string names = kit.folder + kit.program;
  for (const std::string &arg : kit.args) names += arg;
  for (const kits::Phase &phase : kit.phases)
    for (const kits::Entry &entry : phase.entries) names += entry.path;
  return std::all_of(names.begin(), names.end(), [](char c) { return (c & 0x80) == 0; });
}

// The need of the kit that this runner lacks, or "".
std::string Lacks(const kits::Kit &kit, const std::string &runner, const Setting &setting) {
  if (!kit.WrittenFor(runner)) return "no outcome written for " + runner;
  for (const std::string &need : kits::NeedsOf(kit))
    if (!Meets(need, setting)) return kits::NeedText(need);
  if (kit.codePage != setting.installerCodePage && !AsciiNames(kit))
    return "for code page " + std::to_string(kit.codePage) + "; the installer runs in " +
           std::to_string(setting.installerCodePage);
  // The Windows folder's Temp is Windows' own: the runner lays out a folder
  // of its own in it, and takes nothing else there for its own.
  if (kit.inWindowsTemp && WindowsTemp().empty()) return "no Temp folder in a Windows folder";
  return Unsupported(kit, setting);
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
  const Options &options;
  const Setting &setting;
  std::string root, kitFolder;
  std::string kitFolderName;  // as the snapshots name it
};

// Entries laid out under staging names take the run's process id, and
// their own names back after it.
bool Plant(const std::vector<std::string> &standIns, unsigned long processId, bool back) {
  const std::string from = kits::kStagingStandIn, to = "~kalvo-" + std::to_string(processId);
  bool all = true;
  for (const std::string &path : standIns) {
    const size_t at = path.rfind(from);
    const std::string planted = path.substr(0, at) + to + path.substr(at + from.size());
    all = (back ? Rename(planted, path) : Rename(path, planted)) && all;
  }
  return all;
}

// How a run is made: killed so long after its start, or again over what a
// killed one left; whether it was killed, and how long it took.
struct Crash {
  unsigned killAfterMs = 0;
  bool again = false;
  bool killed = false;
  unsigned tookMs = 0;
};

// Runs phase `phase` of the kit; its problems, and its outcome in *outcome.
// *unsupported says why the run could not be made here.
std::vector<std::string> RunPhase(const KitRun &k, size_t phase, std::vector<std::string> *outcome,
                                  std::string *unsupported, Crash *crash) {
  std::string error;
  if (!crash->again && !LayOut(k.kit, phase, k.root, k.kitFolder, &error)) return {error};
  const std::string program =
      k.kitFolder.substr(0, k.kitFolder.rfind(Separator()) + 1) + k.kit.program;
  if (phase == 0 && !crash->again && !CopyProgram(k.options.install, program))
    return {"cannot put the installer beside the kit"};
  Shown shown;
  kits::Run &run = shown.run;
  if (!TakeSnapshot(k.root, &run.before)) return {"cannot read the kit back before the run"};
  BeforeRun();
  Launch launch;
  launch.program = program;
  launch.args = k.kit.args;
  launch.env = k.kit.env;
  launch.folder = k.kitFolder;
  launch.holdMs = HoldMs(k.kit);
  launch.timeoutMs = k.options.timeoutMs;
  launch.killAfterMs = crash->killAfterMs;
  const std::vector<std::string> standIns = StandIns(k.kitFolder);
  const auto start = std::chrono::steady_clock::now();
  if (!RunInstaller(
          launch, [&](unsigned long id) { return Plant(standIns, id, false); }, &shown, &error)) {
    *unsupported = shown.cannotHere;
    return {"cannot start the installer (" + error + ")"};
  }
  crash->tookMs = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
  crash->killed = shown.killed;
  Plant(standIns, shown.processId, true);
  if (Stopping) shown.endedBecause = "Ctrl-C stopped the runner";
  AfterRun(&shown);
  std::vector<std::string> problems = shown.problems;
  // A run the runner ended is judged by what it left, not by its kill.
  const bool ended = !shown.endedBecause.empty();
  if (ended) problems.push_back("the runner ended the run: " + shown.endedBecause);
  run.cut = ended || shown.killed;
  run.afterKill = crash->again;
  const std::string status = "status " + std::to_string(run.status) + " ";
  const std::vector<std::string> expected = k.kit.ExpectedOn(phase, k.options.runner).outcome;
  if (crash->again && std::none_of(expected.begin(), expected.end(), [&](const std::string &line) {
        return line.rfind(status, 0) == 0;
      }))
    problems.push_back(status + "after the kill, where the kit's outcome says otherwise");
  if (!TakeSnapshot(k.root, &run.after))
    problems.push_back("cannot read the kit back after the run");
  for (const std::string &problem :
       kits::Judge(k.kit, phase, k.options.runner, k.kitFolderName, run, k.setting.errors))
    problems.push_back(problem);
  const std::vector<std::string> lines = kits::OutcomeOf(k.kitFolderName, run, k.setting.errors);
  if (!run.cut && !crash->again) outcome->insert(outcome->end(), lines.begin(), lines.end());
  return problems;
}

// Prints a kit's line and, for a run, what failed, and records it in the
// outcomes with what its runs came to.
Result Report(const std::string &name, Result result, const std::vector<std::string> &why,
              const std::vector<std::string> &outcome = {}) {
  const bool unsupported = result == kUnsupported;
  const std::string line = kits::ResultLine(name, result, unsupported ? why.front() : "");
  Print(line);
  std::string lines = "# " + line + "\n";
  for (const std::string &problem : unsupported ? std::vector<std::string>() : why) {
    Print("      " + problem);
    lines += "#   " + problem + "\n";
  }
  for (const std::string &text : outcome) lines += text + "\n";
  Record(lines);
  return result;
}

// Lays the kit's first run out anew, kills it at a random instant within
// `wholeMs`, and where the kill came before its end, runs it again; the
// outcome says when it struck.
void Crashes(const KitRun &k, unsigned wholeMs, std::vector<std::string> *problems,
             std::vector<std::string> *outcome) {
  static std::mt19937 random{std::random_device()()};
  Crash crash;
  crash.killAfterMs = 1 + static_cast<unsigned>(random() % (wholeMs + 1));
  std::vector<std::string> ignored;
  std::string unsupported;
  const std::string when = "killed at " + std::to_string(crash.killAfterMs) + " ms: ";
  for (const std::string &problem : RunPhase(k, 0, &ignored, &unsupported, &crash))
    problems->push_back(when + problem);
  outcome->push_back("killed at " + std::to_string(crash.killAfterMs) + " of " +
                     std::to_string(wholeMs) + " ms" + (crash.killed ? "" : ", after its end"));
  if (!crash.killed) return;
  crash = Crash();
  crash.again = true;
  for (const std::string &problem : RunPhase(k, 0, &ignored, &unsupported, &crash))
    problems->push_back("the run after the kill: " + problem);
}

Result RunKit(const std::string &file, const Options &options, const Setting &setting) {
  kits::Kit kit;
  std::string text, error;
  const std::string name = file.substr(file.rfind(Separator()) + 1);
  if (!kits::ReadBytes(file, &text) || !kits::ParseKit(file, text, &kit, &error))
    return Report(name, kFailed, {error.empty() ? "cannot read it" : error});
  // A kit this runner cannot run gets its line too, with what it needs.
  KitRun k{kit, options, setting, "", "", ""};
  std::string why = Lacks(kit, options.runner, setting);
  const std::string sep(1, Separator());
  k.root = (kit.inWindowsTemp ? WindowsTemp() : options.work) + sep + kit.name;
  k.kitFolder = kits::KitFolderUnder(kit, k.root, Separator());
  if (why.empty() && k.kitFolder.empty())
    why = "its folder would be shorter than the work folder's path";
  if (!why.empty()) return Report(kit.name, kUnsupported, {why});
  k.kitFolderName = k.kitFolder.substr(k.root.size() + 1);
  std::replace(k.kitFolderName.begin(), k.kitFolderName.end(), Separator(), '/');
  std::vector<std::string> problems, outcome;
  std::string unsupported;
  for (size_t phase = 0; phase < kit.phases.size() && unsupported.empty() && !Stopping; ++phase) {
    if (phase > 0) outcome.push_back("then");
    const std::string which =
        kit.phases.size() > 1 ? "run " + std::to_string(phase + 1) + ": " : "";
    Crash whole;
    for (const std::string &problem : RunPhase(k, phase, &outcome, &unsupported, &whole))
      problems.push_back(which + problem);
    if (options.crashes > 0) {
      for (unsigned trial = 0; trial < options.crashes && RemoveTree(k.root) && !Stopping; ++trial)
        Crashes(k, whole.tookMs, &problems, &outcome);
      break;
    }
  }
  const bool removed = RemoveTree(k.root) && (!kit.inWindowsTemp || RemoveTree(WindowsTemp()));
  if (!removed) problems.push_back("cannot remove what it laid out in " + k.root);
  if (!unsupported.empty() && removed) return Report(kit.name, kUnsupported, {unsupported});
  return Report(kit.name, problems.empty() ? kPassed : kFailed, problems, outcome);
}

// Readies the work folder: made where it is missing, locked against a
// second runner, cleared of what a runner stopped there left. "" or what
// to do instead. *made says whether the runner made it.
std::string ReadyWork(const Options &options, bool *made) {
  const std::string &work = options.work;
  const std::string what = ": give --work a folder on a disk you can write to, or none";
  *made = !Exists(work);
  std::error_code failed;
  if (*made && !std::filesystem::create_directory(PathOf(work), failed))
    return "cannot make the work folder " + work + " (" + failed.message() + ")" + what;
  if (!IsFolder(work)) return "the work folder " + work + " is a file" + what;
  const std::string lock = work + Separator() + kLockName;
  const bool stopped = Exists(lock);
  if (!stopped && !EmptyFolder(work))
    return "the work folder " + work + " is not empty: give --work an empty folder, or none";
  bool busy = false;
  const std::string error = Lock(lock, &busy);
  if (busy)
    return "another kit_runner uses the work folder " + work + ": give this one another --work";
  if (!error.empty()) return "cannot write in the work folder " + work + " (" + error + ")" + what;
  // What a runner that was stopped left there: its kits' layouts.
  if (stopped && !ClearFolder(work, kLockName))
    return "cannot clear what a stopped kit_runner left in " + work + ": empty it by hand";
  return "";
}

// The outcomes file, made anew, headed by the system and the installer.
std::string StartOutcomes(const Options &options, const std::string &system,
                          const std::string &installer) {
  if (options.outcomes.empty()) return "";
  Outcomes.open(PathOf(options.outcomes), std::ios::binary | std::ios::trunc);
  if (!Outcomes)
    return "cannot write the outcomes to " + options.outcomes + " (" + strerror(errno) +
           "): give --outcomes a file in a folder you can write to";
  Record("# " + system + "\n# installer " + options.install + ", " +
         std::to_string(installer.size()) + " bytes, SHA-256 " + Sha256(installer) + "\n");
  return "";
}

}  // namespace

int RunKits(const std::vector<std::string> &args) {
  Options options;
  std::string error = ParseOptions(args, &options);
  if (!error.empty()) return Usage(error);
  if (options.help) return Usage("", 0);
  // Faults of the setup are told once, before any kit.
  std::string installer;
  if (!kits::ReadBytes(options.install, &installer))
    return Usage("no installer to run at " + options.install +
                 ": build it, or give --install the path of the installer");
  if (!IsProgram(installer))
    return Usage("the installer " + options.install +
                 " is not a program of this system: give --install the path of the installer");
  for (const std::string &kits : options.kits) {
    if (!Exists(kits)) return Usage("no kit or folder of kits at " + kits);
    if (!options.work.empty() && Inside(options.work, kits))
      return Usage("the work folder lies inside the kits' folder " + kits);
  }
  const std::vector<std::string> files = kits::KitFiles(options.kits);
  if (files.empty()) return Usage("no kits in " + options.kits.front());
  if (options.work.empty()) options.work = FreshTempFolder();
  // A work folder the runner makes goes at the end; one given stays, empty.
  bool ownWork = false;
  error = ReadyWork(options, &ownWork);
  if (!error.empty()) return Usage(error);
  const auto release = [&] {
    Unlock(options.work + Separator() + kLockName);
    if (ownWork) RemoveTree(options.work);
  };
  const Setting setting = ReadSetting(options.install, options.work);
  error = StartOutcomes(options, setting.system, installer);
  if (!error.empty()) {
    release();
    return Usage(error);
  }
  OnStop(Stop);
  int counts[3] = {0, 0, 0};
  for (const std::string &file : files) {
    if (Stopping) break;
    Result result;
    try {
      result = RunKit(file, options, setting);
    } catch (const std::exception &failure) {  // the runner's own, never a PASS
      result = Report(file, kFailed, {std::string("the runner failed: ") + failure.what()});
    }
    ++counts[result];
  }
  release();
  const std::string count = kits::CountLine(counts);
  Record("# " + count + (Stopping ? ", then stopped by Ctrl-C\n" : "\n"));
  Outcomes.close();
  Print(count);
  if (Stopping) {
    Print("kit_runner: stopped by Ctrl-C; the outcomes hold the kits that ran");
    return 2;
  }
  return counts[kFailed] == 0 ? 0 : 1;
}

}  // namespace runner
