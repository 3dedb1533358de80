// The sample plug-in as a host sees it: loaded by name from the plug-in
// folder through the module layer, and driven only through PluginModule.
#include <gtest/gtest.h>

#include "platform/core/module.h"
#include "platform/window/window.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/PluginModule.h"

namespace {

constexpr UINT kRequestMessage = 1125;
constexpr UINT kActivationMessage = WM_USER + 300;

PFN_PluginGetModule LoadSample() {
  velmar::test::BuildProgramFolder build;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\SamplePane.dll");
  EXPECT_NE(library, nullptr) << LastLoadError();
  if (!library) return nullptr;
  return reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
}

HWND Window(PluginModule& plugin) {
  HWND window = nullptr;
  plugin.GetWindowHandle(&window, nullptr);
  return window;
}

}  // namespace

TEST(SamplePlugin, AHostDrivesItThroughTheInterface) {
  PFN_PluginGetModule getModule = LoadSample();
  ASSERT_NE(getModule, nullptr);
  PluginModule* plugin = getModule();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->m_pszName, "SamplePane Plugin");

  // Before Create every operation does nothing, and the handle the caller set
  // stays as it was.
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  plugin->GetWindowHandle(&untouched, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<HWND>(0x1234));
  plugin->Show();
  plugin->Hide();
  plugin->Refresh();
  plugin->Reserved(nullptr);
  EXPECT_EQ(plugin->GetLoadState(), 0);
  EXPECT_EQ(Window(*plugin), nullptr);

  // The host's start-up: Create with its main window, then Hide.
  HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  plugin->Create(host, kRequestMessage);
  plugin->Hide();
  HWND window = Window(*plugin);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);  // no parent window

  // The window's title-bar commands go to the host it was created for.
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, host, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_TRUE(IsWindow(window));

  // A switch to the plug-in, as the host makes it: its window exists, so
  // Refresh and Hide, then the load state, the handle again and the
  // activation message.
  ShowWindow(host, SW_SHOW);
  SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_EQ(GetTopWindow(nullptr), host);
  ASSERT_EQ(Window(*plugin), window);
  plugin->Refresh();
  plugin->Hide();
  EXPECT_EQ(plugin->GetLoadState(), 0);
  EXPECT_EQ(Window(*plugin), window);
  SendMessageW(window, kActivationMessage, 1, 0);

  // The tray icon shows the current plug-in: in front of the host.
  plugin->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetTopWindow(nullptr), window);
  plugin->Hide();
  EXPECT_FALSE(IsWindowVisible(window));

  // A plug-in that sends no SMS leaves the host's pointer alone.
  PluginModule* messages = nullptr;
  plugin->SetMessagePlugin(&messages);
  EXPECT_EQ(messages, nullptr);

  // Close keeps the window; deleting the object through its destructor (the
  // plug-in library's code) destroys it, and the library stays loaded.
  plugin->Close();
  EXPECT_TRUE(IsWindow(window));
  delete plugin;
  EXPECT_FALSE(IsWindow(window));
  PluginModule* again = getModule();
  ASSERT_NE(again, nullptr);
  delete again;
  DestroyWindow(host);
}
