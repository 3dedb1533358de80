// The messages window with 10,000 messages in the phone: the plug-in
// MessagesPane loaded by name and driven through its messages as the main
// program drives it, the device facade started on the simulated Android
// phone (reached through the real adb client), no screen. The phone's store
// is mirrored by the window's own load at its activation; then the phone
// node is clicked, the PC node, and the phone node again.
//
//   load_s           the window's activation until it comes up with the
//                    phone's store mirrored over adb and read
//   first_click_s    the phone node clicked after the load until the list
//                    is filled and painted
//   msgs_per_s       the 10,000 messages through the window end to end:
//                    over the activation's load and the first click
//   second_click_s   the same after a click on the PC node
//   window_MB        what the process holds more than with the empty window
//                    (created, linked, not yet activated), after the clicks
//   anchor_read_s    the anchor: the same store read through the facade's
//                    first/next pair, what any window must pay for it
//   anchor_MB        the anchor: the same store held as the facade's records
//                    (one 4,676-byte record each, texts beside them)
//   *_ratio          each measure over its anchor
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/protocol/MessageWire.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/module.h"
#include "platform/window/window.h"
#include "platform/tracesink/TraceSink.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMessages = 10000;
// The window's messages (plugins/messages/MessagesIds.h).
constexpr UINT kMsgDeviceState = 1102, kMsgActivate = 1105;
constexpr int kIdTree = 9036, kIdList = 9005;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What the process holds in memory, after giving back what malloc keeps free.
double ResidentMB() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Handles this thread's messages until none is left (painting included).
void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

template <class Done>
bool PumpUntil(Done done, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// 10,000 SMS in the phone's inbox and outbox, from and to 500 numbers.
void FillPhone(phonesim::PhoneSim& phone) {
  for (int i = 0; i < kMessages; ++i) {
    phonesim::SimMessage m;
    m.memory = msgwire::kMemoryPhone;
    m.box = i % 4 == 0 ? 16 : 15;
    m.index = static_cast<uint32_t>(100 + i);
    m.status = static_cast<uint32_t>(i % 3);
    m.kind = msgwire::kKindSms;
    const uint16_t t[6] = {2012, static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28),
                           static_cast<uint16_t>(i % 24), static_cast<uint16_t>(i % 60), static_cast<uint16_t>(i % 59)};
    std::copy(t, t + 6, m.time);
    m.address = "+86139" + std::to_string(10000000 + (i * 7) % 500);
    m.data = "Message " + std::to_string(i) + ": running late, the train is stuck outside the station.";
    phone.Messages().Add(std::move(m));
  }
}

// The program folder the plug-in needs beside the linked phone's settings.
void AddWindowFiles(const fs::path& dir) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* folder : {"SKIN", "Resource"}) fs::copy(bin / folder, dir / folder, fs::copy_options::recursive);
  // The libraries are the build's own (the facade this process's: the window
  // binds it by name), so a profiler finds their symbols.
  for (const char* library : {"NoticeBoxes.so", "ThemeLoader.so", "DeviceFacade.so"}) {
    fs::create_symlink(bin / library, dir / library);
  }
  fs::create_directories(dir / "UIPlugIn");
  fs::create_symlink(bin / "UIPlugIn" / "MessagesPane.so", dir / "UIPlugIn" / "MessagesPane.so");
}

