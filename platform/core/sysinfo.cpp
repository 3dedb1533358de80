/*
 * Turns what the system says of itself in text into numbers: a locale name into a Windows language
 * id, and the fields of uname into a parsed version. Both language id functions take the first
 * locale variable that is set and hand it to LangIdFromLocale, which cuts the name into its parts
 * and searches a constant table. GetSystemVersion puts its fields into one line of text, or takes
 * that line from the environment, so that both sources go through ParseSystemVersion. Nothing is
 * cached: each call reads the environment again.
 */
#include "platform/core/sysinfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace velmar {

namespace {

struct Country {
  const char* code;
  WORD sub;
};

struct Language {
  const char* code;  // ISO 639 code(s) of the locale name
  // Entries may share a primary number: "hr", "sr" and "bs" are all 0x1a and are told apart by the
  // sub-language alone.
  WORD primary;
  WORD sub;  // without a known country
  // An initializer_list only refers to its array. The arrays here last because the table is
  // brace-initialised at namespace scope; an entry built inside a function and copied out would
  // refer to an array that is gone.
  std::initializer_list<Country> countries;
};

// Windows' primary and sub-language numbers of the languages a PC suite
// meets; a country not listed takes the language's default.
const Language kLanguages[] = {
    {"ar", 0x01, 1, {{"SA", 1}, {"IQ", 2}, {"EG", 3}, {"LY", 4}, {"DZ", 5}, {"MA", 6}, {"TN", 7}, {"OM", 8},
                     {"YE", 9}, {"SY", 10}, {"JO", 11}, {"LB", 12}, {"KW", 13}, {"AE", 14}, {"BH", 15}, {"QA", 16}}},
    {"bg", 0x02, 1, {}},
    {"ca", 0x03, 1, {}},
    {"zh", 0x04, 2, {{"TW", 1}, {"CN", 2}, {"HK", 3}, {"SG", 4}, {"MO", 5}}},
    {"cs", 0x05, 1, {}},
    {"da", 0x06, 1, {}},
    {"de", 0x07, 1, {{"DE", 1}, {"CH", 2}, {"AT", 3}, {"LU", 4}, {"LI", 5}}},
    {"el", 0x08, 1, {}},
    {"en", 0x09, 1, {{"US", 1}, {"GB", 2}, {"AU", 3}, {"CA", 4}, {"NZ", 5}, {"IE", 6}, {"ZA", 7}, {"JM", 8},
                     {"BZ", 10}, {"TT", 11}, {"ZW", 12}, {"PH", 13}, {"IN", 16}, {"MY", 17}, {"SG", 18}}},
    {"es", 0x0a, 3, {{"ES", 3}, {"MX", 2}, {"GT", 4}, {"CR", 5}, {"PA", 6}, {"DO", 7}, {"VE", 8}, {"CO", 9},
                     {"PE", 10}, {"AR", 11}, {"EC", 12}, {"CL", 13}, {"UY", 14}, {"PY", 15}, {"BO", 16},
                     {"SV", 17}, {"HN", 18}, {"NI", 19}, {"PR", 20}, {"US", 21}}},
    {"fi", 0x0b, 1, {}},
    {"fr", 0x0c, 1, {{"FR", 1}, {"BE", 2}, {"CA", 3}, {"CH", 4}, {"LU", 5}, {"MC", 6}}},
    {"he", 0x0d, 1, {}},
    {"iw", 0x0d, 1, {}},
    {"hu", 0x0e, 1, {}},
    {"is", 0x0f, 1, {}},
    {"it", 0x10, 1, {{"IT", 1}, {"CH", 2}}},
    {"ja", 0x11, 1, {}},
    {"ko", 0x12, 1, {}},
    {"nl", 0x13, 1, {{"NL", 1}, {"BE", 2}}},
    {"nb", 0x14, 1, {}},
    {"no", 0x14, 1, {}},
    {"nn", 0x14, 2, {}},
    {"pl", 0x15, 1, {}},
    {"pt", 0x16, 1, {{"BR", 1}, {"PT", 2}}},
    {"ro", 0x18, 1, {{"RO", 1}, {"MD", 2}}},
    {"ru", 0x19, 1, {{"RU", 1}, {"MD", 2}}},
    {"hr", 0x1a, 1, {}},
    {"sr", 0x1a, 3, {}},
    {"bs", 0x1a, 5, {}},
    {"sk", 0x1b, 1, {}},
    {"sq", 0x1c, 1, {}},
    {"sv", 0x1d, 1, {{"SE", 1}, {"FI", 2}}},
    {"th", 0x1e, 1, {}},
    {"tr", 0x1f, 1, {}},
    {"ur", 0x20, 1, {}},
    {"id", 0x21, 1, {}},
    {"in", 0x21, 1, {}},
    {"uk", 0x22, 1, {}},
    {"be", 0x23, 1, {}},
    {"sl", 0x24, 1, {}},
    {"et", 0x25, 1, {}},
    {"lv", 0x26, 1, {}},
    {"lt", 0x27, 1, {}},
    {"fa", 0x29, 1, {}},
    {"vi", 0x2a, 1, {}},
    {"hy", 0x2b, 1, {}},
    {"az", 0x2c, 1, {}},
    {"eu", 0x2d, 1, {}},
    {"mk", 0x2f, 1, {}},
    {"af", 0x36, 1, {}},
    {"ka", 0x37, 1, {}},
    {"fo", 0x38, 1, {}},
    {"hi", 0x39, 1, {}},
    {"ms", 0x3e, 1, {{"MY", 1}, {"BN", 2}}},
    {"kk", 0x3f, 1, {}},
    {"sw", 0x41, 1, {}},
    {"gl", 0x56, 1, {}},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is defined only for EOF and the values of unsigned char, and a plain char may be
  // negative, hence the inner cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The locale the C library takes the language of messages from.
std::string MessagesLocale() {
  // A variable that is set but empty counts as unset, so LC_ALL="" lets LC_MESSAGES or LANG
  // decide.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

}  // namespace

LANGID LangIdFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  std::string_view modifier;
  // The modifier has to come off before the codeset: cutting "sr_RS.UTF-8@latin" at the dot first
  // would lose "latin" as well.
  if (size_t at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
    locale = locale.substr(0, at);
  }
  if (size_t dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
  // Compared after the cuts, so that "C.UTF-8" counts as "C" too.
  if (locale.empty() || locale == "C" || locale == "POSIX") return MAKELANGID(0x09, 1);
  std::string_view territory;
  // A hyphen separates as well as an underscore: "de-AT" gives primary 7 and sub 3, which is
  // 0x0C07.
  if (size_t sep = locale.find_first_of("_-"); sep != std::string_view::npos) {
    territory = locale.substr(sep + 1);
    locale = locale.substr(0, sep);
  }
  const std::string language = Lower(locale), country = Upper(territory);
  for (const Language& entry : kLanguages) {
    if (language != entry.code) continue;
    // Stands unless a listed country replaces it: "de_BE" finds no BE under "de" and keeps 1,
    // giving 0x0407.
    WORD sub = entry.sub;
    for (const Country& c : entry.countries)
      if (country == c.code) sub = c.sub;
    // The script comes from the modifier, not from the country: "sr_RS@latin" gives 0x081A, plain
    // "sr_RS" 0x0C1A.
    if (language == "sr" && modifier == "latin") sub = 2;
    return MAKELANGID(entry.primary, sub);
  }
  return 0;
}

SystemVersion ParseSystemVersion(std::string_view text) {
  SystemVersion v;
  // Takes the next blank-separated word off the front of text. Once text is used up it returns
  // empty strings, so missing trailing fields stay empty. The order of the calls below is the
  // order of the fields.
  auto word = [&]() {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    size_t end = text.find(' ');
    std::string_view w = text.substr(0, end);
    // find gives npos for the last word, and remove_prefix must not be asked for more than the
    // view holds.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return std::string(w);
  };
  v.name = word();
  const std::string release = word();
  v.release = release;
  v.machine = word();
  // "6.1.0-18-amd64": the numbers up to the first character that is neither
  // a digit nor a dot.
  int* parts[] = {&v.major, &v.minor, &v.patch};
  size_t i = 0;
  // For "6.1.0-18-amd64" the rounds store 6, 1 and 0, and the hyphen ends the loop before 18. A
  // release of "5" leaves minor and patch at 0.
  for (int* part : parts) {
    if (i >= release.size() || !std::isdigit(static_cast<unsigned char>(release[i]))) break;
    long n = 0;
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
      // The cap keeps a long run of digits from overflowing, while the loop still steps over the
      // whole run.
      n = std::min(n * 10 + (release[i] - '0'), 1000000L);
      ++i;
    }
    *part = static_cast<int>(n);
    // Tells a release that really reads "0" from one without a leading number, as both leave the
    // three parts at 0.
    v.numbered = true;
    if (i >= release.size() || release[i] != '.') break;
    ++i;
  }
  return v;
}

SystemVersion GetSystemVersion() {
  if (const char* forced = std::getenv("VELMAR_SYSTEM_VERSION"); forced && *forced) return ParseSystemVersion(forced);
  utsname u{};
  // Only the name is filled in here; numbered stays false and the parts stay 0.
  if (uname(&u) != 0) return SystemVersion{"Linux"};
  return ParseSystemVersion(std::string(u.sysname) + " " + u.release + " " + u.machine);
}

}  // namespace velmar

LANGID GetSystemDefaultLangID() { return velmar::LangIdFromLocale(velmar::MessagesLocale()); }
LANGID GetUserDefaultLangID() { return velmar::LangIdFromLocale(velmar::MessagesLocale()); }
