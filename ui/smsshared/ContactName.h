#pragma once
// The name of a PC contact as the SMS windows resolve a number with it.
#include <string>

namespace sms {

// The two name parts the PC store keeps for a number; both empty when no
// contact has it.
struct ContactName {
  std::u16string first, second;
  bool Empty() const { return first.empty() && second.empty(); }
};

// Two name parts as one shows them: a space only between two parts, so a
// contact kept in one part (as a SIM keeps its names) reads "<Mobile
// Service>", not "<Mobile Service >".
inline std::u16string JoinedName(const std::u16string& a, const std::u16string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + u" " + b;
}

}  // namespace sms
