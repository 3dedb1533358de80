// The traffic statistics window over 10,000 connection records (one a day):
//
//   all      the all-records view's load: every row and the totals
//   day      the per-day list
//   week     the per-week list
//   month    the per-month list
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "device/services/dialup/CBIRas.h"
#include "dialer/ConnRecordDlg.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/ras/ras_scripted.h"
#include "tools/testsupport/TestSupport.h"

namespace {

constexpr int kRecords = 10000;

// One program folder, the main window (and its CBIRas) and the records
// window for the whole run; the records are stored once.
struct Fixture {
  Fixture() : folder({"App.Config.ini"}) {
    velmar::test::AddSkinAndPlugIn(folder.path(), "ProfilePane");
    velmar::ras::SetApi(std::make_shared<velmar::ras::ScriptedRas>());
    main = std::make_unique<CWanLinkerDlg>();
    main->Create(dialer::IDD_WANLINKER);
    CBIRas& ras = *dialer::ProcessRas();
    std::tm day{};
    day.tm_year = 1999 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 1;
    day.tm_hour = 20;
    const time_t first = timegm(&day);
    for (int i = 0; i < kRecords; ++i) {
      const time_t end = first + static_cast<time_t>(i) * 86400;
      std::tm e{};
      gmtime_r(&end, &e);
      DataLogRecord r{};
      r.endTime = {static_cast<WORD>(e.tm_year + 1900), static_cast<WORD>(e.tm_mon + 1), 0,
                   static_cast<WORD>(e.tm_mday), 20, 0, 0, 0};
      r.seconds = 600 + static_cast<uint32_t>(i % 3600);
      r.sent = static_cast<uint32_t>(i * 7 % 5000);
      r.received = static_cast<uint32_t>(i * 13 % 90000);
      std::u16string name = u"alice";
      std::copy(name.begin(), name.end(), r.name);
      ras.SaveDataLogRecords(r);
    }
    records = std::make_unique<CUIConnRecordDlg>(main.get());
    records->Create(136, main.get());
  }
  velmar::test::ProgramFolder folder;
  std::unique_ptr<CWanLinkerDlg> main;
  std::unique_ptr<CUIConnRecordDlg> records;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_AllRecords(benchmark::State& state) {
  auto& view = *static_cast<CUIConnAllRecordView*>(Shared().records->View(dialer::RECORDS_ALL));
  for (auto _ : state) view.LoadAllRecords();
  state.counters["rows"] = view.List().GetItemCount();
}

void BM_Summary(benchmark::State& state, int kind) {
  CUIConnRecordView& view = *Shared().records->View(kind);
  for (auto _ : state) view.Reload();
  state.counters["rows"] = view.List().GetItemCount();
}

}  // namespace

BENCHMARK(BM_AllRecords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summary, day, dialer::RECORDS_DAY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summary, week, dialer::RECORDS_WEEK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summary, month, dialer::RECORDS_MONTH)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
