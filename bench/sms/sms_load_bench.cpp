// Loading the phone's messages into the PC store's mirror: 10,000 SMS in
// the simulated phone, reached over a loopback socket (the socket link the
// phone-side server serves), listed and read one command at a time and each
// stored with its own commit, as LoadMessages does.
//
//   BM_Load/0          the whole load, no progress callback
//   BM_Load/1          the whole load, a progress callback that does nothing
//   BM_LoadPaced       the whole load with the messages window's callback
//                      pace (a progress text at most every 100 ms, no
//                      pause per record)
//   BM_TransportOnly   the same list and read commands, nothing stored
//   BM_StoreOnly       the same 10,000 records stored, nothing sent
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "device/protocol/MessageWire.h"
#include "device/services/sms/CBI_Sms.h"
#include "device/services/transport/PhoneTransport.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ProgressPace.h"

namespace {

constexpr int kMessages = 10000;
const std::string kText = "Running late, the train is stuck outside the station. See you at half past seven.";

struct Phone {
  velmar::test::ProgramFolder folder{{"App.Config.ini"}};
  phonesim::PhoneSim sim{phonesim::PhoneModel{}};
  bool linked = false;

  Phone() {
    int port = sim.ListenTcp();
    _SOCKET_PARA para{};
    para.uPort = static_cast<uint16_t>(port);
    linked = port > 0 && StartSocketLink(&para, 3) == MEC_ERROR_SUCCESS;
    SetDiagCmdVersion(0);
  }
  void Fill(int count) {
    sim.Messages().Clear();
    for (int i = 1; i <= count; ++i) {
      phonesim::SimMessage m;
      m.memory = msgwire::kMemoryPhone;
      m.box = 15;
      m.index = static_cast<uint32_t>(i);
      m.kind = msgwire::kKindSms;
      const uint16_t t[6] = {2012, 3, 5, 14, 7, static_cast<uint16_t>(i % 60)};
      std::copy(t, t + 6, m.time);
      m.address = "+8613912345678";
      m.data = kText;
      sim.Messages().Add(std::move(m));
    }
  }
};

Phone& ThePhone() {
  static Phone phone;
  return phone;
}

void Nothing(_MEC_LOCATION, int, unsigned short, bool&) {}
// The window's callback without a window to send its texts to.
toolkit::ProgressPace g_pace;
int g_texts = 0;
void WindowPace(_MEC_LOCATION, int index, unsigned short total, bool&) {
  if (g_pace.Due(index, total)) ++g_texts;
}

void Load(benchmark::State& state, int count, MEC_DOWNLOADING_CALLBACK callback) {
  Phone& phone = ThePhone();
  if (!phone.linked) return state.SkipWithError("no link to the simulated phone");
  phone.Fill(count);
  CBI_Sms_Diag_Base sms;
  sms.m_pfnSmsDownLoading = callback;
  for (auto _ : state) {
    if (sms.LoadMessages(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return state.SkipWithError("load failed");
  }
  if (sms.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                          MEC_MSG_NUM_MESSAGES) != count)
    state.SkipWithError("not every message was stored");
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Load(benchmark::State& state) { Load(state, kMessages, state.range(0) ? Nothing : nullptr); }
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadPaced(benchmark::State& state) {
  g_pace.Reset();
  g_texts = 0;
  Load(state, kMessages, WindowPace);
  state.counters["texts"] = benchmark::Counter(g_texts, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadPaced)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The list entries and the reads of a load, without the store.
void BM_TransportOnly(benchmark::State& state) {
  Phone& phone = ThePhone();
  if (!phone.linked) return state.SkipWithError("no link to the simulated phone");
  phone.Fill(kMessages);
  CBI_Sms_Diag_Base sms;
  auto entry = std::make_unique<_BK_CMD_T>();
  auto reply = std::make_unique<_BK_RES_T>();
  for (auto _ : state) {
    for (uint32_t i = 0; i <= kMessages; ++i) {
      *entry = _BK_CMD_T{};
      entry->uKind = BK_KIND_MESSAGE;
      entry->byDest = BK_DEST_PHONE;
      entry->byClass = BK_CLASS_MESSAGE;
      entry->uCmdId = BK_CMD_MSG_LIST;
      entry->uDataLen = msgwire::listreq::kSize;
      msgwire::Put32(entry->byData, msgwire::listreq::kMemory, msgwire::kMemoryPhone);
      msgwire::Put32(entry->byData, msgwire::listreq::kPosition, i);
      if (SendCmdToBack(entry.get(), reply.get(), 60000, true) != MEC_ERROR_SUCCESS) return state.SkipWithError("list");
    }
    for (uint32_t i = 1; i <= kMessages; ++i) {
      _MEC_MSG_MESSAGE m{};
      if (sms.ReadSmsFromMe(msgwire::kKindSms, 15, i, &m) != MEC_ERROR_SUCCESS) return state.SkipWithError("read");
      std::free(m.pMsgData);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_TransportOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The rows of a load, without the phone: one SaveMessage and commit each.
void BM_StoreOnly(benchmark::State& state) {
  ThePhone();
  CBI_DBOP db;
  if (db.OpenDB(MEC_MODULE_MESSAGES) != MEC_ERROR_SUCCESS) return state.SkipWithError("OpenDB failed");
  std::u16string text(kText.begin(), kText.end());
  for (auto _ : state) {
    state.PauseTiming();
    db.DeleteAllMessages(MEC_LOCATION_PHONE, MEC_MSG_TYPE_ALL);
    state.ResumeTiming();
    for (int i = 1; i <= kMessages; ++i) {
      _MEC_MSG_MESSAGE m{};
      m.uIndex = static_cast<uint32_t>(i);
      m.uBoxID = 16;
      m.eType = MEC_MSG_SMS;
      m.eStatus = MEC_MSG_RECEIVED_READ;
      m.eLocation = MEC_LOCATION_PHONE;
      m.time = _MEC_DATE_TIME{2012, 3, 5, 14, 7, static_cast<uint16_t>(i % 60)};
      std::copy(std::begin(u"+8613912345678"), std::end(u"+8613912345678"), m.szFromNumber);
      m.pMsgData = text.data();
      m.uConcatSum = 1;
      if (db.SaveMessage(&m) != MEC_ERROR_SUCCESS) return state.SkipWithError("SaveMessage failed");
    }
  }
  db.CloseDB(MEC_MODULE_MESSAGES);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_StoreOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
