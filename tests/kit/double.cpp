#include "tests/kit/double.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "tests/fake_platform.h"
#include "tests/run_installer.h"

namespace kits {

namespace {

const char kRoot[] = "C:\\";

std::string Windows(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string KitDir(const Kit &kit) { return kRoot + Windows(DoubleKitFolder(kit)); }

// A link's target as a path in the kit: relative to the link's folder.
std::string TargetInKit(const Entry &link) {
  std::vector<std::string> names;
  const size_t slash = link.path.rfind('/');
  std::string path =
      (slash == std::string::npos ? "" : link.path.substr(0, slash + 1)) + link.content;
  std::string name;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') {
      name += path[i];
      continue;
    }
    if (name == ".." && !names.empty() && names.back() != "..")
      names.pop_back();
    else if (!name.empty() && name != ".")
      names.push_back(name);
    name.clear();
  }
  std::string joined;
  for (const std::string &n : names) joined += (joined.empty() ? "" : "/") + n;
  return joined;
}

// A kit's path as the double's: "../" steps out of the kit's folder.
bool OnDouble(const Kit &kit, std::string path, std::string *full) {
  if (path.find('\\') != std::string::npos) return false;  // no Windows path can hold it
  std::string base = KitDir(kit);
  while (path.rfind("../", 0) == 0) {
    base = base.substr(0, base.rfind('\\'));
    if (base.size() < 3) base = kRoot;
    path = path.substr(3);
  }
  path = StagingName(path, std::to_string(fake::kProcessId));
  *full = path.empty() ? base : (base.back() == '\\' ? base : base + "\\") + Windows(path);
  return true;
}

bool LayEntry(const Kit &kit, const Entry &entry, std::string *error) {
  std::string path, target;
  if (!OnDouble(kit, entry.path, &path)) return *error = "no Windows path for " + entry.path, false;
  switch (entry.kind) {
    case kFile:
      // the double keeps no times
      fake::AddFile(path, ContentOf(entry.content), entry.readOnly,
                    FILE_ATTRIBUTE_ARCHIVE | entry.attributes);
      fake::Files()[path].staleListing = entry.stale;
      break;
    case kDirectory:
      fake::AddDirectory(path);
      break;
    case kFifo:
      fake::AddFile(path, "");
      fake::Files()[path].special = true;
      break;
    case kLink:  // a link to a folder, as a junction is
      if (!OnDouble(kit, TargetInKit(entry), &target) || !fake::Files().count(target) ||
          !fake::Files()[target].directory)
        return *error = "the double links folders only: " + entry.path, false;
      fake::AddFolderLink(path, target);
      break;
    case kHardLink:
      return *error = "the double has no hard links: " + entry.path, false;
  }
  return true;
}

int OpOf(const std::string &name) {
  for (int op = 0; op < fake::kOpCount; ++op)
    if (name == fake::kOpNames[op]) return op;
  return -1;
}

bool LayOnDouble(const Kit &kit, size_t phase, std::string *error) {
  for (const Entry &entry : kit.phases[phase].entries)
    if (!LayEntry(kit, entry, error)) return false;
  return true;
}

// An entry of the double as the verdict reads it; with `durable`, as a power
// cut would leave it, a file's data as of its last flush.
Node NodeOf(const fake::Node &file, bool durable = false) {
  Node node;
  node.kind = file.directory ? kDirectory : file.special ? kFifo : kFile;
  node.hash = node.kind == kFile ? HashOf(durable ? file.durable : file.content) : 0;
  node.readOnly = file.readOnly;
  node.attributes = file.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return node;
}

// What another process made (as it made it), wrote or removed (nothing)
// meanwhile, which counts as what stood there before the run.
using OthersDoing = std::map<std::string, std::optional<Node>>;

// The files the paths of a kit's writes named when the run began.
using StartIds = std::map<std::string, unsigned>;

// The actions of the kit that have not yet acted: their call never came,
// or they found nothing to act on. A kit whose action never acts tests
// nothing.
std::set<const Action *> Idle;

// Has each action done just before its call, and noted in *done.
bool SetActions(const Kit &kit, const StartIds *ids, OthersDoing *done, std::string *error) {
  std::map<std::pair<int, int>, std::vector<const Action *>> byCall;
  Idle.clear();
  for (const Action &action : kit.actions) {
    if (OpOf(action.op) < 0) return *error = "no call " + action.op, false;
    byCall[{OpOf(action.op), action.nth}].push_back(&action);
    Idle.insert(&action);
  }
  for (const auto &call : byCall) {
    const std::vector<const Action *> actions = call.second;
    fake::BeforeCall(
        static_cast<fake::Op>(call.first.first), call.first.second, [&kit, actions, ids, done] {
          std::string ignored, path;
          for (const Action *action : actions) {
            if (!OnDouble(kit, action->entry.path, &path)) continue;
            bool acted = fake::Files().count(path) != 0;
            if (action->kind == Action::kRemove) {
              fake::Files().erase(path);
              if (action->lingering) fake::Linger(path);
              (*done)[path] = std::nullopt;
            } else if (action->kind == Action::kWrite) {
              const unsigned id = ids->count(path) ? ids->at(path) : 0;
              fake::Rewrite(id, ContentOf(action->entry.content));
              acted = false;
              for (const auto &entry : fake::Files())
                if (id != 0 && entry.second.id == id) {
                  (*done)[path] = NodeOf(entry.second);
                  acted = true;
                }
            } else if (action->kind == Action::kHold) {
              fake::HoldFile(path, action->shareDelete, action->holdMs);
            } else if (LayEntry(kit, action->entry, &ignored) && fake::Files().count(path)) {
              (*done)[path] = NodeOf(fake::Files()[path]);
              acted = true;
            }
            if (acted) Idle.erase(action);
          }
        });
  }
  return true;
}

std::string PathInSnapshot(const std::string &path) {
  std::string relative = path.substr(3);
  for (char &c : relative)
    if (c == '\\') c = '/';
  return relative;
}

Snapshot SnapshotDouble(bool durable = false) {
  Snapshot snapshot;
  for (const auto &entry : fake::Files())
    if (entry.first.size() > 3)
      snapshot.emplace(PathInSnapshot(entry.first), NodeOf(entry.second, durable));
  return snapshot;
}

// Another process's doing is no doing of the run's: what it made, as it
// made it, or removed counts as what stood there before.
void CountAsBefore(const OthersDoing &done, Run *run) {
  for (const auto &doing : done) {
    const std::string name = PathInSnapshot(doing.first);
    if (!doing.second) {
      run->before.erase(name);
    } else {
      run->before[name] = *doing.second;
      run->changedByOthers.insert(name);
    }
  }
}

// A file another program holds is out of the run's reach: as it is now, it
// counts as what stood there before. At a cut, so does one it held before
// (the run's copy that it kept from removal, which the run removes at its
// end).
void CountHeldAsBefore(Run *run) {
  for (const std::string &path : fake::HeldFiles(run->cut)) {
    const std::string name = PathInSnapshot(path);
    auto now = run->after.find(name);
    if (now == run->after.end())
      run->before.erase(name);
    else
      run->before[name] = now->second;
  }
}

// Lays out the kit afresh, then runs each phase, calling `judge` on each
// run with its phase, and with `cuts` also on what the disk holds at each instant a power
// cut could strike; false with *error when the kit cannot be laid out here.
template <typename Judge>
bool Play(const Kit &kit, const Fail *extra, Judge judge, std::string *error, bool cuts = false) {
  std::string commandLine = "\"" + KitDir(kit) + "\\" + kit.program + "\"";
  for (const std::string &arg : kit.args) commandLine += " " + arg;
  if (kit.args.empty()) commandLine += " ";
  fake::Reset(KitDir(kit), commandLine);
  if (kit.caseSensitive) fake::MakeCaseSensitive(KitDir(kit));
  fake::SetCodePage(kit.codePage);
  fake::SetLongPaths(kit.longPaths);
  fake::SetVolume(kit.volume == "read-only" ? fake::kReadOnly
                  : kit.volume == "denied"  ? fake::kWritesDenied
                                            : fake::kWritable);
  std::vector<Fail> fails = kit.fails;
  if (extra != nullptr) fails.push_back(*extra);
  for (const Fail &fail : fails) {
    if (OpOf(fail.op) < 0) return *error = "no call " + fail.op, false;
    fake::FailCall(static_cast<fake::Op>(OpOf(fail.op)), fail.nth, ErrorCode(fail.error),
                   fail.count);
  }
  for (const std::string &mount : kit.mounts) {
    std::string path;
    if (!OnDouble(kit, mount, &path)) return *error = "no Windows path for " + mount, false;
    fake::AddVolume(path);
  }
  OthersDoing done;
  StartIds ids;
  if (!SetActions(kit, &ids, &done, error)) return false;
  for (size_t phase = 0; phase < kit.phases.size(); ++phase) {
    if (!LayOnDouble(kit, phase, error)) return false;
    for (const Action &action : kit.actions) {
      std::string path;
      if (action.kind == Action::kWrite && OnDouble(kit, action.entry.path, &path))
        ids[path] = fake::IdOf(path);
    }
    fake::StartIn(KitDir(kit));
    Run run;
    run.before = SnapshotDouble();
    const size_t boxes = fake::Boxes().size();
    int callsBefore[fake::kOpCount];
    for (int op = 0; op < fake::kOpCount; ++op)
      callsBefore[op] = fake::Calls(static_cast<fake::Op>(op));
    done.clear();
    const std::string which =
        kit.phases.size() > 1 ? "run " + std::to_string(phase + 1) + ": " : "";
    int cut = 0;
    const auto judgeCut = [&] {
      Run atCut;
      atCut.cut = true;
      atCut.before = run.before;
      atCut.after = SnapshotDouble(true);
      CountAsBefore(done, &atCut);
      CountHeldAsBefore(&atCut);
      judge(atCut, phase, which + "power cut " + std::to_string(++cut) + ": ");
    };
    // In a run of many units, the first changes and the end stand for all.
    int changes = 0;
    if (cuts)
      fake::BeforeEachChange([&] {
        if (++changes <= kCutsOfARun) judgeCut();
      });
    run.status = RunInstaller();
    fake::BeforeEachChange(nullptr);
    if (cuts) judgeCut();
    run.after = SnapshotDouble();
    run.handlesLeftOpen = fake::OpenHandles();
    CountAsBefore(done, &run);
    run.boxShown = fake::Boxes().size() > boxes;
    if (run.boxShown) {
      run.text = fake::AnsiToUtf8(fake::Boxes().back().text);
      run.caption = fake::AnsiToUtf8(fake::Boxes().back().caption);
      run.style = static_cast<int>(fake::Boxes().back().style);
      run.unflushedFolders = fake::Boxes().back().unflushedFolders;
    }
    // The calls of this run alone, as the Wine runner counts them.
    run.callsCounted = true;
    for (int op = 0; op < fake::kOpCount; ++op)
      run.calls[fake::kOpNames[op]] = fake::Calls(static_cast<fake::Op>(op)) - callsBefore[op];
    if (!cuts) judge(run, phase, which);
  }
  return true;
}

}  // namespace

