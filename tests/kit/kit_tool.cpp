// Runs and judges the test kits (tests/kits/*.kit); a folder stands for
// every kit in it:
//   kit_tool double KIT...                each kit on the platform double
//   kit_tool faults KIT...                the fault matrix over the kits marked for it
//   kit_tool cuts KIT...                  each kit on the double, cut by a power cut
//                                         at every instant that could matter
//   kit_tool outcome KIT                  the double's outcome of each run of a kit,
//                                         as the kit writes it
//   kit_tool lay KIT PHASE ROOT           lays a phase out on disk
//   kit_tool snap ROOT FILE               records every entry under ROOT
//   kit_tool clear ROOT                   removes ROOT and all under it, links as links
//                                         (the three for kit_runner.exe under Wine, for
//                                         the kits Windows cannot hold)
//   kit_tool tables fold|program-fold|ansi CP|exact CP|bytes CP|pairs CP|devices NAME...
//                   |short NAME...
//                                         the double's answers to the questions
//                                         tests/win32/platform_probe.c asks Wine,
//                                         in the same form
// Each kit gets a line, PASS, FAIL with its problems, or UNSUPPORTED with the
// need the double lacks, as every kit runner prints them; the last line
// counts them.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "install/names/case_fold.h"
#include "tests/fake_platform.h"
#include "tests/kit/disk.h"
#include "tests/kit/double.h"
#include "tests/kit/kit.h"
#include "tests/kit/snapshot_file.h"

using namespace kits;

namespace {

// The kit files that the arguments from `first` on name.
std::vector<std::string> KitArguments(int argc, char **argv, int first) {
  return KitFiles({argv + first, argv + argc});
}

// A name given on the command line, with \xNN escapes.
std::string Unescaped(const std::string &text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

int Usage();

int Tables(int argc, char **argv) {
  const std::string table = argv[2];
  if (table == "program-fold") {  // the program's own, which must fold all the platform folds
    for (unsigned c = 0; c < 0x10000; ++c)
      if (UpperCase(static_cast<WCHAR>(c)) != c)
        printf("%04X %04X\n", c, static_cast<unsigned>(UpperCase(static_cast<WCHAR>(c))));
    return 0;
  }
  if (table == "fold") {
    for (unsigned c = 0; c < 0x10000; ++c)
      if (fake::FoldUnit(static_cast<char16_t>(c)) != c)
        printf("%04X %04X\n", c, static_cast<unsigned>(fake::FoldUnit(static_cast<char16_t>(c))));
    return 0;
  }
  if ((table == "ansi" || table == "exact" || table == "bytes" || table == "pairs") && argc == 4) {
    fake::Reset("C:\\");
    fake::SetCodePage(static_cast<UINT>(std::stoul(argv[3])));
    CPINFO info;
    GetCPInfo(CP_ACP, &info);
    const auto lead = [&info](unsigned byte) {
      for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        if (byte >= info.LeadByte[i] && byte <= info.LeadByte[i + 1]) return 1;
      return 0;
    };
    const DWORD flags = table == "exact" ? WC_NO_BEST_FIT_CHARS : 0;
    for (unsigned c = 0; (table == "ansi" || table == "exact") && c < 0x10000; ++c) {
      const WCHAR unit = static_cast<WCHAR>(c);
      char out[8];
      BOOL defaulted = FALSE;
      if (c >= 0xD800 && c < 0xE000) continue;
      const int n =
          WideCharToMultiByte(CP_ACP, flags, &unit, 1, out, sizeof out, nullptr, &defaulted);
      if (n <= 0 || defaulted) continue;
      printf("%04X", c);
      for (int k = 0; k < n; ++k) printf(" %02X", static_cast<unsigned char>(out[k]));
      printf("\n");
    }
    for (unsigned c = 0; table == "bytes" && c < 0x100; ++c) {
      const char byte = static_cast<char>(c);
      WCHAR unit;
      if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) == 1)
        printf("%02X %04X %d\n", c, static_cast<unsigned>(unit), lead(c));
      else
        printf("%02X - %d\n", c, lead(c));
    }
    for (unsigned first = 0; table == "pairs" && first < 0x100; ++first) {
      for (unsigned second = 0; lead(first) && second < 0x100; ++second) {
        const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
        WCHAR unit;
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, &unit, 1) == 1)
          printf("%02X%02X %04X\n", first, second, static_cast<unsigned>(unit));
      }
    }
    return 0;
  }
  for (int i = 3; table == "devices" && i < argc; ++i)
    printf("%s %d\n", argv[i], fake::IsDeviceName(Unescaped(argv[i])) ? 1 : 0);
  for (int i = 3; table == "short" && i < argc; ++i) {
    const std::string name = Unescaped(argv[i]);
    fake::Reset("C:\\T");
    fake::AddFile("C:\\T\\" + name, "");
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      printf("%s ?\n", argv[i]);
      continue;
    }
    FindClose(search);
    printf("%s %s\n", argv[i], found.cAlternateFileName[0] ? found.cAlternateFileName : "-");
  }
  return table == "devices" || table == "short" ? 0 : Usage();
}

