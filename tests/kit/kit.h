#pragma once
// A test kit: what a folder holds before the installer runs in it, how it
// is run, and what must hold after. Kits are plain-text files in
// tests/kits/, read here, laid out by every runner that can lay them out
// (the platform double, the host build on a real disk, install.exe under
// Wine) and judged by one verdict (verdict.h). The format is described in
// tests/kits/README.md.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kits {

// The runners: "double", "host", "wine", and "wine-legacy" and "wine-932"
// (install.exe under Wine in code pages 1252 and 932), and "windows" (on
// Windows itself). A runner runs every kit whose needs it meets, and says
// UNSUPPORTED with the need it lacks of the others; `on NAME:` lines say
// where a runner's outcome differs.
extern const char *const kRunners[6];

// How every runner words a kit's result: "PASS: <kit>", "FAIL: <kit>" and
// its problems indented below, "UNSUPPORTED: <kit> (<why>)"; then a count.
enum Result { kPassed, kFailed, kUnsupported };
std::string ResultLine(const std::string &name, Result result, const std::string &why = "");
std::string CountLine(const int counts[3]);

enum EntryKind { kFile, kDirectory, kLink, kHardLink, kFifo };

// An entry laid out before a run. Paths are relative to the kit's folder,
// with '/' between names; "../x" lies beside the kit. "{staging}" in a path
// stands for the run's first staging name, ~kalvo-<process id>.tmp.
struct Entry {
  EntryKind kind = kFile;
  std::string path;
  std::string content;  // a file's bytes; a link's target
  bool readOnly = false;
  bool newer = false;            // last written in the future, newer than any unit
  bool stale = false;            // listed with an outdated size, on the double
  std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_HIDDEN and _SYSTEM, on the double
};

// What must hold after a run, for one runner: its outcome, as OutcomeOf
// (verdict.h) gives it, line by line, and where the kit says, the box's
// title and the file calls the run makes, where the runner counts them.
struct Expect {
  std::vector<std::string> outcome;
  std::string caption;
  std::map<std::string, int> calls;
};

// One run: what is laid out before it (the first over an empty folder,
// each later one over what the run before left), and what must hold after.
struct Phase {
  std::vector<Entry> entries;
  Expect common;
  // Expectations for some runners only: a runner's own outcome lines are
  // its whole outcome, its own caption or calls replace the common ones.
  std::map<std::string, Expect> byRunner;
};

// The double's faults and actions, laid out as `fail OP NTH [ERROR] [COUNT]`.
struct Fail {
  std::string op;
  int nth = 1;
  std::string error = "gen_failure";
  int count = 1;  // fake::kWhileRecord: as long as the unit being moved is the same
};

// Another process's doing on the double, just before the Nth call of
// `op`: `at OP N: LINE` lays out an entry (over a unit: saves a new one
// under its name), `at OP N: remove PATH [lingering]` removes one (which
// a look at its name still finds, where lingering), `at OP N: write
// PATH CONTENT` writes CONTENT into the file PATH named when the run began,
// wherever it is now, and `at OP N: hold PATH [share-delete] [MS]` opens a
// file, sharing its reading and writing (and its deletion), for MS
// milliseconds of the run's pauses or for good.
struct Action {
  std::string op;
  int nth = 1;
  Entry entry;
  enum { kLay, kRemove, kWrite, kHold } kind = kLay;
  bool shareDelete = false;
  unsigned holdMs = 0;     // 0: for good
  bool lingering = false;  // a removed name a look still finds, as a share's cache does
};

struct Kit {
  std::string path;                // the file's, as given
  std::string name;                // the file's name without .kit
  std::string about;               // its opening comment
  std::vector<std::string> needs;  // as its `needs` line names them
  std::vector<Phase> phases;
  std::string folder = "kit";
  std::string program = "install.exe";  // the name the installer is started under
  int folderLength = 0;                 // the kit folder's whole path is this many bytes
  bool inWindowsTemp = false;           // the kit folder lies in the Windows folder's Temp
  bool longPaths = false;               // Windows' long-path policy is on
  bool caseSensitive = false;
  std::string volume;               // how the volume takes writes, on the double: read-only, denied
  std::vector<std::string> mounts;  // folders that are volumes of their own, on the double
  unsigned codePage = 65001;
  std::vector<std::string> args;
  std::vector<std::string> env;  // NAME=VALUE for the host build
  std::vector<Fail> fails;       // the double only
  std::vector<Action> actions;   // the double only

  // Whether an outcome is written for `runner`, for every run: where the
  // platforms differ, a kit may say only some.
  bool WrittenFor(const std::string &runner) const;
  // What `runner` must see after run `phase`.
  Expect ExpectedOn(size_t phase, const std::string &runner) const;
};

// What a kit needs that some runner lacks: what its `needs` line names,
// and what it lays out or plays that needs it (a call made to fail,
// another program, a link, a mount, ...). The runners say which they meet.
std::vector<std::string> NeedsOf(const Kit &kit);
// A need in words, for a runner's UNSUPPORTED line.
std::string NeedText(const std::string &need);

// A file's whole bytes, appended to *bytes; its path is UTF-8 on every
// platform.
bool ReadBytes(const std::string &path, std::string *bytes);
// The kit files given: files as they are, folders by their *.kit files,
// sorted by name.
std::vector<std::string> KitFiles(const std::vector<std::string> &given);

// Reads a kit file; on a malformed one, returns false with *error set.
bool ReadKit(const std::string &path, Kit *kit, std::string *error);
// Reads a kit from its text, as the file `path` holds it.
bool ParseKit(const std::string &path, const std::string &text, Kit *kit, std::string *error);

// A word as kits write it: bare, or in double quotes with escapes where it
// holds a blank, a quote or a control character.
std::string KitWord(const std::string &word);

// Windows' error codes by the names kits give them ("access_denied"). A
// call made to fail as `dishonest` answers success all the same (on the
// double, a CopyFileA or a DeleteFileA): its code is ERROR_SUCCESS.
constexpr char kDishonestCall[] = "dishonest";
constexpr std::uint32_t kDishonestCode = 0;
std::uint32_t ErrorCode(const std::string &name);
const std::vector<std::pair<std::string, std::uint32_t>> &ErrorCodes();
// The texts a platform's `text` gives the codes kits name, where it has one.
std::map<std::uint32_t, std::string> ErrorTextsOf(std::string (*text)(std::uint32_t));

// A file's content as written in a kit: "random:128M" is that many
// pseudo-random bytes, the same on every run.
std::string ContentOf(const std::string &written);

// `path` with "{staging}" and "{staging-N}" made the staging names of the
// process `id`: ~kalvo-<id>.tmp and ~kalvo-<id>-N.tmp.
std::string StagingName(std::string path, const std::string &id);

// What stands in a laid-out staging name for the process id: a runner
// renames such entries to the names of the process it starts.
constexpr char kStagingStandIn[] = "~kalvo-STAGING";
constexpr char kStandInId[] = "STAGING";

// Every laid-out file is this old, in seconds since 1970, so that a copy
// that loses its last-write time shows; one marked newer is from the
// future.
constexpr long long kLaidOutTime = 1614834367;  // 2021-03-04 05:06:07 UTC
constexpr long long kNewerTime = 2051222400;    // 2035-01-01

// The kit's folder under `root`, the folder that holds it, `separator`
// between names: root/<folder>, or a path of exactly the kit's
// folder-length bytes, made of folders of 200 bytes and the kit's own.
// Empty where that would be shorter than `root`.
std::string KitFolderUnder(const Kit &kit, const std::string &root, char separator);

}  // namespace kits
