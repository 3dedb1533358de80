#include "ui/toolkit/CountLabel.h"

#include <string>

namespace toolkit {

CString FormatCountLabel(const CString& text, int count) {
  const std::u16string in(text.GetString(), static_cast<size_t>(text.GetLength()));
  const std::u16string number = [&] {
    std::string digits = std::to_string(count);
    return std::u16string(digits.begin(), digits.end());
  }();
  std::u16string out;
  int counts = 0;
  bool bad = false;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'%') {
      out += in[i];
      continue;
    }
    const char16_t next = i + 1 < in.size() ? in[i + 1] : u'\0';
    if (next == u'%') {
      out += u'%';
    } else if (next == u'd' && counts == 0) {
      out += number;
      ++counts;
    } else {
      bad = true;
      break;
    }
    ++i;
  }
  if (bad) return text + CString(u"(") + CString(number.c_str()) + CString(u")");
  return CString(out.c_str());
}

}  // namespace toolkit
