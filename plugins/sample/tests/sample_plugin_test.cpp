// The sample plug-in as a host sees it: loaded by name from the plug-in
// folder through the module layer, and driven only through PluginModule.
#include <gtest/gtest.h>

#include "platform/core/module.h"
#include "platform/window/window.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/PluginModule.h"

namespace {

constexpr UINT kRequestMessage = 1125;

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

  ShowWindow(host, SW_SHOW);
  SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_EQ(GetTopWindow(nullptr), host);
  plugin->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetTopWindow(nullptr), window);  // in front of the host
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
