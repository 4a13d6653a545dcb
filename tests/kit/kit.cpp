/*
 * Reads the plain-text kit files into Kit values and gives the wording and lookups the runners
 * share. ParseKit splits each line into words with Words, and KitLine takes the first word to
 * choose what the line sets: kit-wide settings, needs, faults and actions, or layout (LayoutLine)
 * and expectation (ExpectLine) lines that go into the last phase, which `then` extends. Once all
 * lines are read, every phase must have an outcome for at least one runner. NeedsOf derives from a
 * parsed kit what a runner must offer, and ExpectedOn merges a phase's common and per-runner
 * expectations. The helpers turn error names into codes, content specs into bytes and a kit's
 * folder into a path.
 */
#include "tests/kit/kit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/win32_api.h"
#include "tests/kit/fold.h"

namespace kits {

namespace {

// The needs a kit can have, and what each is in words.
const std::pair<const char *, const char *> kNeeds[] = {
    {"faults", "a call made to fail, which only the double does"},
    {"other-programs", "another program's doing, which only the double plays"},
    {"holds", "another program holding a file"},
    {"stale-listings", "a folder listing a file's size out of date, which only the double does"},
    {"listed-links", "links listed as links (Wine lists one as what it points at)"},
    {"volume-modes", "a volume that refuses every write, which only the double has"},
    {"mounts", "a folder on a disk of its own"},
    {"links", "symbolic links"},
    {"file-links", "symbolic links to files"},
    {"hard-links", "hard links"},
    {"fifos", "a named pipe"},
    {"case-sensitive", "a folder that tells names apart by case"},
    {"backslash-names", "names holding a backslash, which Windows takes for a folder's end"},
    {"long-paths", "paths past 259 characters, with Windows' long-path policy"},
    {"windows-temp", "a kit in the Windows folder's Temp"},
    {"windows-folder", "a kit in a folder of Windows' own, which only the double lays out"},
    {"short-names", "short names made as Windows makes them, which only the double does"},
    {"linux-files", "a link to a file of Linux's own"},
    {"many-units", "thousands of units or hundreds of MiB, which a real disk holds"},
    {"fixed-process-id", "a process id of a known length, as the double's 4242"},
};

// Splits a line into words: blanks separate them; a word in double quotes
// may hold blanks and the escapes \" \\ \n \t \xNN.
bool Words(const std::string &line, std::vector<std::string> *words, std::string *error) {
  // The index only moves forward, past blanks, a bare word or a quoted word; after a closing quote
  // a new word starts at once, so "a"b gives the two words a and b.
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
      words->push_back(word);
      continue;
    }
    // Inside quotes, a backslash that is the line's last character is kept as it is, and \x with
    // fewer than three characters after it keeps the x alone.
    for (++i;; ++i) {
      if (i >= line.size()) return *error = "unterminated quote", false;
      if (line[i] == '"') break;
      if (line[i] != '\\' || i + 1 >= line.size()) {
        word += line[i];
        continue;
      }
      const char c = line[++i];
      if (c == 'n')
        word += '\n';
      else if (c == 't')
        word += '\t';
      else if (c == 'x' && i + 2 < line.size()) {
        // The two characters after x are read as one hex byte, as \x0a gives a newline, and i
        // moves onto the second of them.
        word += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else
        word += c;
    }
    // Steps past the closing quote.
    ++i;
    words->push_back(word);
  }
  return true;
}

// A list ending in the separator gives no empty last part and an empty list gives none, but "a,,b"
// gives an empty middle part.
std::vector<std::string> Split(const std::string &list, char by) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

// Encodes one code unit as one to three UTF-8 bytes: 0xE9 is below 0x800, so it gives 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9.
std::string Utf8(char16_t unit) {
  std::string text;
  if (unit < 0x80) return text += static_cast<char>(unit);
  if (unit < 0x800)
    return text += {static_cast<char>(0xC0 | (unit >> 6)), static_cast<char>(0x80 | (unit & 0x3F))};
  return text +=
         {static_cast<char>(0xE0 | (unit >> 12)), static_cast<char>(0x80 | ((unit >> 6) & 0x3F)),
          static_cast<char>(0x80 | (unit & 0x3F))};
}

// `folded-alike`: a unit under "<c>.dcu" for every code unit c that
// Windows folds to another, and for what it folds to. The fold is the
// double's, which tests/win32/platform_tables.sh holds to Wine's.
void FoldedAlike(Kit *kit) {
  // Groups are keyed by the folded unit, and std::map keeps them in unit order, so the layout is
  // the same on every run; a group's first name is the folded form itself, then each unit that
  // folds to it.
  std::map<char16_t, std::vector<std::string>> groups;
  for (unsigned c = 0; c < 0x10000; ++c) {
    const char16_t upper = FoldUnit(static_cast<char16_t>(c));
    if (upper == c) continue;
    auto &group = groups[upper];
    if (group.empty()) group.push_back(Utf8(upper) + ".dcu");
    group.push_back(Utf8(static_cast<char16_t>(c)) + ".dcu");
  }
  // Each file's content is its own name, so the verdict can tell which of the names that fold
  // alike survived; the names go into the phase being read.
  for (const auto &group : groups)
    for (const std::string &name : group.second)
      kit->phases.back().entries.push_back({kFile, name, name});
}

// The layout lines: file, dir, link, hardlink, fifo, units.
bool LayoutLine(const std::vector<std::string> &w, std::vector<Entry> *entries) {
  Entry entry;
  const std::string &verb = w[0];
  // `units N [SIZE] [FOLDER]` lays out u1.dcu to uN.dcu, each holding "unit i" padded to SIZE with
  // the tail of the shared random fill: with SIZE 16, "unit 1" is 6 bytes and gets fill bytes 6 to
  // 15, 16 in all. With FOLDER sub the names are sub/u1.dcu and the labels start "sub/unit 1". A
  // fill no longer than the label leaves the label alone.
  if (verb == "units" && w.size() >= 2 && w.size() <= 4) {
    const std::string fill = w.size() >= 3 ? ContentOf("random:" + w[2]) : "";
    const std::string folder = w.size() == 4 ? w[3] + "/" : "";
    // std::stoi runs on each pass; a count that is not a number throws, which ParseKit reports as
    // an unreadable line, and a count of 0 lays out nothing but still reads.
    for (int i = 1; i <= std::stoi(w[1]); ++i) {
      const std::string unit = folder + "unit " + std::to_string(i);
      entries->push_back({kFile, folder + "u" + std::to_string(i) + ".dcu",
                          fill.size() > unit.size() ? unit + fill.substr(unit.size()) : unit});
    }
    return true;
  }
  if (w.size() < 2) return false;
  entry.path = w[1];
  if (verb == "file") {
    // Without a content word a file holds its own path; flags may only follow a content word, and
    // any unknown flag makes the line unreadable.
    entry.content = w.size() > 2 ? w[2] : w[1];
    for (size_t i = 3; i < w.size(); ++i) {
      if (w[i] == "readonly")
        entry.readOnly = true;
      else if (w[i] == "newer")
        entry.newer = true;
      else if (w[i] == "stale")
        entry.stale = true;
      else if (w[i] == "hidden" || w[i] == "system")
        entry.attributes |= w[i] == "hidden" ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
      else
        return false;
    }
  } else if (verb == "dir" && w.size() == 2) {
    entry.kind = kDirectory;
  } else if ((verb == "link" || verb == "hardlink") && w.size() == 3) {
    entry.kind = verb == "link" ? kLink : kHardLink;
    entry.content = w[2];
  } else if (verb == "fifo" && w.size() == 2) {
    entry.kind = kFifo;
  } else {
    return false;
  }
  // A file keeps the default kind, kFile.
  entries->push_back(entry);
  return true;
}

// The expectation lines: the outcome's (status, named, left, moved), kept
// as kit_tool prints them, caption and calls. False for any other line.
bool ExpectLine(const std::vector<std::string> &w, Expect *expect) {
  const std::string &verb = w[0];
  if (verb == "status" || verb == "named" || verb == "left" || verb == "moved" ||
      verb == "leftover") {
    std::string line;
    // Each word is quoted again with KitWord, so the line matches the printed one however the kit
    // quoted it: left "a b" stays quoted, while left "ab" becomes left ab.
    for (const std::string &word : w) line += (line.empty() ? "" : " ") + KitWord(word);
    expect->outcome.push_back(line);
  } else if (verb == "caption" && w.size() == 2) {
    expect->caption = w[1];
  } else if (verb == "calls" && w.size() >= 2) {
    // Each word must be NAME=COUNT; a name given twice keeps its last count.
    for (size_t i = 1; i < w.size(); ++i) {
      const size_t equals = w[i].find('=');
      if (equals == std::string::npos) return false;
      expect->calls[w[i].substr(0, equals)] = std::stoi(w[i].substr(equals + 1));
    }
  } else {
    return false;
  }
  return true;
}

// One statement of a kit, split into words, read into *kit; false when it
// is none the format knows.
bool KitLine(const std::vector<std::string> &w, Kit *kit) {
  // Taken before `then` adds a phase, and that branch does not use it.
  Phase &phase = kit->phases.back();
  const std::string &verb = w[0];
  bool ok = true;
  // The runner list must end in ':'; each runner must be one of kRunners, and the same expectation
  // is added to each. After the first failure, && stops recording the rest.
  if (verb == "on" && w.size() > 2 && w[1].back() == ':') {
    // "on wine,host: <expectation>" holds for those runners only.
    const std::vector<std::string> expectation(w.begin() + 2, w.end());
    for (const std::string &runner : Split(w[1].substr(0, w[1].size() - 1), ','))
      ok = ok && std::count(std::begin(kRunners), std::end(kRunners), runner) == 1 &&
           ExpectLine(expectation, &phase.byRunner[runner]);
  } else if (verb == "needs") {
    // Every name must be a known need; all of them are still appended, duplicates included, and an
    // unknown one fails the whole parse.
    for (size_t i = 1; i < w.size(); ++i)
      ok = ok && std::any_of(std::begin(kNeeds), std::end(kNeeds),
                             [&w, i](const auto &need) { return w[i] == need.first; });
    kit->needs.insert(kit->needs.end(), w.begin() + 1, w.end());
  } else if (verb == "then") {
    // Layout and expectation lines after this go to the new phase; settings stay kit-wide wherever
    // they appear.
    kit->phases.emplace_back();
  } else if (verb == "program" && w.size() == 2) {
    kit->program = w[1];
  } else if (verb == "folder" && w.size() == 2) {
    kit->folder = w[1];
  } else if (verb == "in-windows-temp") {
    kit->inWindowsTemp = true;
  } else if (verb == "folder-length" && w.size() == 2) {
    kit->folderLength = std::stoi(w[1]);
  } else if (verb == "long-paths") {
    kit->longPaths = true;
  } else if (verb == "folded-alike") {
    FoldedAlike(kit);
  } else if (verb == "case-sensitive") {
    kit->caseSensitive = true;
  } else if (verb == "volume" && w.size() == 2 && (w[1] == "read-only" || w[1] == "denied")) {
    kit->volume = w[1];
  } else if (verb == "mount" && w.size() == 2) {
    kit->mounts.push_back(w[1]);
  } else if (verb == "code-page" && w.size() == 2) {
    kit->codePage = static_cast<unsigned>(std::stoul(w[1]));
  } else if (verb == "args") {
    kit->args.assign(w.begin() + 1, w.end());
  } else if (verb == "env" && w.size() == 2) {
    kit->env.push_back(w[1]);
  } else if (verb == "at" && w.size() >= 5 && w[2].back() == ':') {
    Action action;
    action.op = w[1];
    action.nth = std::stoi(w[2]);
    const std::vector<std::string> doing(w.begin() + 3, w.end());
    std::vector<Entry> entries;
    // `remove PATH` or `remove PATH lingering`, nothing else.
    if (doing[0] == "remove" &&
        (doing.size() == 2 || (doing.size() == 3 && doing[2] == "lingering"))) {
      action.kind = Action::kRemove;
      action.entry.path = doing[1];
      action.lingering = doing.size() == 3;
    } else if (doing[0] == "write" && doing.size() == 3) {
      action.kind = Action::kWrite;
      action.entry.path = doing[1];
      action.entry.content = doing[2];
    } else if (doing[0] == "hold" && doing.size() <= 4) {
      action.kind = Action::kHold;
      action.entry.path = doing[1];
      for (size_t i = 2; i < doing.size(); ++i) {
        if (doing[i] == "share-delete")
          action.shareDelete = true;
        else
          action.holdMs = std::stoul(doing[i]);
      }
    } else if (LayoutLine(doing, &entries) && entries.size() == 1) {
      action.entry = entries[0];
    } else {
      ok = false;
    }
    // Pushed even when the line is unreadable, but the parse then stops anyway.
    kit->actions.push_back(action);
  } else if (verb == "fail" && w.size() >= 3) {
    Fail fail;
    fail.op = w[1];
    fail.nth = std::stoi(w[2]);
    // The error stays a name, as ErrorCode takes it.
    if (w.size() > 3) fail.error = w[3];
    if (w.size() > 4) fail.count = std::stoi(w[4]);
    kit->fails.push_back(fail);
  } else if (!LayoutLine(w, &phase.entries)) {
    ok = ExpectLine(w, &phase.common);
  }
  return ok;
}

}  // namespace

