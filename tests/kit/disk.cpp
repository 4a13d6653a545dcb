/*
 * Lays a kit's phases out on a real Linux disk, reads the tree back as a Snapshot, and removes it.
 * LayOnDisk maps each kit path through OnDisk, makes its parent folders, then makes a file,
 * folder, symbolic link, hard link or fifo; only phase 0 also makes the kit's folder and mounts a
 * tmpfs on each of its mounts. SnapshotDisk walks the tree without following links, and ClearDisk
 * detaches mounts under the root before deleting bottom-up.
 */
#include "tests/kit/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kits {

namespace {

// nftw's limit on folders held open at once; deeper trees still work, only more slowly.
constexpr int kClearFolders = 64;  // open at once while a tree is removed

// Sets *error and returns false, so a caller can write `return Refuse(...)`.
bool Refuse(std::string *error, const std::string &what) {
  *error = what;
  return false;
}

// With no slash, rfind gives npos and the whole path comes back.
std::string ParentOf(const std::string &path) { return path.substr(0, path.rfind('/')); }

// The kit's folder: root/<folder>, or a path of exactly folderLength bytes.

// A kit's path as a path on disk: "../" steps out of the kit's folder.
std::string OnDisk(const std::string &kitDir, std::string path) {
  std::string base = kitDir;
  // Each leading "../" lifts base one folder: kitDir "/r/a/k" with "../x" gives "/r/a/" plus the
  // staged "x".
  while (path.rfind("../", 0) == 0) {
    base = ParentOf(base);
    path = path.substr(3);
  }
  return base + "/" + StagingName(path, kStandInId);
}

bool MakeFolders(const std::string &path) {
  // Starts at 1 so a leading slash does not make an empty prefix; parents that already exist fail
  // quietly.
  for (size_t slash = 1; (slash = path.find('/', slash)) != std::string::npos; ++slash)
    mkdir(path.substr(0, slash).c_str(), 0755);
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteFile(const std::string &path, const Entry &entry) {
  // Unlinks first, so a hard link laid earlier is not written through and a 0444 file can be
  // replaced.
  unlink(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out << ContentOf(entry.content);
  out.close();
  // Times are set after the stream closes, since writing would move the modification time.
  const time_t when = entry.newer ? kNewerTime : kLaidOutTime;
  const timespec times[2] = {{when, 0}, {when, 0}};
  // Checking `out` after close also catches a failed flush.
  return out && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 &&
         chmod(path.c_str(), entry.readOnly ? 0444 : 0644) == 0;
}

std::uint64_t HashFile(const std::string &path) {
  std::string bytes;
  ReadBytes(path, &bytes);
  return HashOf(bytes);
}

void Walk(const std::string &root, const std::string &relative, Snapshot *snapshot) {
  DIR *dir = opendir((relative.empty() ? root : root + "/" + relative).c_str());
  if (dir == nullptr) return;
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + rel;
    struct stat st;
    // lstat, so a link is recorded as a link and not as what it points to.
    if (lstat(path.c_str(), &st) != 0) continue;
    Node node;
    // Read-only means no write bit for anyone.
    node.readOnly = (st.st_mode & 0222) == 0;
    if (S_ISDIR(st.st_mode)) {
      node.kind = kDirectory;
      Walk(root, rel, snapshot);
    } else if (S_ISLNK(st.st_mode)) {
      node.kind = kLink;
      char target[4096];
      const ssize_t length = readlink(path.c_str(), target, sizeof target);
      // readlink adds no terminator and gives -1 on failure, which leaves the target empty.
      node.target.assign(target, length > 0 ? length : 0);
      struct stat pointed;
      // stat follows the link: a link to a regular file gets that file's hash, a link to a folder
      // gets toFolder, and a dangling link gets neither.
      if (stat(path.c_str(), &pointed) == 0 && S_ISREG(pointed.st_mode)) node.hash = HashFile(path);
      node.toFolder = stat(path.c_str(), &pointed) == 0 && S_ISDIR(pointed.st_mode);
      node.readOnly = false;
    } else if (S_ISREG(st.st_mode)) {
      node.hash = HashFile(path);
      node.mtime = st.st_mtim.tv_sec;
    } else {
      // Sockets and devices are recorded as kFifo too.
      node.kind = kFifo;
    }
    (*snapshot)[rel] = node;
  }
  closedir(dir);
}

}  // namespace

bool LayOnDisk(const Kit &kit, size_t phase, const std::string &root, std::string *kitDir,
               std::string *error) {
  *kitDir = KitFolderUnder(kit, root, '/');
  if (phase == 0 && !MakeFolders(*kitDir)) return Refuse(error, "cannot make " + *kitDir);
  // A folder on a disk of its own: a small memory file system (root only).
  for (const std::string &folder : kit.mounts) {
    const std::string path = OnDisk(*kitDir, folder);
    // Mounting needs root; without it phase 0 is refused.
    if (phase == 0 && (!MakeFolders(path) ||
                       mount("kalvo-kit", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "") != 0))
      return Refuse(error, "cannot mount a disk at " + path);
  }
  for (const Entry &entry : kit.phases[phase].entries) {
    const std::string path = OnDisk(*kitDir, entry.path);
    if (!MakeFolders(ParentOf(path))) return Refuse(error, "cannot make " + ParentOf(path));
    bool made = true;
    switch (entry.kind) {
      case kFile:
        made = WriteFile(path, entry);
        break;
      case kDirectory:
        made = MakeFolders(path);
        break;
      case kLink:
        made = symlink(entry.content.c_str(), path.c_str()) == 0;
        break;
      case kHardLink:
        made = link(OnDisk(*kitDir, entry.content).c_str(), path.c_str()) == 0;
        break;
      case kFifo:
        made = mkfifo(path.c_str(), 0644) == 0;
        break;
    }
    if (!made) return Refuse(error, "cannot lay out " + path);
  }
  return true;
}

Snapshot SnapshotDisk(const std::string &root) {
  Snapshot snapshot;
  Walk(root, "", &snapshot);
  return snapshot;
}

bool ClearDisk(const std::string &root) {
  // The disks a kit mounted go first, the deepest first, and at once, though
  // a program (Wine's server) still looks at a folder on them.
  // /proc/mounts names them by their real paths.
  char real[PATH_MAX];
  // If realpath fails, the root is matched as given.
  const std::string resolved = realpath(root.c_str(), real) != nullptr ? real : root;
  std::ifstream mounts("/proc/mounts");
  std::vector<std::string> under;
  for (std::string device, point, rest; mounts >> device >> point && std::getline(mounts, rest);)
    if (point.rfind(resolved + "/", 0) == 0) under.push_back(point);
  // Reverse order puts a nested mount point before its parent; MNT_DETACH succeeds even while a
  // folder is busy.
  std::sort(under.rbegin(), under.rend());
  for (const std::string &point : under) umount2(point.c_str(), MNT_DETACH);
  struct stat st;
  // A root already gone counts as cleared.
  if (lstat(root.c_str(), &st) != 0) return errno == ENOENT;
  const auto remove = [](const char *path, const struct stat *, int, struct FTW *) {
    return ::remove(path);
  };
  // FTW_DEPTH removes contents before their folder; FTW_PHYS removes links without following them.
  return nftw(root.c_str(), remove, kClearFolders, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace kits
