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

}  // namespace sms