const char *const kRunners[6] = {"double", "host", "wine", "wine-legacy", "wine-932", "windows"};

// Starts from the needs the kit names and appends each derived one just once, after them.
std::vector<std::string> NeedsOf(const Kit &kit) {
  std::vector<std::string> needs = kit.needs;
  const auto need = [&needs](bool needed, const char *name) {
    if (needed && std::find(needs.begin(), needs.end(), name) == needs.end()) needs.push_back(name);
  };
  need(!kit.fails.empty(), "faults");
  // A runner's holder plays one program that holds a file for a moment
  // without sharing its deletion; a hold that shares it refuses no rename.
  int holders = 0;
  // With hold a 500 then hold b 500, the first hold needs only "holds"; the second makes holders 2
  // and so also needs "other-programs". Every action that is not a hold needs it too.
  for (const Action &action : kit.actions) {
    const bool held = action.kind == Action::kHold && !action.shareDelete;
    holders += held;
    need(action.kind == Action::kHold, "holds");
    need(action.kind != Action::kHold || (held && (holders > 1 || action.holdMs == 0)),
         "other-programs");
  }
  // Holds that all share deletion leave the holder nothing to play.
  need(holders == 0 && !kit.actions.empty(), "other-programs");
  need(!kit.volume.empty(), "volume-modes");
  need(!kit.mounts.empty(), "mounts");
  need(kit.caseSensitive, "case-sensitive");
  need(kit.longPaths, "long-paths");
  need(kit.inWindowsTemp, "windows-temp");
  for (const Phase &phase : kit.phases)
    for (const Entry &entry : phase.entries) {
      need(entry.kind == kLink, "links");
      // A link target starting with '/' is a Linux path.
      need(entry.kind == kLink && entry.content.rfind('/', 0) == 0, "linux-files");
      need(entry.kind == kHardLink, "hard-links");
      need(entry.kind == kFifo, "fifos");
      need(entry.stale, "stale-listings");
      need(entry.path.find('\\') != std::string::npos, "backslash-names");
    }
  return needs;
}

