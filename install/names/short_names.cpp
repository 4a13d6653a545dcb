#include "install/names/short_names.h"

#include "install/names/case_fold.h"
#include "install/paths.h"
#include "install/terms.h"
#include "text/bounded.h"

namespace {

constexpr int kShortStemMax = 8;
constexpr int kShortExtensionMax = 3;
const char kAnyEnd[] = "*";

UnitMatch Reached;
char Mask[kTargetPathSize + sizeof kAnyEnd - 1];

bool SameName(const WCHAR *a, const WCHAR *b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (UpperCase(*a) != UpperCase(*b)) return false;
  return *a == *b;
}

// Whether an ANSI short name is `name`: letters of ASCII folded, any other
// byte as it is. A short name told apart wrongly is no danger: the rename
// that then does not replace refuses where the name is taken.
bool SameShortName(const char *shortName, const WCHAR *name) {
  for (; *shortName != '\0' && *name != 0; ++shortName, ++name) {
    const WCHAR unit = static_cast<unsigned char>(*shortName);
    if (unit >= 0x80 ? unit != *name : UpperCase(unit) != UpperCase(*name)) return false;
  }
  return *shortName == '\0' && *name == 0;
}

}  // namespace

bool CouldBeShortName(const WCHAR *name) {
  int stem = 0, extension = -1;
  bool tilde = false;
  for (; *name != 0; ++name) {
    if (*name == '.') {
      if (extension >= 0) return false;
      extension = 0;
    } else if (extension >= 0) {
      ++extension;
    } else {
      tilde = tilde || *name == '~';
      ++stem;
    }
  }
  return tilde && stem <= kShortStemMax && extension != 0 && extension <= kShortExtensionMax;
}

// A mask with a wildcard has the search list the folder's entries and
// match each by its long and its short name; one without, Wine answers by
// looking the name up, with the name asked for where the file system
// resolves it (NTFS's short names, which Wine's search does not know).
ShortNameLook LookThroughShortName(const char *path, const WCHAR *name, DWORD *error) {
  Mask[0] = '\0';
  if (!AppendWithin(Mask, sizeof Mask, path) || !AppendWithin(Mask, sizeof Mask, kAnyEnd)) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return kLookFailed;
  }
  const HANDLE search = FindFirstUnit(Mask, &Reached);
  if (search == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return NamesNothing(*error) ? kNothingThere : kLookFailed;
  }
  ShortNameLook look = kNothingThere;
  do {
    // A long name that cannot be read exactly may be anything's.
    if (Reached.exact && SameName(Reached.name, name))
      look = kNamesake;
    else if (!Reached.exact || SameShortName(Reached.found.cAlternateFileName, name))
      look = kAnotherEntry;
  } while (look != kAnotherEntry && FindNextUnit(search, &Reached));
  FindClose(search);
  return look;
}
