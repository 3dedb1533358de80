// Reads the first contact of a vCard 2.1 file into a field list.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/CardStrings.h"
#include "device/store/cardformats/CardText.h"
#include "device/store/cardformats/FieldNames.h"
#include "device/store/cardformats/VcardText.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/quotedprintable.h"
#include "platform/core/utf.h"

namespace velmar::cards {
namespace {

// A text file converted twice ends its lines with CR CR LF: every CR before
// the line end goes.
std::string_view StripLineEnd(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Lines of a file, read in blocks; an over-long line is read to its end and
// only its beginning kept. Reading stops after kMaxVcardFileBytes.
class FileLineSource : public LineSource {
 public:
  explicit FileLineSource(std::FILE* file) : file_(file) {}

  bool Next(std::string_view& line, bool& overLong) override {
    line_.clear();
    size_t rawLength = 0;
    bool any = false;
    for (;;) {
      if (pos_ == end_ && !Refill()) break;
      any = true;
      const char* start = block_ + pos_;
      size_t available = end_ - pos_;
      auto* nl = static_cast<const char*>(std::memchr(start, '\n', available));
      size_t n = nl ? static_cast<size_t>(nl - start) : available;
      // Keep a few bytes more than a line may hold, so that CRs before the LF
      // can still be told apart from an over-long line.
      size_t keep = kMaxVcardLine + 3 > line_.size() ? kMaxVcardLine + 3 - line_.size() : 0;
      line_.append(start, n < keep ? n : keep);
      rawLength += n;
      pos_ += n + (nl ? 1 : 0);
      if (nl) break;
    }
    if (!any) return false;
    line = line_;
    bool whole = rawLength <= line_.size();
    if (whole) line = StripLineEnd(line);
    overLong = !whole || line.size() > kMaxVcardLine;
    return true;
  }

 private:
  bool Refill() {
    if (eof_ || read_ >= kMaxVcardFileBytes) return false;
    size_t want = sizeof block_;
    if (want > kMaxVcardFileBytes - read_) want = kMaxVcardFileBytes - read_;
    end_ = std::fread(block_, 1, want, file_);
    read_ += end_;
    pos_ = 0;
    if (end_ < want) eof_ = true;
    return end_ > 0;
  }

  std::FILE* file_;
  char block_[1 << 14];
  size_t pos_ = 0, end_ = 0, read_ = 0;
  bool eof_ = false;
  std::string line_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first `c` at or after `from` that no pair of double quotes encloses. A
// quote without a closing one is an ordinary character.
size_t FindUnquoted(std::string_view s, char c, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == c) return i;
    if (s[i] == '"') {
      size_t close = s.find('"', i + 1);
      if (close != std::string_view::npos) i = close;
    }
  }
  return std::string_view::npos;
}

std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Our own files escape ";" inside an organisation part as backslash,
// backslash, ";" (kOrgEscapedSemicolon); other writers use a single
// backslash. The single form is brought into ours so that the node builder
// unescapes both. One pass, so a
// value of many escapes costs no more than its length.
std::string DoubleSingleOrgEscapes(const std::string& value) {
  std::string out;
  out.reserve(value.size() + value.size() / 2);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ';' && i >= 1 && value[i - 1] == '\\' && !(i >= 2 && value[i - 2] == '\\')) out.push_back('\\');
    out.push_back(value[i]);
  }
  return out;
}

// vCard 3.0 and later escape a line break inside a value as "\n" (or "\N")
// and a comma as "\,". Version 2.1 has no such escapes, and "\;" is left to
// the parts' own readers. An escaped backslash stays as it is, so "\\n" is a
// backslash and an "n".
std::string UnescapeVersion3Text(const std::string& value) {
  if (value.find('\\') == std::string::npos) return value;
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    const char next = value[i + 1];
    if (next == 'n' || next == 'N') {
      out.append("\r\n");
    } else if (next == ',') {
      out.push_back(',');
    } else {
      out.push_back('\\');
      out.push_back(next);
    }
    ++i;
  }
  return out;
}

// A vCard address (post box; extended address; street; locality; region;
// postal code; country) as the suite's address text (country; province;
// city; street; post box; post code; label), each part as it stands, its
// "\;" kept. A value of one component is the street alone, as the node
// builder reads it; components past the seventh stay with the country.
std::string SuiteAddressOfVcard(const std::string& value) {
  std::vector<std::string_view> parts;
  std::string_view rest = value;
  for (;;) {
    size_t p = rest.find(';');
    while (p != std::string_view::npos && p > 0 && rest[p - 1] == '\\') p = rest.find(';', p + 1);
    if (p == std::string_view::npos || parts.size() == 6) {
      parts.push_back(rest);
      break;
    }
    parts.push_back(rest.substr(0, p));
    rest = rest.substr(p + 1);
  }
  if (parts.size() == 1) return value;
  parts.resize(7);
  // The extra components of a longer value: their ";" escaped, so they stay
  // in the country.
  std::string country;
  for (size_t i = 0; i < parts[6].size(); ++i) {
    if (parts[6][i] == ';' && (i == 0 || parts[6][i - 1] != '\\')) country.push_back('\\');
    country.push_back(parts[6][i]);
  }
  const std::string_view suite[] = {country, parts[4], parts[3], parts[2], parts[0], parts[5], parts[1]};
  std::string out;
  for (size_t i = 0; i < std::size(suite); ++i) {
    if (i) out.push_back(';');
    out.append(suite[i]);
  }
  return out;
}