// The words follow Result's order: ResultLine("k", kUnsupported, "links") gives "UNSUPPORTED: k
// (links)".
std::string ResultLine(const std::string &name, Result result, const std::string &why) {
  const char *const words[] = {"PASS", "FAIL", "UNSUPPORTED"};
  return std::string(words[result]) + ": " + name + (why.empty() ? "" : " (" + why + ")");
}

std::string CountLine(const int counts[3]) {
  return std::to_string(counts[kPassed]) + " passed, " + std::to_string(counts[kFailed]) +
         " failed, " + std::to_string(counts[kUnsupported]) + " unsupported";
}

// A need not in kNeeds is returned as its own name.
std::string NeedText(const std::string &need) {
  for (const auto &known : kNeeds)
    if (need == known.first) return known.second;
  return need;
}

// False as soon as one phase has no outcome for this runner, common outcome included.
bool Kit::WrittenFor(const std::string &runner) const {
  for (size_t phase = 0; phase < phases.size(); ++phase)
    if (ExpectedOn(phase, runner).outcome.empty()) return false;
  return true;
}

// A runner's own lines replace the common ones part by part, so its outcome lines are its whole
// outcome, not added to it. wine-legacy and wine-932 fall back to wine only when they have no
// entry at all: one with just a caption still takes the common outcome.
Expect Kit::ExpectedOn(size_t phase, const std::string &runner) const {
  Expect expect = phases[phase].common;
  auto own = phases[phase].byRunner.find(runner);
  // Wine's lanes in other code pages are Wine where they say nothing of their own.
  if (own == phases[phase].byRunner.end() && runner.rfind("wine-", 0) == 0)
    own = phases[phase].byRunner.find("wine");
  if (own == phases[phase].byRunner.end()) return expect;
  if (!own->second.outcome.empty()) expect.outcome = own->second.outcome;
  if (!own->second.caption.empty()) expect.caption = own->second.caption;
  if (!own->second.calls.empty()) expect.calls = own->second.calls;
  return expect;
}