int Usage() {
  std::cerr << "usage: see the opening comment of tests/kit/kit_tool.cpp\n";
  return 2;
}

bool Load(const std::string &path, Kit *kit) {
  std::string error;
  if (ReadKit(path, kit, &error)) return true;
  std::cerr << error << "\n";
  return false;
}

// Prints a kit's line and counts it.
void Report(const Kit &kit, const std::vector<std::string> &problems, int counts[3],
            const std::string &why = "") {
  const Result result = !why.empty() ? kUnsupported : problems.empty() ? kPassed : kFailed;
  std::cout << ResultLine(kit.name, result, why) << "\n";
  for (const std::string &problem : problems) std::cout << "      " << problem << "\n";
  ++counts[result];
}

int Summary(const char *what, const int counts[3]) {
  std::cout << what << ": " << CountLine(counts) << "\n";
  return counts[kFailed] == 0 ? 0 : 1;
}

int Double(int argc, char **argv) {
  int counts[3] = {0, 0, 0};
  for (const std::string &file : KitArguments(argc, argv, 2)) {
    Kit kit;
    if (!Load(file, &kit)) return 2;
    const std::string lacks = DoubleLacks(kit);
    Report(kit, lacks.empty() ? RunOnDouble(kit) : std::vector<std::string>(), counts, lacks);
  }
  return Summary("kits on the double", counts);
}

int Cuts(int argc, char **argv) {
  int counts[3] = {0, 0, 0}, cuts = 0;
  for (const std::string &file : KitArguments(argc, argv, 2)) {
    Kit kit;
    if (!Load(file, &kit)) return 2;
    // A disk that keeps what it said it deleted can hold more copies at a
    // cut than the one being made.
    std::string lacks = DoubleLacks(kit);
    if (lacks.empty() && std::any_of(kit.fails.begin(), kit.fails.end(),
                                     [](const Fail &f) { return f.error == kDishonestCall; }))
      lacks = "its disk keeps what it deletes";
    Report(kit, lacks.empty() ? RunOnDouble(kit, nullptr, &cuts) : std::vector<std::string>(),
           counts, lacks);
  }
  std::cout << "power cuts: " << cuts << ", each judged by what the disk holds\n";
  return Summary("kits cut by power cuts", counts);
}

int Faults(int argc, char **argv) {
  int counts[3] = {0, 0, 0}, runs = 0;
  std::vector<bool> called(fake::kOpCount, false);
  for (const std::string &file : KitArguments(argc, argv, 2)) {
    Kit kit;
    if (!Load(file, &kit)) return 2;
    const int before = runs;
    std::string lacks = DoubleLacks(kit);
    const auto problems =
        lacks.empty() ? RunFaultMatrix(kit, &runs, &called) : std::vector<std::string>();
    if (lacks.empty() && runs == before) lacks = "a case of its own, or too large";
    Report(kit, problems, counts, lacks);
  }
  for (int op = 0; op < fake::kOpCount; ++op)
    if (!called[op]) {
      std::cout << ResultLine("the fault matrix", kFailed) << "\n      no kit calls "
                << fake::kOpNames[op] << "\n";
      ++counts[kFailed];
    }
  std::cout << "fault matrix: " << runs << " runs, each with one failing call\n";
  return Summary("fault matrix kits", counts);
}

int Lay(char **argv) {
  Kit kit;
  if (!Load(argv[2], &kit)) return 2;
  const size_t phase = std::stoul(argv[3]);
  std::string kitDir, error;
  if (phase < kit.phases.size() && LayOnDisk(kit, phase, argv[4], &kitDir, &error)) return 0;
  std::cerr << (error.empty() ? "no such phase" : error) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  const std::string verb = argv[1];
  if (verb == "double") return Double(argc, argv);
  if (verb == "faults") return Faults(argc, argv);
  if (verb == "cuts") return Cuts(argc, argv);
  if (verb == "outcome" && argc == 3) {
    Kit kit;
    if (!Load(argv[2], &kit)) return 2;
    std::vector<std::string> outcome;
    RunOnDouble(kit, &outcome);
    for (const std::string &line : outcome) std::cout << line << "\n";
    return 0;
  }
  if (verb == "lay" && argc == 5) return Lay(argv);
  if (verb == "snap" && argc == 4) return SaveSnapshot(SnapshotDisk(argv[2]), argv[3]) ? 0 : 1;
  if (verb == "clear" && argc == 3) return ClearDisk(argv[2]) ? 0 : 1;
  if (verb == "tables" && argc >= 3) return Tables(argc, argv);
  return Usage();
}
