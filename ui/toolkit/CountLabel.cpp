/*
 * Puts counts or one text into a template by scanning its placeholders by hand, so a faulty
 * template cannot ask for a value that was not given. At a placeholder that does not fit, the
 * partial result is dropped and the untouched template comes back with the values in brackets
 * behind it. Both single-count functions end in FormatCounts.
 */
#include "ui/toolkit/CountLabel.h"

#include <string>

namespace toolkit {

namespace {

std::u16string Digits(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// "%d of %d" with 3 and 10 gives "3 of 10"; "%d of %x" gives "%d of %x(3, 10)". Counts beyond the
// last %d are left out without the fallback.
CString FormatCounts(const CString& text, const std::vector<int>& counts) {
  const std::u16string in(text.GetString(), static_cast<size_t>(text.GetLength()));
  std::u16string out;
  size_t used = 0;
  bool bad = false;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'%') {
      out += in[i];
      continue;
    }
    // A lone % at the end sees a zero here and takes the fallback.
    const char16_t next = i + 1 < in.size() ? in[i + 1] : u'\0';
    if (next == u'%') {
      out += u'%';
    } else if (next == u'd' && used < counts.size()) {
      out += Digits(counts[used++]);
    } else {
      bad = true;
      break;
    }
    ++i;
  }
  if (!bad) return CString(out.c_str());
  std::u16string numbers;
  for (size_t k = 0; k < counts.size(); ++k) numbers += (k ? u", " : u"") + Digits(counts[k]);
  return text + CString(u"(") + CString(numbers.c_str()) + CString(u")");
}

CString FormatText(const CString& text, const CString& value) {
  const std::u16string in(text.GetString(), static_cast<size_t>(text.GetLength()));
  std::u16string out;
  bool used = false, bad = false;
  for (size_t i = 0; i < in.size() && !bad; ++i) {
    if (in[i] != u'%') {
      out += in[i];
      continue;
    }
    const char16_t next = i + 1 < in.size() ? in[i + 1] : u'\0';
    if (next == u'%') {
      out += u'%';
    } else if (next == u's' && !used) {
      // The inserted value is not scanned, so a % inside it stays as it is.
      out += std::u16string(value.GetString(), static_cast<size_t>(value.GetLength()));
      used = true;
    } else {
      bad = true;
    }
    ++i;
  }
  if (!bad) return CString(out.c_str());
  return text + CString(u" (") + value + CString(u")");
}

CString FormatCountLabel(const CString& text, int count) { return FormatCounts(text, {count}); }

CString FormatCountText(const CResManager& texts, const CString& key, int count) {
  CString text;
  // A key read with a blank at its end is named without it for the one.
  if (count == 1) text = texts.GetString(CString(key).Trim() + u"_ONE");
  // Also serves a count of one whose "_ONE" text is empty.
  if (text.IsEmpty()) text = texts.GetString(key);
  return FormatCounts(text, {count});
}

}  // namespace toolkit
