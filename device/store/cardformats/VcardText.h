#pragma once
// Inside CardFormats: the vCard reader and writer on text in memory, which
// the file exports wrap. The value text of one field is FieldText.h's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/types/ContactEntry.h"

namespace velmar::cards {

// Lines longer than this (without their line end) are skipped by the reader;
// the writer never writes a longer one.
constexpr size_t kMaxVcardLine = 999;
// A value is kept up to this many bytes, after unfolding, decoding and
// conversion to UTF-8 (a quoted-printable value is joined up to three times
// as much before decoding); the rest is read but not kept.
constexpr size_t kMaxVcardValue = 64 * 1024;
constexpr size_t kMaxQuotedValue = 3 * kMaxVcardValue;
// A file is read up to this many bytes; what follows is not read.
constexpr size_t kMaxVcardFileBytes = 64 * 1024 * 1024;

// Lines of a vCard text, without their line ends (LF or CR LF).
class LineSource {
 public:
  virtual ~LineSource() = default;
  // False at the end of the text. `overLong` tells that the line is longer
  // than kMaxVcardLine; `line` then holds at least its first kMaxVcardLine + 1
  // bytes. `line` stays valid until the next call.
  virtual bool Next(std::string_view& line, bool& overLong) = 0;
};

class MemoryLineSource : public LineSource {
 public:
  explicit MemoryLineSource(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line, bool& overLong) override;
  size_t Position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads the first contact from `lines` and puts its fields at the end of
// `*list`, in the order of the lines. Returns 0,
// or 1 when the first line does not begin with "BEGIN:VCARD".
int ReadVcard(LineSource& lines, TC_PBK_FIELD** list);

// Appends one contact as vCard 2.1 text with CR LF line ends.
void WriteVcard(const TC_PBK_ENTRY& entry, std::string& out);

// Whole-file reads and writes for 8-bit (UTF-8) paths with "\" or "/".
bool ReadWholeFile(const char* path, std::string& out);
// Creates or empties the file and writes `data`; false when it cannot be
// opened or written (a regular file that was only partly written is removed).
bool WriteWholeFile(const char* path, std::string_view data);

}  // namespace velmar::cards
