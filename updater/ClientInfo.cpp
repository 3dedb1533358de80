/*
 * Gathers the phone, the PC and the user's language into a fixed block of text fields and turns
 * such a block into XML. MakeClientInfoBlock takes a request's block through a device record, and
 * BuildClientInfoBlock fills a new one from that record, the system and the settings file.
 * CClientInfoXML::SetValues then pairs the fields with kTags by position and builds the text that
 * GetXml hands out. The language name in the block comes from the same table that serves the
 * language codes.
 */
#include "updater/ClientInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/core/utf.h"
#include "updater/link/UpdateSettings.h"

namespace {

struct LanguageRow {
  WORD primary;
  WORD sub;
  const char* code;
  const char* name;
};

// Searched in this order; the first row of the same primary and sub-language
// names the language.
const LanguageRow kLanguageTable[] = {
    {9, 1, "ENG", "ENGLISH"},        {4, 2, "CHS", "CHINESE_SIMPLIFIED"},
    {4, 1, "BG5", "CHINESE_TRADITIONAL"}, {12, 1, "FRA", "FRENCH"},
    {7, 1, "GER", "GERMAN"},         {16, 1, "ITA", "ITALIAN"},
    {6, 1, "DEN", "DANISH"},         {20, 1, "NOR", "NORWEGIAN"},
    {29, 1, "SWE", "SWEDISH"},       {1, 1, "ARB", "ARABIC"},
    {10, 3, "ESP", "SPANISH"},       {22, 2, "POR", "PORTUGUESE"},
    {21, 1, "POL", "POLISH"},        {22, 1, "POR_BR", "PORTUGUESE_BRAZILIAN"},
    {10, 2, "ESP_MX", "SPANISH_MEXICAN"}, {25, 1, "RUS", "RUSSIAN"},
    {28, 1, "ALB", "ALBANIAN"},      {36, 1, "SLO", "SLOVENIAN"},
    {33, 1, "INA", "INDONESIAN"},    {31, 1, "TUR", "TURKISH"},
    {18, 1, "KOR", "KOREAN"},        {13, 1, "HEB", "HEBREW"},
    {24, 1, "ROM", "ROMANIAN"},      {27, 1, "SVK", "SLOVAK"},
};

// Null when no row has both parts: 0x0C07 splits into primary 7 and sub-language 3, which has no
// row, so the block falls back to ENGLISH. 0x0416 is 22 and 1, the Brazilian row, while 0x0816 is
// 22 and 2. Chinese is picked by row index, so the second and third rows must keep their places.
const LanguageRow* FindLanguage(LANGID id) {
  const WORD primary = PRIMARYLANGID(id), sub = SUBLANGID(id) & 0x3F;
  // Chinese by its sub-language alone: Taiwan, Hong Kong and Macao write
  // traditional characters, every other the simplified ones.
  if (primary == 4) return &kLanguageTable[(sub == 1 || sub == 3 || sub == 5) ? 2 : 1];
  for (const LanguageRow& row : kLanguageTable)
    if (row.primary == primary && row.sub == sub) return &row;
  return nullptr;
}

// The order must be that of the block's fields, because SetValues matches tag and field by index
// alone.
const char16_t* const kTags[] = {u"whetherauto",     u"operatingsystem", u"device",          u"softwareversion",
                                 u"firmwareversion", u"unsignedid",      u"clientgroup",     u"language",
                                 u"extendParam",     u"auth",            u"WinInISOVersion", u"MacInISOVersion",
                                 u"LinInISOVersion", u"OSLanguage",      u"Architecture",    u"OSCalSize",
                                 u"Generation"};
// Catches a tag or field added on one side only; two tags swapped would still pass.
static_assert(std::size(kTags) * updater::kTextField == sizeof(updater::_UPDATER_CLIENT_INFO));

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
  // Stops at the first byte of the character after the last one wanted, so no character is split.
  // For "aéb" and a count of 2, the second byte of é is skipped and the loop ends at b, which
  // keeps 3 bytes.
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return text.substr(0, end);
}

