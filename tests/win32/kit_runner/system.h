#pragma once
// What the runner knows of the Windows it runs on, read once: its version,
// its code pages, its long-path policy, the work folder's file system,
// whether it makes symbolic links, its own texts for error codes; and what
// a run made in Windows' own folders.
#include <set>
#include <string>

#include "tests/kit/verdict.h"

namespace runner {

struct System {
  std::string version;  // "Windows 10.0.19045", and Wine's where it is Wine
  unsigned ansiCodePage = 0;
  std::string fileSystem;  // of the work folder's volume
  bool longPaths = false;  // Windows' long-path policy is on (Wine has no limit)
};

System ReadSystem(const std::wstring &work);
std::string Describe(const System &system, unsigned installerCodePage);

// The code page the installer runs in: UTF-8 where its manifest asks for it
// and Windows takes that (10 1903 and later; Wine always), the system's
// otherwise.
unsigned InstallerCodePage(const std::wstring &installer);

// Whether a symbolic link made in `work` stands there after: Windows makes
// one only with the privilege or in developer mode, Wine none at all.
bool LinksWork(const std::wstring &work);

// The system's own text for each error code kits name, without its line
// break, as the installer's box shows it.
kits::ErrorTexts SystemErrorTexts();
// The system's own text for an error code, without its line break; its
// number where it has none.
std::string ErrorText(unsigned long code);

// Text in the code page `codePage` as UTF-8, marked where it is no whole
// text.
std::string FromCodePage(const std::string &bytes, unsigned codePage);

// The entries of Windows' own folders that a run there would make: LIB,
// units, copies of the run's own.
using WindowsEntries = std::set<std::wstring>;
WindowsEntries WindowsFoldersNow();
// Those made since `before`, named; "" for none.
std::string MadeSince(const WindowsEntries &before);

}  // namespace runner
