// 10,000 PC messages saved with SaveMessage, one call and one commit each,
// beside the same rows inserted by a plain prepared statement on a keyed
// message file of the same kind and settings (write-ahead log, synchronous
// NORMAL): committed per row, and all in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench/store/plain_keyed.h"
#include "bench/store/store_folder.h"

using namespace storebench;

namespace {

constexpr int kMessages = 10000;
constexpr char16_t kSender[] = u"+8613912345678";
constexpr char16_t kText[] = u"Running late, the train is stuck outside the station. See you at half past seven.";
const _MEC_DATE_TIME kTime{2010, 6, 16, 10, 5, 7};

void BM_StoreSaveMessage(benchmark::State& state) {
  Folder();
  auto store = std::make_unique<BenchStore>();
  if (store->OpenDB(MEC_MODULE_MESSAGES) != MEC_ERROR_SUCCESS) state.SkipWithError("OpenDB failed");
  std::u16string text = kText;
  for (auto _ : state) {
    state.PauseTiming();
    store->DeleteAllMessages(MEC_LOCATION_PC, MEC_MSG_TYPE_ALL);
    state.ResumeTiming();
    for (int i = 0; i < kMessages; ++i) {
      _MEC_MSG_MESSAGE m{};
      m.eLocation = MEC_LOCATION_PC;
      m.eType = 1;
      m.eStatus = 2;
      m.time = kTime;
      std::copy(std::begin(kSender), std::end(kSender), m.szFromNumber);
      m.pMsgData = text.data();
      if (store->SaveMessage(&m) != MEC_ERROR_SUCCESS) state.SkipWithError("SaveMessage failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  store->CloseDB(MEC_MODULE_MESSAGES);
}
// Every message its own call and its own commit, as the message service saves them.
BENCHMARK(BM_StoreSaveMessage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows through one prepared insert; state.range(0): 1 = all in one
// transaction, 0 = each row committed on its own.
void BM_PlainPreparedInsert(benchmark::State& state) {
  sqlite3* db = OpenPlainKeyed(Folder().Database("sms.db").string());
  if (!db) state.SkipWithError("keyed open failed");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into SMS(Smsindex,Sender,Receiver,SendTime,Content,Status,SMSCenter,Location,IsConcat,"
                     "ConcatTotalMount,BoxId,Type,Title,UserName) values(?,?,'','20100616100507',?,2,'',2,0,0,0,1,'','');",
                     -1, &insert, nullptr);
  const std::string sender = "+8613912345678";
  const std::string text = "Running late, the train is stuck outside the station. See you at half past seven.";
  const bool oneTransaction = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "delete from SMS;", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (oneTransaction) sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 1; i <= kMessages; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, sender.data(), static_cast<int>(sender.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_reset(insert);
    }
    if (oneTransaction) sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_PlainPreparedInsert)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainPreparedInsert)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
