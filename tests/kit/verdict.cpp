#include "tests/kit/verdict.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "install/texts.h"
#include "platform/win32_api.h"
#include "tests/box_lines.h"
#include "tests/kit/fold.h"

namespace kits {

namespace {

// The program's texts by their keys' names.
const std::map<std::string, std::string> &Texts() {
  static const std::map<std::string, std::string> texts = [] {
    std::map<std::string, std::string> all;
    for (int key = 0; key < kTextCount; ++key)
      all[KeyNameOf(static_cast<TextKey>(key))] = TextOf(static_cast<TextKey>(key));
    return all;
  }();
  return texts;
}

std::string Text(const std::string &key) {
  auto it = Texts().find(key);
  return it == Texts().end() ? "<no text " + key + ">" : it->second;
}

// The key of one of the program's texts, empty for any other text.
std::string KeyOf(const std::string &text) {
  for (const auto &entry : Texts())
    if (entry.second == text) return entry.first;
  return "";
}

std::string Counted(const std::string &key, size_t count) { return WithCount(Text(key), count); }

std::string LeftLine(size_t count) { return Counted(count == 1 ? "left_one" : "left_many", count); }

// What the box says for a unit left for an error: the platform's text, or
// the number where it has none.
std::string ErrorText(std::uint32_t code, const ErrorTexts &errors) {
  auto it = errors.find(code);
  return it != errors.end() ? it->second : Counted("system_error", code);
}

// A reason's key for the outcome: a text key, or the error code's name.
std::string ReasonKey(const std::string &shown, const ErrorTexts &errors) {
  const std::string key = KeyOf(shown);
  if (!key.empty()) return key;
  for (const auto &code : ErrorCodes())
    if (ErrorText(code.second, errors) == shown) return "error:" + code.first;
  return "error:?";
}

bool EndsWithUnitExtension(const std::string &name) {
  return name.size() >= 4 && FoldName(name.substr(name.size() - 4)) == ".DCU";
}

bool Same(const Node &a, const Node &b) {
  return a.kind == b.kind && a.hash == b.hash && a.readOnly == b.readOnly && a.target == b.target &&
         a.attributes == b.attributes && (a.mtime == 0 || b.mtime == 0 || a.mtime == b.mtime);
}

// The name of an entry right inside `folder`, empty for any other path.
std::string ChildName(const std::string &path, const std::string &folder) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/')
    return "";
  const std::string name = path.substr(folder.size() + 1);
  return name.find('/') == std::string::npos ? name : "";
}

// The entries right in `folder` by their folded names, the first of each.
std::map<std::string, const Node *> ByFoldedName(const Snapshot &tree, const std::string &folder) {
  std::map<std::string, const Node *> entries;
  for (auto it = tree.lower_bound(folder + "/");
       it != tree.end() && it->first.compare(0, folder.size() + 1, folder + "/") == 0; ++it) {
    const std::string name = ChildName(it->first, folder);
    if (!name.empty()) entries.emplace(FoldName(name), &it->second);
  }
  return entries;
}

// The box's text without its line of the copies that stood still in LIB,
// whose names go to *staging.
std::string MainText(const std::string &text, std::vector<std::string> *staging) {
  const std::string mark = "\n" + Text("staging_left") + " ";
  const size_t at = text.find(mark), end = text.find('\n', at + 1);
  if (at == std::string::npos) return text;
  std::string names = text.substr(at + mark.size(), end - at - mark.size());
  names.pop_back();  // the full stop
  for (size_t from = 0, comma = 0; comma != std::string::npos; from = comma + 2)
    staging->push_back(names.substr(from, (comma = names.find(", ", from)) - from));
  return text.substr(0, at) + (end == std::string::npos ? "" : text.substr(end));
}

// A verdict's problems, each one line.
struct Problems : std::vector<std::string> {
  void Add(const std::string &problem) { push_back(problem); }
};

// The units a box names, each with the reason it shows.
std::vector<std::pair<std::string, std::string>> NamedInBox(const std::vector<std::string> &lines) {
  std::vector<std::pair<std::string, std::string>> named;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(": ");
    if (colon != std::string::npos)
      named.push_back({lines[i].substr(0, colon), lines[i].substr(colon + 2)});
  }
  return named;
}

