#pragma once
// The vocabulary every payload of the phone protocol is stated in, so that a
// layout is written down once, as one field list, and both its encoder and
// its decoder (the device layer's and the simulated phone's alike) are
// derived from that list.
//
// Two kinds of layout:
//
// - A payload: a struct of plain values with `kSize` (the bytes it always
//   has) and `kFields`, one entry per field with its byte offset. Encoding
//   zero-fills `kSize` bytes and writes each field little-endian; decoding
//   reads each field and takes 0 (or an empty text) for what lies past the
//   end of what arrived, so a short reply never reads beyond its bytes.
//   A tail field (the rest of the payload from its offset) makes the
//   payload longer than `kSize`.
//
// - A record: a struct with `kFields` alone, its fields one after another:
//   integers u32 or i32, a time six u16, a text u16 byte count and the bytes
//   (at most 65535), a bounded list u32 count and one u32 or i32 each, and a
//   rest field that takes every byte left.
//
// `WellFormed<S>()` checks at compile time that a payload's fields lie within
// its size and do not overlap; `OffsetOf(&S::field)` names an offset for a
// payload built by hand (tests do).
#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace phonewire {

// ---- little-endian fields of a byte buffer

inline void Put16(uint8_t* p, size_t off, uint16_t v) {
  p[off] = static_cast<uint8_t>(v);
  p[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The readers take the buffer's size and read 0 past its end.
inline uint8_t Get8(const uint8_t* p, size_t size, size_t off) { return off < size ? p[off] : 0; }
inline uint16_t Get16(const uint8_t* p, size_t size, size_t off) {
  return off + 2 <= size ? static_cast<uint16_t>(p[off] | (p[off + 1] << 8)) : 0;
}
inline uint32_t Get32(const uint8_t* p, size_t size, size_t off) {
  if (off + 4 > size) return 0;
  return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
         (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
// A zero-terminated 8-bit text in a field of `width` bytes: its bytes up to
// the first zero or the field's end, whichever comes first.
inline size_t FieldTextLength(const uint8_t* p, size_t size, size_t off, size_t width) {
  if (off >= size) return 0;
  size_t limit = size - off < width ? size - off : width;
  const void* zero = std::memchr(p + off, 0, limit);
  return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - (p + off)) : limit;
}

// Year, month, day, hour, minute, second.
struct Time {
  uint16_t f[6] = {};
  friend bool operator==(const Time&, const Time&) = default;
};

// Whether a clock shows this time: a day the calendar has in its month (no
// 31 February, 29 February in leap years only) of a year from 1970, hours,
// minutes and seconds (a leap second 60 too) within their ranges.
constexpr bool IsCalendarTime(const Time& t) {
  const int year = t.f[0], month = t.f[1], day = t.f[2];
  if (year < 1970 || month < 1 || month > 12 || day < 1 || t.f[3] > 23 || t.f[4] > 59 || t.f[5] > 60) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A writer's text cut so that its field keeps a terminator: what a phone
// puts in a field of `width` bytes.
inline std::string Terminated(std::string_view text, size_t width) {
  return std::string(text.substr(0, width ? std::min(text.size(), width - 1) : 0));
}

// ---- payload fields at fixed offsets

namespace detail {

template <class T>
void PutInt(uint8_t* p, size_t at, T v) {
  using U = std::make_unsigned_t<T>;
  for (size_t i = 0; i < sizeof(T); ++i) p[at + i] = static_cast<uint8_t>(static_cast<U>(v) >> (8 * i));
}
template <class T>
T GetInt(const uint8_t* p, size_t n, size_t at) {
  using U = std::make_unsigned_t<T>;
  if (at + sizeof(T) > n) return T{};
  U v = 0;
  for (size_t i = sizeof(T); i-- > 0;) v = static_cast<U>((v << 8) | p[at + i]);
  return static_cast<T>(v);
}
// The byte ranges a payload's fields have taken so far. Kept as ranges, not
// a flag per byte: every file that includes a wire header checks its layouts
// at compile time, and a per-byte walk of the larger payloads cost seconds.
struct Claimed {
  struct Span {
    size_t at = 0, width = 0;
  };
  std::array<Span, 256> spans{};
  size_t count = 0;
};
// Takes [at, at + width); false when it leaves `size` bytes or meets a field
// already there.
constexpr bool Claim(Claimed& used, size_t size, size_t at, size_t width) {
  if (at > size || width > size - at) return false;
  if (width == 0) return true;
  for (size_t i = 0; i < used.count; ++i) {
    const Claimed::Span& s = used.spans[i];
    if (at < s.at + s.width && s.at < at + width) return false;
  }
  if (used.count == used.spans.size()) return false;
  used.spans[used.count++] = {at, width};
  return true;
}

}  // namespace detail

// An integer of 1, 2 or 4 bytes.
template <class S, class T>
struct IntField {
  size_t at;
  T S::*member;
  void Put(uint8_t* p, const S& s) const { detail::PutInt(p, at, s.*member); }
  void Get(const uint8_t* p, size_t n, S& s) const { s.*member = detail::GetInt<T>(p, n, at); }
  size_t End(const S&) const { return at + sizeof(T); }
  constexpr bool Claim(detail::Claimed& used, size_t size) const {
    return detail::Claim(used, size, at, sizeof(T));
  }
};

// The same integer field repeated every `stride` bytes, one per element.
template <class S, class T, size_t Count>
struct EachField {
  size_t at, stride;
  std::array<T, Count> S::*member;
  void Put(uint8_t* p, const S& s) const {
    for (size_t i = 0; i < Count; ++i) detail::PutInt(p, at + i * stride, (s.*member)[i]);
  }
  void Get(const uint8_t* p, size_t n, S& s) const {
    for (size_t i = 0; i < Count; ++i) (s.*member)[i] = detail::GetInt<T>(p, n, at + i * stride);
  }
  size_t End(const S&) const { return at + (Count - 1) * stride + sizeof(T); }
  constexpr bool Claim(detail::Claimed& used, size_t size) const {
    for (size_t i = 0; i < Count; ++i)
      if (!detail::Claim(used, size, at + i * stride, sizeof(T))) return false;
    return true;
  }
};

// Six u16: year, month, day, hour, minute, second.
template <class S>
struct TimeField {
  size_t at;
  Time S::*member;
  void Put(uint8_t* p, const S& s) const {
    for (size_t i = 0; i < 6; ++i) Put16(p, at + 2 * i, (s.*member).f[i]);
  }
  void Get(const uint8_t* p, size_t n, S& s) const {
    for (size_t i = 0; i < 6; ++i) (s.*member).f[i] = Get16(p, n, at + 2 * i);
  }
  size_t End(const S&) const { return at + 12; }
  constexpr bool Claim(detail::Claimed& used, size_t size) const {
    return detail::Claim(used, size, at, 12);
  }
};

// Bytes in a zero-filled field of `width`. A text field reads back up to its
// first zero byte; a bytes field reads back every byte of the field that
// arrived, zeros included. Both write at most `width` bytes: a writer that
// wants a terminator leaves room for it (Terminated).
template <class S, bool StopAtZero>
struct BytesField {
  size_t at, width;
  std::string S::*member;
  void Put(uint8_t* p, const S& s) const {
    const std::string& v = s.*member;
    std::memcpy(p + at, v.data(), std::min(v.size(), width));
  }
  void Get(const uint8_t* p, size_t n, S& s) const {
    size_t len = 0;
    if constexpr (StopAtZero) len = FieldTextLength(p, n, at, width);
    else len = at < n ? std::min(width, n - at) : 0;
    (s.*member).assign(reinterpret_cast<const char*>(p + std::min(at, n)), len);
  }
  size_t End(const S&) const { return at + width; }
  constexpr bool Claim(detail::Claimed& used, size_t size) const {
    return detail::Claim(used, size, at, width);
  }
};

// UTF-16LE text in a zero-filled field of `width` bytes, read back up to its
// first zero unit.
template <class S>
struct WideTextField {
  size_t at, width;
  std::u16string S::*member;
  void Put(uint8_t* p, const S& s) const {
    const std::u16string& v = s.*member;
    for (size_t i = 0; i < v.size() && 2 * i + 1 < width; ++i) Put16(p, at + 2 * i, v[i]);
  }
  void Get(const uint8_t* p, size_t n, S& s) const {
    std::u16string& v = s.*member;
    v.clear();
    for (size_t i = 0; 2 * i + 1 < width; ++i) {
      char16_t c = Get16(p, n, at + 2 * i);
      if (!c) break;
      v.push_back(c);
    }
  }
  size_t End(const S&) const { return at + width; }
  constexpr bool Claim(detail::Claimed& used, size_t size) const {
    return detail::Claim(used, size, at, width);
  }
};

// The rest of the payload from `at` on (at most what the command record
// carries); it makes the payload as long as it needs.
template <class S>
struct TailField {
  size_t at;
  std::string S::*member;
  void Put(uint8_t* p, const S& s) const {
    const std::string& v = s.*member;
    if (!v.empty()) std::memcpy(p + at, v.data(), v.size());
  }
  void Get(const uint8_t* p, size_t n, S& s) const {
    (s.*member).assign(reinterpret_cast<const char*>(p + std::min(at, n)), at < n ? n - at : 0);
  }
  size_t End(const S& s) const { return at + (s.*member).size(); }
  constexpr bool Claim(detail::Claimed&, size_t size) const {
    return at <= size;
  }
};

template <class S, std::integral T>
constexpr IntField<S, T> At(size_t at, T S::*member) {
  return {at, member};
}
template <class S>
constexpr TimeField<S> At(size_t at, Time S::*member) {
  return {at, member};
}
template <class S, std::integral T, size_t Count>
constexpr EachField<S, T, Count> EachAt(size_t at, size_t stride, std::array<T, Count> S::*member) {
  return {at, stride, member};
}
template <class S>
constexpr BytesField<S, true> TextAt(size_t at, size_t width, std::string S::*member) {
  return {at, width, member};
}
template <class S>
constexpr BytesField<S, false> BytesAt(size_t at, size_t width, std::string S::*member) {
  return {at, width, member};
}
template <class S>
constexpr WideTextField<S> WideTextAt(size_t at, size_t width, std::u16string S::*member) {
  return {at, width, member};
}
template <class S>
constexpr TailField<S> TailAt(size_t at, std::string S::*member) {
  return {at, member};
}

template <class S>
concept Payload = requires {
  { S::kSize } -> std::convertible_to<size_t>;
  S::kFields;
};

template <Payload S>
std::vector<uint8_t> EncodePayload(const S& s) {
  size_t size = S::kSize;
  std::apply([&](const auto&... f) { ((size = std::max(size, f.End(s))), ...); }, S::kFields);
  std::vector<uint8_t> out(size, 0);
  std::apply([&](const auto&... f) { (f.Put(out.data(), s), ...); }, S::kFields);
  return out;
}

template <Payload S>
S DecodePayload(const uint8_t* p, size_t n) {
  S s{};
  std::apply([&](const auto&... f) { (f.Get(p, n, s), ...); }, S::kFields);
  return s;
}
template <Payload S>
S DecodePayload(const std::vector<uint8_t>& payload) {
  return DecodePayload<S>(payload.data(), payload.size());
}

template <Payload S>
constexpr bool WellFormed() {
  detail::Claimed used;
  return std::apply([&](const auto&... f) { return (f.Claim(used, S::kSize) && ...); }, S::kFields);
}

// The offset of a payload's field, and the byte after it.
template <Payload S, class M>
constexpr size_t OffsetOf(M S::*member) {
  size_t at = SIZE_MAX;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if constexpr (std::is_same_v<decltype(f.member), M S::*>)
                if (f.member == member) at = f.at;
            }(),
            ...);
      },
      S::kFields);
  return at;
}
template <Payload S, std::integral T>
constexpr size_t EndOf(T S::*member) {
  return OffsetOf(member) + sizeof(T);
}
// The bytes of a text or bytes field.
template <Payload S, class M>
constexpr size_t WidthOf(M S::*member) {
  size_t width = 0;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if constexpr (std::is_same_v<decltype(f.member), M S::*> && requires { f.width; })
                if (f.member == member) width = f.width;
            }(),
            ...);
      },
      S::kFields);
  return width;
}

