#include "shell/StartupDialogs.h"

namespace shell {

namespace {

class NoAccountDialogs : public StartupDialogs {
 public:
  int RunFirstSuperUser() override { return 1; }
  int RunDeviceChoice(const std::vector<_MEC_DEVICE_INFO>&) override { return -1; }
  int RunLogin(const char*, const char*, _MEC_USER_INFO&) override { return 1; }
};

}  // namespace

std::unique_ptr<StartupDialogs> MakeStartupDialogs() { return std::make_unique<NoAccountDialogs>(); }

}  // namespace shell