// Where each file of the kit's folder ended: moved (whole in LIB; fresh
// where its copy is not what stood there before) or left (a unit by its
// name, or one the box names).
struct Fates {
  std::set<std::string> moved, left, movedFolded, fresh;
};

Fates FatesOf(const std::string &kitFolder, const Run &run, const std::vector<std::string> &lines,
              Problems *p, bool readOnlyExplained = false) {
  Fates fates;
  std::set<std::string> named;
  for (const auto &unit : NamedInBox(lines)) named.insert(unit.first);
  const auto inLib = ByFoldedName(run.after, kitFolder + "/LIB");
  const auto wasInLib = ByFoldedName(run.before, kitFolder + "/LIB");
  for (const auto &entry : run.before) {
    const std::string name = ChildName(entry.first, kitFolder);
    const Node &unit = entry.second;
    if (name.empty() || name == "LIB" || unit.kind == kDirectory || unit.toFolder) continue;
    // Under its name, or under one Windows takes for it.
    auto copy = inLib.find(FoldName(name));
    // A pipe goes as it is, by its rename, and nothing is read from it.
    const bool whole = copy != inLib.end() && ((copy->second->kind == kFile && unit.kind != kFifo &&
                                                (unit.kind != kLink || !unit.target.empty()) &&
                                                copy->second->hash == unit.hash) ||
                                               (copy->second->kind == kFifo && unit.kind == kFifo));
    auto now = run.after.find(entry.first);
    const bool stayed = now != run.after.end() && Same(now->second, unit);
    if (!whole && !stayed) p->Add(name + " was lost");
    if (now != run.after.end() && !stayed) p->Add(name + " was changed in the kit");
    auto was = whole ? wasInLib.find(copy->first) : wasInLib.end();
    const bool fresh = whole && (was == wasInLib.end() || !Same(*was->second, *copy->second));
    // A unit that stayed, its copy in LIB as it was, is left when named.
    if (whole && (fresh || !stayed || !named.count(name))) {
      fates.moved.insert(name);
      fates.movedFolded.insert(FoldName(name));
      if (fresh) fates.fresh.insert(name);
      const Node &moved = *copy->second;
      // A unit renamed read-only is made writable in a step of its own,
      // which a cut can forestall and a failure can refuse.
      if (moved.readOnly && !(run.cut && unit.readOnly) && !readOnlyExplained)
        p->Add("the copy of " + name + " in LIB is read-only");
      if (moved.attributes != unit.attributes)
        p->Add("the copy of " + name + " in LIB lost its attributes");
      if (unit.kind == kFile && unit.mtime != 0 && moved.mtime != unit.mtime)
        p->Add("the copy of " + name + " in LIB lost its last-write time");
    } else if (EndsWithUnitExtension(name) || named.count(name)) {
      fates.left.insert(name);
    }
  }
  return fates;
}

bool MovedUnder(const Fates &fates, const std::string &name) {
  return fates.movedFolded.count(FoldName(name)) != 0;
}

// Everything but the kit's own files is as it was, LIB's units replaced by
// those moved; nothing is new but LIB and the units in it.
void ExpectNothingElseChanged(const std::string &kitFolder, const Run &run, const Fates &fates,
                              const std::vector<std::string> &staging, Problems *p) {
  const std::string lib = kitFolder + "/LIB";
  for (const auto &entry : run.before) {
    const std::string name = ChildName(entry.first, kitFolder);
    if (!name.empty() && name != "LIB" && entry.second.kind != kDirectory && !entry.second.toFolder)
      continue;
    const std::string inLib = ChildName(entry.first, lib);
    if (!inLib.empty() && MovedUnder(fates, inLib)) continue;
    auto now = run.after.find(entry.first);
    if (now == run.after.end())
      p->Add(entry.first + " was removed");
    else if (!Same(now->second, entry.second))
      p->Add(entry.first + " was changed");
  }
  int cutShort = 0;
  for (const auto &entry : run.after) {
    if (run.before.count(entry.first)) continue;
    const std::string inLib = ChildName(entry.first, lib);
    if (entry.first == lib) {
      // LIB is made before the kit's folder is entered again, which can fail.
      if (run.status == 2 && KeyOf(run.text) != "return_failed")
        p->Add("LIB was made, but nothing was installed");
    } else if (!inLib.empty() && MovedUnder(fates, inLib)) {
    } else if (std::find(staging.begin(), staging.end(), inLib) != staging.end()) {
      // a copy of the run's own that stood still, named in the box
    } else if (run.cut && run.changedByOthers.count(kitFolder + "/" + inLib)) {
      // the copy of a unit that was written after the copy took its name,
      // which the run, uncut, copies again
    } else if (run.cut &&
               (inLib.rfind("~kalvo-", 0) == 0 ||
                ChildName(entry.first, kitFolder).rfind("~kalvo-", 0) == 0) &&
               ++cutShort == 1) {
      // one copy the run was making, in LIB (the kit, where LIB is the kit)
    } else {
      p->Add("new: " + entry.first);
    }
  }
}

