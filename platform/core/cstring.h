/*
 * Gives std::basic_string the interface of MFC's string class, for UTF-8 and UTF-16 text alike.
 * Positions, lengths and counts are int and are measured in code units, not in whole characters; a
 * search that finds nothing gives -1. The private helpers at the end turn these ints into valid
 * string offsets and back, and the public methods rely on them instead of on exceptions. Building
 * one kind of string from the other converts the text, while case mapping and formatting are
 * handed to helpers chosen by the character type.
 */
#pragma once
// CString (UTF-16) and CStringA (UTF-8) with the operations the suite uses.
// Conversions between the two are UTF-8 <-> UTF-16.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/core/format.h"
#include "platform/core/types.h"
#include "platform/core/utf.h"

// YCHAR is the other character type: char16_t when Ch is char, otherwise char. The constructors
// taking YCHAR convert; those taking Ch copy.
template <class Ch>
class CStringT {
 public:
  using XCHAR = Ch;
  using YCHAR = std::conditional_t<std::is_same_v<Ch, char>, char16_t, char>;
  using Str = std::basic_string<Ch>;
  using View = std::basic_string_view<Ch>;

  CStringT() = default;
  CStringT(const Ch* s) : s_(s ? Str(s) : Str()) {}
  // Takes exactly n units without looking for a terminator, so s must have that many to read. A
  // null s or an n of 0 or less gives an empty string.
  CStringT(const Ch* s, int n) : s_(s && n > 0 ? Str(s, static_cast<size_t>(n)) : Str()) {}
  CStringT(Ch c, int n = 1) : s_(n > 0 ? static_cast<size_t>(n) : 0, c) {}
  CStringT(const Str& s) : s_(s) {}
  CStringT(Str&& s) : s_(std::move(s)) {}
  CStringT(View s) : s_(s) {}
  CStringT(const YCHAR* s) { if (s) s_ = Convert(std::basic_string_view<YCHAR>(s)); }
  CStringT(const CStringT<YCHAR>& o) : s_(Convert(o.View_())) {}
  CStringT(const std::basic_string<YCHAR>& o) : s_(Convert(o)) {}

