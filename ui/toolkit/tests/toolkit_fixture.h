#pragma once
// A fresh program folder per test.
#include <gtest/gtest.h>

#include <string>

#include "tools/testsupport/TestSupport.h"

class ToolkitTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& name, const std::string& text) { program_.Write(name, text); }
  std::string ReadFile(const std::string& name) { return program_.Read(name); }
  bool Exists(const std::string& name) { return program_.Exists(name); }

  velmar::test::ProgramFolder program_;
  const std::string dir_ = program_.path().string();
};
