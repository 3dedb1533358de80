// 5,000 PC contacts (name, mobile number, e-mail) stored with NewContact and
// listed with GetFirstContact/GetNextContact, beside the same rows written
// with plain prepared statements in one transaction and read back with
// prepared selects, on a keyed contacts file of the same kind.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/store/plain_contacts.h"
#include "bench/store/plain_keyed.h"
#include "bench/store/store_folder.h"
#include "device/types/CardFormats.h"

using namespace storebench;

namespace {

// Stores and lists the same contacts in two ways. Texts makes the strings for both: the store's
// side wraps them in field lists and passes them to BenchStore, while the plain side hands them to
// PlainContactRows on a database opened by PlainDb. Old contacts are deleted before each filling,
// outside the timing, and the two listing benchmarks check that they get back as many contacts as
// were stored.
constexpr int kContacts = 5000;

struct ContactTexts {
  std::string name, mobile, email;
};
// The strings depend on i alone, so both sides store equal text. Adding 10000000 keeps the mobile
// number the same length for every contact: i = 7 gives 10000007 after the prefix.
ContactTexts Texts(int i) {
  std::string n = std::to_string(i);
  return {"Family" + n + ";Given" + n + ";;;", "+86138" + std::to_string(10000000 + i), "given" + n + "@example.com"};
}

void AddNode(TC_PBK_ENTRY& e, int32_t kind, uint32_t bits, const std::string& text) {
  TC_PBK_FIELD* node = nullptr;
  if (emit_vcard_content(kind, bits, text.c_str(), &node) != 1) std::abort();
  // Puts the node in front, so the list runs in the reverse order of the calls. StoreAll therefore
  // adds e-mail, mobile, name to get name, mobile, e-mail, the order the plain inserts use.
  node->pNext = e.pFieldList;
  e.pFieldList = node;
}

// ---- through the store

void StoreAll(BenchStore& store, benchmark::State& state) {
  for (int i = 0; i < kContacts; ++i) {
    ContactTexts t = Texts(i);
    TC_PBK_ENTRY e{MEC_LOCATION_PC, nullptr, 0, 0};
    AddNode(e, PBK_KIND_EMAIL, PBK_TYPE_HOME, t.email);
    AddNode(e, PBK_KIND_TEL, PBK_TYPE_CELL, t.mobile);
    AddNode(e, PBK_KIND_N, 0, t.name);
    // SkipWithError marks the run as failed but does not leave the loop, so the list below is
    // still freed.
    if (store.NewContact(&e) != MEC_ERROR_SUCCESS) state.SkipWithError("NewContact failed");
    free_field_list(e.pFieldList);
  }
}

void BM_StoreNewContact(benchmark::State& state) {
  Folder();
  auto store = std::make_unique<BenchStore>();
  if (store->OpenDB(MEC_MODULE_CONTACTS) != MEC_ERROR_SUCCESS) state.SkipWithError("OpenDB failed");
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass starts without PC contacts, and the deletion is not timed.
    store->DeleteAllContact(MEC_LOCATION_PC);
    state.ResumeTiming();
    StoreAll(*store, state);
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
  store->CloseDB(MEC_MODULE_CONTACTS);
}
// Every contact is its own transaction, as every save from the windows is.
BENCHMARK(BM_StoreNewContact)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoreListContacts(benchmark::State& state) {
  Folder();
  auto store = std::make_unique<BenchStore>();
  if (store->OpenDB(MEC_MODULE_CONTACTS) != MEC_ERROR_SUCCESS) state.SkipWithError("OpenDB failed");
  // Contacts left from an earlier run would upset the count checked below.
  store->DeleteAllContact(MEC_LOCATION_PC);
  StoreAll(*store, state);
  for (auto _ : state) {
    int listed = 0;
    TC_PBK_ENTRY e{MEC_LOCATION_PC, nullptr, 0, 0};
    // Any code but success ends the loop, so an error halfway shows up as a wrong count.
    for (_MEC_ERROR rc = store->GetFirstContact(&e); rc == MEC_ERROR_SUCCESS; rc = store->GetNextContact(&e)) {
      ++listed;
      free_field_list(e.pFieldList);
      // The entry is used again for the next contact and must not carry a pointer to the freed
      // list.
      e.pFieldList = nullptr;
    }
    if (listed != kContacts) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
  store->CloseDB(MEC_MODULE_CONTACTS);
}
BENCHMARK(BM_StoreListContacts)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- plain prepared statements on the same kind of file

struct PlainDb {
  sqlite3* db = nullptr;
  explicit PlainDb(benchmark::State& state) {
    db = OpenPlainKeyed(Folder().Database("pb2.db").string());
    if (!db) state.SkipWithError("keyed open failed");
  }
  // Closing a null handle does nothing, so a failed open needs no check here. Statements must be
  // finalized before this runs, or SQLite refuses to close.
  ~PlainDb() { sqlite3_close(db); }
  void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// oneTransaction: all contacts in one transaction; otherwise one each, as the
// store commits every NewContact.
void PlainInsertAll(PlainDb& p, benchmark::State& state, bool oneTransaction = true) {
  PlainContactRows rows(p.db);
  if (oneTransaction) p.Exec("BEGIN;");
  for (int i = 0; i < kContacts; ++i) {
    ContactTexts t = Texts(i);
    // IMMEDIATE takes the write lock at once instead of at the first insert.
    if (!oneTransaction) p.Exec("BEGIN IMMEDIATE;");
    // Numbers run from 1 to 5,000 and are the same in every pass, which is why the callers empty
    // the tables first. The chain stops at the first insert that fails.
    if (!rows.Contact(i + 1, MEC_LOCATION_PC) || !rows.Field(6, 0, t.name) || !rows.Field(5, 2, t.mobile) ||
        !rows.Field(1, 2, t.email))
      state.SkipWithError("insert failed");
    if (!oneTransaction) p.Exec("COMMIT;");
  }
  if (oneTransaction) p.Exec("COMMIT;");
}

void BM_PlainPreparedInsert(benchmark::State& state) {
  PlainDb p(state);
  for (auto _ : state) {
    state.PauseTiming();
    p.Exec("delete from data; delete from raw_contacts;");
    state.ResumeTiming();
    PlainInsertAll(p, state, state.range(0) != 0);
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
}
// 1: all 5,000 contacts in one transaction. 0: one transaction per contact,
// which shows how much of the store's time is the commit of each save.
BENCHMARK(BM_PlainPreparedInsert)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// The argument reaches PlainInsertAll as oneTransaction, so 0 commits 5,000 times per pass.
BENCHMARK(BM_PlainPreparedInsert)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainPreparedList(benchmark::State& state) {
  PlainDb p(state);
  p.Exec("delete from data; delete from raw_contacts;");
  PlainInsertAll(p, state);
  sqlite3_stmt* list = nullptr;
  sqlite3_stmt* fields = nullptr;
  sqlite3_prepare_v2(p.db,
                     "select _id, contact_id, mode_id from raw_contacts where Location = 2 and (Username = '' or "
                     "Username = '');",
                     -1, &list, nullptr);
  sqlite3_prepare_v2(p.db, "select mimetype_id, Type, data1 from data where raw_contact_id = ?;", -1, &fields,
                     nullptr);
  for (auto _ : state) {
    int listed = 0;
    size_t bytes = 0;
    while (sqlite3_step(list) == SQLITE_ROW) {
      ++listed;
      // Column 0 is _id, the key of the inner select, which thus runs once per contact: 5,000
      // times for one run of the outer select.
      sqlite3_bind_int64(fields, 1, sqlite3_column_int64(list, 0));
      while (sqlite3_step(fields) == SQLITE_ROW) bytes += static_cast<size_t>(sqlite3_column_bytes(fields, 2));
      // A statement that has been stepped must be reset before a new value can be bound to it.
      sqlite3_reset(fields);
    }
    // Lets the next pass start again at the first row.
    sqlite3_reset(list);
    benchmark::DoNotOptimize(bytes);
    if (listed != kContacts) state.SkipWithError("wrong count");
  }
  // Both statements go before p closes the database at the end of the function.
  sqlite3_finalize(list);
  sqlite3_finalize(fields);
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_PlainPreparedList)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
