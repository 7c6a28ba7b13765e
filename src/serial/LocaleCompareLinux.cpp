// SPDX-License-Identifier: GPL-3.0-or-later
// The user's collation without a toolkit: both texts widened in the environment's locale,
// folded to lower case there, then compared by its collation rules.
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "serial/PortDiscoveryLinux.h"

namespace serial {
namespace {

struct LocaleFree {
  void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

// The environment's locale; the C locale when it names one this system does not have.
LocaleHandle EnvironmentLocale() {
  locale_t locale = newlocale(LC_CTYPE_MASK | LC_COLLATE_MASK, "", nullptr);
  if (locale == nullptr) locale = newlocale(LC_CTYPE_MASK | LC_COLLATE_MASK, "C", nullptr);
  return LocaleHandle(locale);
}

// The text in wide characters, lower case, or nothing when it is no valid text there.
std::optional<std::wstring> Folded(const std::string& text, locale_t locale) {
  const locale_t previous = uselocale(locale);
  std::mbstate_t state{};
  const char* source = text.c_str();
  const std::size_t length = mbsrtowcs(nullptr, &source, 0, &state);
  std::optional<std::wstring> wide;
  if (length != static_cast<std::size_t>(-1)) {
    wide.emplace(length, L'\0');
    state = {};
    source = text.c_str();
    mbsrtowcs(wide->data(), &source, length, &state);
    for (wchar_t& c : *wide) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
  }
  uselocale(previous);
  return wide;
}

std::string AsciiFolded(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return text;
}

}  // namespace

TextCompare UserLocaleCompare() {
  std::shared_ptr<std::remove_pointer_t<locale_t>> locale = EnvironmentLocale();
  return [locale](const std::string& a, const std::string& b) {
    const auto wideA = Folded(a, locale.get()), wideB = Folded(b, locale.get());
    if (wideA && wideB) return wcscoll_l(wideA->c_str(), wideB->c_str(), locale.get());
    return AsciiFolded(a).compare(AsciiFolded(b));
  };
}

}  // namespace serial
