// Windows' own fold of names, for the kits' reader and verdict: the one its
// file systems compare names by (NTFS keeps a table of it on each volume,
// made from the same).
#include "tests/kit/fold.h"

#include <windows.h>

#include "tests/win32/kit_runner/text.h"

namespace kits {

namespace {

typedef WCHAR(WINAPI *Upcase)(WCHAR);

Upcase TheUpcase() {
  static const Upcase upcase = reinterpret_cast<Upcase>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar")));
  return upcase;
}

}  // namespace

char16_t FoldUnit(char16_t unit) { return static_cast<char16_t>(TheUpcase()(unit)); }

std::string FoldName(const std::string &name) {
  std::wstring wide = runner::Wide(name);
  for (wchar_t &c : wide) c = static_cast<wchar_t>(TheUpcase()(c));
  return runner::Utf8(wide);
}

}  // namespace kits
