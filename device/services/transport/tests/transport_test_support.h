#pragma once
// Helpers the transport's tests share.
#include <dirent.h>
#include <unistd.h>

#include <string>

#include "tools/testsupport/TestSupport.h"

namespace transport_test {

// Open handles this process holds on a terminal path.
inline int HandlesOn(const std::string& path) {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) {
    char target[256] = {};
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
    if (len > 0 && path == target) ++n;
  }
  closedir(d);
  return n;
}

// A program folder with the suite's settings file, and `moreSettings` in
// front of its sections (the first section of a name is the one read).
class ProgramFolder : public velmar::test::ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& moreSettings = {}) : velmar::test::ProgramFolder({"App.Config.ini"}) {
    if (!moreSettings.empty()) Write("App.Config.ini", moreSettings + "\n" + Read("App.Config.ini"));
  }
};

}  // namespace transport_test
