#pragma once
// What the benchmarks of the PC store share: the store with its plumbing
// open, and a program folder of its own (the suite's settings file; the store
// makes the eight database files and the key file in it on first use).
#include <filesystem>

#include "device/store/localstore/LocalStoreInternal.h"
#include "tools/testsupport/TestSupport.h"

namespace storebench {

class BenchStore final : public CBI_DBOP {
 public:
  using CBI_DBOP::ExecSql;
  using CBI_DBOP::Handle;
};

struct ProgramFolder {
  velmar::test::ProgramFolder folder{"App.Config.ini"};
  const std::filesystem::path dir = folder.path();
  ProgramFolder() { delete new BenchStore; }
  std::filesystem::path Database(const char* name) const { return dir / "Database" / name; }
};

inline ProgramFolder& Folder() {
  static ProgramFolder folder;
  return folder;
}

}  // namespace storebench
