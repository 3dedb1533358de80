// StorageHost: the small host of the phone files plug-in, which no program
// of the suite loads. It searches for phones as the main program does,
// connects the first one found, loads "UIPlugIn\StoragePane" by name, and
// drives its window only through PluginModule and the main program's
// messages (link state 1102, show 1803). It ends when the window is hidden
// (its close button), ending its own link only: the suite's link to the same
// phone stays. Run it from the program folder's parent with the simulated
// phone attached (./run.sh --phonesim starts one), e.g.
//   build/bin/StorageHost
#include <cstdio>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/core/module.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/HostMessages.h"
#include "ui/toolkit/PluginModule.h"

namespace {

using hostmsg::kMsgDeviceState;
constexpr UINT kMsgPluginShow = hostmsg::kMsgFilesShow;

std::vector<_MEC_DEVICE_INFO> g_found;

void OnDeviceFound(const _MEC_DEVICE_INFO* devices, int count) {
  if (!devices || count <= 0) return;
  if (count > MEC_MAX_DEVICES) count = MEC_MAX_DEVICES;
  g_found.assign(devices, devices + count);
}

class CStorageHostApp : public CWinApp {
 public:
  CStorageHostApp() : CWinApp(u"StorageHost") {}

  BOOL InitInstance() override {
    CWinApp::InitInstance();
    using O = DeviceFacadeOrdinal;
    facade::Binder facade;
    facade.Call<O::MEC_SetCallBackDeviceFound>(MEC_ERROR_NOT_STARTED, &OnDeviceFound, 0);
    bool connected = false;
    if (facade.Call<O::MEC_SearchDevice>(MEC_ERROR_NOT_STARTED) == MEC_ERROR_SUCCESS && !g_found.empty()) {
      _MEC_DEVICE_INFO device = g_found.front();
      connected = facade.Call<O::MEC_Startup>(MEC_ERROR_NOT_STARTED, static_cast<_MEC_LANGUAGE>(0), &device, true,
                                              MEC_CONNECT_USB) == MEC_ERROR_SUCCESS;
    }
    std::fprintf(stderr, connected ? "StorageHost: the phone is connected.\n" : "StorageHost: no phone.\n");

    HMODULE library = LoadLibraryW(u"\\UIPlugIn\\StoragePane.dll");
    auto get = library ? reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule")) : nullptr;
    PluginModule* plugin = get ? get() : nullptr;
    if (!plugin) {
      std::fprintf(stderr, "StorageHost: UIPlugIn/StoragePane could not be loaded.\n");
      return FALSE;
    }
    plugin->Create(nullptr, hostmsg::kMsgPluginRequest);
    HWND window = nullptr;
    plugin->GetWindowHandle(&window, nullptr);
    if (window) {
      PostMessageW(window, kMsgDeviceState, connected ? 1 : 2, 0);
      PostMessageW(window, kMsgPluginShow, 1, 0);
      // The window's close button hides it: the host's cue to end.
      const UINT_PTR timer = SetTimer(nullptr, 0, 200, nullptr);
      bool seen = false;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        const bool visible = IsWindowVisible(window) != FALSE;
        if (visible) seen = true;
        if (seen && !visible) break;
      }
      KillTimer(nullptr, timer);
    }
    plugin->Close();
    delete plugin;
    if (connected) facade.Call<O::MEC_Disconnect>(MEC_ERROR_NOT_STARTED);
    facade.Call<O::MEC_Shutdown>(MEC_ERROR_NOT_STARTED);
    return FALSE;
  }
};

CStorageHostApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
