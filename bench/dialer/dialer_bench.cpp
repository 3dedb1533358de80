// The dial-up program's connection records over a user's years: the PC
// store filled by SQL with 10,000, 30,000 and 100,000 records spread evenly
// over thirty years (so the month list has the same 360 rows at every size,
// and only the records grow), then for each size:
//
//   save     one more connection stored through the dial-up service, as the
//            main window does at every disconnect (its commit included)
//   open     the traffic statistics window made and closed: its four views
//            made, each reading its records, as the Set menu's item does
//   all      the all-records view read again: every row and the totals
//   day, week, month   the summary lists read again, as a switch does
//   select   every row of the all-records view selected (Ctrl+A) and none again
//   sort     the all-records view sorted by the sent column, down and up again
//   clear    the all-records view's Clear answered OK: every record deleted
//            and the view read again (once per size)
//
// The store's own file is filled through SQLCipher with the store's key, in
// one transaction, with the texts a save writes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "device/services/dialup/CBIRas.h"
#include "device/store/localstore/LocalStoreInternal.h"
#include "dialer/ConnRecordDlg.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/ras/ras_scripted.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/Notices.h"

namespace {

constexpr int kSizes[] = {10000, 30000, 100000};
constexpr time_t kSpan = 30LL * 365 * 86400;

// One program folder and the main window (and its CBIRas) for the whole
// run; the records window is made anew when a size is filled.
struct Fixture {
  Fixture() : folder({"App.Config.ini"}) {
    velmar::test::AddSkinAndPlugIn(folder.path(), "ProfilePane");
    velmar::ras::SetApi(std::make_shared<velmar::ras::ScriptedRas>());
    main = std::make_unique<CWanLinkerDlg>();
    main->Create(dialer::IDD_WANLINKER);
  }
  ~Fixture() {
    CloseRecords();
    if (main) main->DestroyWindow();
  }
  void CloseRecords() {
    if (records) records->DestroyWindow();
    records.reset();
  }
  CUIConnRecordDlg& Records() {
    if (!records) {
      records = std::make_unique<CUIConnRecordDlg>(main.get());
      records->Create(136, main.get());
    }
    return *records;
  }
  // The store holds exactly `count` records of the current user; false when
  // the file could not be filled.
  bool Fill(int count);

