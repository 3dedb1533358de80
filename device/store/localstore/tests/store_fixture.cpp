#include "device/store/localstore/tests/store_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void StoreTest::SetUp() {
  char tmpl[] = "/tmp/localstore-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  fs::create_directories(root_ / "run");
  setenv("VELMAR_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  UseProgramFolder(MakeProgramFolder());
  CBI_DBOP::SetName("");
}

void StoreTest::TearDown() {
  unsetenv("VELMAR_PROGRAM_DIR");
  unsetenv("VELMAR_RUNTIME_DIR");
  CBI_DBOP::SetName("");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path StoreTest::MakeProgramFolder(bool withSettings) {
  static int n = 0;
  fs::path dir = root_ / ("program" + std::to_string(++n));
  fs::create_directories(dir);
  if (withSettings) fs::copy_file(fs::path(VELMAR_BIN_DIR) / "App.Config.ini", dir / "App.Config.ini");
  return dir;
}

void StoreTest::UseProgramFolder(const fs::path& dir) {
  program_ = dir;
  setenv("VELMAR_PROGRAM_DIR", dir.c_str(), 1);
}

std::string StoreTest::KeyText() const { return localstore::DatabaseKey(); }

std::string StoreTest::RunTool(const std::string& tool, const fs::path& db, const std::string& script,
                               int* exitCode) const {
  fs::path in = root_ / "tool-in.txt";
  fs::path out = root_ / "tool-out.txt";
  std::ofstream(in) << script;
  std::string cmd = tool + " '" + db.string() + "' < '" + in.string() + "' > '" + out.string() + "' 2>&1";
  int rc = std::system(cmd.c_str());
  if (exitCode) *exitCode = rc;
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  fs::remove(in);
  fs::remove(out);
  return text.str();
}
