// Writes one contact as a vCard 2.1 file; the scratch file name and the
// line-by-line copy of a vCard file.
#include <cstdio>
#include <random>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/CardStrings.h"
#include "device/store/cardformats/FieldText.h"
#include "device/store/cardformats/VcardText.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/quotedprintable.h"

namespace velmar::cards {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kPlainParameters = ";CHARSET=UTF-8:";
constexpr std::string_view kQuotedParameters = ";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:";
bool NeedsQuotedPrintable(std::string_view value, size_t prefixLength) {
  // A line end inside a value would end the property early and turn the rest
  // into properties of their own; an over-long line would be skipped on
  // reading.
  if (prefixLength + kPlainParameters.size() + value.size() > kMaxVcardLine) return true;
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

void WriteVcard(const TC_PBK_ENTRY& entry, std::string& out) {
  out.append("BEGIN:VCARD\r\nVERSION:2.1\r\n");
  // SIM contacts keep only the name, the basic numbers and one e-mail kind.
  const FieldTextOptions options{entry.eLocation};
  std::string value;
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
    if (!node->pszName) continue;
    value.clear();
    if (!FieldText(map_field_name_to_id(node->pszName), *node, FieldTextUse::kFile, options, value)) continue;
    std::string_view name(node->pszName);
    out.append(name);
    if (NeedsQuotedPrintable(value, name.size())) {
      out.append(kQuotedParameters);
      velmar::AppendQuotedPrintable(out, value, name.size() + kQuotedParameters.size());
    } else {
      out.append(kPlainParameters);
      out.append(value);
    }
    out.append(kCrLf);
  }
  out.append("END:VCARD\r\n");
}

}  // namespace velmar::cards

VELMAR_EXPORT int32_t EncodeContactToVcardFile(const TC_PBK_ENTRY* entry, const char* path) {
  if (!entry || !path) return 1;
  std::string text;
  velmar::cards::WriteVcard(*entry, text);
  return velmar::cards::WriteWholeFile(path, text) ? 0 : 1;
}

__attribute__((visibility("default"))) std::string EncodeContactToVcardText(const TC_PBK_ENTRY& entry) {
  std::string text;
  velmar::cards::WriteVcard(entry, text);
  return text;
}

__attribute__((visibility("default"))) CStringA BuildVcardFileName() {
  // A fresh file in the per-user temporary folder, so that processes and
  // users never share one scratch card and a read-only program folder works.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string folder = velmar::TempFolder();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "/vcard-%016llx.vcf", static_cast<unsigned long long>(random()));
    std::string path = folder + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wx")) {
      std::fclose(f);
      return CStringA(path);
    }
  }
  return CStringA();
}

__attribute__((visibility("default"))) bool WriteVcardToAnother(CStringA source, CStringA target) {
  if (source.IsEmpty() || target.IsEmpty()) return false;
  // The whole source is read before the target is opened: a source that
  // cannot be read leaves the target untouched, and a copy onto itself works.
  std::string text;
  if (!velmar::cards::ReadWholeFile(source.GetString(), text)) return false;
  std::string copy;
  copy.reserve(text.size() + text.size() / 16);
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    copy.append(line).append("\r\n");
  }
  return velmar::cards::WriteWholeFile(target.GetString(), copy);
}
