// A second process for the tests: takes the store's "CONNDB_UNIQUE" the way a
// message operation does (or, given a name, that named mutex: a load's hold
// on a staging place), notes entering and leaving in a shared log file and
// holds the mutex for a while in between; a hold of -1 ms lasts until the
// file "<log file>.go" appears (a minute at most).
//   localstore_lock_holder <log file> <hold ms> <rounds> [mutex name]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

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
  HANDLE named = argc > 4 ? CreateMutexW(nullptr, FALSE, velmar::Utf8ToUtf16(argv[4]).c_str()) : nullptr;
  if (argc > 4 && !named) return 4;
  std::string me = std::to_string(GetCurrentProcessId());
  for (int i = 0; i < rounds; ++i) {
    if (named ? WaitForSingleObject(named, INFINITE) != WAIT_OBJECT_0 : store->CreateConnMutex() != 1) return 3;
    Note(log, "enter " + me);
    if (holdMs >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    } else {
      const std::string go = std::string(log) + ".go";
      for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
           !std::filesystem::exists(go) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Note(log, "leave " + me);
    if (named) ReleaseMutex(named);
    else store->ReleaseConnMutex();
  }
  if (named) CloseHandle(named);
  delete store;
  return 0;
}
