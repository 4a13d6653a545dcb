// The host's fold of names: the double's.
#include "tests/fake_platform.h"
#include "tests/kit/fold.h"

namespace kits {

char16_t FoldUnit(char16_t unit) { return fake::FoldUnit(unit); }
std::string FoldName(const std::string &name) { return fake::FoldName(name); }

}  // namespace kits
