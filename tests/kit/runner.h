#pragma once
// The kit runner, written once for every real platform: it reads the kits
// it is given, lays each out, starts the real installer in its folder as a
// user does, reads its answer, reads the tree back, judges the run by the
// kits' one verdict, and prints a line a kit (PASS, FAIL with why, or
// UNSUPPORTED with the need this platform lacks) and a count; the outcomes
// file gets the same, kit by kit. Below it a platform layer holds only what
// differs: file calls, starting the installer, reading its answer. The
// host build's is tests/kit/posix/; install.exe's, on Windows and under
// Wine, tests/win32/kit_runner/. Paths are UTF-8 here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/kit/kit.h"
#include "tests/kit/verdict.h"

namespace runner {

// Runs the kits as the command line asks (`args` without the program's
// name); the exit status: 0 when no kit failed, 1 when one did, 2 on a bad
// command line, a setup it cannot use (said before any kit), or a stop.
int RunKits(const std::vector<std::string> &args);

// ---- Written once for every platform (runner_files.cpp).

std::filesystem::path PathOf(const std::string &path);
std::string FullPath(const std::string &path);
bool Exists(const std::string &path);
bool IsFolder(const std::string &path);
// Whether `path` lies in `folder` (or is it), as the platform names files.
bool Inside(const std::string &path, const std::string &folder);
// A new folder's path for the runner's own, under the temporary folder.
std::string FreshTempFolder();
bool EmptyFolder(const std::string &folder);
// Removes every entry of `folder` but the one named `keep`.
bool ClearFolder(const std::string &folder, const std::string &keep);
// Whether `bytes` are a program of this platform's: a PE image on Windows,
// an ELF one elsewhere.
bool IsProgram(const std::string &bytes);
// Their SHA-256 (FIPS 180-4), in hexadecimal.
std::string Sha256(const std::string &bytes);

// ---- What a platform's layer gives the driver.

// What the runner knows of the platform, read once, before any kit.
struct Setting {
  std::string system;  // for the outcomes' head: the system, its code pages, its disk
  unsigned installerCodePage = 65001;
  kits::ErrorTexts errors;  // the system's own texts for the codes kits name
};

// The runner's name where none is given (its kits' `on NAME:` lines), the
// names it takes, and the options of this platform alone, which take a
// value each: "" or why they cannot be taken.
std::string DefaultRunner();
std::vector<std::string> Runners();
std::vector<std::string> PlatformOptions();
std::string TakeOption(const std::string &option, const std::string &value);

Setting ReadSetting(const std::string &install, const std::string &work);

// Whether this platform meets a need a kit has (kits::NeedsOf).
bool Meets(const std::string &need, const Setting &setting);
// Why this platform cannot run the kit as it is written besides, or "";
// it readies the platform for the kit.
std::string Unsupported(const kits::Kit &kit, const Setting &setting);

void Print(const std::string &line);
// Ctrl-C (or its like) calls `stop`, from wherever it comes.
void OnStop(void (*stop)());

// The runner's files and folders.
char Separator();
std::string ModuleFolder();

// The lock a runner holds on its work folder while it uses it: "" when
// taken, or why not; *busy where another runner holds it.
std::string Lock(const std::string &path, bool *busy);
void Unlock(const std::string &path);

// A kit on the disk.
// The folder in the Windows folder's Temp for kits that lie there, "" where
// there is none.
std::string WindowsTemp();
// Lays out run `phase` of the kit in `kitFolder` (under `root`, made for the
// first), entries under staging names with kits::kStagingStandIn for the
// process id. False with *error when something cannot be laid out.
bool LayOut(const kits::Kit &kit, size_t phase, const std::string &root,
            const std::string &kitFolder, std::string *error);
// The entries laid out under staging names, in the kit's folder and LIB.
std::vector<std::string> StandIns(const std::string &kitFolder);
bool Rename(const std::string &from, const std::string &to);
bool CopyProgram(const std::string &from, const std::string &to);
// Every entry under `root`, paths relative to it, links not followed.
bool TakeSnapshot(const std::string &root, kits::Snapshot *snapshot);
// Removes `root` and all under it: read-only files too, links as links.
bool RemoveTree(const std::string &root);

// One run of the installer, as a user makes it.
struct Launch {
  std::string program;            // the installer, under the kit's program name
  std::vector<std::string> args;  // the kit's arguments
  std::vector<std::string> env;   // NAME=VALUE settings added for the run
  std::string folder;             // the kit's folder, where the run starts
  unsigned holdMs = 0;            // another program holds the run's first copy so long
  unsigned timeoutMs = 0;         // for its answer, and for it to end once answered
  unsigned killAfterMs = 0;       // where not 0, the run is killed so long after its start
};

// What the run showed.
struct Shown {
  kits::Run run;  // status, box, text, caption, style (-1 where the icon is not known)
  unsigned long processId = 0;
  std::vector<std::string> problems;  // the runner's own: no box in time, a process left
  // Why the runner ended the run itself, "" where the run ended on its own:
  // what it left on the disk can be judged, its status and box cannot.
  std::string endedBecause;
  bool killed = false;  // by its killAfterMs, before it ended
  // Why the platform cannot make such a run at all, where it could not.
  std::string cannotHere;
};

// Runs the installer. `ready`, given the process id, is called before any
// of the installer's code runs; false from it ends the process. False when
// the installer could not be started at all, *why set.
bool RunInstaller(const Launch &launch, const std::function<bool(unsigned long)> &ready,
                  Shown *shown, std::string *why);
// Ends the run under way, and every process it started, at once.
void EndRunNow();
// What the platform checks besides, around each run: a run's calls, made
// where the platform sees them, and what it made in the system's own
// folders. AfterRun adds to the run and to its problems.
void BeforeRun();
void AfterRun(Shown *shown);

}  // namespace runner
