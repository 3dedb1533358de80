#pragma once
// Integer and text encodings of the WAP session protocol's binary headers, as
// MMS files use them. The reader is bounded: every length it reads is checked
// against what is left of its input, and a failed read leaves it failed for
// good, so a caller may read a whole field and test once at the end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace velmar::wsp {

// Largest value length, text or part size the codec accepts; anything above
// cannot be a real message and would overflow the int lengths of the records.
inline constexpr uint32_t kMaxLength = 0x7FFFFFFF;

// --- writing (appends to `out`)

// 7-bit groups, most significant first; 1 to 5 bytes. Returns the count.
int WriteUintvar(std::vector<BYTE>& out, uint32_t value);
// One byte up to 30, else 0x1F and a uintvar.
void WriteValueLength(std::vector<BYTE>& out, uint32_t length);
// Bytes of `text` up to its first zero, then a zero. A text whose first byte
// has bit 7 set gets the 0x7F quote so that it cannot pass for a code.
void WriteTextString(std::vector<BYTE>& out, std::string_view text);
// Short-integer below 128, else Long-integer (length byte, big-endian bytes).
void WriteIntegerValue(std::vector<BYTE>& out, uint64_t value);
// Bytes a value written by the functions above takes.
size_t UintvarSize(uint32_t value);
size_t ValueLengthSize(uint32_t length);
size_t TextStringSize(std::string_view text);

// --- reading

class Reader {
 public:
  Reader() = default;
  Reader(const BYTE* data, size_t length) : p_(data), left_(data ? length : 0) {}

  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? left_ : 0; }
  bool AtEnd() const { return !ok_ || left_ == 0; }
  const BYTE* position() const { return p_; }
  // Fails the reader and returns false.
  bool Fail() {
    ok_ = false;
    return false;
  }

  bool PeekByte(BYTE& b) const;
  bool ReadByte(BYTE& b);
  bool Skip(size_t n);
  // A reader over the next `n` bytes; this reader moves past them.
  bool Split(size_t n, Reader& sub);

  bool ReadUintvar(uint32_t& value);
  // 0..30 is the length; 31 is followed by a uintvar. Checked against left().
  bool ReadValueLength(uint32_t& length);
  // Length byte 1..30, then that many big-endian bytes (kept modulo 2^64).
  bool ReadLongInteger(uint64_t& value);
  // Short-integer (bit 7 set) or Long-integer.
  bool ReadIntegerValue(uint64_t& value);
  // Up to and including a zero byte; a leading 0x7F quote is dropped.
  bool ReadTextString(std::string& text);
  // A header value of unknown meaning: a byte with bit 7 set stands alone;
  // 0..30 and 31 + uintvar give its length; anything else is a text.
  bool SkipValue();

 private:
  const BYTE* p_ = nullptr;
  size_t left_ = 0;
  bool ok_ = true;
};

}  // namespace velmar::wsp
