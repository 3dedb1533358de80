#pragma once
// What the machine says of itself: the system's name, version and machine
// (uname), and the language of its locale as a Windows language id.
#include <string>
#include <string_view>

#include "platform/core/types.h"

using LANGID = WORD;
// The primary language in the low 10 bits, the sub-language (country or
// script) in the 6 bits above.
#define MAKELANGID(p, s) (static_cast<LANGID>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(id) (static_cast<WORD>(static_cast<WORD>(id) & 0x3ff))
#define SUBLANGID(id) (static_cast<WORD>(static_cast<WORD>(id) >> 10))

// The language of the process's locale (LC_ALL, else LC_MESSAGES, else LANG,
// as the C library picks the language of messages). Both give the same id:
// the machine keeps no locale apart from its users'.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();

namespace velmar {

struct SystemVersion {
  std::string name;     // "Linux"
  std::string release;  // "6.1.12-amd64", as the system gives it
  // The first three numbers of the release ("6.1.12-amd64" -> 6, 1, 12);
  // all 0 when the release holds no number.
  int major = 0, minor = 0, patch = 0;
  bool numbered = false;
  std::string machine;  // "x86_64"
};

// uname(). VELMAR_SYSTEM_VERSION = "<name> <release> <machine>" stands in
// for it (tests).
SystemVersion GetSystemVersion();
// "<name> <release> <machine>" read as uname would give them.
SystemVersion ParseSystemVersion(std::string_view text);

// The Windows language id of a locale name: "de_DE.UTF-8" -> 0x0407,
// "zh_CN" -> 0x0804, "pt" -> 0x0416 (a language without its country takes
// its default country). "C", "POSIX" and an empty name give US English
// (0x0409); a language the table lacks gives 0 (neutral).
LANGID LangIdFromLocale(std::string_view locale);

}  // namespace velmar
