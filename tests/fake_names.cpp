// Names as the double spells and folds them: UTF-8 and UTF-16, and
// Windows' fold of a code unit. Apart from the rest of the double, so that
// the host's kit runner, over the real stand-in, folds names as it does.
#include <locale.h>

#include <cwctype>
#include <vector>

#include "tests/fake_platform.h"

namespace fake {

// A code point of UTF-8 text at i, moving past it; a stray byte stands for itself.
char32_t NextPoint(const std::string &text, size_t &i) {
  const unsigned char lead = static_cast<unsigned char>(text[i++]);
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t point = more == 0 ? lead : lead & (0x3F >> more);
  for (int k = 0; k < more && i < text.size(); ++k) point = (point << 6) | (text[i++] & 0x3F);
  return point;
}

std::u16string ToWide(const std::string &text) {
  std::u16string wide;
  for (size_t i = 0; i < text.size();) {
    const char32_t point = NextPoint(text, i);
    if (point < 0x10000) {
      wide += static_cast<char16_t>(point);
    } else {
      wide += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    }
  }
  return wide;
}

std::string FromWide(const char16_t *wide) {
  std::string text;
  for (; *wide != 0; ++wide) {
    char32_t point = *wide;
    if (point >= 0xD800 && point < 0xDC00 && wide[1] >= 0xDC00 && wide[1] < 0xE000)
      point = 0x10000 + ((point - 0xD800) << 10) + (*++wide - 0xDC00);
    const int more = point < 0x80 ? 0 : point < 0x800 ? 1 : point < 0x10000 ? 2 : 3;
    text += static_cast<char>(more == 0 ? point
                                        : ((0xFF << (7 - more)) & 0xFF) | (point >> (6 * more)));
    for (int k = more - 1; k >= 0; --k)
      text += static_cast<char>(0x80 | ((point >> (6 * k)) & 0x3F));
  }
  return text;
}

char16_t FoldUnit(char16_t unit) {
  static const std::vector<char16_t> folds = [] {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::vector<char16_t> all(0x10000);
    for (unsigned c = 0; c < all.size(); ++c) {
      const wint_t upper = towupper_l(c, utf8);
      all[c] = static_cast<char16_t>(upper < 0x10000 && towlower_l(upper, utf8) == c ? upper : c);
    }
    freelocale(utf8);
    return all;
  }();
  return folds[unit];
}

std::string FoldName(const std::string &name) {
  std::u16string wide = ToWide(name);
  for (char16_t &unit : wide) unit = FoldUnit(unit);
  return FromWide(wide.c_str());
}

}  // namespace fake
