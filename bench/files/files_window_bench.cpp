// A 10 MB photo from the simulated phone to the PC, through the file
// manager window as a user copies it (Copy on the phone list, Paste on the
// PC list: the progress box, the cancel asked at every block) and through
// the device layer's own download, each run paired with the other. The
// counters say MB/s of each and "ratio", the device layer's time over the
// window's (1.0: the window adds nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "plugins/files/FilesIds.h"
#include "plugins/files/StoragePaneDlg.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr size_t kFileSize = 10 * 1024 * 1024;

void Download10MB(benchmark::State& state) {
  phonelink::AndroidPhoneLink link;
  if (!link.Attach()) {
    state.SkipWithError(link.Why().c_str());
    return;
  }
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* folder : {"SKIN", "Resource"}) fs::copy(bin / folder, link.Folder().path() / folder, fs::copy_options::recursive);
  for (const char* lib : {"NoticeBoxes.so", "ThemeLoader.so", "DeviceFacade.so"})
    fs::create_symlink(bin / lib, link.Folder().path() / lib);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  std::string photo(kFileSize, '\0');
  std::mt19937 gen(1);
  for (char& c : photo) c = static_cast<char>(gen());
  velmar::test::WriteFile(link.Phone().Files().Root() + "/Photos/big.jpg", photo);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  if (MEC_Startup(0, &phone, true, MEC_CONNECT_USB) != MEC_ERROR_SUCCESS) {
    state.SkipWithError("no link");
    return;
  }
  velmar::test::TempDir pc("pc");
  {
    CStoragePaneDlg dlg;
    dlg.CreateHidden();
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, files::kMsgDeviceState, files::kLinkUp, 0);
    SendMessageW(w, files::kMsgPluginShow, 1, 0);
    velmar::testing::WaitUntil([&] { return !dlg.LoadRunning() && dlg.PhoneTree().GetChildItem(dlg.PhoneRoot()); },
                               30000);
    HTREEITEM photos = dlg.PhoneTree().GetChildItem(dlg.PhoneRoot());
    dlg.PhoneTree().SelectItem(photos);
    int row = -1;
    for (int i = 0; i < dlg.PhoneList().GetItemCount(); ++i)
      if (dlg.PhoneList().GetItemText(i, 0) == CString(u"big.jpg")) row = i;
    velmar::testing::ClickListItem(dlg.PhoneList().GetSafeHwnd(), row);
    SendMessageW(w, WM_COMMAND, files::kCmdPhoneCopy, 0);
    dlg.GoToPcFolder(pc.path().string() + "/");

    double windowSeconds = 0, deviceSeconds = 0;
    for (auto _ : state) {
      fs::remove(pc.File("big.jpg"));
      SendMessageW(w, WM_COMMAND, files::kCmdPhoneCopy, 0);
      auto start = Clock::now();
      SendMessageW(w, WM_COMMAND, files::kCmdPcPaste, 0);
      windowSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      if (fs::file_size(pc.File("big.jpg")) != kFileSize) state.SkipWithError("the window's copy is not whole");

      fs::remove(pc.File("direct.jpg"));
      start = Clock::now();
      files::Device().Download("/Photos/big.jpg", pc.File("direct.jpg"), {});
      deviceSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double mb = static_cast<double>(kFileSize) / (1024 * 1024) * static_cast<double>(state.iterations());
    state.counters["window_MBps"] = mb / windowSeconds;
    state.counters["device_MBps"] = mb / deviceSeconds;
    state.counters["ratio"] = deviceSeconds / windowSeconds;
    dlg.ReleaseData();
  }
  MEC_Shutdown();
}
BENCHMARK(Download10MB)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