// The box lists the units left truthfully: their count, at most five of
// them, none that moved, the count of the rest and a closing line.
void ExpectTruthfulList(const std::string &text, const Fates &fates, Problems *p) {
  const std::vector<std::string> lines = Lines(text);
  const size_t left = fates.left.size();
  if (lines.empty() || lines[0] != LeftLine(left))
    return p->Add("first line '" + (lines.empty() ? "" : lines[0]) + "', expected '" +
                  LeftLine(left) + "'");
  const size_t shown = std::min<size_t>(left, 5);
  if (lines.size() != shown + (left > 5 ? 3 : 2) || NamedInBox(lines).size() != shown)
    return p->Add("a box that does not list the units left: " + text);
  if (left > 5 && lines[shown + 1] != Counted("more_left", left - 5))
    p->Add("line '" + lines[shown + 1] + "' does not count the " + std::to_string(left - 5) +
           " more");
  if (KeyOf(lines.back()).rfind("remedy_", 0) != 0) p->Add("closing line '" + lines.back() + "'");
  for (const auto &unit : NamedInBox(lines))
    if (fates.moved.count(unit.first)) p->Add(unit.first + " is named, but it is in LIB");
}

// The first of each group of kit files whose names Windows folds alike,
// by each of its names; which of them moves follows the search's order.
std::map<std::string, std::string> FoldedAlike(const std::string &kitFolder, const Run &run) {
  std::map<std::string, std::vector<std::string>> byFold;
  for (const auto &entry : run.before) {
    const std::string name = ChildName(entry.first, kitFolder);
    if (!name.empty()) byFold[FoldName(name)].push_back(name);
  }
  std::map<std::string, std::string> first;
  for (const auto &group : byFold)
    for (const std::string &name : group.second)
      if (group.second.size() > 1) first[name] = group.second.front();
  return first;
}

// A name as the outcome gives it.
std::string OutcomeName(const std::string &name, const std::map<std::string, std::string> &alike) {
  auto it = alike.find(name);
  return it == alike.end() ? KitWord(name) : "one of " + KitWord(it->second);
}

// With a call made to fail, a unit may also be left for that failure: the
// unit being moved when it failed, for the error it failed with, or for a
// copy not whole when the copy answered success short; every unit for a
// missing path, or for what kept LIB from being made, when LIB is no
// folder; every unit for access denied when the volume could not say whether
// it can be written; and any with the number for its text when the text
// could not be had.
bool FaultExplains(const Fault &fault, const std::string &name, const std::string &reason,
                   const std::vector<std::string> &layoutKeys, const Run &run,
                   const std::string &lib, const ErrorTexts &errors) {
  // The box shows a long name cut, with a mark of the cut.
  const std::string cut = "...";
  const bool atFailure =
      name == fault.unitAtFailure ||
      (name.size() > cut.size() && name.compare(name.size() - cut.size(), cut.size(), cut) == 0 &&
       fault.unitAtFailure.rfind(name.substr(0, name.size() - cut.size()), 0) == 0);
  if (atFailure && fault.error == kDishonestCode && reason == Text("reason_copy_not_whole"))
    return true;
  // A look at a staging name that fails counts the name as taken.
  if (fault.op == "GetFileAttributesA" && reason == Text("reason_no_staging_name")) return true;
  std::vector<std::uint32_t> codes;
  if (atFailure) codes.push_back(fault.error);
  auto libNow = run.after.find(lib);
  if (libNow == run.after.end()) codes.push_back(ErrorCode("path_not_found"));
  if ((libNow == run.after.end() || libNow->second.kind != kDirectory) &&
      fault.op == "CreateDirectoryA")
    codes.push_back(fault.error);
  if (fault.op == "GetVolumeInformationA") codes.push_back(ErrorCode("access_denied"));
  // A unit whose attribute could not be cleared stays read-only in LIB,
  // which its next version cannot replace.
  if (fault.op == "SetFileAttributesA") codes.push_back(ErrorCode("access_denied"));
  for (const std::string &key : layoutKeys)
    if (key.rfind("error:", 0) == 0) codes.push_back(ErrorCode(key.substr(6)));
  for (std::uint32_t code : codes)
    if (reason == ErrorText(code, errors) ||
        (fault.op == "FormatMessageA" && reason == Counted("system_error", code)))
      return true;
  return false;
}

