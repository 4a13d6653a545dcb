#pragma once
// A kit laid out with Windows' own calls, and a folder tree read back as the
// verdict reads it: names, sizes and contents, attributes, last-write times,
// links as links (runner.h's LayOut, StandIns, TakeSnapshot, RemoveTree).
// Under Wine, the host's kit_tool does the same for a kit Windows cannot
// hold (wine.h).
#include <string>

#include "tests/kit/kit.h"

namespace runner {

// Why Windows' calls cannot lay the kit out as it is written, or "": a
// named pipe, a folder that tells names apart by case, a disk of its own,
// or a name no Windows path can hold.
std::string NeedsAnotherSystem(const kits::Kit &kit);

}  // namespace runner