std::string DoubleKitFolder(const Kit &kit) {
  if (kit.inWindowsTemp) return "Windows/Temp/" + kit.folder;
  return kit.folderLength > 0 ? std::string(kit.folderLength - 3, 'k') : kit.folder;
}

ErrorTexts DoubleErrorTexts() {
  return ErrorTextsOf([](std::uint32_t code) { return fake::SystemText(code); });
}

std::string DoubleLacks(const Kit &kit) {
  // Its links are junctions, to folders; its paths are Windows', its files
  // in memory.
  const char *const lacks[] = {"file-links", "hard-links", "backslash-names", "linux-files",
                               "many-units"};
  if (!kit.WrittenFor("double")) return "no outcome written for the double";
  for (const std::string &need : NeedsOf(kit))
    if (std::find(std::begin(lacks), std::end(lacks), need) != std::end(lacks))
      return NeedText(need);
  return "";
}

std::vector<std::string> RunOnDouble(const Kit &kit, std::vector<std::string> *outcome, int *cuts) {
  std::vector<std::string> problems;
  std::string error;
  const ErrorTexts errors = DoubleErrorTexts();
  const bool played = Play(
      kit, nullptr,
      [&](const Run &run, size_t phase, const std::string &which) {
        if (cuts != nullptr) ++*cuts;
        for (const std::string &problem :
             Judge(kit, phase, "double", DoubleKitFolder(kit), run, errors))
          problems.push_back(which + problem);
        if (outcome == nullptr) return;
        if (phase > 0) outcome->push_back("then");
        for (const std::string &line : OutcomeOf(DoubleKitFolder(kit), run, errors))
          outcome->push_back(line);
      },
      &error, cuts != nullptr);
  if (!played) problems.push_back(error);
  for (const Action *action : Idle)
    if (played && cuts == nullptr)
      problems.push_back("at " + action->op + " " + std::to_string(action->nth) + ": " +
                         action->entry.path + " never acted");
  return problems;
}

