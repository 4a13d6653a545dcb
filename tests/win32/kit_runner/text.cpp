/*
 * Converts between the kits' UTF-8 and Windows' UTF-16 and shapes paths and command-line arguments
 * for the wide calls.
 */
#include "tests/win32/kit_runner/text.h"

#include <windows.h>

namespace runner {

// Two passes: the first call measures, the second fills; empty input returns early because a
// zero-length conversion fails.
std::wstring Wide(const std::string &utf8) {
  if (utf8.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  return wide;
}

std::string Utf8(const std::wstring &wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length,
                      nullptr, nullptr);
  return utf8;
}

// A path already prefixed is returned as it is; "\\server\share" becomes "\\?\UNC\server\share",
// and "C:\x" becomes "\\?\C:\x".
std::wstring Extended(const std::wstring &path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

std::wstring Backslashed(const std::string &path) {
  std::wstring wide = Wide(path);
  for (wchar_t &c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

// A non-empty argument with no blank, tab or quote is left bare; an empty one becomes "".
// Backslashes are doubled, plus one, only before a quote, and trailing ones are doubled before the
// closing quote: say "hi" becomes "say \"hi\"".
std::wstring QuotedArgument(const std::wstring &arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') quoted.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    quoted += c;
  }
  return quoted.append(backslashes, L'\\') + L"\"";
}

}  // namespace runner
