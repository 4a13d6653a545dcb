#pragma once
// A test double of the platform seam: an in-memory Windows file system that
// records every call and can make any single call fail.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace fake {

enum Op {
  kGetCurrentDirectory,
  kSetCurrentDirectory,
  kCreateDirectory,
  kFindFirstFile,
  kFindNextFile,
  kFindClose,
  kCopyFile,
  kDeleteFile,
  kMoveFileEx,
  kGetFileAttributes,
  kSetFileAttributes,
  kFormatMessage,
  kMessageBox,
  kGetCurrentDirectoryW,
  kFindFirstFileW,
  kFindNextFileW,
  kGetWindowsDirectory,
  kGetSystemDirectory,
  kGetSystemWow64Directory,
  kCreateFile,
  kFlushFileBuffers,
  kCloseHandle,
  kGetFileSizeEx,
  kGetVolumeInformation,
  kGetFileInformationByHandle,
  kGetFileInformationByHandleEx,
  kOpCount
};
extern const char *const kOpNames[kOpCount];

// A disk keeps names and attributes in the order they were made, but a
// file's data only as of its last flush: `durable` is what a power cut
// leaves of `content`. Files laid out before a run are on the disk.
struct Node {
  bool directory = false;
  bool readOnly = false;
  bool special = false;  // a device or pipe: listed, but never copied
  std::string content;
  std::string durable;
  unsigned id = 0;  // the file itself, whatever its name: what a handle holds
  // The attributes a file's search record carries but read-only: archive
  // for a file written, hidden, system, not content indexed.
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  // Deleted while another program holds it: its name stays, refusing
  // everything, until that program lets go.
  bool deletePending = false;
  // Its folder's entry gives its size as 0, as NTFS's entry of a file
  // written through another of its names does until it is brought up to
  // date: a search record's size can be out of date.
  bool staleListing = false;
  // How often it was written: the double's last-write and change times.
  unsigned writes = 0;
};

// Windows names: case-preserving, and compared one UTF-16 code unit at a
// time, each folded by FoldUnit; but in the folders made case-sensitive (as
// WSL makes them), where case tells names apart.
struct NameLess {
  bool operator()(const std::string &a, const std::string &b) const;
};
using Tree = std::map<std::string, Node, NameLess>;

// UTF-8 as UTF-16, a stray byte standing for itself, and back; a code
// point of UTF-8 text at i, moving past it.
std::u16string ToWide(const std::string &text);
std::string FromWide(const char16_t *wide);
char32_t NextPoint(const std::string &text, size_t &i);

// A code unit as Windows folds it to compare names: its simple uppercase,
// where that uppercase lowercases back to it (so not ı, ſ, ǅ or ς), as
// Wine's RtlUpcaseUnicodeChar does; glibc's C.UTF-8 gives the mappings.
char16_t FoldUnit(char16_t unit);
// A name with each of its code units folded: names Windows takes for one
// give the same.
std::string FoldName(const std::string &name);

// Whether a path whose last name is `name` names a device: its stem before
// any dot or colon, blanks dropped, in any case, is CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, or COM or LPT with a digit (Wine's answers), or with the
// digits 0 and ¹ ² ³ that Microsoft's documentation reserves too.
bool IsDeviceName(const std::string &name);

struct Box {
  std::string caption;
  std::string text;
  UINT style;
  // Folders whose names had changed since their last flush when the box
  // was shown: a power cut then could take those changes back.
  int unflushedFolders;
};

// Codes whose texts, line break aside, are 160 and 161 bytes long, and one
// that ends in a blank before its line break.
constexpr DWORD kText160Code = 0x20000160, kText161Code = 0x20000161, kBlankEndCode = 0x20000020;
// The error code that a call made to fail sets.
constexpr DWORD kInjectedError = ERROR_GEN_FAILURE;
// The process id the double gives.
constexpr DWORD kProcessId = 4242;

// Names are handled as Win32 handles them: a path's last name loses its
// trailing dots and spaces before it is looked up, and a name that is no
// 8.3 name has a short name (as "BAR~1.DCU" for "bar.dcu "), which search
// records carry and matches and lookups use. AddFile and AddDirectory take
// names as they are, as a tool that bypasses Win32 paths makes them.

