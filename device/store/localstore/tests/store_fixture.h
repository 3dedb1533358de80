#pragma once
// A temporary program folder (settings file, Database folder, key file) and
// runtime folder per test, so tests and parallel ctest runs never meet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

// Opens the plumbing of the store to the tests.
class TestStore final : public CBI_DBOP {
 public:
  using CBI_DBOP::CreateConnMutex;
  using CBI_DBOP::EscapedUserName;
  using CBI_DBOP::ExecSql;
  using CBI_DBOP::FormatSql;
  using CBI_DBOP::Handle;
  using CBI_DBOP::NextNumber;
  using CBI_DBOP::QueryCount;
  using CBI_DBOP::QueryFirst;
  using CBI_DBOP::QueryNext;
  using CBI_DBOP::QueryValue;
  using CBI_DBOP::ReleaseConnMutex;
  using CBI_DBOP::Sql;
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

  std::filesystem::path root_;
  std::filesystem::path program_;
};
