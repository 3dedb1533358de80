// Every test process gets a private runtime folder (window registry,
// clipboard, printed pages).
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

class RuntimeFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/velmar-controls-test-XXXXXX";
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
