#pragma once
// A temporary folder and program folder (settings file, Database folder, key
// file) per test; the runtime folder is the test process's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"
#include "tools/testsupport/TestSupport.h"

// A wide text field set to `text`, cut to the field and zero-filled after it.
template <size_t N>
void SetText(WCHAR (&field)[N], std::u16string_view text) {
  std::fill(field, field + N, u'\0');
  std::copy(text.begin(), text.begin() + std::min(text.size(), N - 1), field);
}

inline _MEC_DATE_TIME At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  _MEC_DATE_TIME t{};
  t.uYear = static_cast<uint16_t>(y);
  t.uMonth = static_cast<uint16_t>(mo);
  t.uDay = static_cast<uint16_t>(d);
  t.uHour = static_cast<uint16_t>(h);
  t.uMinute = static_cast<uint16_t>(mi);
  t.uSecond = static_cast<uint16_t>(s);
  return t;
}

using velmar::test::ReadFile;

// Opens the plumbing of the store to the tests.
class TestStore final : public CBI_DBOP {
 public:
  using CBI_DBOP::CreateConnMutex;
  using CBI_DBOP::ExecSql;
  using CBI_DBOP::Handle;
  using CBI_DBOP::NextNumber;
  using CBI_DBOP::QueryCount;
  using CBI_DBOP::QueryFirst;
  using CBI_DBOP::QueryNext;
  using CBI_DBOP::QueryValue;
  using CBI_DBOP::ReleaseConnMutex;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh program folder; `withSettings` copies the suite's settings file.
  std::filesystem::path MakeProgramFolder(bool withSettings = true);
  void UseProgramFolder(const std::filesystem::path& dir);
  std::filesystem::path DbFile(const char* name) const { return program_ / "Database" / name; }
  // The engine's key text of the current program folder's key file.
  std::string KeyText() const;
  // Runs a tool with a script on stdin; its combined output.
  std::string RunTool(const std::string& tool, const std::filesystem::path& db, const std::string& script,
                             int* exitCode = nullptr) const;

  velmar::test::TempDir temp_{"localstore"};
  const std::filesystem::path root_ = temp_.path();
  std::filesystem::path program_;
  std::optional<velmar::test::ScopedEnv> programEnv_;
};
