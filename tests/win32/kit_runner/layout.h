#pragma once
// A kit laid out with Windows' own calls, and a folder tree read back as the
// verdict reads it: names, sizes and contents, attributes, last-write times,
// links as links.
#include <string>
#include <vector>

#include "tests/kit/kit.h"
#include "tests/kit/verdict.h"

namespace runner {

// Why Windows' calls cannot lay the kit out as it is written, or "": a
// link, a named pipe, a folder that tells names apart by case, or a name no
// Windows path can hold.
std::string NeedsAnotherSystem(const kits::Kit &kit);

// Lays out run `phase` of the kit in `kitFolder` (made for the first),
// entries under staging names with kits::kStagingStandIn for the process
// id. False with *error when something cannot be laid out.
bool LayOut(const kits::Kit &kit, size_t phase, const std::wstring &kitFolder, std::string *error);

// The entries laid out under staging names, in the kit's folder and its LIB,
// by their full paths.
std::vector<std::wstring> StandIns(const std::wstring &kitFolder);

// Every entry under `root`, paths relative to it, links not followed.
// False when a part of the tree could not be read.
bool TakeSnapshot(const std::wstring &root, kits::Snapshot *snapshot);

// Removes `root` and everything under it: read-only files too, links as
// links, never what they point at. False when something stays.
bool RemoveTree(const std::wstring &root);

}  // namespace runner