// ---- records: fields one after another

// Texts are u16 byte count + bytes (at most 65535); integers u32; a time six
// u16; a list of ids u32 count + u32 each.
class RecordWriter {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Text(std::string_view s) {
    size_t n = s.size() < 0xFFFF ? s.size() : 0xFFFF;
    out_.push_back(static_cast<char>(n));
    out_.push_back(static_cast<char>(n >> 8));
    out_.append(s.data(), n);
  }
  void At(const Time& t) {
    for (uint16_t v : t.f) {
      out_.push_back(static_cast<char>(v));
      out_.push_back(static_cast<char>(v >> 8));
    }
  }
  void Raw(std::string_view s) { out_.append(s); }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads what RecordWriter wrote; once a field runs past the end every later
// read fails, and Ok() tells.
class RecordReader {
 public:
  explicit RecordReader(std::string_view in) : in_(in) {}
  uint32_t U32() {
    if (!Need(4)) return 0;
    auto p = reinterpret_cast<const uint8_t*>(in_.data() + pos_);
    pos_ += 4;
    return Get32(p, 4, 0);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint16_t U16() {
    if (!Need(2)) return 0;
    auto p = reinterpret_cast<const uint8_t*>(in_.data() + pos_);
    pos_ += 2;
    return Get16(p, 2, 0);
  }
  std::string Text() {
    uint16_t n = U16();
    if (!Need(n)) return {};
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  Time At() {
    Time t;
    for (uint16_t& v : t.f) v = U16();
    return t;
  }
  std::string Rest() {
    if (!ok_) return {};
    std::string s(in_.substr(pos_));
    pos_ = in_.size();
    return s;
  }
  void Fail() { ok_ = false; }
  // True when every field was there and nothing is left over.
  bool Ok() const { return ok_ && pos_ == in_.size(); }

 private:
  bool Need(size_t n) {
    if (!ok_ || in_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  std::string_view in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A list of at most `Max` u32 or i32 values: the writer sends the first
// `Max`, the reader refuses a count above it.
template <size_t Max, class S, class T>
struct ListField {
  std::vector<T> S::*member;
  void Write(RecordWriter& w, const S& s) const {
    const std::vector<T>& v = s.*member;
    size_t n = std::min(v.size(), Max);
    w.U32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) w.U32(static_cast<uint32_t>(v[i]));
  }
  void Read(RecordReader& r, S& s) const {
    std::vector<T>& v = s.*member;
    v.clear();
    uint32_t n = r.U32();
    if (n > Max) return r.Fail();
    for (uint32_t i = 0; i < n; ++i) v.push_back(static_cast<T>(r.U32()));
  }
};
template <size_t Max, class S, class T>
constexpr ListField<Max, S, T> ListOf(std::vector<T> S::*member) {
  return {member};
}

// Every byte after the fields before it (it may exceed a text field).
template <class S>
struct RestField {
  std::string S::*member;
  void Write(RecordWriter& w, const S& s) const { w.Raw(s.*member); }
  void Read(RecordReader& r, S& s) const { s.*member = r.Rest(); }
};
template <class S>
constexpr RestField<S> Rest(std::string S::*member) {
  return {member};
}

namespace detail {

template <class S, class F>
void WriteField(RecordWriter& w, const S& s, const F& f) {
  if constexpr (std::is_member_object_pointer_v<F>) {
    using T = std::remove_cvref_t<decltype(s.*f)>;
    if constexpr (std::is_same_v<T, std::string>) w.Text(s.*f);
    else if constexpr (std::is_same_v<T, Time>) w.At(s.*f);
    else if constexpr (std::is_same_v<T, uint32_t>) w.U32(s.*f);
    else if constexpr (std::is_same_v<T, int32_t>) w.I32(s.*f);
    else static_assert(sizeof(T) == 0, "no record encoding for this field type");
  } else {
    f.Write(w, s);
  }
}
template <class S, class F>
void ReadField(RecordReader& r, S& s, const F& f) {
  if constexpr (std::is_member_object_pointer_v<F>) {
    using T = std::remove_cvref_t<decltype(s.*f)>;
    if constexpr (std::is_same_v<T, std::string>) s.*f = r.Text();
    else if constexpr (std::is_same_v<T, Time>) s.*f = r.At();
    else if constexpr (std::is_same_v<T, uint32_t>) s.*f = r.U32();
    else if constexpr (std::is_same_v<T, int32_t>) s.*f = r.I32();
    else static_assert(sizeof(T) == 0, "no record encoding for this field type");
  } else {
    f.Read(r, s);
  }
}

}  // namespace detail

template <class S>
concept Record = requires { S::kFields; } && !Payload<S>;

template <Record S>
std::string EncodeRecord(const S& s) {
  RecordWriter w;
  std::apply([&](const auto&... f) { (detail::WriteField(w, s, f), ...); }, S::kFields);
  return w.Take();
}

// False when a field is missing, a list is too long or bytes are left over.
template <Record S>
bool DecodeRecord(std::string_view in, S& s) {
  RecordReader r(in);
  std::apply([&](const auto&... f) { (detail::ReadField(r, s, f), ...); }, S::kFields);
  return r.Ok();
}

}  // namespace phonewire
