// The same operations on plain SQLite (no cipher, the same write-ahead log and
// synchronous setting), for comparison with the keyed store. This program links plain SQLite and nothing of the store.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>

#include "bench/store/bench_common.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace storebench;

namespace {

// Members are built in declaration order, so the temp directory exists before db names a file in
// it, and both exist before the constructor body opens that file.
struct Folder {
  velmar::test::TempDir temp{"store-bench-plain"};
  fs::path db = temp.path() / "cl.db";
  Folder() {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, kCreateCallLog, nullptr, nullptr, nullptr);
    // The journal mode is stored in the database file and lasts across connections; the
    // synchronous setting belongs to one connection and must be set again at each open.
    sqlite3_exec(h, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  }
};
// Built on the first call and shared by both benchmarks, so they work on one database file.
Folder& TheFolder() {
  static Folder f;
  return f;
}

// What the store sets at every open.
const char* const kJournalSettings = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";

// Open, the same first read and settings the keyed open makes, close.
void BM_PlainOpenClose(benchmark::State& state) {
  const char* path = TheFolder().db.c_str();
  for (auto _ : state) {
    sqlite3* h = nullptr;
    // Opening alone does not read the database; the count makes SQLite read the schema. The ||
    // chain stops at the first failure.
    if (sqlite3_open_v2(path, &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(h, kJournalSettings, nullptr, nullptr, nullptr) != SQLITE_OK)
      state.SkipWithError("open failed");
    sqlite3_busy_timeout(h, 30000);
    // Runs after a failed open too, since SQLite can hand back a handle that still needs closing;
    // null is a no-op.
    sqlite3_close_v2(h);
  }
}
BENCHMARK(BM_PlainOpenClose)->Unit(benchmark::kMicrosecond);

void BM_PlainInsertRows(benchmark::State& state) {
  sqlite3* h = nullptr;
  sqlite3_open(TheFolder().db.c_str(), &h);
  sqlite3_exec(h, kJournalSettings, nullptr, nullptr, nullptr);
  const bool oneTransaction = state.range(0) != 0;
  sqlite3_stmt* insert = nullptr;
  // Prepared once outside the loop, so the timings cover binding and stepping but not parsing.
  if (sqlite3_prepare_v2(h, kInsertRow, -1, &insert, nullptr) != SQLITE_OK) state.SkipWithError("prepare failed");
  for (auto _ : state) {
    // Emptying the table is not timed, and each iteration starts without the rows of the last.
    state.PauseTiming();
    sqlite3_exec(h, "delete from CL;", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (oneTransaction) sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 1; i <= kRows; ++i) {
      const RowValues r = Row(i);
      sqlite3_bind_int(insert, 1, r.index);
      // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay valid
      // through the step.
      sqlite3_bind_text(insert, 2, r.number, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, r.time, -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 4, r.type);
      sqlite3_bind_int(insert, 5, r.duration);
      sqlite3_bind_text(insert, 6, r.name, -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 7, r.location);
      sqlite3_bind_text(insert, 8, r.user, -1, SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      // A stepped statement must be reset before its values can be bound again.
      sqlite3_reset(insert);
    }
    if (oneTransaction) sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  // The statement must go first: sqlite3_close refuses with SQLITE_BUSY while one is outstanding.
  sqlite3_finalize(insert);
  sqlite3_close(h);
}
BENCHMARK(BM_PlainInsertRows)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainInsertRows)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