std::string KitWord(const std::string &word) {
  // A backslash alone does not force quotes, since Words reads bare words without escapes; an
  // empty word is written as "".
  if (!word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == 0x7F;
      }))
    return word;
  std::string quoted = "\"";
  for (const char c : word) {
    static const char digits[] = "0123456789abcdef";
    // Control bytes and DEL become lowercase \xNN, so a tab is \x09; bytes of 0x80 and up are kept
    // as they are.
    if (c == '"' || c == '\\')
      quoted += {'\\', c};
    else if (static_cast<unsigned char>(c) < ' ' || c == 0x7F)
      quoted += {'\\', 'x', digits[(c >> 4) & 15], digits[c & 15]};
    else
      quoted += c;
  }
  return quoted + "\"";
}

// Codes whose text is empty are left out.
std::map<std::uint32_t, std::string> ErrorTextsOf(std::string (*text)(std::uint32_t)) {
  std::map<std::uint32_t, std::string> texts;
  for (const auto &code : ErrorCodes())
    if (!text(code.second).empty()) texts[code.second] = text(code.second);
  return texts;
}

// Bytes are appended even on failure; true only when the file opened and is not a folder, and an
// empty file reads as zero bytes.
bool ReadBytes(const std::string &path, std::string *bytes) {
  const std::filesystem::path at = std::filesystem::u8path(path);
  std::error_code error;
  std::ifstream in(at, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  *bytes += read.str();
  return in && !std::filesystem::is_directory(at, error);
}

std::vector<std::string> KitFiles(const std::vector<std::string> &given) {
  std::vector<std::string> files;
  for (const std::string &path : given) {
    std::vector<std::string> inFolder;
    std::error_code error;
    // A path that cannot be listed as a folder is taken as a kit file itself; sorting happens
    // within each given path, and the given paths keep their order.
    for (std::filesystem::directory_iterator entry(std::filesystem::u8path(path), error), end;
         !error && entry != end; entry.increment(error))
      if (entry->path().extension() == ".kit") inFolder.push_back(entry->path().u8string());
    if (error) inFolder.push_back(path);  // no folder: a kit file
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  return files;
}

bool ReadKit(const std::string &path, Kit *kit, std::string *error) {
  std::string text;
  if (!ReadBytes(path, &text)) return *error = "cannot read " + path, false;
  return ParseKit(path, text, kit, error);
}

// What Notepad writes first in a file it saves as UTF-8.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The name drops the folders and the ".kit": "tests/kits/a.kit" gives "a", and a name without
// ".kit" stays whole.
bool ParseKit(const std::string &path, const std::string &text, Kit *kit, std::string *error) {
  std::istringstream in(text);
  const size_t slash = path.find_last_of("/\\");
  kit->path = path;
  kit->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  kit->name = kit->name.substr(0, kit->name.rfind(".kit"));
  // Always starts from a single, empty first phase.
  kit->phases.assign(1, {});
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a kit saved on Windows
    // A byte order mark is dropped only from the first line.
    if (number == 1 && line.rfind(kByteOrderMark, 0) == 0) line.erase(0, sizeof kByteOrderMark - 1);
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.empty()) continue;
    // '#' lines count as the kit's about text only while no layout entry or `then` has been read;
    // later ones are skipped.
    if (line[0] == '#') {
      if (kit->phases.size() == 1 && kit->phases[0].entries.empty())
        kit->about += line.substr(1) + "\n";
      continue;
    }
    std::vector<std::string> w;
    // Errors take the form "a.kit:3: unterminated quote".
    if (!Words(line, &w, error)) return *error = where + *error, false;
    // A line of blanks gives no words.
    if (w.empty()) continue;
    bool ok;
    // std::stoi and std::stoul throw on a word that is not a number.
    try {
      ok = KitLine(w, kit);
    } catch (const std::exception &) {  // a number that is none
      ok = false;
    }
    if (!ok) return *error = where + "cannot read: " + line, false;
  }
  // Every run of the kit has an outcome written, for every runner or some.
  for (size_t phase = 0; phase < kit->phases.size(); ++phase)
    if (std::none_of(std::begin(kRunners), std::end(kRunners), [kit, phase](const char *runner) {
          return !kit->ExpectedOn(phase, runner).outcome.empty();
        }))
      return *error = path + ": no outcome of run " + std::to_string(phase + 1), false;
  return true;
}