  // --- access
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  // The pointer belongs to this string and is valid only until the string is changed or destroyed.
  const Ch* GetString() const { return s_.c_str(); }
  operator const Ch*() const { return s_.c_str(); }
  operator View() const { return s_; }
  const Str& str() const { return s_; }
  Str& str() { return s_; }
  View View_() const { return s_; }
  // An index out of range gives 0, so a scan may look one past the end and see a terminator.
  Ch GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[static_cast<size_t>(i)] : Ch(0); }
  void SetAt(int i, Ch c) { if (i >= 0 && i < GetLength()) s_[static_cast<size_t>(i)] = c; }
  Ch operator[](int i) const { return GetAt(i); }

  // Buffer access as MFC gives it: the caller writes up to n characters, then
  // ReleaseBuffer() cuts at the terminator (or at the given length).
  Ch* GetBuffer(int minLength = 0) {
    // The buffer only grows here. "abc" with minLength 10 has GetLength() 10, padded with zeros,
    // until ReleaseBuffer() cuts it back.
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
    return s_.data();
  }
  Ch* GetBufferSetLength(int n) {
    s_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s_.data();
  }
  // A negative length cuts at the first zero unit. A length greater than the current size is
  // ignored, as nothing was written there.
  void ReleaseBuffer(int newLength = -1) {
    if (newLength < 0) s_.resize(std::char_traits<Ch>::length(s_.c_str()));
    else if (static_cast<size_t>(newLength) <= s_.size()) s_.resize(static_cast<size_t>(newLength));
  }

  // --- comparison
  int Compare(const Ch* o) const { return s_.compare(o ? o : Empty_()); }
  // Lowers copies of both texts, so neither operand changes, and gives exactly -1, 0 or 1. A null
  // `o` compares as empty.
  int CompareNoCase(const Ch* o) const {
    CStringT a(*this), b(o);
    a.MakeLower();
    b.MakeLower();
    return a.s_.compare(b.s_) < 0 ? -1 : (a.s_ == b.s_ ? 0 : 1);
  }
  friend bool operator==(const CStringT& a, const CStringT& b) { return a.s_ == b.s_; }
  friend bool operator==(const CStringT& a, const Ch* b) { return a.s_ == (b ? b : Empty_()); }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
  friend bool operator!=(const CStringT& a, const Ch* b) { return !(a == b); }
  // Plain code unit order, fit for sorted containers; the order of the user's language comes from
  // lstrcmpW().
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.s_ < b.s_; }

  // --- concatenation
  CStringT& operator=(const Ch* s) { s_ = s ? s : Empty_(); return *this; }
  CStringT& operator=(Ch c) { s_.assign(1, c); return *this; }
  CStringT& operator+=(const CStringT& o) { s_ += o.s_; return *this; }
  CStringT& operator+=(const Ch* o) { if (o) s_ += o; return *this; }
  CStringT& operator+=(Ch c) { s_.push_back(c); return *this; }
  friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.s_ + b.s_); }
  friend CStringT operator+(const CStringT& a, const Ch* b) { return CStringT(a.s_ + (b ? b : Empty_())); }
  friend CStringT operator+(const Ch* a, const CStringT& b) { return CStringT((a ? Str(a) : Str()) + b.s_); }
  friend CStringT operator+(const CStringT& a, Ch b) { return CStringT(a.s_ + b); }
  void Append(const Ch* s, int n) { if (s && n > 0) s_.append(s, static_cast<size_t>(n)); }
  void AppendChar(Ch c) { s_.push_back(c); }

  // --- search
  int Find(Ch c, int start = 0) const { return Pos(s_.find(c, Start(start))); }
  int Find(const Ch* sub, int start = 0) const {
    if (!sub) return -1;
    if (start > GetLength()) return -1;
    return Pos(s_.find(sub, Start(start)));
  }
  int ReverseFind(Ch c) const { return Pos(s_.rfind(c)); }
  int FindOneOf(const Ch* set) const { return set ? Pos(s_.find_first_of(set)) : -1; }

  // --- extraction
  CStringT Left(int n) const { return CStringT(s_.substr(0, Clamp(n))); }
  CStringT Right(int n) const {
    // Clamping keeps the subtraction from wrapping: Right(5) of "abc" has k = 3 and starts at 0.
    size_t k = Clamp(n);
    return CStringT(s_.substr(s_.size() - k));
  }
  CStringT Mid(int first) const { return CStringT(s_.substr(Clamp(first))); }
  CStringT Mid(int first, int count) const {
    // A first below 0 becomes 0 without shortening count, and substr() stops at the end: Mid(4, 5)
    // of "abcdef" is "ef".
    size_t f = Clamp(first);
    return CStringT(s_.substr(f, count < 0 ? 0 : static_cast<size_t>(count)));
  }
  CStringT SpanIncluding(const Ch* set) const { return CStringT(s_.substr(0, Pos0(s_.find_first_not_of(set ? set : Empty_())))); }
  CStringT SpanExcluding(const Ch* set) const { return CStringT(s_.substr(0, Pos0(s_.find_first_of(set ? set : Empty_())))); }
  // Call it with pos 0 and repeat until pos is -1. Runs of delimiters count as one: "a,,b" split
  // at "," gives "a" with pos 2, then "b" with pos 4, then an empty string with pos -1.
  CStringT Tokenize(const Ch* delims, int& pos) const {
    if (pos < 0 || pos >= GetLength()) { pos = -1; return CStringT(); }
    size_t b = s_.find_first_not_of(delims, static_cast<size_t>(pos));
    if (b == Str::npos) { pos = -1; return CStringT(); }
    size_t e = s_.find_first_of(delims, b);
    if (e == Str::npos) e = s_.size();
    pos = static_cast<int>(e + (e < s_.size() ? 1 : 0));
    return CStringT(s_.substr(b, e - b));
  }

  // --- modification
  int Replace(Ch from, Ch to) {
    int n = 0;
    for (auto& c : s_) if (c == from) { c = to; ++n; }
    return n;
  }
  int Replace(const Ch* from, const Ch* to) {
    // An empty `from` would match at every position and the loop might never end.
    if (!from || !*from) return 0;
    Str f(from), t(to ? to : Empty_());
    int n = 0;
    size_t p = 0;
    while ((p = s_.find(f, p)) != Str::npos) {
      s_.replace(p, f.size(), t);
      // Goes on behind the inserted text, so replacing "a" with "aa" ends and does not match its
      // own output.
      p += t.size();
      ++n;
    }
    return n;
  }
  int Remove(Ch c) {
    size_t before = s_.size();
    std::erase(s_, c);
    return static_cast<int>(before - s_.size());
  }
  // A position below 0 inserts at the start and one past the end appends. The result is the new
  // length.
  int Insert(int i, const Ch* s) {
    s_.insert(Clamp(i), s ? s : Empty_());
    return GetLength();
  }
  int Insert(int i, Ch c) {
    s_.insert(Clamp(i), 1, c);
    return GetLength();
  }
  int Delete(int i, int n = 1) {
    // An index out of range deletes nothing, while a count running past the end is cut by erase().
    if (i >= 0 && i < GetLength() && n > 0) s_.erase(static_cast<size_t>(i), static_cast<size_t>(n));
    return GetLength();
  }
  CStringT& Trim() { return TrimRight(), TrimLeft(); }
  CStringT& Trim(const Ch* set) { return TrimRight(set), TrimLeft(set); }
  CStringT& Trim(Ch c) { return TrimRight(c), TrimLeft(c); }
  CStringT& TrimLeft() { s_.erase(0, Pos0(s_.find_first_not_of(Blanks()))); return *this; }
  CStringT& TrimLeft(const Ch* set) { s_.erase(0, Pos0(s_.find_first_not_of(set ? set : Empty_()))); return *this; }
  CStringT& TrimLeft(Ch c) { Ch set[2] = {c, 0}; return TrimLeft(set); }
  // "ab " has its last non-blank at 1 and is cut from 2; a text of blanks alone finds none and is
  // cut from 0.
  CStringT& TrimRight() { auto p = s_.find_last_not_of(Blanks()); s_.erase(p == Str::npos ? 0 : p + 1); return *this; }
  CStringT& TrimRight(const Ch* set) { auto p = s_.find_last_not_of(set ? set : Empty_()); s_.erase(p == Str::npos ? 0 : p + 1); return *this; }
  CStringT& TrimRight(Ch c) { Ch set[2] = {c, 0}; return TrimRight(set); }
  CStringT& MakeUpper() {
    for (auto& c : s_) c = Upper(c);
    return *this;
  }
  CStringT& MakeLower() {
    for (auto& c : s_) c = Lower(c);
    return *this;
  }
  CStringT& MakeReverse() { std::reverse(s_.begin(), s_.end()); return *this; }

  // --- formatting (argument types are checked; see format.h)
  template <class... A>
  void Format(const Ch* fmt, const A&... args) {
    // s_ changes only after the new text is complete, so the string may be among its own
    // arguments.
    s_ = velmar::Format<Ch>(View(fmt ? fmt : Empty_()), args...);
  }
  template <class... A>
  void AppendFormat(const Ch* fmt, const A&... args) {
    s_ += velmar::Format<Ch>(View(fmt ? fmt : Empty_()), args...);
  }

 private:
  static const Ch* Empty_() { static const Ch e[1] = {0}; return e; }
  static const Ch* Blanks() { static const Ch b[] = {' ', '\t', '\r', '\n', '\v', '\f', 0}; return b; }
  // For char just the ASCII letters change, 'a' (97) to 'A' (65); bytes of longer UTF-8 sequences
  // stay as they are.
  static Ch Upper(Ch c) {
    if constexpr (std::is_same_v<Ch, char>) return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    else return velmar::WToUpper(c);
  }
  static Ch Lower(Ch c) {
    if constexpr (std::is_same_v<Ch, char>) return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    else return velmar::WToLower(c);
  }
  static Str Convert(std::basic_string_view<YCHAR> o) {
    if constexpr (std::is_same_v<Ch, char>) return velmar::Utf16ToUtf8(o);
    else return velmar::Utf8ToUtf16(o);
  }
  // Limits n to 0 up to the length, which keeps substr() and insert() from throwing: with 5 units,
  // -2 gives 0, 3 stays 3 and 9 gives 5.
  size_t Clamp(int n) const { return n <= 0 ? 0 : (static_cast<size_t>(n) > s_.size() ? s_.size() : static_cast<size_t>(n)); }
  // Needs no upper limit, since find() reports no match for a start past the end.
  size_t Start(int n) const { return n <= 0 ? 0 : static_cast<size_t>(n); }
  static int Pos(size_t p) { return p == Str::npos ? -1 : static_cast<int>(p); }
  // Turns "not found" into the length, so the spans take the whole text and the left trims erase
  // all of it.
  size_t Pos0(size_t p) const { return p == Str::npos ? s_.size() : p; }

  Str s_;
};

using CString = CStringT<char16_t>;
using CStringA = CStringT<char>;
using CStringW = CString;

// MFC's conversion helpers, as the suite's code spells them.
inline CStringA CW2A(const CString& s) { return CStringA(s); }
// The result is a temporary; keep it in a variable if a pointer into it must outlive the full
// expression.
inline CString CA2W(const CStringA& s) { return CString(s); }
