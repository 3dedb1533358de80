// The phone's e-mail files: a header of two lines, then one property per line
// (NAME, ";"-separated parameters, ":" and the value) up to "END:VEMAIL".
#include "ui/skin/VEmailReader.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/quotedprintable.h"
#include "platform/core/utf.h"

namespace notice {
namespace {

constexpr std::string_view kBegin = "BEGIN:VEMAIL";
constexpr std::string_view kVersion = "VERSION:0.1";
constexpr std::string_view kEnd = "END:VEMAIL";
constexpr std::string_view kQuotedPrintable = "ENCODING=QUOTED-PRINTABLE";

struct Property {
  std::string_view name;
  char* VEmailRecord::*field;
};
constexpr std::array<Property, 8> kProperties = {{
    {"FROMLIST", &VEmailRecord::pFromList},
    {"TOLIST", &VEmailRecord::pToList},
    {"CCLIST", &VEmailRecord::pCcList},
    {"BCCLIST", &VEmailRecord::pBccList},
    {"SUBJECT", &VEmailRecord::pSubject},
    {"DATETIME", &VEmailRecord::pDateTime},
    {"BODY", &VEmailRecord::pBody},
    {"ATTACHMENT", &VEmailRecord::pAttachment},
}};

// Lines of any length. A line ends at a line feed; the carriage return of a
// CR LF ending goes with it, so a quoted-printable soft break ("=" at the end
// of the line) joins the next line in files written either way.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file), buffer_(64 * 1024) {}

  // False once the file has no further byte.
  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == end_) {
        pos_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        if (end_ == 0) break;
      }
      any = true;
      const char* start = buffer_.data() + pos_;
      const auto* feed = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
      size_t length = feed ? static_cast<size_t>(feed - start) : end_ - pos_;
      line.append(start, length);
      pos_ += length;
      if (feed) {
        ++pos_;
        break;
      }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
  }

 private:
  std::FILE* file_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

// Takes the text before the first ":" or ";" off `rest`, with that separator;
// false when no ":" is left (the line is not a property).
bool TakeToken(std::string_view& rest, std::string_view& token, char& separator) {
  size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  size_t at = std::min(colon, rest.find(';'));
  token = rest.substr(0, at);
  separator = rest[at];
  rest.remove_prefix(at + 1);
  return true;
}

char* VEmailRecord::*FieldOf(std::string_view name) {
  std::string upper = Upper(name);
  for (const Property& p : kProperties)
    if (upper == p.name) return p.field;
  return nullptr;
}

// A property that comes again replaces the text this call stored before;
// what the caller's record held on entry is the caller's.
class RecordWriter {
 public:
  explicit RecordWriter(VEmailRecord& record) : record_(record) {}

  void Store(char* VEmailRecord::*field, const std::string& value) {
    auto text = std::make_unique<char[]>(value.size() + 1);
    std::memcpy(text.get(), value.data(), value.size());
    char*& slot = record_.*field;
    size_t index = IndexOf(field);
    if (stored_[index]) delete[] slot;
    slot = text.release();
    stored_[index] = true;
  }

 private:
  static size_t IndexOf(char* VEmailRecord::*field) {
    size_t i = 0;
    while (kProperties[i].field != field) ++i;
    return i;
  }

  VEmailRecord& record_;
  std::array<bool, kProperties.size()> stored_{};
};

int ReadProperties(LineReader& lines, VEmailRecord& record) {
  RecordWriter writer(record);
  std::string line, next;
  while (lines.Next(line)) {
    if (line.starts_with(kEnd)) return 0;
    std::string_view rest = line, token;
    char separator = 0;
    if (!TakeToken(rest, token, separator)) continue;
    char* VEmailRecord::*field = FieldOf(token);
    bool quoted = false, property = true;
    while (separator == ';') {
      if (!TakeToken(rest, token, separator)) {
        property = false;
        break;
      }
      if (Upper(token) == kQuotedPrintable) quoted = true;
    }
    if (!property || rest.empty()) continue;
    std::string value(rest);
    if (quoted) {
      while (!value.empty() && value.back() == '=') {
        value.pop_back();
        if (!lines.Next(next)) break;  // the file ends the value
        value += next;
      }
      value = velmar::QuotedPrintableDecode(value);
    }
    if (!value.empty() && field) writer.Store(field, value);
  }
  return 0;
}

}  // namespace

int ReadVEmailFile(LPCWSTR path, VEmailRecord* record) {
  if (!path || !record) return 1;
  std::string native = velmar::NormalizePath(velmar::Utf16ToUtf8(std::u16string_view(path, velmar::WLen(path))));
  // Only a regular file: a FIFO or a device would never end.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(velmar::OpenRegularFileForRead(native), std::fclose);
  if (!file) return 1;
  try {
    LineReader lines(file.get());
    std::string line;
    if (lines.Next(line) && !line.starts_with(kBegin)) return 1;
    if (lines.Next(line) && !line.starts_with(kVersion)) return -1;
    return ReadProperties(lines, *record);
  } catch (const std::bad_alloc&) {
    return 1;  // what was stored so far stays the caller's
  }
}

}  // namespace notice
