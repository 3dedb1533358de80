/*
 * Gives each store test a numbered program folder, named to the store by an environment variable,
 * and clears the static user name before and after the test.
 */
#include "tools/testsupport/TestSupport.h"
#include "device/store/localstore/tests/store_fixture.h"

namespace fs = std::filesystem;

void StoreTest::SetUp() {
  UseProgramFolder(MakeProgramFolder());
  CBI_DBOP::SetName("");
}

void StoreTest::TearDown() {
  CBI_DBOP::SetName("");
  programEnv_.reset();
}

fs::path StoreTest::MakeProgramFolder(bool withSettings) {
  // Static, so numbers keep rising across tests, and a second call within one test gets another
  // folder.
  static int n = 0;
  fs::path dir = root_ / ("program" + std::to_string(++n));
  fs::create_directories(dir);
  if (withSettings) fs::copy_file(velmar::test::BuildBinDir() / "App.Config.ini", dir / "App.Config.ini");
  return dir;
}

void StoreTest::UseProgramFolder(const fs::path& dir) {
  program_ = dir;
  // The old override ends before the new one begins.
  programEnv_.reset();
  programEnv_.emplace("VELMAR_PROGRAM_DIR", dir.string());
}

std::string StoreTest::KeyText() const { return localstore::DatabaseKey(); }

std::string StoreTest::RunTool(const std::string& tool, const fs::path& db, const std::string& script,
                               int* exitCode) const {
  std::string output;
  int rc = velmar::test::RunProgram({tool, db.string()}, output, &script);
  if (exitCode) *exitCode = rc;
  return output;
}
