// The kit runner's files on Linux, for the host build: where it is, its
// work folder's lock, and the kits on the disk (laid out, read back and
// removed by tests/kit/disk.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

#include "tests/kit/disk.h"
#include "tests/kit/runner.h"

namespace runner {

namespace {

// Descriptor that Lock opens and Unlock closes; while open, it holds the exclusive flock on the
// work folder's lock file.
int LockFile = -1;

// Must be called right after the failing call, before anything else can change errno.
std::string Why() { return strerror(errno); }

}  // namespace

char Separator() { return '/'; }

std::string ModuleFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length; a
  // failure (-1) gives an empty path and so an empty folder. For "/opt/k/kit_runner" the result is
  // "/opt/k".
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string self(path, length > 0 ? length : 0);
  return self.substr(0, self.rfind('/'));
}

std::string Lock(const std::string &path, bool *busy) {
  LockFile = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (LockFile < 0) return Why();
  *busy = flock(LockFile, LOCK_EX | LOCK_NB) != 0;
  return *busy ? "held" : "";
}

void Unlock(const std::string &path) {
  // The name is removed while the lock is still held, so no other runner can lock this file before
  // it goes.
  unlink(path.c_str());
  close(LockFile);
}

std::string WindowsTemp() { return ""; }

bool LayOut(const kits::Kit &kit, size_t phase, const std::string &root, const std::string &,
            std::string *error) {
  std::string kitDir;
  return kits::LayOnDisk(kit, phase, root, &kitDir, error);
}

std::vector<std::string> StandIns(const std::string &kitFolder) {
  std::vector<std::string> found;
  // Looks in the kit folder and its LIB subfolder; a folder that cannot be opened is skipped.
  for (const std::string &folder : {kitFolder, kitFolder + "/LIB"}) {
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (const dirent *entry = readdir(dir))
      if (strncmp(entry->d_name, kits::kStagingStandIn, strlen(kits::kStagingStandIn)) == 0)
        found.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  return found;
}

bool Rename(const std::string &from, const std::string &to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool CopyProgram(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  // Closing before the check flushes the copy, so a failed write shows in `out`; the mode 0755
  // lets the copy run.
  out.close();
  return in && out && chmod(to.c_str(), 0755) == 0;
}

bool TakeSnapshot(const std::string &root, kits::Snapshot *snapshot) {
  *snapshot = kits::SnapshotDisk(root);
  return true;
}

bool RemoveTree(const std::string &root) { return kits::ClearDisk(root); }

}  // namespace runner
