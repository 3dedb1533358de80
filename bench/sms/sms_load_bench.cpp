// Loading the phone's messages into the PC store's mirror: 10,000 SMS in
// the simulated phone, reached over a loopback socket (the socket link the
// phone-side server serves), listed and read with up to 32 commands in
// flight and stored, as LoadMessages does.
//
//   BM_Load/0          the whole load, no progress callback
//   BM_Load/1          the whole load, a progress callback that does nothing
//                      (both paired with the anchor below, run just before
//                      each load: "ratio" is the anchor's time over the
//                      load's, 1.0 when storing costs nothing)
//   BM_LoadPaced       the whole load with the messages window's callback
//                      pace (a progress text at most every 100 ms, no
//                      pause per record)
//   BM_TransportOnly   the same list and read commands, nothing stored
//   BM_StoreOnly       the same 10,000 records stored, nothing sent
#include <benchmark/benchmark.h>

#include <chrono>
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
// The load's window.
constexpr size_t kWindow = 32;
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
    sim.KeepCommands(false);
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

// The list entries and the reads of a load, without the store: the same
// commands through a window of the same depth, each reply taken and dropped.
bool SendTheLoadsCommands() {
  auto cmd = std::make_unique<_BK_CMD_T>();
  // Sends `count` commands that `fill` writes, keeping `kWindow` in flight.
  auto pass = [&](uint32_t count, auto fill) {
    CommandWindow window(kWindow);
    uint32_t sent = 0, taken = 0;
    while (taken < count) {
      while (sent < count && !window.Full()) {
        *cmd = _BK_CMD_T{};
        cmd->uKind = BK_KIND_MESSAGE;
        cmd->byDest = BK_DEST_PHONE;
        cmd->byClass = BK_CLASS_MESSAGE;
        fill(*cmd, sent++);
        if (window.Send(cmd.get(), 60000) != MEC_ERROR_SUCCESS) return false;
      }
      const _BK_RES_T* reply = nullptr;
      if (window.Collect(&reply) != MEC_ERROR_SUCCESS || reply->byResult != 1) return false;
      ++taken;
    }
    return true;
  };
  return pass(kMessages + 1,
              [](_BK_CMD_T& c, uint32_t i) {
                c.uCmdId = BK_CMD_MSG_LIST;
                c.uDataLen = msgwire::listreq::kSize;
                msgwire::Put32(c.byData, msgwire::listreq::kMemory, msgwire::kMemoryPhone);
                msgwire::Put32(c.byData, msgwire::listreq::kPosition, i);
              }) &&
         pass(kMessages, [](_BK_CMD_T& c, uint32_t i) {
           msgwire::ReadRequest request;
           request.memory = msgwire::kMemoryPhone;
           request.boxId = 15;
           request.index = i + 1;
           request.chunkSize = msgwire::kChunkBytes;
           request.kind = msgwire::kKindSms;
           std::vector<uint8_t> payload = msgwire::EncodePayload(request);
           c.uCmdId = BK_CMD_MSG_READ;
           c.uDataLen = static_cast<uint16_t>(payload.size());
           std::copy(payload.begin(), payload.end(), c.byData);
         });
}

void Load(benchmark::State& state, int count, MEC_DOWNLOADING_CALLBACK callback, bool paired) {
  Phone& phone = ThePhone();
  if (!phone.linked) return state.SkipWithError("no link to the simulated phone");
  phone.Fill(count);
  CBI_Sms_Diag_Base sms;
  sms.m_pfnSmsDownLoading = callback;
  double ratio = 0;
  for (auto _ : state) {
    double anchor = 0;
    if (paired) {
      state.PauseTiming();
      auto start = std::chrono::steady_clock::now();
      if (!SendTheLoadsCommands()) return state.SkipWithError("the anchor's commands failed");
      anchor = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.ResumeTiming();
    }
    auto start = std::chrono::steady_clock::now();
    if (sms.LoadMessages(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return state.SkipWithError("load failed");
    ratio += anchor / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (paired) state.counters["ratio"] = ratio / static_cast<double>(state.iterations());
  if (sms.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                          MEC_MSG_NUM_MESSAGES) != count)
    state.SkipWithError("not every message was stored");
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Load(benchmark::State& state) { Load(state, kMessages, state.range(0) ? Nothing : nullptr, true); }
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadPaced(benchmark::State& state) {
  g_pace.Reset();
  g_texts = 0;
  Load(state, kMessages, WindowPace, false);
  state.counters["texts"] = benchmark::Counter(g_texts, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadPaced)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TransportOnly(benchmark::State& state) {
  Phone& phone = ThePhone();
  if (!phone.linked) return state.SkipWithError("no link to the simulated phone");
  phone.Fill(kMessages);
  for (auto _ : state)
    if (!SendTheLoadsCommands()) return state.SkipWithError("the commands failed");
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