size_t CountCharacters(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string CLanguageInfo::GetLanguageName(LANGID id) const {
  const LanguageRow* row = FindLanguage(id);
  return row ? row->name : "";
}

std::string CLanguageInfo::GetLanguageCode(LANGID id) const {
  const LanguageRow* row = FindLanguage(id);
  return row ? row->code : "";
}

CClientInfoXML::CClientInfoXML() { Reset(); }

void CClientInfoXML::Reset() {
  m_text.clear();
  m_pairs.clear();
  for (const char16_t* tag : kTags) m_pairs.emplace_back(tag, u"");
}

// Changes the pair only: a text already built stays until BuildXml runs, since GetXml builds just
// when the text is empty.
void CClientInfoXML::SetValue(std::u16string_view tag, std::u16string_view value) {
  for (auto& [name, v] : m_pairs)
    if (name == tag) {
      v = value;
      return;
    }
}

void CClientInfoXML::SetValues(const updater::_UPDATER_CLIENT_INFO& block) {
  // Reads the block as an array of equal text fields, which holds only while it has no other kind
  // of member.
  const auto* fields = reinterpret_cast<const updater::TextField*>(&block);
  for (size_t i = 0; i < std::size(kTags); ++i) SetValue(kTags[i], velmar::Utf8ToUtf16(updater::GetField(fields[i])));
  BuildXml();
}

void CClientInfoXML::BuildXml() {
  // Cleared first, so a failure at any later step leaves an empty text and not the one of earlier
  // values.
  m_text.clear();
  if (m_pairs.empty()) return;
  CXmlWorker worker;
  if (worker.CreateRoot(u"clientinfo") != S_OK || worker.FindElem(u"clientinfo") != S_OK) return;
  for (const auto& [tag, value] : m_pairs)
    if (worker.AddChildElem(tag, value) != S_OK) return;
  std::u16string text;
  if (worker.GetDoc(&text) == S_OK) m_text = std::move(text);
}

std::string CClientInfoXML::GetXml() {
  if (m_text.empty()) BuildXml();
  return velmar::Utf16ToUtf8(m_text);
}

namespace updater {

std::string OperatingSystemText(const velmar::SystemVersion& version) {
  // The system's own name and release: a kernel's third number is no
  // service pack, and a server that reads one would be told a made-up one.
  return version.name + "-" + version.release;
}

void BuildClientInfoBlock(const _UPDATER_DEVICE_INFO& device, const ClientContext& context,
                          _UPDATER_CLIENT_INFO* out) {
  if (!out) return;
  *out = {};
  const velmar::SystemVersion system = velmar::GetSystemVersion();
  SetField(out->whetherauto, "0");
  SetField(out->operatingsystem, OperatingSystemText(system));
  SetField(out->device, GetField(device.device));
  SetField(out->firmwareversion, GetField(device.firmware));
  // When left out, the field keeps the empty text from the clearing above, and its tag is still
  // written, without a value.
  if (!context.firmwareOnly) SetField(out->softwareversion, GetField(device.software));
  SetField(out->unsignedid, GetField(device.imei));
  const std::string group = GetField(device.group);
  // A group under five characters is left empty, a longer one is cut: "ABCD" sends nothing,
  // "ABCDEFG" sends "ABCDE".
  if (CountCharacters(group) >= 5) SetField(out->clientgroup, FirstCharacters(group, 5));
  const std::string language = CLanguageInfo().GetLanguageName(context.languageId);
  SetField(out->language, language.empty() ? "ENGLISH" : language);
  SetField(out->extendParam, velmar::Utf16ToUtf8(ReadUpdateSettings(context.settingsFile).extendParam));
  char osLanguage[16];
  // The id goes out in decimal: 0x0409 becomes "1033".
  std::snprintf(osLanguage, sizeof osLanguage, "%04d", static_cast<int>(GetSystemDefaultLangID()));
  SetField(out->OSLanguage, osLanguage);
  SetField(out->Architecture, system.machine);
  // Tells the pointer size of this program, so a 32-bit build says "32bit" on a 64-bit system too.
  SetField(out->OSCalSize, sizeof(void*) == 8 ? "64bit" : "32bit");
  SetField(out->Generation, GetField(device.generation));
}

void RemapCommandBlock(_UPDATER_DEVICE_INFO* out, const _UPDATER_CLIENT_INFO& block) {
  if (!out) return;
  *out = {};
  // Whole fields are copied, end mark included, so both records must keep fields of kTextField
  // bytes.
  memcpy(out->device, block.device, kTextField);
  memcpy(out->software, block.softwareversion, kTextField);
  memcpy(out->firmware, block.firmwareversion, kTextField);
  memcpy(out->imei, block.unsignedid, kTextField);
  memcpy(out->group, block.clientgroup, kTextField);
}

void MakeClientInfoBlock(const _UPDATER_CLIENT_INFO& block, const ClientContext& context,
                         _UPDATER_CLIENT_INFO* out) {
  // The request is copied here before the output is cleared, so `out` may point to the same block
  // as `block`.
  _UPDATER_DEVICE_INFO device{};
  RemapCommandBlock(&device, block);
  BuildClientInfoBlock(device, context, out);
}

}  // namespace updater