// Under a fault, each unit named is named for the reason the kit's outcome
// gives it, or for one the failure explains.
void ExpectExplainedReasons(const std::vector<std::string> &outcome,
                            const std::vector<std::string> &lines, const std::string &kitFolder,
                            const Run &run, const ErrorTexts &errors, const Fault &fault,
                            Problems *p) {
  const auto alike = FoldedAlike(kitFolder, run);
  for (const auto &unit : NamedInBox(lines)) {
    const std::string key = ReasonKey(unit.second, errors);
    const std::string prefix = "named " + OutcomeName(unit.first, alike) + " ";
    // The reasons the kit gives it: its own, or those of many units left.
    std::vector<std::string> layoutKeys;
    for (const std::string &line : outcome) {
      if (line.rfind(prefix, 0) == 0) layoutKeys.push_back(line.substr(prefix.size()));
      if (line.rfind("left ", 0) != 0) continue;
      std::istringstream words(line.substr(5));
      size_t count;
      words >> count;
      for (std::string reason; words >> reason;) layoutKeys.push_back(reason);
    }
    if (std::find(layoutKeys.begin(), layoutKeys.end(), key) == layoutKeys.end() &&
        !FaultExplains(fault, unit.first, unit.second, layoutKeys, run, kitFolder + "/LIB", errors))
      p->Add(unit.first + ": '" + unit.second +
             "' is explained neither by the kit nor by the failure");
  }
}

// The outcome of a run whose box says `text` (its line of copies that
// stood still aside: `staging` of them), its files' fates known.
std::vector<std::string> OutcomeFrom(const std::string &kitFolder, const Run &run,
                                     const std::string &text, const Fates &fates, size_t staging,
                                     const ErrorTexts &errors) {
  const std::vector<std::string> lines = Lines(text);
  const auto alike = FoldedAlike(kitFolder, run);
  const std::string key = KeyOf(text);
  std::vector<std::string> outcome = {"status " + std::to_string(run.status)};
  if (!lines.empty()) outcome[0] += " " + (key.empty() ? KeyOf(lines.back()) : key);
  std::vector<std::string> named;
  std::set<std::string> reasons;
  if (key.empty())
    for (const auto &unit : NamedInBox(lines)) {
      const std::string reason = ReasonKey(unit.second, errors);
      named.push_back("named " + OutcomeName(unit.first, alike) + " " + reason);
      reasons.insert(reason);
    }
  std::sort(named.begin(), named.end());
  std::string left = "left " + std::to_string(fates.left.size());
  for (const std::string &reason : reasons) left += " " + reason;
  if (fates.left.size() <= 5)
    outcome.insert(outcome.end(), named.begin(), named.end());
  else
    outcome.push_back(left);
  std::string moved = "moved";
  for (const std::string &name : fates.moved)
    if (!EndsWithUnitExtension(name)) moved += " " + OutcomeName(name, alike);
  if (moved != "moved") outcome.push_back(moved);
  if (staging > 0) outcome.push_back("leftover " + std::to_string(staging));
  return outcome;
}

}  // namespace

// The standard library's: within one runner, before and after a run, the
// same bytes hash the same, whatever the runner's word size.
std::uint64_t HashOf(const std::string &bytes) { return std::hash<std::string>()(bytes); }

