#pragma once
// Keeps the PC from sleeping while something must not be cut off (writing a
// phone's firmware): a "block" inhibitor lock of logind over the system bus,
// held as the file descriptor logind hands out and released by closing it.
// Where there is no system bus or no logind, nothing is taken and the caller
// goes on: the lock only helps.
#include <string>

namespace velmar::desktop {

class SleepInhibitor {
 public:
  SleepInhibitor() = default;
  ~SleepInhibitor() { Release(); }
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // Asks logind for the lock (`who` and `why` are shown to the user by the
  // desktop); true when it is held. A lock already held is kept.
  bool Take(const std::string& who, const std::string& why);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace velmar::desktop
