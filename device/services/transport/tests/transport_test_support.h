#pragma once
// Helpers the transport's tests share.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// A program folder and runtime folder of the test's own, with the suite's
// settings file (and whatever is appended to it).
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& moreSettings = {}) {
    char tmpl[] = "/tmp/velmar-transport-XXXXXX";
    root_ = mkdtemp(tmpl);
    std::filesystem::create_directories(root_ / "run");
    std::filesystem::create_directories(root_ / "program");
    std::ifstream in(std::filesystem::path(VELMAR_BIN_DIR) / "App.Config.ini", std::ios::binary);
    std::ofstream out(Dir() / "App.Config.ini", std::ios::binary);
    out << moreSettings << "\n" << in.rdbuf();  // the first section of a name counts
    setenv("VELMAR_PROGRAM_DIR", Dir().c_str(), 1);
    setenv("VELMAR_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  ~ProgramFolder() {
    unsetenv("VELMAR_PROGRAM_DIR");
    unsetenv("VELMAR_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path Dir() const { return root_ / "program"; }
  void Put(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((Dir() / name).parent_path());
    std::ofstream(Dir() / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace transport_test