// Built once, on first call: the names kits use for these Windows error numbers.
const std::vector<std::pair<std::string, std::uint32_t>> &ErrorCodes() {
  static const std::vector<std::pair<std::string, std::uint32_t>> codes = {
      {"file_not_found", 2}, {"path_not_found", 3},        {"access_denied", 5},
      {"gen_failure", 31},   {"sharing_violation", 32},    {"lock_violation", 33},
      {"disk_full", 112},    {"filename_exced_range", 206}};
  return codes;
}

// Looks for a known name, then `dishonest`, then a decimal number: "5" and "access_denied" both
// give 5; anything else throws from std::stoul.
std::uint32_t ErrorCode(const std::string &name) {
  for (const auto &code : ErrorCodes())
    if (code.first == name) return code.second;
  if (name == kDishonestCall) return kDishonestCode;
  return static_cast<std::uint32_t>(std::stoul(name));
}

std::string KitFolderUnder(const Kit &kit, const std::string &root, char separator) {
  constexpr size_t kFolderNameLength = 200;
  std::string folder = kit.folder;
  for (char &c : folder)
    if (c == '/') c = separator;
  // Without a folder length, the kit's folder is used with its '/' made the separator; with one,
  // that folder name is not used.
  if (kit.folderLength == 0) return root + separator + folder;
  const size_t length = static_cast<size_t>(kit.folderLength);
  std::string path = root;
  // Root "C:" with length 250: 2 + 201 < 250 adds one 200-byte folder, giving 203 bytes; 404 is
  // not below 250, so it stops. The final name takes 250 - 203 - 1 = 46 'k's, 250 bytes in all.
  while (path.size() + kFolderNameLength + 1 < length)
    path += separator + std::string(kFolderNameLength, 'd');
  // No room for even a one-byte last name.
  if (path.size() + 1 >= length) return "";
  return path + separator + std::string(length - path.size() - 1, 'k');
}