bool IsValidUtf8(std::string_view s) { return Utf16ToUtf8(Utf8ToUtf16(s)) == s; }

// A value in another character set, as UTF-8. An unknown set keeps a value
// that is valid UTF-8 and reads any other as ISO-8859-1.
std::string ToUtf8(const std::string& value, const std::string& charset) {
  std::u16string wide;
  if (CodePageToUtf16(value, charset.c_str(), wide)) return Utf16ToUtf8(wide);
  if (IsValidUtf8(value)) return value;
  CodePageToUtf16(value, "ISO-8859-1", wide);
  return Utf16ToUtf8(wide);
}

class VcardReader {
 public:
  explicit VcardReader(LineSource& lines) : lines_(lines) {}

  int Read(TC_PBK_FIELD** list) {
    std::string_view line;
    bool overLong = false;
    if (lines_.Next(line, overLong) && line.substr(0, 11) != "BEGIN:VCARD") return 1;
    list_ = list;
    while (*list_) list_ = &(*list_)->pNext;
    while (!end_ && NextLine(line, overLong)) {
      if (overLong) {
        // A photo or other long line, with any lines folded onto it: skipped,
        // the rest is read.
        std::string ignored;
        Unfold(ignored, 0);
        continue;
      }
      if (line.substr(0, 9) == "END:VCARD") break;
      // A card inside the card (an agent, or a phone's nested export) is
      // another contact: its name must not replace this one's, nor its end
      // end this card.
      if (IsCardLine(line, "BEGIN:VCARD")) {
        SkipNestedCard();
        continue;
      }
      ReadProperty(line);
    }
    return 0;
  }

 private:
  static bool IsCardLine(std::string_view line, std::string_view what) {
    return line.size() >= what.size() && CardUpperCopy(line.substr(0, what.size())) == what;
  }

  // Reads past a nested card, and the cards nested in it, to its end.
  void SkipNestedCard() {
    int depth = 1;
    std::string_view line;
    bool overLong = false;
    while (depth > 0 && NextLine(line, overLong)) {
      if (overLong) continue;
      if (IsCardLine(line, "BEGIN:VCARD")) ++depth;
      else if (IsCardLine(line, "END:VCARD")) --depth;
    }
  }

  bool NextLine(std::string_view& line, bool& overLong) {
    if (pending_) {
      pending_ = false;
      line = pendingLine_;
      overLong = pendingOverLong_;
      return true;
    }
    return lines_.Next(line, overLong);
  }

  void PushBack(std::string_view line, bool overLong) {
    std::string copy(line);
    pendingLine_.swap(copy);
    pendingOverLong_ = overLong;
    pending_ = true;
  }

  // Appends to `text` the lines folded onto the one in hand (each starts with
  // a blank, which is dropped) up to `cap` bytes in all; a cap of 0 keeps
  // nothing. The first line that is not a continuation is kept for the next
  // read. False when no continuation followed.
  bool Unfold(std::string& text, size_t cap) {
    bool any = false;
    std::string_view line;
    bool overLong = false;
    while (NextLine(line, overLong)) {
      if (line.empty() || !IsBlank(line[0])) {
        PushBack(line, overLong);
        break;
      }
      any = true;
      if (overLong) continue;
      line.remove_prefix(1);
      if (text.size() + line.size() > cap) line = line.substr(0, cap > text.size() ? cap - text.size() : 0);
      text.append(line);
    }
    return any;
  }

  // Reads one parameter (upper-cased) into the type bits and the charset.
  void ReadParameter(std::string_view parameter, uint32_t& bits) {
    std::string upper = CardUpperCopy(parameter);
    std::string_view p = upper;
    if (p.substr(0, 5) == "TYPE=") {
      // "TYPE=CELL", "TYPE=WORK,VOICE": each type counts as the parameter of
      // that name.
      std::string_view types = Unquote(p.substr(5));
      while (!types.empty()) {
        size_t comma = types.find(',');
        bits |= TypeBitOfParameter(types.substr(0, comma));
        types = comma == std::string_view::npos ? std::string_view() : types.substr(comma + 1);
      }
      return;
    }
    if (p.substr(0, 8) == "CHARSET=") {
      std::string_view charset = Unquote(p.substr(8));
      if (charset == "UTF-8") bits |= PBK_TYPE_CHARSET_UTF8;
      else charset_ = std::string(charset);
      return;
    }
    bits |= TypeBitOfParameter(p);
  }

