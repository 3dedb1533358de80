// A second process for the tests: takes the store's "CONNDB_UNIQUE" the way a
// message operation does, notes entering and leaving in a shared log file and
// holds the mutex for a while in between.
//   localstore_lock_holder <log file> <hold ms> <rounds>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/sync.h"

namespace {
class Holder final : public CBI_DBOP {
 public:
  using CBI_DBOP::CreateConnMutex;
  using CBI_DBOP::ReleaseConnMutex;
};

void Note(const char* log, const std::string& line) {
  std::ofstream out(log, std::ios::app);
  out << line << '\n';
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const char* log = argv[1];
  int holdMs = std::atoi(argv[2]);
  int rounds = std::atoi(argv[3]);
  auto* store = new Holder;
  std::string me = std::to_string(GetCurrentProcessId());
  for (int i = 0; i < rounds; ++i) {
    if (store->CreateConnMutex() != 1) return 3;
    Note(log, "enter " + me);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    Note(log, "leave " + me);
    store->ReleaseConnMutex();
  }
  delete store;
  return 0;
}
