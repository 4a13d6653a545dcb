/*
 * Answers the kit runner's questions about the system it runs on. ReadSetting must come first: it
 * reads the Windows version, the long-path policy, whether links can be made in the work folder
 * and the installer's code page, and keeps the last three in this file's globals, which Meets,
 * Unsupported and AfterRun then read. BeforeRun lists the matching entries of Windows' own folders
 * so that AfterRun can name those a run added, after handing the Wine relay trace to ReadTrace.
 * Options, and kits that Windows' calls cannot hold, go to wine.cpp.
 */
#include "tests/win32/kit_runner/system.h"

#include <windows.h>

#include <algorithm>

#include "tests/kit/kit.h"
#include "tests/kit/runner.h"
#include "tests/win32/kit_runner/installer.h"
#include "tests/win32/kit_runner/layout.h"
#include "tests/win32/kit_runner/text.h"
#include "tests/win32/kit_runner/wine.h"

namespace runner {

namespace {

constexpr DWORD kUtf8FirstBuild = 18362;  // Windows 10 1903
// Wide characters of room for a system message; FormatMessageW returns 0 for one that does not
// fit, and the text is then "".
constexpr DWORD kTextSize = 1024;

struct Version {
  DWORD major = 0, minor = 0, build = 0;
};

// The version Windows gives itself, whatever the runner's manifest says.
Version WindowsVersion() {
  // Looked up at run time; where the export is missing or the call fails, every field stays 0, so
  // build 0 never reaches the UTF-8 threshold.
  typedef LONG(WINAPI * GetVersionOf)(OSVERSIONINFOW *);
  const GetVersionOf get = reinterpret_cast<GetVersionOf>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  Version version;
  if (get != nullptr && get(&info) == 0)
    version = {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  return version;
}

// True only when the value is read as a DWORD and is 1; a missing key or value counts as off.
bool LongPathPolicy() {
  DWORD on = 0, size = sizeof on;
  return RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                      L"LongPathsEnabled", RRF_RT_REG_DWORD, nullptr, &on,
                      &size) == ERROR_SUCCESS &&
         on == 1;
}

// The volume's root is found first because GetVolumeInformationW takes a root, not any folder on
// the volume; either failure gives "unknown".
std::string FileSystemOf(const std::wstring &folder) {
  wchar_t volume[MAX_PATH], name[MAX_PATH];
  if (!GetVolumePathNameW(folder.c_str(), volume, MAX_PATH) ||
      !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH))
    return "unknown";
  return Utf8(name);
}

// The installer's manifest, from its resources.
std::string Manifest(const std::wstring &installer) {
  // Mapped only as data and resources, so none of the installer's code runs; "" when it cannot be
  // loaded or has no manifest of ID 1.
  const HMODULE image = LoadLibraryExW(installer.c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) return "";
  std::string text;
  const HRSRC found =
      FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  const HGLOBAL loaded = found != nullptr ? LoadResource(image, found) : nullptr;
  // Copied before FreeLibrary, since the resource's memory goes with the module.
  if (loaded != nullptr)
    text.assign(static_cast<const char *>(LockResource(loaded)), SizeofResource(image, found));
  FreeLibrary(image);
  return text;
}

// Adds the full path of each entry in `folder` matching `pattern`; nothing when none matches or
// the search fails.
void Named(const std::wstring &folder, const std::wstring &pattern, WindowsEntries *entries) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do entries->insert(folder + L"\\" + found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

// Both options are Wine's, so TakeOption passes them to TakeWineOption, which refuses them outside
// Wine.
std::vector<std::string> PlatformOptions() { return {"--relay", "--host-tool"}; }

std::string TakeOption(const std::string &option, const std::string &value) {
  return TakeWineOption(option, value);
}

namespace {

std::string SystemText(DWORD code) {
  wchar_t text[kTextSize];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, kTextSize, nullptr);
  // System messages end in a line break and sometimes a blank; these are trimmed so the text can
  // sit inside a longer line.
  while (length > 0 &&
         (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
    --length;
  return Utf8(std::wstring(text, length));
}

// The code page the installer runs in: UTF-8 where its manifest asks for it
// and Windows takes that (10 1903 and later; Wine always), the system's
// otherwise.
unsigned InstallerCodePage(const std::wstring &installer) {
  const std::string manifest = Manifest(installer);
  // A plain search of the manifest's text for an activeCodePage element holding UTF-8 and nothing
  // else.
  const bool asksUtf8 = manifest.find(">UTF-8</activeCodePage>") != std::string::npos;
  // Wine takes it whatever version of Windows it says it is.
  const bool taken = WindowsVersion().build >= kUtf8FirstBuild || UnderWine();
  // For example, a manifest asking for UTF-8 on a build below 18362 outside Wine gives GetACP(),
  // such as 1252.
  return asksUtf8 && taken ? CP_UTF8 : GetACP();
}

// Whether a symbolic link made in `work` stands there after: Windows makes
// one only with the privilege or in developer mode, Wine none at all.
bool LinksWork(const std::wstring &work) {
  // The target need not exist: a dangling link still carries the reparse-point attribute, which is
  // what is checked.
  const std::wstring link = work + L"\\link-probe", target = L"link-probe-target";
  // Tried first with the flag developer mode honours, then without it, which succeeds only for a
  // process holding the privilege.
  CreateSymbolicLinkW(link.c_str(), target.c_str(), 0x2) ||  // developer mode
      CreateSymbolicLinkW(link.c_str(), target.c_str(), 0);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  // The probe is removed whether or not it was made, so a later probe starts from a free name.
  DeleteFileW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Set by ReadSetting, which must run before Meets, Unsupported or AfterRun read them.
bool LongPaths = false, Links = false;
unsigned CodePage = 0;  // the installer's
// Filled by BeforeRun and compared by AfterRun, so the two must bracket each run.
WindowsEntries MadeBefore;

}  // namespace

Setting ReadSetting(const std::string &install, const std::string &work) {
  Setting setting;
  const Version version = WindowsVersion();
  std::string system = "Windows " + std::to_string(version.major) + "." +
                       std::to_string(version.minor) + "." + std::to_string(version.build);
  if (UnderWine()) system += " (" + WineVersion() + ")";
  // Wine is taken to accept long paths without the policy; on Windows the registry decides.
  LongPaths = UnderWine() || LongPathPolicy();
  Links = LinksWork(Wide(work));
  // Kept here as well as in the setting, for AfterRun to decode the traced caption.
  setting.installerCodePage = CodePage = InstallerCodePage(Wide(install));
  // Reads, for example, "Windows 10.0.<build>, ANSI code page 1252, the installer's 65001, work
  // folder on NTFS, long paths off".
  setting.system = system + ", ANSI code page " + std::to_string(GetACP()) + ", the installer's " +
                   std::to_string(setting.installerCodePage) + ", work folder on " +
                   FileSystemOf(Wide(work)) + ", long paths " + (LongPaths ? "on" : "off");
  // The callback gives ErrorTextsOf this system's message for a code, trimmed, or "" where it has
  // none.
  setting.errors = kits::ErrorTextsOf([](std::uint32_t code) { return SystemText(code); });
  return setting;
}

// Checks run in order: needs Wine cannot meet, needs no system here meets, long paths and links by
// what ReadSetting found, then needs the host's kit_tool lays out. Any other need is met, so
// "mounts" fails without --host-tool and passes with it, while an unlisted name passes.
bool Meets(const std::string &need, const Setting &) {
  // Windows makes no short names a kit can count on; Wine lists a link as
  // the file it points at. Under Wine the host's kit_tool lays out what
  // Windows' calls cannot (Unsupported).
  const char *const lacks[] = {"faults",         "other-programs", "volume-modes",
                               "windows-folder", "short-names",    "fixed-process-id",
                               "stale-listings", "linux-files"};
  const char *const hostLays[] = {"mounts", "case-sensitive", "backslash-names"};
  // Under Wine, emulated here, the kits of many units take a minute; Wine lists
  // a link as what it points at, and opens no named pipe as Linux does.
  if (UnderWine() && (need == "many-units" || need == "listed-links" || need == "fifos"))
    return false;
  if (std::find(std::begin(lacks), std::end(lacks), need) != std::end(lacks)) return false;
  if (need == "long-paths") return LongPaths;
  // Links Windows' calls cannot make are laid out by kit_tool, so the host tool meets this need
  // too.
  if (need == "links" || need == "file-links") return Links || HostTool();
  return HostTool() ||
         std::find(std::begin(hostLays), std::end(hostLays), need) == std::end(hostLays);
}

// Returns "" when the kit can run: either no reason stands in its way, or the host's kit_tool will
// lay it out.
std::string Unsupported(const kits::Kit &kit, const Setting &) {
  std::string why = NeedsAnotherSystem(kit);
  // Any link entry in any phase needs links made by Windows' calls, unless another reason already
  // stands.
  const bool links = std::any_of(kit.phases.begin(), kit.phases.end(), [](const kits::Phase &p) {
    return std::any_of(p.entries.begin(), p.entries.end(),
                       [](const kits::Entry &e) { return e.kind == kits::kLink; });
  });
  if (why.empty() && links && !Links)
    why = "symbolic links, without the privilege or developer mode";
  // Wine starts a program in a folder past 259 characters in C:\windows.
  if (UnderWine() && kit.folderLength >= MAX_PATH)
    return "Wine starts no program in a folder past 259 characters";
  // The host lays out only a kit with a reason against Windows' calls, when kit_tool is given and
  // the kit is not in Windows' temporary folder; HostLays reads this flag back, turning the reason
  // into "".
  LetHostLay(!why.empty() && HostTool() && !kit.inWindowsTemp);
  return HostLays() ? "" : why;
}

void BeforeRun() { MadeBefore = WindowsFoldersNow(); }

void AfterRun(Shown *shown) {
  // Reads the relay trace from where the last read stopped, then names entries new in Windows'
  // folders since BeforeRun.
  ReadTrace(shown->processId, ImageBase(), ImageSize(), CodePage, &shown->run, &shown->problems);
  const std::string made = MadeSince(MadeBefore);
  if (!made.empty()) shown->problems.push_back("made in a folder of Windows' own: " + made);
}

std::string ErrorText(unsigned long code) {
  // A code with no system message, such as 1234, gives "error 1234".
  const std::string text = SystemText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::string FromCodePage(const std::string &bytes, unsigned codePage) {
  if (bytes.empty()) return bytes;
  // Measured first with MB_ERR_INVALID_CHARS, so bytes that are no valid text in the code page
  // come back as they are, marked; the second call then converts without the flag.
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return bytes + "<not whole characters>";
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], length);
  return Utf8(wide);
}

WindowsEntries WindowsFoldersNow() {
  typedef UINT(WINAPI * FolderQuery)(LPWSTR, UINT);
  const FolderQuery queries[] = {GetWindowsDirectoryW, GetSystemDirectoryW,
                                 GetSystemWow64DirectoryW};
  WindowsEntries entries;
  for (FolderQuery query : queries) {
    wchar_t folder[MAX_PATH];
    const UINT length = query(folder, MAX_PATH);
    // The WOW64 query returns 0 on a system without it, and a length of MAX_PATH or more means the
    // buffer was too small; either skips that folder.
    if (length == 0 || length >= MAX_PATH) continue;
    for (const wchar_t *pattern : {L"LIB", L"*.dcu", L"~kalvo-*.tmp"})
      Named(folder, pattern, &entries);
  }
  return entries;
}

// Only additions count: an entry gone since `before` is not reported. Names are joined with ", ".
std::string MadeSince(const WindowsEntries &before) {
  std::string made;
  for (const std::wstring &entry : WindowsFoldersNow())
    if (!before.count(entry)) made += (made.empty() ? "" : ", ") + Utf8(entry);
  return made;
}

}  // namespace runner
