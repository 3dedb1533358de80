// The parts every plug-in window shares: the plug-in object a host drives,
// and the handlers of a window without a title bar.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PanePlugIn.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

constexpr UINT kPaneTemplate = 38300;
constexpr UINT kPlainTemplate = 38301;

// A plug-in window as the plug-ins write one: made hidden from its template.
class CPaneDlg : public CDialog, public CCommonManager {
 public:
  BOOL CreateHidden() {
    velmar::DialogTemplate t;
    t.id = kPaneTemplate;
    t.title = u"Pane";
    t.rect = {0, 0, 120, 80};
    t.style = WS_POPUP;
    velmar::RegisterDialogTemplate(t);
    return Create(kPaneTemplate, nullptr);
  }
  int released = 0;
  int pending = 0;
  UINT request = 0;
};

// Every hook a plug-in may take, recorded; Close destroys the window the way
// the settings windows do when `destroyOnClose`.
class CPanePlugInUnderTest : public CPanePlugIn<CPaneDlg> {
 public:
  explicit CPanePlugInUnderTest(bool destroyOnClose = false)
      : CPanePlugIn("Pane Plugin"), destroyOnClose_(destroyOnClose) {}

 protected:
  void Release(CPaneDlg& window) override {
    ++window.released;
    if (destroyOnClose_) window.DestroyWindow();
  }
  int LoadState(CPaneDlg& window) override { return window.pending; }
  void KeepRequest(CPaneDlg& window, UINT request) override { window.request = request; }

 private:
  bool destroyOnClose_;
};

HWND HandleOf(PluginModule& plugin) {
  HWND window = nullptr;
  plugin.GetWindowHandle(&window, nullptr);
  return window;
}

TEST(PanePlugIn, EverySlotWaitsForTheWindowAndCreateKeepsTheHost) {
  CPanePlugInUnderTest plugin;
  EXPECT_STREQ(plugin.m_pszName, "Pane Plugin");
  EXPECT_STREQ(plugin.m_pszVersion, "0.0.0.1");
  // Before Create nothing happens and the handle is left as it was.
  plugin.Show();
  plugin.Hide();
  plugin.Close();
  HWND untouched = reinterpret_cast<HWND>(0x1);
  plugin.GetWindowHandle(&untouched, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<HWND>(0x1));
  EXPECT_EQ(plugin.GetLoadState(), 0);

  plugin.Create(reinterpret_cast<HWND>(0x4242), 1125);
  CPaneDlg* window = plugin.Window();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(HandleOf(plugin), nullptr);
  EXPECT_EQ(HandleOf(plugin), window->GetSafeHwnd());
  EXPECT_EQ(window->m_hHostWnd, reinterpret_cast<HWND>(0x4242));
  EXPECT_EQ(window->request, 1125u);
  EXPECT_FALSE(window->IsWindowVisible());

  plugin.Show();
  EXPECT_TRUE(window->IsWindowVisible());
  plugin.Hide();
  EXPECT_FALSE(window->IsWindowVisible());

  window->pending = 1;
  EXPECT_EQ(plugin.GetLoadState(), 1);
  plugin.Close();
  EXPECT_EQ(window->released, 1);
  // The window stays until the object goes.
  EXPECT_EQ(HandleOf(plugin), window->GetSafeHwnd());
}

TEST(PanePlugIn, ASecondCreateKeepsTheWindowAndOneCloseDestroyedIsMadeAnew) {
  CPanePlugInUnderTest plugin(/*destroyOnClose=*/true);
  plugin.Create(nullptr, 1125);
  CPaneDlg* first = plugin.Window();
  ASSERT_NE(first, nullptr);
  first->pending = 3;
  plugin.Create(nullptr, 1225);
  EXPECT_EQ(plugin.Window(), first);
  EXPECT_EQ(first->request, 1125u);
  EXPECT_EQ(plugin.GetLoadState(), 3);

  plugin.Close();
  EXPECT_EQ(HandleOf(plugin), nullptr);
  EXPECT_EQ(plugin.GetLoadState(), 0);  // no window, no load
  plugin.Close();                       // nothing left to release
  plugin.Create(nullptr, 1225);
  ASSERT_NE(HandleOf(plugin), nullptr);
  EXPECT_EQ(plugin.Window()->request, 1225u);
  EXPECT_EQ(plugin.Window()->released, 0);
}

// A window without a title bar, which records the system commands it gets.
class CPlainDlg : public CDialog {
 public:
  void OnSysCommand(UINT command, LPARAM) { commands.push_back(command & 0xFFF0); }
  std::vector<UINT> commands;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlainDlg, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

// A plug-in window destroyed while it is shown without its close (another
// program destroyed it) hands the host back as its close does; one that is
// hidden, or that Close lets go, leaves the host as it is.
TEST(PanePlugIn, AShownWindowDestroyedWithoutItsCloseHandsTheHostBack) {
  auto host = MakeDialog<CPlainDlg>(kPlainTemplate, u"Host", {40, 30, 140, 90}, WS_POPUP);
  ASSERT_NE(host, nullptr);
  const struct {
    const char* name;
    bool shown;
    bool byClose;
    std::vector<UINT> hostHears;
  } rows[] = {{"shown", true, false, {SC_PREVWINDOW}}, {"hidden", false, false, {}}, {"closed", true, true, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CPanePlugInUnderTest plugin(/*destroyOnClose=*/true);
    plugin.Create(host->m_hWnd, 1125);
    ASSERT_NE(HandleOf(plugin), nullptr);
    if (row.shown) plugin.Show();
    host->commands.clear();
    if (row.byClose) plugin.Close();
    else plugin.Window()->DestroyWindow();
    EXPECT_EQ(HandleOf(plugin), nullptr);
    velmar::testing::PumpFor(20);
    EXPECT_EQ(host->commands, row.hostHears);
  }
}

TEST(Captionless, TheBodyDragsTheWindowAndTheButtonMinimisesIt) {
  auto dlg = MakeDialog<CPlainDlg>(kPlainTemplate, u"Plain", {40, 30, 140, 90}, WS_POPUP);
  ASSERT_TRUE(dlg);
  dlg->MoveWindow(40, 30, 100, 60);
  CRect frame;
  dlg->GetWindowRect(&frame);
  constexpr LRESULT kOutside = HTNOWHERE;
  struct Case {
    CPoint screen;
    LRESULT expected;
  };
  const Case cases[] = {
      {{frame.left, frame.top}, HTCAPTION},            // the first pixel
      {{frame.left + 50, frame.top + 30}, HTCAPTION},  // the middle
      {{frame.right - 1, frame.bottom - 1}, HTCAPTION},
      {{frame.right, frame.top + 10}, kOutside},  // just past the right edge
      {{frame.left - 1, frame.top}, kOutside},
      {{frame.left + 10, frame.bottom}, kOutside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit::CaptionHitTest(*dlg, c.screen, kOutside), c.expected) << c.screen.x << "," << c.screen.y;
  }

  toolkit::PostMinimise(*dlg);
  EXPECT_TRUE(dlg->commands.empty());  // posted, not sent
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return !dlg->commands.empty(); }));
  EXPECT_EQ(dlg->commands, std::vector<UINT>{SC_MINIMIZE});
}

}  // namespace