std::vector<std::string> RunFaultMatrix(const Kit &kit, int *runs, std::vector<bool> *called) {
  // Each call fails once as a failing device, as denied access, as a file
  // another program holds for a moment, as a full disk; and as a file held
  // for as long as its unit is being moved. A copy or a delete also fails
  // while it answers success.
  const Fail kinds[] = {{"", 0, "gen_failure", 1},
                        {"", 0, "access_denied", 1},
                        {"", 0, "sharing_violation", 1},
                        {"", 0, "disk_full", 1},
                        {"", 0, "sharing_violation", fake::kWhileRecord},
                        {"", 0, kDishonestCall, 1}};
  std::vector<std::string> problems;
  std::string error;
  int calls[fake::kOpCount] = {};
  // A kit with a failure or a race of its own is that case alone.
  if (!kit.fails.empty() || !kit.actions.empty()) return {};
  if (!Play(
          kit, nullptr, [](const Run &, size_t, const std::string &) {}, &error))
    return {error};
  if (fake::Log().size() > kMatrixCalls) return {};
  for (int op = 0; op < fake::kOpCount; ++op) {
    calls[op] = fake::Calls(static_cast<fake::Op>(op));
    if (calls[op] > 0) (*called)[op] = true;
  }
  const ErrorTexts errors = DoubleErrorTexts();
  for (int op = 0; op < fake::kOpCount; ++op) {
    for (int nth = 1; nth <= calls[op]; ++nth) {
      // In a kit of many units, the first calls and the last stand for all.
      if (nth > kFailedCallsOfAKind && nth < calls[op]) continue;
      for (Fail fail : kinds) {
        // Windows refuses a look at a file's attributes only while it is
        // being deleted: the listing of its folder grants the look.
        if (op == fake::kGetFileAttributes && fail.error == "access_denied") continue;
        if (fail.error == kDishonestCall && op != fake::kCopyFile && op != fake::kDeleteFile)
          continue;
        fail.op = fake::kOpNames[op];
        fail.nth = nth;
        const std::string which = fail.op + " call " + std::to_string(nth) + " fails with " +
                                  fail.error +
                                  (fail.count == fake::kWhileRecord ? " for good: " : ": ");
        Play(
            kit, &fail,
            [&](const Run &run, size_t phase, const std::string &during) {
              const Fault fault{fail.op, ErrorCode(fail.error), fake::RecordAtFailure()};
              for (const std::string &problem :
                   Judge(kit, phase, "double", DoubleKitFolder(kit), run, errors, &fault))
                problems.push_back(which + during + problem);
            },
            &error);
        ++*runs;
      }
    }
  }
  return problems;
}

}  // namespace kits
