#pragma once
// The runner's own files and folders: where it is, the kits it is given,
// its work folder, the outcomes it writes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace runner {

std::wstring ModulePath();
std::wstring Folder(const std::wstring &path);
std::wstring FullPath(const std::wstring &path);
// Whether `path` lies in `folder` (or is it), by their full paths.
bool Inside(const std::wstring &path, const std::wstring &folder);

// A file that can be opened for reading.
bool Readable(const std::wstring &path);
// A file's whole bytes, appended to *text, whoever else has it open.
bool ReadText(const std::wstring &path, std::string *text);
bool WriteText(const std::wstring &path, const std::string &text);

// A new folder of the runner's own under %TEMP%.
std::wstring FreshTempFolder();
// Whether `folder` is an empty folder, made where it is missing and `make`.
bool EmptyFolder(const std::wstring &folder, bool make);
// Whether `path` is a Windows program: an MZ header that leads to a PE one.
bool IsWindowsProgram(const std::wstring &path);
// A file's size and its SHA-256, in hexadecimal; false when it cannot be read.
bool Fingerprint(const std::wstring &path, std::uint64_t *size, std::string *sha256);
// Removes every entry of `folder` but the one named `keep`, each by
// `remove`; false when one stays.
bool ClearFolder(const std::wstring &folder, const std::wstring &keep,
                 const std::function<bool(const std::wstring &)> &remove);
// A new folder of the runner's own in the Windows folder's Temp, where
// some tools unpack kits.
std::wstring WindowsTemp();

// The kit files given: files as they are, folders by their *.kit files,
// sorted by name.
std::vector<std::wstring> KitFiles(const std::vector<std::wstring> &given);

}  // namespace runner
