// Every test process gets a private runtime folder, so the per-user window
// registry, clipboard and printed pages of parallel test runs never mix.
// The window and the controls tests both build this file in.
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

class RuntimeFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/velmar-ui-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("VELMAR_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    nftw(
        dir_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

 private:
  std::string dir_;
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeFolderEnvironment);

}  // namespace