  velmar::test::ProgramFolder folder;
  std::unique_ptr<CWanLinkerDlg> main;
  std::unique_ptr<CUIConnRecordDlg> records;
  int filled = -1;
};

bool Fixture::Fill(int count) {
  if (filled == count) return true;
  CloseRecords();
  sqlite3* db = nullptr;
  const std::string path = (folder.path() / "Database" / "net.db").string();
  const std::string key = "PRAGMA key = \"" + localstore::DatabaseKey() + "\";";
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && !sqlite3_exec(db, key.c_str(), nullptr, nullptr, nullptr) &&
            !sqlite3_exec(db, "BEGIN IMMEDIATE; delete from net;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "insert into net(indexID,RecordName,Location,RecordTime,DurationActive,TXBytes,"
                                "RXBytes,UserName,Day,Month,WeekRange) values(?,'alice',2,?,?,?,?,?,?,?,?);",
                                -1, &insert, nullptr) == SQLITE_OK;
  const std::string user = CBI_DBOP::GetName().str();
  std::tm first{};
  first.tm_year = 1995 - 1900;
  first.tm_mday = 1;
  const time_t from = timegm(&first);
  for (int i = 0; ok && i < count; ++i) {
    const time_t start = from + static_cast<time_t>(static_cast<long long>(i) * kSpan / count);
    std::tm t{};
    gmtime_r(&start, &t);
    char time[32], day[16], month[16], week[64];
    std::snprintf(time, sizeof time, "%04d%02d%02d%02d%02d%02d00", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::snprintf(day, sizeof day, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    std::snprintf(month, sizeof month, "%04d%02d", t.tm_year + 1900, t.tm_mon + 1);
    // Sunday to Saturday of the start's week.
    const time_t sunday = start - t.tm_wday * 86400, saturday = sunday + 6 * 86400;
    std::tm s{}, e{};
    gmtime_r(&sunday, &s);
    gmtime_r(&saturday, &e);
    std::snprintf(week, sizeof week, "%04d.%02d.%02d~%04d.%02d.%02d", s.tm_year + 1900, s.tm_mon + 1, s.tm_mday,
                  e.tm_year + 1900, e.tm_mon + 1, e.tm_mday);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_text(insert, 2, time, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 3, 600 + i % 3600);
    sqlite3_bind_int(insert, 4, i * 7 % 5000);
    sqlite3_bind_int(insert, 5, i * 13 % 90000);
    sqlite3_bind_text(insert, 6, user.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, day, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 8, month, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 9, week, -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && !sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  filled = ok ? count : -1;
  return ok;
}

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

bool Ready(benchmark::State& state, int count) {
  if (Shared().Fill(count)) return true;
  state.SkipWithError("the store could not be filled");
  return false;
}

void BM_Save(benchmark::State& state, int count) {
  if (!Ready(state, count)) return;
  CBIRas& ras = *dialer::ProcessRas();
  DataLogRecord r{};
  r.endTime = {2026, 12, 0, 15, 20, 0, 0, 0};
  r.seconds = 600;
  r.sent = 100;
  r.received = 2000;
  std::u16string name = u"alice";
  std::copy(name.begin(), name.end(), r.name);
  for (auto _ : state)
    if (!ras.SaveDataLogRecords(r)) state.SkipWithError("save failed");
  // What the saves added goes before the next size.
  Shared().filled = -1;
}

void BM_Open(benchmark::State& state, int count) {
  if (!Ready(state, count)) return;
  Fixture& f = Shared();
  int rows = 0;
  for (auto _ : state) {
    f.CloseRecords();
    rows = f.Records().View(dialer::RECORDS_ALL)->List().GetItemCount();
  }
  state.counters["rows"] = rows;
}

void BM_AllRecords(benchmark::State& state, int count) {
  if (!Ready(state, count)) return;
  auto& view = *static_cast<CUIConnAllRecordView*>(Shared().Records().View(dialer::RECORDS_ALL));
  for (auto _ : state) view.LoadAllRecords();
  state.counters["rows"] = view.List().GetItemCount();
}

void BM_Summary(benchmark::State& state, int count, int kind) {
  if (!Ready(state, count)) return;
  CUIConnRecordView& view = *Shared().Records().View(kind);
  for (auto _ : state) view.Reload();
  state.counters["rows"] = view.List().GetItemCount();
}

void BM_SelectAll(benchmark::State& state, int count) {
  if (!Ready(state, count)) return;
  auto& view = *static_cast<CUIConnAllRecordView*>(Shared().Records().View(dialer::RECORDS_ALL));
  for (auto _ : state) {
    view.SelectAllRows(true);
    view.SelectAllRows(false);
  }
}

void BM_Sort(benchmark::State& state, int count) {
  if (!Ready(state, count)) return;
  CSortListCtrl& list = Shared().Records().View(dialer::RECORDS_ALL)->List();
  for (auto _ : state) {
    list.Sort(4, FALSE);
    list.Sort(4, TRUE);
  }
}

// Answers every question OK.
class AnswerOk final : public toolkit::Notices {
 public:
  int Notice(const CString&, const CString&, int) override { return 1; }
  void OpenProgress(const CString&, const CString&, int, int) override {}
  void StepProgress(int) override {}
  void CloseProgress() override {}
  bool ProgressCancelled() override { return false; }
};

void BM_Clear(benchmark::State& state, int count) {
  AnswerOk ok;
  for (auto _ : state) {
    state.PauseTiming();
    if (!Ready(state, count)) return;
    auto& view = *static_cast<CUIConnAllRecordView*>(Shared().Records().View(dialer::RECORDS_ALL));
    view.SetNotices(ok);
    state.ResumeTiming();
    view.OnClear();
    state.PauseTiming();
    if (view.List().GetItemCount() != 0) state.SkipWithError("records left");
    Shared().filled = -1;
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // One size after the other, so each is filled once (and again after its
  // saves).
  for (int count : kSizes) {
    const std::string n = "/" + std::to_string(count);
    benchmark::RegisterBenchmark(("open" + n).c_str(), BM_Open, count)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark(("all" + n).c_str(), BM_AllRecords, count)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("day" + n).c_str(), BM_Summary, count, dialer::RECORDS_DAY)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("week" + n).c_str(), BM_Summary, count, dialer::RECORDS_WEEK)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("month" + n).c_str(), BM_Summary, count, dialer::RECORDS_MONTH)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("select" + n).c_str(), BM_SelectAll, count)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("sort" + n).c_str(), BM_Sort, count)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("clear" + n).c_str(), BM_Clear, count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("save" + n).c_str(), BM_Save, count)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(200);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