std::string StagingName(std::string path, const std::string &id) {
  // Only the first "{staging...}" is replaced; 8 is the length of "{staging".
  const size_t open = path.find("{staging");
  if (open == std::string::npos) return path;
  const size_t close = path.find('}', open);
  const std::string counter = path.substr(open + 8, close - open - 8);  // "" or "-N"
  // With id 4242, "{staging-2}/a" gives "~kalvo-4242-2.tmp/a".
  return path.replace(open, close - open + 1, "~kalvo-" + id + counter + ".tmp");
}

std::string ContentOf(const std::string &written) {
  const std::string size = written.substr(written.rfind("random:", 0) == 0 ? 7 : 0);
  char *end = nullptr;
  size_t bytes = std::strtoul(size.c_str(), &end, 10);
  // Anything else is the content as it is written.
  if (size.size() == written.size() || end == size.c_str() || (*end != '\0' && end[1] != '\0'))
    return written;
  // "random:4K" gives 4096 bytes.
  if (*end == 'K') bytes <<= 10;
  if (*end == 'M') bytes <<= 20;
  std::string content(bytes, '\0');
  std::uint32_t state = 2463534242u;  // xorshift32, the same bytes every time
  for (char &c : content) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    // Each byte is the low byte of the state after one step from the fixed seed.
    c = static_cast<char>(state);
  }
  return content;
}

}  // namespace kits