// The main program's wait window, which it runs while a plug-in's first
// load goes on: found by its title, closed by the load's end.
HWND OpenWaitWindow() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;  // WM_CLOSE destroys it
    wc.lpszClassName = u"BenchWaitWindow";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  const CString title = CResManager().GetString(u"START_LOGO_WIN_STR");
  return CreateWindowExW(0, u"BenchWaitWindow", title.GetString(), WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

// A message kept as the facade hands it over: its record, and its text
// beside it.
struct RawMessage {
  _MEC_MSG_MESSAGE record;
  std::u16string text;
};

// The phone's store read through the facade's first/next pair as a window
// reads it; kept as the facade's records when `keep` is given.
double ReadThroughTheFacade(std::vector<std::unique_ptr<RawMessage>>* keep) {
  const auto start = Clock::now();
  auto record = std::make_unique<_MEC_MSG_MESSAGE>();
  record->eLocation = MEC_LOCATION_PHONE;
  for (_MEC_ERROR r = MEC_GetFirstMessage(record.get()); r == MEC_ERROR_SUCCESS; r = MEC_GetNextMessage(record.get())) {
    if (keep) {
      auto raw = std::make_unique<RawMessage>(RawMessage{*record, record->pMsgData ? record->pMsgData : u""});
      raw->record.pTitle = raw->record.pMsgData = nullptr;
      keep->push_back(std::move(raw));
    }
    // The device layer frees the texts the record holds at the next read.
    WCHAR* title = record->pTitle;
    WCHAR* data = record->pMsgData;
    *record = _MEC_MSG_MESSAGE{};
    record->pTitle = title;
    record->pMsgData = data;
    record->eLocation = MEC_LOCATION_PHONE;
  }
  std::free(record->pTitle);
  std::free(record->pMsgData);
  return Seconds(Clock::now() - start);
}

void BM_MessagesWindow(benchmark::State& state) {
  unsetenv("DISPLAY");
  phonelink::AndroidPhoneLink link;
  if (!link.Attach()) return state.SkipWithError(link.Why().c_str());
  FillPhone(link.Phone());
  AddWindowFiles(link.Folder().path());
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  if (MEC_Startup(0, &phone, true, MEC_CONNECT_USB) != MEC_ERROR_SUCCESS) return state.SkipWithError("no start");

  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\MessagesPane.dll");
  auto getModule = library ? reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule")) : nullptr;
  PluginModule* plugin = getModule ? getModule() : nullptr;
  if (!plugin) return state.SkipWithError("the plug-in did not load");
  HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  plugin->Create(host, 0);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  HWND tree = GetDlgItem(window, kIdTree), list = GetDlgItem(window, kIdList);
  SendMessageW(window, kMsgDeviceState, 1, 0);
  Pump();
  const double empty = ResidentMB();

  double load = 0, first = 0, second = 0, window_MB = 0;
  for (auto _ : state) {
    // The main program's order: load state, activation; the window comes up
    // when its load has read the phone.
    const auto start = Clock::now();
    const bool waits = plugin->GetLoadState() != 0;
    SendMessageW(window, kMsgActivate, 1, 0);
    HWND wait = waits ? OpenWaitWindow() : nullptr;
    if (!PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 600)) return state.SkipWithError("no load");
    load = Seconds(Clock::now() - start);
    if (wait && IsWindow(wait)) return state.SkipWithError("the load left the wait window open");
    HTREEITEM pc = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM phoneNode = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(pc)));
    auto click = [&](HTREEITEM node) {
      const auto start = Clock::now();
      velmar::testing::ClickTreeItem(tree, node);
      Pump();
      return Seconds(Clock::now() - start);
    };
    first = click(phoneNode);
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) < kMessages) return state.SkipWithError("the phone's messages are not shown");
    click(pc);
    second = click(phoneNode);
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) < kMessages) return state.SkipWithError("the phone's messages are not shown");
    window_MB = ResidentMB() - empty;
  }

  // The anchors, in the same process and run.
  const double read = ReadThroughTheFacade(nullptr);
  const double before = ResidentMB();
  std::vector<std::unique_ptr<RawMessage>> records;
  ReadThroughTheFacade(&records);
  const double anchor_MB = ResidentMB() - before;
  records.clear();

  state.counters["load_s"] = load;
  state.counters["msgs_per_s"] = kMessages / (load + first);
  state.counters["first_click_s"] = first;
  state.counters["second_click_s"] = second;
  state.counters["window_MB"] = window_MB;
  state.counters["anchor_read_s"] = read;
  state.counters["anchor_MB"] = anchor_MB;
  state.counters["first_ratio"] = first / read;
  state.counters["second_ratio"] = second / read;
  state.counters["memory_ratio"] = window_MB / anchor_MB;

  delete plugin;
  DestroyWindow(host);
  MEC_Shutdown();
}
BENCHMARK(BM_MessagesWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
