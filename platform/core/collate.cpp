#include "platform/core/collate.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <string>

namespace {

// The locale name of the environment, as the C library would take it for
// collation ("de_DE.UTF-8" -> "de_DE"); the root order for "C" and "POSIX".
std::string CollationLocale() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  std::string s = name ? name : "";
  s = s.substr(0, s.find_first_of(".@"));
  if (s == "C" || s == "POSIX") s.clear();
  return s;
}

UCollator* Collator() {
  static UCollator* collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(CollationLocale().c_str(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      c = ucol_open("", &status);
    }
    return U_FAILURE(status) ? nullptr : c;
  }();
  return collator;
}

}  // namespace

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  static const char16_t empty[] = {0};
  if (!a) a = empty;
  if (!b) b = empty;
  if (UCollator* c = Collator()) {
    // ucol_strcoll is safe on one collator from several threads.
    UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(a), -1, reinterpret_cast<const UChar*>(b), -1);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }
  std::u16string_view x(a), y(b);
  return x < y ? -1 : x == y ? 0 : 1;
}
