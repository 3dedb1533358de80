// The PC store over SQLCipher: a keyed open (key, probe read, write-ahead
// log), and rows through the store's own statement path (a statement kept
// prepared on the connection, its values bound).
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

#include "bench/store/bench_common.h"
#include "bench/store/store_folder.h"

using namespace storebench;

namespace {

// The engine's key text, as the store hands it over.
const std::string& Key() {
  static std::string key = (Folder(), localstore::DatabaseKey());
  return key;
}

// The engine's open of a store file with the key, the probe read and the log
// settings, then close, as the store makes it: while the process has a store
// object (and with it the file's idle connection), so the log and its index
// stay in place.
void BM_EngineKeyedOpenClose(benchmark::State& state) {
  std::string path = Folder().Database("cl.db").string();
  const std::string& key = Key();
  auto store = std::make_unique<BenchStore>();
  if (store->OpenDB(MEC_MODULE_CALLLOG) != MEC_ERROR_SUCCESS) state.SkipWithError("OpenDB failed");
  store->CloseDB(MEC_MODULE_CALLLOG);
  for (auto _ : state) {
    RecordEngineHandle h = RecordEngineOpen(path.c_str());
    if (!h || RecordEngineKey(h, key.data(), static_cast<int>(key.size())) != 0 ||
        !localstore::UseWriteAheadLog(h))
      state.SkipWithError("open failed");
    RecordEngineClose(h);
  }
}
BENCHMARK(BM_EngineKeyedOpenClose)->Unit(benchmark::kMicrosecond);

// OpenDB also reads the settings and runs the create statements: state.range(0)
// is the module (5 the call log; 2 the contacts, whose field map is the
// largest create text).
void BM_StoreOpenDBCloseDB(benchmark::State& state) {
  Folder();
  auto store = std::make_unique<BenchStore>();
  auto module = static_cast<_MEC_MODULE>(state.range(0));
  for (auto _ : state) {
    if (store->OpenDB(module) != MEC_ERROR_SUCCESS) state.SkipWithError("OpenDB failed");
    store->CloseDB(module);
  }
}
BENCHMARK(BM_StoreOpenDBCloseDB)->Arg(MEC_MODULE_CALLLOG)->Arg(MEC_MODULE_CONTACTS)->Unit(benchmark::kMicrosecond);

// state.range(0): 1 = all rows in one transaction, 0 = one transaction per row.
void BM_StoreInsertRows(benchmark::State& state) {
  Folder();
  auto store = std::make_unique<BenchStore>();
  if (store->OpenDB(MEC_MODULE_CALLLOG) != MEC_ERROR_SUCCESS) state.SkipWithError("OpenDB failed");
  RecordEngineHandle db = store->Handle(MEC_MODULE_CALLLOG);
  const bool oneTransaction = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    store->ExecSql(db, "delete from CL;");
    state.ResumeTiming();
    if (oneTransaction) store->ExecSql(db, "BEGIN;");
    for (int i = 1; i <= kRows; ++i) {
      const RowValues r = Row(i);
      // The store's path: the statement with its values, as every save makes it.
      if (store->ExecSql(db, {kInsertRow, {r.index, r.number, r.time, r.type, r.duration, r.name, r.location, r.user}}) !=
          0)
        state.SkipWithError("insert failed");
    }
    if (oneTransaction) store->ExecSql(db, "COMMIT;");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  store->CloseDB(MEC_MODULE_CALLLOG);
}
BENCHMARK(BM_StoreInsertRows)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
// Every row its own transaction, as separate saves are.
BENCHMARK(BM_StoreInsertRows)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
