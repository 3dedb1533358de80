#include "mms/codec/MmsContentTypes.h"

#include <cctype>
#include <cstdio>
#include <iterator>

namespace {

// The session protocol's table in its own order. Some spellings differ from
// the usual ones ("text/x-vCalender", capital "Multipart") because files
// written by earlier versions carry them; they are kept so that those files
// and ours agree on every code.
constexpr const char* kContentTypes[] = {
    "*/*",                                        // 0x00
    "text/*",                                     // 0x01
    "text/html",                                  // 0x02
    "text/plain",                                 // 0x03
    "text/x-hdml",                                // 0x04
    "text/x-ttml",                                // 0x05
    "text/x-vCalender",                           // 0x06
    "text/x-vCard",                               // 0x07
    "text/vnd.wap.wml",                           // 0x08
    "text/vnd.wap.wmlscript",                     // 0x09
    "text/vnd.wap.channel",                       // 0x0A
    "Multipart/*",                                // 0x0B
    "Multipart/mixed",                            // 0x0C
    "Multipart/form-data",                        // 0x0D
    "Multipart/byteranges",                       // 0x0E
    "Multipart/alternative",                      // 0x0F
    "application/*",                              // 0x10
    "application/java-vm",                        // 0x11
    "application/x-www-form-rulencoded",          // 0x12
    "application/x-hdmlc",                        // 0x13
    "application/vnd.wap.wmlc",                   // 0x14
    "application/vnd.wap.wmlscriptc",             // 0x15
    "application/vnd.wap.channelc",               // 0x16
    "application/vnd.wap.uaprof",                 // 0x17
    "application/vnd.wap.wtls-ca-certificate",    // 0x18
    "application/vnd.wap.wtls-user-certificate",  // 0x19
    "application/x-x509-ca-cert",                 // 0x1A
    "application/x-x509-user-cert",               // 0x1B
    "image/*",                                    // 0x1C
    "image/gif",                                  // 0x1D
    "image/jpeg",                                 // 0x1E
    "image/tiff",                                 // 0x1F
    "image/png",                                  // 0x20
    // Every other decoder reads this code as the wireless bitmap type, so a
    // BMP picture written under it would be shown as WBMP: "image/bmp" is
    // written as text instead, and the code reads as what it means.
    "image/vnd.wap.wbmp",                         // 0x21
    "application/vnd.wap.multipart.*",            // 0x22
    "application/vnd.wap.multipart.mixed",        // 0x23
    "application/vnd.wap.multipart.form-data",    // 0x24
    "application/vnd.wap.multipart.byteranges",   // 0x25
    "application/vnd.wap.multipart.alternative",  // 0x26
    "application/xml",                            // 0x27
    "text/xml",                                   // 0x28
    "application/vnd.wap.wbxml",                  // 0x29
    "application/x-x968-cross-cert",              // 0x2A
    "application/x-x968-ca-cert",                 // 0x2B
    "application/x-x968-user-cert",               // 0x2C
    "text/vnd.wap.si",                            // 0x2D
    "application/vnd.wap.sic",                    // 0x2E
    "text/vnd.wap.sl",                            // 0x2F
    "application/vnd.wap.slc",                    // 0x30
    "text/vnd.wap.co",                            // 0x31
    "application/vnd.wap.coc",                    // 0x32
    "application/vnd.wap.multipart.related",      // 0x33
    "application/vnd.wap.sia",                    // 0x34
};
static_assert(std::size(kContentTypes) == 0x35);

struct PartNameRule {
  const char* contentType;
  const char* prefix;
  const char* extension;
};

constexpr PartNameRule kPartNames[] = {
    {"text/plain", "text", "txt"},     {"image/gif", "Image", "gif"},
    {"image/jpeg", "Image", "jpg"},    {"image/png", "Image", "png"},
    {"image/bmp", "Image", "bmp"},     {"audio/wav", "Audio", "wav"},
    {"audio/imelody", "Audio", "mld"}, {"audio/mid", "Audio", "mid"},
    {"audio/amr", "Audio", "amr"},     {"audio/mp3", "Audio", "mp3"},
    {"video/mpeg", "Video", "mpg"},
};

}  // namespace

BYTE WspContentTypeCode(std::string_view contentType) {
  for (size_t i = 0; i < std::size(kContentTypes); ++i)
    if (contentType == kContentTypes[i]) return static_cast<BYTE>(i);
  return 255;
}

const char* WspContentTypeText(BYTE code) {
  return code < std::size(kContentTypes) ? kContentTypes[code] : nullptr;
}

int WspContentTypeCount() { return static_cast<int>(std::size(kContentTypes)); }

std::string MakePartName(std::string_view contentType, int page) {
  for (const PartNameRule& r : kPartNames) {
    if (contentType != r.contentType) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d.%s", r.prefix, page, r.extension);
    return buf;
  }
  return {};
}

std::string MakeAttachmentName(int number, std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  std::string name = "Attach" + std::to_string(number) + ".";
  if (dot != std::string_view::npos) name += fileName.substr(dot + 1);
  return name;
}

namespace {

// The extension a file of the type usually has.
std::string_view ExtensionOf(std::string_view contentType) {
  static constexpr struct {
    std::string_view type, extension;
  } kTypes[] = {
      {"image/jpeg", "jpg"},      {"image/jpg", "jpg"},        {"image/gif", "gif"},       {"image/bmp", "bmp"},
      {"image/png", "png"},       {"image/vnd.wap.wbmp", "wbmp"}, {"text/plain", "txt"},   {"text/html", "html"},
      {"text/x-vcard", "vcf"},    {"text/x-vcalendar", "vcs"}, {"audio/amr", "amr"},       {"audio/mpeg", "mp3"},
      {"audio/mp3", "mp3"},       {"audio/midi", "mid"},       {"audio/mid", "mid"},       {"audio/x-wav", "wav"},
      {"audio/wav", "wav"},       {"video/mp4", "mp4"},        {"video/3gpp", "3gp"},      {"application/smil", "smil"},
  };
  std::string lower(contentType.substr(0, contentType.find(';')));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& t : kTypes)
    if (lower == t.type) return t.extension;
  return {};
}

}  // namespace

std::string DistinctPartName(std::string_view name, int number, std::string_view contentType,
                             std::set<std::string>& taken) {
  std::string chosen = ConfinedPartName(name, number, contentType);
  if (taken.insert(chosen).second) return chosen;
  const std::string fallback = ConfinedPartName("", number, contentType);
  chosen = fallback;
  for (int k = number; !taken.insert(chosen).second; ++k) chosen = std::to_string(k) + "_" + fallback;
  return chosen;
}

std::string ConfinedPartName(std::string_view name, int number, std::string_view contentType) {
  const size_t slash = name.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  bool refused = last.empty() || last == "." || last == ".." || last.size() > 200;
  for (unsigned char c : last) refused = refused || c < 0x20 || c == 0x7F || c == ':';
  if (!refused) return std::string(last);
  std::string confined = "Attach" + std::to_string(number);
  const std::string_view extension = ExtensionOf(contentType);
  if (!extension.empty()) confined += "." + std::string(extension);
  return confined;
}