std::vector<std::string> Judge(const Kit &kit, size_t phase, const std::string &runner,
                               const std::string &kitFolder, const Run &run,
                               const ErrorTexts &errors, const Fault *fault) {
  Problems p;
  const std::string lib = kitFolder + "/LIB";
  std::vector<std::string> staging;
  const std::string text = MainText(run.text, &staging);
  const std::vector<std::string> lines = run.boxShown ? Lines(text) : std::vector<std::string>();
  const Fates fates =
      FatesOf(kitFolder, run, lines, &p, fault != nullptr && fault->op == "SetFileAttributesA");
  ExpectNothingElseChanged(kitFolder, run, fates, staging, &p);
  if (run.cut) return p;
  if (run.handlesLeftOpen > 0)
    p.Add(std::to_string(run.handlesLeftOpen) + " handles were left open");
  // The box tells of moves a power cut cannot take back, but where the run
  // was refused a folder's open or flush.
  const bool flushRefused =
      fault != nullptr && (fault->op == "CreateFileA" || fault->op == "FlushFileBuffers");
  if (run.boxShown && run.status != 2 && run.unflushedFolders > 0 && !flushRefused)
    p.Add("the box was shown before the new names of " + std::to_string(run.unflushedFolders) +
          " folders were flushed");

  const unsigned icons[] = {0, MB_ICONWARNING, MB_ICONERROR};
  if (run.style >= 0 && run.status >= 0 && run.status <= 2 &&
      (static_cast<unsigned>(run.style) & 0xF0) != icons[run.status])
    p.Add("box style " + std::to_string(run.style) + " for status " + std::to_string(run.status));
  // What the status promises of the files, box or no box.
  if (run.status == 0) {
    for (const std::string &name : fates.left) p.Add("status 0, but " + name + " is not in LIB");
  }
  if (run.status == 2)
    for (const std::string &name : fates.fresh) p.Add("status 2, but " + name + " moved");
  if (run.status < 0 || run.status > 2) p.Add("exit status " + std::to_string(run.status));
  if (!run.boxShown) {
    if (fault == nullptr || fault->op != "MessageBoxA") p.Add("no box was shown");
    return p;
  }
  if (run.status == 0 && text != Text("installed")) p.Add("status 0 with '" + run.text + "'");
  if (run.status == 1 && text != Text("search_broken")) ExpectTruthfulList(text, fates, &p);
  const std::set<std::string> notInstalled = {"no_work_dir", "work_dir_not_exact", "not_in_kit",
                                              "return_failed"};
  if (run.status == 2 && !notInstalled.count(KeyOf(text)))
    p.Add("status 2 with '" + run.text + "'");

  const Expect expect = kit.ExpectedOn(phase, runner);
  if (fault != nullptr) {
    ExpectExplainedReasons(expect.outcome, lines, kitFolder, run, errors, *fault, &p);
    return p;
  }
  // The lines of an outcome in any order.
  std::vector<std::string> outcome =
      OutcomeFrom(kitFolder, run, text, fates, staging.size(), errors);
  std::vector<std::string> kits = expect.outcome;
  std::sort(outcome.begin(), outcome.end());
  std::sort(kits.begin(), kits.end());
  if (!run.afterKill && outcome != kits) {
    p.Add("the outcome differs from the kit's (-kit +" + runner + "):");
    std::vector<std::string> diff;
    std::set_difference(kits.begin(), kits.end(), outcome.begin(), outcome.end(),
                        std::back_inserter(diff));
    for (std::string &line : diff) p.Add("-" + line);
    diff.clear();
    std::set_difference(outcome.begin(), outcome.end(), kits.begin(), kits.end(),
                        std::back_inserter(diff));
    for (std::string &line : diff) p.Add("+" + line);
  }
  if (!expect.caption.empty() && run.caption != expect.caption)
    p.Add("caption '" + run.caption + "', expected '" + expect.caption + "'");
  for (const auto &call : expect.calls) {
    auto made = run.calls.find(call.first);
    const int count = made == run.calls.end() ? 0 : made->second;
    if (run.callsCounted && count != call.second)
      p.Add(call.first + " called " + std::to_string(count) + " times, expected " +
            std::to_string(call.second));
  }
  return p;
}

std::vector<std::string> OutcomeOf(const std::string &kitFolder, const Run &run,
                                   const ErrorTexts &errors) {
  Problems ignored;
  std::vector<std::string> staging;
  const std::string text = MainText(run.text, &staging);
  return OutcomeFrom(kitFolder, run, text, FatesOf(kitFolder, run, Lines(text), &ignored),
                     staging.size(), errors);
}

}  // namespace kits