// Empties everything and makes `cwd` (created with its parents) current.
void Reset(const std::string &cwd, const std::string &commandLine = "\"C:\\Kit\\install.exe\" ");
void AddDirectory(const std::string &path);
// Before anything is added under it: names in `path` that differ in case
// are different names.
void MakeCaseSensitive(const std::string &path);
// 1252 makes the ANSI calls use that legacy code page, with Windows' best
// fit, as Wine's tables give it (tests/cp1252.inc): "\xEF\xBC\xBC" (a
// fullwidth backslash) reads as "\", "\xC4\x81" (a with macron) as "a",
// what has no look-alike as "?". Names are kept in UTF-8 and the wide
// calls give them whole.
void SetCodePage(UINT codePage);
void AddFile(const std::string &path, const std::string &content, bool readOnly = false,
             DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
// Another program opens the file at `path`, sharing its reading and
// writing, and its deletion with `shareDelete`, for `ms` milliseconds of
// the clock the program's pauses advance (0: for good). While it does,
// Windows refuses to rename or delete the file without that sharing, and
// keeps the name of a file deleted with it until the hold ends.
void HoldFile(const std::string &path, bool shareDelete, DWORD ms);
// The files other programs hold now; with `ever`, also those they held at
// any moment since the last Reset.
std::vector<std::string> HeldFiles(bool ever = false);
// Windows' long-path policy: off, every path past 259 UTF-16 units (a
// working folder past 258) is refused, as Windows refuses it by default.
void SetLongPaths(bool on);
// How the volume takes writes: every one, or none (creating, copying,
// renaming, deleting, changing attributes, opening for writing), refused
// with access denied and the volume marked read-only (a CD or a DVD), with
// ERROR_WRITE_PROTECT (a stick whose switch is on), or with access denied
// alone (a folder the user may not write in; a read-only mount under Wine,
// which marks no volume read-only).
enum Volume { kWritable, kReadOnly, kWriteProtected, kWritesDenied };
void SetVolume(Volume volume);
// A new process starts in `folder`, whatever folder the last one left.
void StartIn(const std::string &folder);
// Makes the folder `path` (made with its parents) the root of a volume of
// its own, as a second disk mounted there: a rename to or from it answers
// ERROR_NOT_SAME_DEVICE.
void AddVolume(const std::string &path);
// Another program that holds the file `path` named when the run began
// writes `content` into it, wherever a rename took it, and flushes it; a
// file deleted meanwhile takes nothing.
void Rewrite(unsigned id, const std::string &content);
unsigned IdOf(const std::string &path);
// A name another computer removed that a look at its attributes still
// finds, as a network share's cache of names gives it for a while; every
// other call finds nothing there.
void Linger(const std::string &path);
// Makes `path` a link to the folder `target`: every path under it names the
// same entry under `target`, as a junction or a bind mount does.
void AddFolderLink(const std::string &path, const std::string &target);

// The nth call (counted from 1) of `op`, and the count - 1 after it, fail
// with `error`; with kWhileRecord, every call after it too as long as the
// search's record is the one it failed on (the unit being moved). A copy
// made to fail fails midway: the target holds half of the source, as Wine
// leaves it, and what it held before is lost. Every other call made to fail
// has no effect. With kDishonest, a CopyFileA or a DeleteFileA fails and
// answers success: the copy stops at half, as Wine's does when a read
// fails; the delete leaves the file, as Wine's does where the file system
// refuses to unlink it.
constexpr int kWhileRecord = -1;
constexpr DWORD kDishonest = ERROR_SUCCESS;
void FailCall(Op op, int nth, DWORD error = kInjectedError, int count = 1);
// Runs `action` just before the nth call of `op` does anything; this is how
// a test lets another process change the folders meanwhile.
void BeforeCall(Op op, int nth, std::function<void()> action);
int Calls(Op op);
// Handles the program opened and has not closed: files and searches.
int OpenHandles();
// Runs `cut` just before each call that can change what the disk holds,
// as a power cut would strike there; what a disk would hold after the cut
// is Files() with each file's durable data.
void BeforeEachChange(std::function<void()> cut);
// The pauses the program made (Sleep), and their total length.
int Pauses();
DWORD PausedMs();
// The name in the search's last record when the call made to fail failed
// (the unit being moved then, if any), as the box shows it.
std::string RecordAtFailure();
// The text the double's FormatMessageA gives for a code, without the line
// break it ends with; empty for a code it has none for.
std::string SystemText(DWORD code);

// A text of the ANSI code page as UTF-8, as a person reads it on screen.
std::string AnsiToUtf8(const std::string &ansi);

Tree &Files();
const std::vector<std::string> &Log();
const std::vector<Box> &Boxes();

}  // namespace fake
