#pragma once
// What the stand-in libraries record: one line per call, the call's name and
// its arguments separated by "|". Each library exports its journal by name
// (StandInCalls), so a test reads it through the same handle
// the toolkit loaded. A library loaded afresh starts with an empty journal.
#include <initializer_list>
#include <mutex>
#include <string>

#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/window/mfc.h"

namespace velmar::test {

class StandInJournal {
 public:
  void Add(const char* call, std::initializer_list<std::string> args) {
    std::lock_guard lock(m_);
    std::string line = call;
    for (const auto& a : args) line += "|" + a;
    lines_ += line + "\n";
  }
  const char* Calls() {
    std::lock_guard lock(m_);
    copy_ = lines_;
    return copy_.c_str();
  }

 private:
  std::mutex m_;
  std::string lines_, copy_;
};

inline std::string Text(const char16_t* s) { return s ? velmar::Utf16ToUtf8(s) : std::string("(null)"); }
inline std::string HwndText(const CWnd* w) {
  return w ? std::to_string(velmar::HwndValue(w->GetSafeHwnd())) : std::string("(null)");
}

}  // namespace velmar::test

#define VELMAR_STAND_IN_JOURNAL_EXPORTS(journal) \
  VELMAR_EXPORT const char* StandInCalls() { return journal.Calls(); }
