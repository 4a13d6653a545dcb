#pragma once
// Kits are written in UTF-8; Windows' wide calls take UTF-16.
#include <string>

namespace runner {

std::wstring Wide(const std::string &utf8);
std::string Utf8(const std::wstring &wide);

// A full path as the wide calls take it past 259 characters, with a name
// that ends in a dot or a space or that is a device's: "\\?\" before it.
std::wstring Extended(const std::wstring &path);

// A kit's path, '/' between names, as a Windows path.
std::wstring Backslashed(const std::string &path);

// An argument of a command line, quoted as Windows programs read theirs
// back: in double quotes where it holds a blank or a quote, a quote and
// the backslashes before it escaped.
std::wstring QuotedArgument(const std::wstring &arg);

}  // namespace runner
