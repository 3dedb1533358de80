// The storing side of a message load: 10,000 SMS records, as the phone's
// reads hand them over, through the load's mirror writer into the phone
// location of the PC store, beside the anchor measured in the same run:
// the same rows inserted by a bare prepared SQLCipher statement, all in one
// transaction, on a message file of the same kind and settings.
//
//   BM_MirrorWriter        the load's writer, records pushed as fast as it takes them
//   BM_BareInsertOneTransaction   the anchor
//
// The writer's share of the anchor is its items_per_second over the anchor's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/store/plain_keyed.h"
#include "bench/store/store_folder.h"
#include "device/services/sms/SmsMirror.h"

using namespace storebench;

namespace {

constexpr int kMessages = 10000;
const std::string kSender = "+8613912345678";
const std::string kText = "Running late, the train is stuck outside the station. See you at half past seven.";

// One record as a read from the phone leaves it: its text on the C heap.
std::unique_ptr<_MEC_MSG_MESSAGE> Record(int i) {
  auto m = std::make_unique<_MEC_MSG_MESSAGE>();
  std::memset(m.get(), 0, sizeof *m);
  m->uSize = sizeof *m;
  m->uIndex = static_cast<uint32_t>(i);
  m->uBoxID = 15;
  m->eType = MEC_MSG_SMS;
  m->eStatus = MEC_MSG_RECEIVED_READ;
  m->eLocation = MEC_LOCATION_PHONE;
  m->time = _MEC_DATE_TIME{2012, 3, 5, 14, 7, static_cast<uint16_t>(i % 60)};
  std::copy(kSender.begin(), kSender.end(), m->szFromNumber);
  m->pMsgData = static_cast<WCHAR*>(std::calloc(kText.size() + 1, sizeof(WCHAR)));
  std::copy(kText.begin(), kText.end(), m->pMsgData);
  m->uSizeofMsgData = static_cast<uint32_t>(kText.size());
  m->uConcatSum = 1;
  return m;
}

void BM_MirrorWriter(benchmark::State& state) {
  Folder();
  BenchStore db;
  if (db.OpenDB(MEC_MODULE_MESSAGES) != MEC_ERROR_SUCCESS) return state.SkipWithError("OpenDB failed");
  std::recursive_mutex lock;
  for (auto _ : state) {
    state.PauseTiming();
    db.DeleteAllMessages(MEC_LOCATION_PHONE, MEC_MSG_TYPE_ALL);
    std::vector<std::unique_ptr<_MEC_MSG_MESSAGE>> records;
    for (int i = 1; i <= kMessages; ++i) records.push_back(Record(i));
    state.ResumeTiming();
    smsservice::MirrorWriter writer(db, lock);
    for (auto& m : records) writer.Push(std::move(m));
    writer.Finish();
  }
  if (db.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                         MEC_MSG_NUM_MESSAGES) != kMessages)
    state.SkipWithError("not every message was stored");
  db.CloseDB(MEC_MODULE_MESSAGES);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MirrorWriter)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same rows and columns the store writes, every value bound.
void BM_BareInsertOneTransaction(benchmark::State& state) {
  sqlite3* db = OpenPlainKeyed(Folder().Database("sms.db").string());
  if (!db) return state.SkipWithError("keyed open failed");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into SMS(Smsindex,Sender,Receiver,SendTime,Content,Status,SMSCenter,Location,IsConcat,"
                     "ConcatTotalMount,BoxId,Type,Title,UserName) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                     -1, &insert, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "delete from SMS;", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    for (int i = 1; i <= kMessages; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "2012030514%02d%02d", 7, i % 60);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, kSender.data(), static_cast<int>(kSender.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, "", 0, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, time, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, kText.data(), static_cast<int>(kText.size()), SQLITE_STATIC);
      sqlite3_bind_int(insert, 6, MEC_MSG_RECEIVED_READ);
      sqlite3_bind_text(insert, 7, "", 0, SQLITE_STATIC);
      sqlite3_bind_int(insert, 8, MEC_LOCATION_PHONE);
      sqlite3_bind_int(insert, 9, 0);
      sqlite3_bind_int(insert, 10, 1);
      sqlite3_bind_int(insert, 11, 15);
      sqlite3_bind_int(insert, 12, MEC_MSG_SMS);
      sqlite3_bind_text(insert, 13, "", 0, SQLITE_STATIC);
      sqlite3_bind_text(insert, 14, "", 0, SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BareInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
