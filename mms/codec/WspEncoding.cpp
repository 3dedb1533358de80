/*
 * Writes and reads the variable-length integers, lengths and zero-ended texts of binary message
 * headers. The writers append to a byte vector, and the size functions give the same counts
 * without writing, so each pair has to change together. The reader moves a pointer and a remaining
 * count in step over memory it does not own, checking the count before it moves. Compound reads
 * are built from the small ones and pass their failure on.
 */
#include "mms/codec/WspEncoding.h"

#include <cstring>

namespace velmar::wsp {

size_t UintvarSize(uint32_t value) {
  // Starts at 1 because zero still takes a byte: 127 needs one, 128 two.
  size_t n = 1;
  while (value >>= 7) ++n;
  return n;
}

int WriteUintvar(std::vector<BYTE>& out, uint32_t value) {
  const size_t n = UintvarSize(value);
  // Bit 7 marks that another group follows, so only the last group lacks it: 300 is written as
  // 0x82 0x2C.
  for (size_t i = n; i-- > 0;) {
    BYTE b = static_cast<BYTE>((value >> (7 * i)) & 0x7F);
    if (i) b |= 0x80;
    out.push_back(b);
  }
  return static_cast<int>(n);
}

// 31 itself already needs the long form, since that byte is the mark for it: 30 takes one byte, 31
// two, 200 three.
size_t ValueLengthSize(uint32_t length) { return length <= 30 ? 1 : 1 + UintvarSize(length); }

void WriteValueLength(std::vector<BYTE>& out, uint32_t length) {
  if (length <= 30) {
    out.push_back(static_cast<BYTE>(length));
    return;
  }
  out.push_back(0x1F);
  WriteUintvar(out, length);
}

static std::string_view UpToZero(std::string_view text) {
  const size_t z = text.find('\0');
  return z == std::string_view::npos ? text : text.substr(0, z);
}

size_t TextStringSize(std::string_view text) {
  text = UpToZero(text);
  // The same test as in WriteTextString; if they differ, sizes computed ahead are off by one.
  const bool quote = !text.empty() && (static_cast<BYTE>(text[0]) & 0x80);
  return text.size() + 1 + (quote ? 1 : 0);
}

void WriteTextString(std::vector<BYTE>& out, std::string_view text) {
  text = UpToZero(text);
  if (!text.empty() && (static_cast<BYTE>(text[0]) & 0x80)) out.push_back(0x7F);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void WriteIntegerValue(std::vector<BYTE>& out, uint64_t value) {
  if (value < 128) {
    out.push_back(static_cast<BYTE>(value | 0x80));
    return;
  }
  BYTE bytes[8];
  int n = 0;
  // Collects the low byte first, then writes in reverse: 300 becomes 0x02 0x01 0x2C.
  for (uint64_t v = value; v; v >>= 8) bytes[n++] = static_cast<BYTE>(v & 0xFF);
  out.push_back(static_cast<BYTE>(n));
  while (n > 0) out.push_back(bytes[--n]);
}

bool Reader::PeekByte(BYTE& b) const {
  // Unlike the reads, running out here does not fail the reader; callers that need the byte call
  // Fail themselves.
  if (!ok_ || left_ == 0) return false;
  b = *p_;
  return true;
}

bool Reader::ReadByte(BYTE& b) {
  if (!ok_ || left_ == 0) return Fail();
  b = *p_++;
  --left_;
  return true;
}

bool Reader::Skip(size_t n) {
  if (!ok_ || n > left_) return Fail();
  p_ += n;
  left_ -= n;
  return true;
}

bool Reader::Split(size_t n, Reader& sub) {
  if (!ok_ || n > left_) return Fail();
  sub = Reader(p_, n);
  p_ += n;
  left_ -= n;
  return true;
}

bool Reader::ReadUintvar(uint32_t& value) {
  uint64_t v = 0;
  for (int i = 0; i < 5; ++i) {
    BYTE b;
    if (!ReadByte(b)) return false;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      // Five groups carry 35 bits, hence the 64-bit sum: a first byte of 0x8F can still fit, 0x90
      // cannot.
      if (v > 0xFFFFFFFFu) return Fail();
      value = static_cast<uint32_t>(v);
      return true;
    }
  }
  return Fail();  // a sixth group cannot belong to a 32-bit value
}

bool Reader::ReadValueLength(uint32_t& length) {
  BYTE b;
  if (!ReadByte(b)) return false;
  if (b <= 30) {
    length = b;
  } else if (b == 31) {
    if (!ReadUintvar(length)) return false;
  } else {
    return Fail();
  }
  // Only the length is consumed, so the caller still has to read or skip the bytes it counts.
  if (length > left_ || length > kMaxLength) return Fail();
  return true;
}

bool Reader::ReadLongInteger(uint64_t& value) {
  BYTE n;
  if (!ReadByte(n)) return false;
  if (n < 1 || n > 30 || n > left_) return Fail();
  uint64_t v = 0;
  for (BYTE i = 0; i < n; ++i) v = (v << 8) | p_[i];
  p_ += n;
  left_ -= n;
  value = v;
  return true;
}

bool Reader::ReadIntegerValue(uint64_t& value) {
  BYTE b;
  if (!PeekByte(b)) return Fail();
  if (b & 0x80) {
    Skip(1);
    value = b & 0x7F;
    return true;
  }
  return ReadLongInteger(value);
}

bool Reader::ReadTextString(std::string& text) {
  if (!ok_) return false;
  const void* z = left_ ? std::memchr(p_, 0, left_) : nullptr;
  if (!z) return Fail();
  const size_t n = static_cast<size_t>(static_cast<const BYTE*>(z) - p_);
  // The quote counts in `n` but not in the text, so the move below passes quote, text and zero
  // together.
  const size_t from = (n > 0 && p_[0] == 0x7F) ? 1 : 0;
  text.assign(reinterpret_cast<const char*>(p_) + from, n - from);
  p_ += n + 1;
  left_ -= n + 1;
  return true;
}

bool Reader::SkipValue() {
  BYTE b;
  // Peeks because the first byte belongs to the value: ReadValueLength and ReadTextString must see
  // it again.
  if (!PeekByte(b)) return Fail();
  if (b & 0x80) return Skip(1);
  if (b <= 31) {
    uint32_t length;
    return ReadValueLength(length) && Skip(length);
  }
  std::string ignored;
  return ReadTextString(ignored);
}

}  // namespace velmar::wsp