  void ReadProperty(std::string_view first) {
    logical_.assign(first);
    // Folding may split the parameters too: the name part ends at the first
    // ":" outside quotes, wherever that is.
    size_t colon = FindUnquoted(logical_, ':', 0);
    while (colon == std::string::npos) {
      size_t before = logical_.size();
      if (!Unfold(logical_, kMaxVcardValue)) return;
      colon = FindUnquoted(logical_, ':', before);
    }
    std::string_view line = logical_;
    size_t nameEnd = line.find_first_of(":;");
    const std::string name = CardUpperCopy(line.substr(0, nameEnd));
    if (name == "VERSION") {
      const std::string_view version = line.substr(colon + 1);
      escapesText_ = !version.empty() && version[0] >= '3' && version[0] <= '9';
    }
    int32_t kind = KindOfPropertyName(name);
    uint32_t bits = 0;
    charset_.clear();
    for (size_t pos = nameEnd; pos < colon;) {
      size_t end = FindUnquoted(line.substr(0, colon), ';', pos + 1);
      if (end == std::string_view::npos) end = colon;
      ReadParameter(line.substr(pos + 1, end - pos - 1), bits);
      pos = end;
    }
    std::string value(line.substr(colon + 1));

    if (bits & PBK_TYPE_QUOTED_PRINTABLE) {
      if (value.empty()) return;
      bits &= ~static_cast<uint32_t>(PBK_TYPE_QUOTED_PRINTABLE);
      // Soft line breaks: a value ending in "=" goes on in the next line,
      // which is taken as it stands (a blank at its start is text). Lines
      // past kMaxQuotedValue are read but not kept.
      bool more = value.back() == '=';
      if (more) value.pop_back();
      while (more) {
        std::string_view next;
        bool overLong = false;
        if (!NextLine(next, overLong)) {
          end_ = true;
          break;
        }
        if (overLong) break;
        more = !next.empty() && next.back() == '=';
        if (more) next.remove_suffix(1);
        if (value.size() + next.size() <= kMaxQuotedValue) value.append(next);
      }
      text_ = velmar::QuotedPrintableDecode(value);
    } else {
      Unfold(value, kMaxVcardValue);
      text_ = escapesText_ ? UnescapeVersion3Text(value) : std::move(value);
      if (text_.empty()) return;
    }
    if (!charset_.empty()) {
      text_ = ToUtf8(text_, charset_);
      bits |= PBK_TYPE_CHARSET_UTF8;
    }
    if (text_.size() > kMaxVcardValue) text_.resize(Utf8CutPoint(text_, kMaxVcardValue));
    if (kind == PBK_KIND_ORG) text_ = DoubleSingleOrgEscapes(text_);
    if (kind == PBK_KIND_ADR) text_ = SuiteAddressOfVcard(text_);

    TC_PBK_FIELD* node = nullptr;
    if (emit_vcard_content(kind, bits, text_.c_str(), &node) != 1) return;
    // The fields keep the order of the lines, so a contact read back (from
    // the phone, a file) lists its numbers as they were written.
    *list_ = node;
    list_ = &node->pNext;
  }

  LineSource& lines_;
  TC_PBK_FIELD** list_ = nullptr;  // the end of the list: where the next field goes
  bool end_ = false;
  bool escapesText_ = false;
  bool pending_ = false, pendingOverLong_ = false;
  std::string pendingLine_, logical_, text_, charset_;
};

}  // namespace

bool MemoryLineSource::Next(std::string_view& line, bool& overLong) {
  if (pos_ >= text_.size()) return false;
  size_t nl = text_.find('\n', pos_);
  size_t end = nl == std::string_view::npos ? text_.size() : nl;
  line = StripLineEnd(text_.substr(pos_, end - pos_));
  pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
  overLong = line.size() > kMaxVcardLine;
  return true;
}

int ReadVcard(LineSource& lines, TC_PBK_FIELD** list) { return VcardReader(lines).Read(list); }

}  // namespace velmar::cards

VELMAR_EXPORT int32_t DecodeContactFromVcardFile(const char* path, TC_PBK_ENTRY* entry) {
  if (!path || !entry) return 1;
  // Only a regular file: a FIFO or a device would never end.
  std::FILE* f = velmar::OpenRegularFileForRead(velmar::NormalizePath(path));
  if (!f) return 1;
  TC_PBK_FIELD* list = nullptr;
  velmar::cards::FileLineSource lines(f);
  int result = velmar::cards::ReadVcard(lines, &list);
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    free_field_list(list);
    return 1;
  }
  if (list) {
    // The entry owns its list: a list it held is released, not lost.
    free_field_list(entry->pFieldList);
    entry->pFieldList = list;
  }
  return result;
}

__attribute__((visibility("default"))) int32_t DecodeContactFromVcardText(std::string_view text, TC_PBK_ENTRY* entry) {
  if (!entry) return 1;
  TC_PBK_FIELD* list = nullptr;
  velmar::cards::MemoryLineSource lines(text);
  int result = velmar::cards::ReadVcard(lines, &list);
  if (list) {
    free_field_list(entry->pFieldList);
    entry->pFieldList = list;
  }
  return result;
}
