#pragma once
// A snapshot written to a file and read back, so that a runner can have
// another process take it: the host's kit_tool takes them for the Windows
// runner under Wine where a kit holds what Windows cannot
// (tests/win32/kit_runner/wine.cpp).
#include <string>

#include "tests/kit/verdict.h"

namespace kits {

bool SaveSnapshot(const Snapshot &snapshot, const std::string &path);
bool LoadSnapshot(const std::string &path, Snapshot *snapshot);

}  // namespace kits
