#pragma once
// Names as the platform compares them, for the kits' reader and verdict: on
// the host the double's fold (tests/fake_platform.h), which the tables test
// holds to Wine's; in the Windows runner, Windows' own.
#include <string>

namespace kits {

// A UTF-16 code unit as file names fold it.
char16_t FoldUnit(char16_t unit);

// A UTF-8 name with each of its code units folded: names the platform takes
// for one give the same.
std::string FoldName(const std::string &name);

}  // namespace kits
