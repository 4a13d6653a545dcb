// The kit runner's files on Linux, for the host build: its own folders and
// files, its work folder's lock, the outcomes file, and the kits on the
// disk (laid out, read back and removed by tests/kit/disk.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "tests/kit/disk.h"
#include "tests/kit/runner.h"

namespace runner {

namespace {

int LockFile = -1;
int OutcomesFile = -1;

std::string Why() { return strerror(errno); }

// A program's whole output, where it ended in success.
bool OutputOf(const std::vector<std::string> &args, std::string *output) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    std::vector<char *> argv;
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char chunk[4096];
  for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) output->append(chunk, got);
  close(pipeEnds[0]);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace

char Separator() { return '/'; }

std::string ModuleFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string self(path, length > 0 ? length : 0);
  return self.substr(0, self.rfind('/'));
}

bool IsProgram(const std::string &path) {
  char magic[4] = {};
  std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
  return access(path.c_str(), X_OK) == 0 && memcmp(magic,
                                                   "\x7f"
                                                   "ELF",
                                                   sizeof magic) == 0;
}

bool Fingerprint(const std::string &path, std::uint64_t *size, std::string *sha256) {
  struct stat st;
  std::string output;
  if (stat(path.c_str(), &st) != 0 || !OutputOf({"sha256sum", "--", path}, &output)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  *sha256 = output.substr(0, output.find(' '));
  return true;
}

std::string Lock(const std::string &path, bool *busy) {
  LockFile = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (LockFile < 0) return Why();
  *busy = flock(LockFile, LOCK_EX | LOCK_NB) != 0;
  return *busy ? "held" : "";
}

void Unlock(const std::string &path) {
  unlink(path.c_str());
  close(LockFile);
}

std::string OpenOutcomes(const std::string &path) {
  OutcomesFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return OutcomesFile < 0 ? Why() : "";
}

void Record(const std::string &lines) {
  if (OutcomesFile < 0) return;
  for (size_t at = 0; at < lines.size();) {
    const ssize_t wrote = write(OutcomesFile, lines.data() + at, lines.size() - at);
    if (wrote <= 0) return;
    at += static_cast<size_t>(wrote);
  }
  fsync(OutcomesFile);
}

void CloseOutcomes() {
  if (OutcomesFile >= 0) close(OutcomesFile);
}

std::string WindowsTemp() { return ""; }

bool LayOut(const kits::Kit &kit, size_t phase, const std::string &root, const std::string &,
            std::string *error) {
  std::string kitDir;
  return kits::LayOnDisk(kit, phase, root, &kitDir, error);
}

std::vector<std::string> StandIns(const std::string &kitFolder) {
  std::vector<std::string> found;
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
  out.close();
  return in && out && chmod(to.c_str(), 0755) == 0;
}

bool TakeSnapshot(const std::string &root, kits::Snapshot *snapshot) {
  *snapshot = kits::SnapshotDisk(root);
  return true;
}

bool RemoveTree(const std::string &root) { return kits::ClearDisk(root); }

}  // namespace runner
