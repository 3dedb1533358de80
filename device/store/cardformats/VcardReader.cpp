// Reads the first contact of a vCard 2.1 file into a field list.
#include <cstdio>
#include <cstring>

#include "device/store/cardformats/CardFormats.h"
#include "device/store/cardformats/CardText.h"
#include "device/store/cardformats/FieldNames.h"
#include "device/store/cardformats/VcardText.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"

namespace velmar::cards {
namespace {

std::string_view StripLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Lines of a file, read in blocks; an over-long line is read to its end and
// only its beginning kept.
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
      // Keep one byte more than a line may hold, so that a CR before the LF
      // can still be told apart from an over-long line.
      size_t keep = kMaxVcardLine + 2 > line_.size() ? kMaxVcardLine + 2 - line_.size() : 0;
      line_.append(start, n < keep ? n : keep);
      rawLength += n;
      pos_ += n + (nl ? 1 : 0);
      if (nl) break;
    }
    if (!any) return false;
    line = line_;
    if (rawLength <= line_.size()) line = StripLineEnd(line);
    overLong = rawLength > line_.size() || line.size() > kMaxVcardLine;
    return true;
  }

 private:
  bool Refill() {
    if (eof_) return false;
    end_ = std::fread(block_, 1, sizeof block_, file_);
    pos_ = 0;
    if (end_ < sizeof block_) eof_ = true;
    return end_ > 0;
  }

  std::FILE* file_;
  char block_[1 << 14];
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  std::string line_;
};

// Upper-cases a name or parameter (a to z only) into `buf`; an empty view
// when it is longer than any name of the tables, which then matches nothing.
std::string_view UpperName(std::string_view s, char (&buf)[32]) {
  if (s.size() >= sizeof buf) return {};
  for (size_t i = 0; i < s.size(); ++i) buf[i] = (s[i] >= 'a' && s[i] <= 'z') ? static_cast<char>(s[i] - 0x20) : s[i];
  return std::string_view(buf, s.size());
}

// Our own files escape ";" inside an organisation part as backslash,
// backslash, ";"; other writers use a single backslash. The single form is
// brought into ours so that the node builder unescapes both.
void DoubleSingleOrgEscapes(std::string& value) {
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] != ';' || value[i - 1] != '\\') continue;
    if (i >= 2 && value[i - 2] == '\\') continue;
    value.insert(i - 1, 1, '\\');
    ++i;
  }
}

class VcardReader {
 public:
  explicit VcardReader(LineSource& lines) : lines_(lines) {}

  int Read(TC_PBK_FIELD** list) {
    std::string_view line;
    bool overLong = false;
    if (lines_.Next(line, overLong) && line.substr(0, 11) != "BEGIN:VCARD") return 1;
    list_ = list;
    while (!end_ && lines_.Next(line, overLong)) {
      if (overLong) continue;  // a photo or other long line: skipped, the rest is read
      if (line.substr(0, 9) == "END:VCARD") break;
      ReadProperty(line);
    }
    return 0;
  }

 private:
  void ReadProperty(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    size_t nameEnd = line.find_first_of(":;");
    char buf[32];
    int32_t kind = KindOfPropertyName(UpperName(line.substr(0, nameEnd), buf));
    uint32_t bits = 0;
    size_t pos = nameEnd;
    while (line[pos] == ';') {
      size_t end = line.find_first_of(";:", pos + 1);  // the colon above ends this at the latest
      bits |= TypeBitOfParameter(UpperName(line.substr(pos + 1, end - pos - 1), buf));
      pos = end;
    }
    std::string_view value = line.substr(pos + 1);
    if (value.empty()) return;

    if (bits & PBK_TYPE_QUOTED_PRINTABLE) {
      bits &= ~static_cast<uint32_t>(PBK_TYPE_QUOTED_PRINTABLE);
      joined_.clear();
      // Soft line breaks: a value ending in "=" goes on in the next line.
      while (!value.empty() && value.back() == '=') {
        joined_.append(value.substr(0, value.size() - 1));
        bool overLong = false;
        if (!lines_.Next(value, overLong)) {
          end_ = true;
          value = {};
          break;
        }
        if (overLong) {
          value = {};
          break;
        }
      }
      joined_.append(value);
      text_ = CardQuotedPrintableDecode(joined_);
    } else {
      text_.assign(value);
    }
    if (kind == PBK_KIND_ORG) DoubleSingleOrgEscapes(text_);

    TC_PBK_FIELD* node = nullptr;
    if (emit_vcard_content(kind, bits, text_.c_str(), &node) != 1) return;
    node->pNext = *list_;
    *list_ = node;
  }

  LineSource& lines_;
  TC_PBK_FIELD** list_ = nullptr;
  bool end_ = false;
  std::string joined_, text_;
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
  std::FILE* f = std::fopen(velmar::NormalizePath(path).c_str(), "rb");
  if (!f) return 1;
  TC_PBK_FIELD* list = nullptr;
  velmar::cards::FileLineSource lines(f);
  int result = velmar::cards::ReadVcard(lines, &list);
  // A path that opens but cannot be read (a folder) is a file that cannot be read.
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
