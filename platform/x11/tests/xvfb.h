#pragma once
// A private X server for one test: Xvfb on a display number it picks
// itself (-displayfd), so tests run side by side; stopped with the object.
#include <sys/types.h>

#include <string>

namespace velmar::testing {

class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", empty when the server did not come up.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace velmar::testing
