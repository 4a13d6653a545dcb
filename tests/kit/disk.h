#pragma once
// Kits on a Linux disk: for the host build, and under Wine for the kits
// Windows cannot hold, which kit_runner.exe has kit_tool lay out, read back
// and remove.
#include <string>
#include <vector>

#include "tests/kit/kit.h"
#include "tests/kit/verdict.h"

namespace kits {

// Lays out phase `phase` of `kit` under the folder `root`, which holds the
// kit's folder (made on the first phase, with a file system of its own
// mounted on each of the kit's mounts, which the caller unmounts); sets
// *kitDir to its path.
bool LayOnDisk(const Kit &kit, size_t phase, const std::string &root, std::string *kitDir,
               std::string *error);

// Every entry under `root`, links not followed.
Snapshot SnapshotDisk(const std::string &root);

// Removes `root` and everything under it, read-only files too, links as
// links.
bool ClearDisk(const std::string &root);

}  // namespace kits
