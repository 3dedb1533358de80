#pragma once
// A temporary program folder (and runtime folder for the INI write locks)
// per test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/toolkit-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ + "/run");
    setenv("VELMAR_PROGRAM_DIR", dir_.c_str(), 1);
    setenv("VELMAR_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELMAR_PROGRAM_DIR");
    unsetenv("VELMAR_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::filesystem::path p(dir_ + "/" + name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }
  std::string dir_;
};
