// The kit runner on Linux, for the host build: what this system meets of
// the kits' needs, and one run of the installer. The host build's box is
// the line "<caption>: <text>" on its output, dismissed at once; its
// error texts are the stand-in's own.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/win32_api.h"
#include "tests/kit/runner.h"

namespace runner {

namespace {

constexpr rlim_t kRunFiles = 1024;  // the files a run may hold open, as a shell's default
constexpr size_t kTextMax = 512;

// The process group of the run under way, which a stop ends.
volatile pid_t CurrentRun = 0;
void (*StopRunner)() = nullptr;

void OnSignal(int) {
  if (StopRunner != nullptr) StopRunner();
}

std::string StandInText(std::uint32_t code) {
  char text[kTextMax];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && strchr("\r\n ", text[length - 1]) != nullptr) --length;
  return std::string(text, length);
}

// The installer's output until it ends or `deadline` passes; false then.
bool ReadUntilEnd(int from, std::chrono::steady_clock::time_point deadline, std::string *output) {
  char chunk[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait = {from, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0) return false;
    const ssize_t got = read(from, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got > 0) output->append(chunk, static_cast<size_t>(got));
    if (got < 0 && errno != EINTR) return true;
  }
}

}  // namespace

std::string DefaultRunner() { return "host"; }
std::vector<std::string> Runners() { return {"host"}; }
std::vector<std::string> PlatformOptions() { return {}; }
std::string TakeOption(const std::string &, const std::string &) { return ""; }

Setting ReadSetting(const std::string &, const std::string &work) {
  Setting setting;
  utsname system;
  struct statfs disk;
  char type[16];
  snprintf(type, sizeof type, "0x%lx",
           statfs(work.c_str(), &disk) == 0 ? static_cast<unsigned long>(disk.f_type) : 0UL);
  setting.system = std::string("Linux ") + (uname(&system) == 0 ? system.release : "?") +
                   ", the stand-in's code page 65001, work folder on file system " + type;
  setting.errors = kits::ErrorTextsOf(StandInText);
  return setting;
}

bool Meets(const std::string &need, const Setting &) {
  // Linux enforces no sharing of a file, has no short names and no Windows
  // folder; a disk of its own is mounted by root alone.
  const char *const lacks[] = {"faults",       "other-programs",   "holds",
                               "volume-modes", "windows-temp",     "windows-folder",
                               "short-names",  "fixed-process-id", "stale-listings"};
  if (need == "mounts") return geteuid() == 0;
  return std::find(std::begin(lacks), std::end(lacks), need) == std::end(lacks);
}

std::string Unsupported(const kits::Kit &, const Setting &) { return ""; }

void Print(const std::string &line) {
  fputs((line + "\n").c_str(), stdout);
  fflush(stdout);
}

void OnStop(void (*stop)()) {
  StopRunner = stop;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool RunInstaller(const Launch &launch, const std::function<bool(unsigned long)> &ready,
                  Shown *shown, std::string *why) {
  int go[2], output[2];
  if (pipe(go) != 0 || pipe(output) != 0) return *why = strerror(errno), false;
  const pid_t child = fork();
  if (child < 0) return *why = strerror(errno), false;
  if (child == 0) {
    // Waits for the runner to ready the run, then becomes the installer,
    // in a process group of its own that a stop ends whole.
    setpgid(0, 0);
    char byte;
    close(go[1]);
    if (read(go[0], &byte, 1) != 1) _exit(126);
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    const rlimit files = {kRunFiles, kRunFiles};
    setrlimit(RLIMIT_NOFILE, &files);
    for (const std::string &setting : launch.env) putenv(const_cast<char *>(setting.c_str()));
    if (chdir(launch.folder.c_str()) != 0) _exit(126);
    std::vector<char *> argv = {const_cast<char *>(launch.program.c_str())};
    for (const std::string &arg : launch.args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  setpgid(child, child);
  CurrentRun = child;
  close(go[0]);
  close(output[1]);
  shown->processId = static_cast<unsigned long>(child);
  const bool readied = ready(shown->processId);
  if (!readied)
    shown->problems.push_back("the run could not be readied; it was ended before it began");
  std::string printed;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(launch.killAfterMs > 0 ? launch.killAfterMs : launch.timeoutMs);
  const bool ended =
      readied && write(go[1], "g", 1) == 1 && ReadUntilEnd(output[0], deadline, &printed);
  close(go[1]);
  close(output[0]);
  shown->killed = readied && !ended && launch.killAfterMs > 0;
  if (readied && !ended && !shown->killed)
    shown->endedBecause =
        "it did not end within " + std::to_string(launch.timeoutMs / 1000) + " s, the time limit";
  if (!ended) kill(-child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // A group the runner killed may still hold its members a moment, unreaped.
  if (ended && kill(-child, 0) == 0) {
    shown->problems.push_back("the run left a process behind; it was ended");
    kill(-child, SIGKILL);
  }
  CurrentRun = 0;
  shown->run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  const size_t caption = printed.find(": KALVO");
  shown->run.boxShown = readied && !printed.empty();
  shown->run.caption = printed.substr(0, caption);
  shown->run.text = caption == std::string::npos ? printed : printed.substr(caption + 2);
  return true;
}

void EndRunNow() {
  const pid_t run = CurrentRun;
  if (run > 0) kill(-run, SIGKILL);
}

void BeforeRun() {}
void AfterRun(Shown *) {}

}  // namespace runner

int main(int argc, char **argv) { return runner::RunKits({argv + 1, argv + argc}); }
