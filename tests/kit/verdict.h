#pragma once
// The one verdict on every run of every kit, whichever runner made it: no
// unit lost (each unit's bytes in the kit or in LIB under its own name),
// nothing in LIB but the units put there changed, nothing outside the kit
// changed, a status and a box that tell the truth, and the outcome the kit
// writes for the run, read from the program's own texts by key.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/kit/kit.h"

namespace kits {

// One entry of a folder tree as a runner saw it.
struct Node {
  EntryKind kind = kFile;  // kFile, kDirectory, kLink, or kFifo for anything else
  bool toFolder = false;   // a link to a folder, which the search gives as one
  std::uint64_t hash = 0;  // a file's content; a link's, where it points at a file
  bool readOnly = false;
  std::string target;            // a link's
  std::int64_t mtime = 0;        // a file's last write, where the runner keeps it
  std::uint32_t attributes = 0;  // hidden and system, where the runner has them
};
// Paths relative to the folder that holds the kit's folder, '/' between names.
using Snapshot = std::map<std::string, Node>;

std::uint64_t HashOf(const std::string &bytes);

// What a run showed and left.
struct Run {
  int status = 0;
  bool boxShown = true;
  std::string text;
  std::string caption;
  int style = -1;  // the box's MB_ flags, where the runner sees them
  bool callsCounted = false;
  std::map<std::string, int> calls;
  int handlesLeftOpen = 0;  // where the runner counts them
  // Folders whose new names were not yet flushed to the disk when the box
  // was shown, where the runner knows.
  int unflushedFolders = 0;
  // A power cut or a kill struck the run: `after` is what the disk holds
  // then, and only that is judged.
  bool cut = false;
  // The run followed a killed one, whose leftovers are no layout of the
  // kit's: it is judged by what must hold of every run, not by the outcome.
  bool afterKill = false;
  Snapshot before, after;
  // Files another program wrote or laid anew during the run, as the
  // snapshots name them: a cut can find an earlier version of one in LIB.
  std::set<std::string> changedByOthers;
};

// The platform's own text for each error code, without its line break.
using ErrorTexts = std::map<std::uint32_t, std::string>;

// A run of the fault matrix: one call made to fail.
struct Fault {
  std::string op;
  std::uint32_t error = 0;
  std::string unitAtFailure;  // the search's record when the call failed
};

// The problems with run `phase` of `kit` on `runner`, whose folder is
// `kitFolder` in the snapshots; none when the run kept every promise and
// came to the kit's outcome. With a fault, a unit may also be left for
// what the failure explains.
std::vector<std::string> Judge(const Kit &kit, size_t phase, const std::string &runner,
                               const std::string &kitFolder, const Run &run,
                               const ErrorTexts &errors, const Fault *fault = nullptr);

// What the run came to, in words that do not depend on the platform's
// texts, one line each, as kits write it (tests/kits/README.md).
std::vector<std::string> OutcomeOf(const std::string &kitFolder, const Run &run,
                                   const ErrorTexts &errors);

}  // namespace kits
