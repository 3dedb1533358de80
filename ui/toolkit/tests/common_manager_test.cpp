// The skinned-window base against stand-ins of the skin loader and the notice
// boxes, loaded by name from the program folder as the suite loads the real
// ones: when the libraries are loaded and let go, what reaches their exports,
// the background picture and the title-bar commands.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/tests/toolkit_fixture.h"
#include "ui/toolkit/BusyDlg.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"

namespace {

constexpr UINT kSkinnedDialog = 38100;

// A skinned dialog as the suite writes one.
class CSkinnedDlg : public CDialog, public CCommonManager {
 public:
  BOOL OnEraseBkgnd(CDC* dc) {
    if (BOOL drawn = DrawBackground(this, dc)) return drawn;
    return CDialog::OnEraseBkgnd(dc);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSkinnedDlg, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

std::unique_ptr<CSkinnedDlg> MakeSkinned(int width = 80, int height = 60) {
  return MakeDialog<CSkinnedDlg>(kSkinnedDialog, u"Skinned", {0, 0, width, height}, WS_POPUP);
}

// The journal of a stand-in, read through the handle the toolkit loaded.
std::string Calls(HMODULE library) {
  auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(library, "StandInCalls"));
  return calls ? calls() : "(no journal)";
}
template <class R>
R Call(HMODULE library, const char* name) {
  auto fn = reinterpret_cast<R (*)()>(GetProcAddress(library, name));
  EXPECT_NE(fn, nullptr) << name;
  if constexpr (std::is_void_v<R>) {
    if (fn) fn();
  } else {
    return fn ? fn() : R{};
  }
}

// A pixel of the window as painted.
COLORREF PixelOf(HWND window, int x, int y) {
  CImage picture;
  picture.Attach(velmar::RenderWindow(window));
  return picture.GetPixel(x, y);
}

// A fresh program folder holding the two stand-in libraries (or not).
class CommonManagerTest : public ::testing::Test {
 protected:
  // The modal journal is the process's: each test reads only its own boxes.
  CommonManagerTest() { velmar::testing::ClearModalJournal(); }
  void InstallLibraries() {
    for (const char* file : {"ThemeLoader.so", "NoticeBoxes.so"})
      std::filesystem::copy_file(velmar::test::BuildTestDir() / "toolkit-peers" / file, program_.path() / file);
  }
  void TearDown() override {
    velmar::testing::ClearAnswers();
    ASSERT_EQ(CCommonManager::InstanceCount(), 0);
  }
  velmar::test::ProgramFolder program_;
};

}  // namespace

TEST_F(CommonManagerTest, TheFirstWindowLoadsTheLibrariesAndTheLastLetsThemGo) {
  InstallLibraries();
  EXPECT_EQ(CCommonManager::NoticeBoxesModule(), nullptr);

  auto first = MakeSkinned();
  ASSERT_NE(first, nullptr);
  HMODULE notices = CCommonManager::NoticeBoxesModule(), skin = CCommonManager::ThemeLoaderModule();
  ASSERT_NE(notices, nullptr) << LastLoadError();
  ASSERT_NE(skin, nullptr) << LastLoadError();
  EXPECT_EQ(CCommonManager::InstanceCount(), 1);
  first->LoadCtrlProperty(nullptr, u"CStatic", u"S", u"FIRST");

  auto second = MakeSkinned();
  EXPECT_EQ(CCommonManager::InstanceCount(), 2);
  EXPECT_EQ(CCommonManager::NoticeBoxesModule(), notices);
  EXPECT_EQ(CCommonManager::ThemeLoaderModule(), skin);

  first->DestroyWindow();
  first.reset();
  EXPECT_EQ(CCommonManager::NoticeBoxesModule(), notices);  // the second still holds them
  second->DestroyWindow();
  second.reset();
  EXPECT_EQ(CCommonManager::InstanceCount(), 0);
  EXPECT_EQ(CCommonManager::NoticeBoxesModule(), nullptr);
  EXPECT_EQ(CCommonManager::ThemeLoaderModule(), nullptr);

  // A third window loads them again; they were never unmapped, so they are
  // the same libraries, which still know the first window's call.
  auto third = MakeSkinned();
  EXPECT_EQ(CCommonManager::NoticeBoxesModule(), notices);
  EXPECT_EQ(CCommonManager::ThemeLoaderModule(), skin);
  EXPECT_EQ(Calls(skin), "LoadCtrlProperty|(null)|CStatic|S|FIRST\n");
  third->DestroyWindow();
}

TEST_F(CommonManagerTest, CallsReachTheExportsUnchanged) {
  InstallLibraries();
  auto dlg = MakeSkinned();
  ASSERT_NE(dlg, nullptr);
  HMODULE notices = CCommonManager::NoticeBoxesModule(), skin = CCommonManager::ThemeLoaderModule();
  std::string self = std::to_string(velmar::HwndValue(dlg->m_hWnd));

  dlg->LoadCtrlProperty(dlg.get(), u"CButtonST", u"UI_MAIN_SECTION", u"UI_MAIN_BT_OK");
  dlg->LoadCtrlProperty(nullptr, u"CStatic", u"S", u"K");
  EXPECT_EQ(Calls(skin), "LoadCtrlProperty|" + self + "|CButtonST|UI_MAIN_SECTION|UI_MAIN_BT_OK\n"
                         "LoadCtrlProperty|(null)|CStatic|S|K\n");

  // A notice and a question: modal, answered by the user.
  velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"Saved", IDOK});
  EXPECT_EQ(dlg->ShowModalMessageBox(u"Saved", u"", 1, 0, nullptr, 1, 0), 1);
  velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"Delete?", IDCANCEL});
  EXPECT_EQ(dlg->ShowModalMessageBox(u"Delete?", u"Contacts", 2, 0, dlg.get(), 1, 0), 2);
  velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"Delete?", IDOK});
  EXPECT_EQ(dlg->ShowModalMessageBox(u"Delete?", u"Contacts", 2, 0, dlg.get(), 1, 0), 1);
  EXPECT_EQ(Calls(notices), "ShowModalMessageBox|Saved||1|0|(null)|1|0\n"
                            "ShowModalMessageBox|Delete?|Contacts|2|0|" + self + "|1|0\n"
                            "ShowModalMessageBox|Delete?|Contacts|2|0|" + self + "|1|0\n");
  dlg->DestroyWindow();
}

TEST_F(CommonManagerTest, AProgressBoxReturnsAtOnceAndFollowsTheCount) {
  InstallLibraries();
  CCommonManager worker;
  HMODULE notices = CCommonManager::NoticeBoxesModule();

  // Three items: the box is open until the third is done.
  EXPECT_EQ(worker.ShowModalMessageBox(u"Copying", u"", 8, 6, nullptr, 3, 0), 0);
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 1);
  for (int done = 1; done <= 2; ++done) {
    worker.UpdateWindowCaption(done);
    EXPECT_EQ(worker.GetDialogState(), 0);
  }
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 1);
  worker.UpdateWindowCaption(3);
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 0);

  // Cancelled by the user: the next state read says so once and closes it.
  worker.ShowModalMessageBox(u"Deleting", u"", 8, 1, nullptr, -1, 0);
  Call<void>(notices, "StandInPressCancel");
  EXPECT_EQ(worker.GetDialogState(), 1);
  EXPECT_EQ(worker.GetDialogState(), 0);
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 0);

  // Closed early.
  worker.ShowModalMessageBox(u"Reading", u"", 8, 20, nullptr, 100, 0);
  worker.CloseWindowCaption();
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 0);
  EXPECT_NE(Calls(notices).find("UpdateWindowCaption|3\nShowModalMessageBox|Deleting||8|1|(null)|-1|0\n"),
            std::string::npos);
}

TEST_F(CommonManagerTest, AProgressBoxOutlivesTheLastWindow) {
  InstallLibraries();
  auto owner = std::make_unique<CCommonManager>();
  HMODULE notices = CCommonManager::NoticeBoxesModule();
  ASSERT_EQ(owner->ShowModalMessageBox(u"Backing up", u"", 8, 13, nullptr, 10, 0), 0);

  // The last object goes while the box's thread runs the library's code: the
  // library must stay where it is.
  owner.reset();
  ASSERT_EQ(CCommonManager::NoticeBoxesModule(), nullptr);
  // The box's thread keeps turning; a loaded machine may take a while to
  // give it a turn, so wait for one rather than for a fixed time.
  const long turns = Call<long>(notices, "StandInProgressTurns");
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Call<long>(notices, "StandInProgressTurns") <= turns && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(Call<long>(notices, "StandInProgressTurns"), turns);

  // The next window reaches the same box.
  CCommonManager next;
  next.CloseWindowCaption();
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 0);
}

TEST_F(CommonManagerTest, WithoutTheLibrariesNothingIsShownAndAQuestionIsDeclined) {
  CCommonManager window;
  EXPECT_EQ(CCommonManager::NoticeBoxesModule(), nullptr);
  EXPECT_EQ(CCommonManager::ThemeLoaderModule(), nullptr);
  EXPECT_EQ(window.ShowModalMessageBox(u"Delete?", u"", 2, 0, nullptr, 1, 0), 2);
  EXPECT_EQ(window.ShowModalMessageBox(u"Copying", u"", 8, 6, nullptr, 3, 0), 0);
  EXPECT_EQ(window.GetDialogState(), 0);
  window.UpdateWindowCaption(1);
  window.CloseWindowCaption();
  window.LoadCtrlProperty(nullptr, u"CStatic", u"S", u"K");
  window.LoadDialogImage(nullptr, u"S", u"K");
  EXPECT_TRUE(window.m_imgBackground.IsNull());
  EXPECT_TRUE(velmar::testing::ModalJournal().empty());

  // Every call tries again: once the library is there, the next call finds it.
  InstallLibraries();
  window.LoadCtrlProperty(nullptr, u"CStatic", u"S", u"K");
  HMODULE skin = CCommonManager::ThemeLoaderModule();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(Calls(skin), "LoadCtrlProperty|(null)|CStatic|S|K\n");
}

TEST_F(CommonManagerTest, TheBackgroundPictureIsDrawnStretchedOverTheWindow) {
  InstallLibraries();
  // A 40 x 30 picture: red left half, blue right half.
  {
    CImage picture;
    ASSERT_TRUE(picture.Create(40, 30, 24));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, x < 20 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    ASSERT_EQ(picture.Save(velmar::Utf8ToUtf16(program_.File("UI_MAIN_BG.png")).c_str()), S_OK);
  }
  auto dlg = MakeSkinned(80, 60);
  ASSERT_NE(dlg, nullptr);

  // Without a picture the window keeps the framework's erase.
  dlg->LoadDialogImage(dlg.get(), u"UI_MAIN_SECTION", u"UI_NO_SUCH_BG");
  EXPECT_TRUE(dlg->m_imgBackground.IsNull());
  CClientDC dc(dlg.get());
  EXPECT_EQ(dlg->DrawBackground(dlg.get(), &dc), FALSE);
  COLORREF plain = PixelOf(dlg->m_hWnd, 70, 50);

  dlg->LoadDialogImage(dlg.get(), u"UI_MAIN_SECTION", u"UI_MAIN_BG");
  ASSERT_FALSE(dlg->m_imgBackground.IsNull());
  EXPECT_EQ(dlg->m_imgBackground.GetWidth(), 40);
  EXPECT_EQ(dlg->m_imgBackground.GetHeight(), 30);
  EXPECT_EQ(dlg->DrawBackground(dlg.get(), &dc), TRUE);
  EXPECT_EQ(PixelOf(dlg->m_hWnd, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(dlg->m_hWnd, 70, 50), RGB(0, 0, 255));  // stretched to the full 80 x 60
  EXPECT_NE(plain, RGB(0, 0, 255));

  // The next load replaces the picture, also with none.
  dlg->LoadDialogImage(dlg.get(), u"UI_MAIN_SECTION", u"UI_NO_SUCH_BG");
  EXPECT_TRUE(dlg->m_imgBackground.IsNull());
  EXPECT_EQ(PixelOf(dlg->m_hWnd, 70, 50), plain);
  dlg->DestroyWindow();
}

namespace {

struct Posted {
  bool any = false;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
Posted TakeSysCommand(HWND window) {
  MSG msg{};
  Posted p;
  if (PeekMessageW(&msg, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) p = {true, msg.wParam, msg.lParam};
  return p;
}

}  // namespace

TEST(CommonManagerSysCommand, TitleBarCommandsGoToTheHost) {
  struct Case {
    const char* name;
    UINT command;
    // What arrives: at the window itself, at the host (wParam, lParam).
    Posted atSelf, atHost;
    bool selfShown, hostShown, hostOnTop;
  };
  const LPARAM lp = 0x00050007;
  const Case cases[] = {
      {"minimise closes the window and hides the host", SC_MINIMIZE, {true, SC_CLOSE, lp}, {}, true, false, false},
      {"maximise goes to the host", SC_MAXIMIZE, {}, {true, SC_MAXIMIZE, 0}, true, true, false},
      {"previous window hides it and raises the host", SC_PREVWINDOW, {}, {true, SC_PREVWINDOW, 0}, false, true, true},
      {"close goes to the host", SC_CLOSE, {}, {true, SC_CLOSE, lp}, true, true, false},
      {"only the low 16 bits count", 0xABCD0000u | SC_CLOSE, {}, {true, SC_CLOSE, lp}, true, true, false},
      {"restore does nothing", SC_RESTORE, {}, {}, true, true, false},
      {"move does nothing", SC_MOVE, {}, {}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    HWND self = CreateWindowExW(0, u"#32770", u"Plug-in", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_EQ(GetTopWindow(nullptr), self);
    CCommonManager manager;
    manager.m_hHostWnd = host;
    manager.ForwardSysCommand(CWnd::FromHandle(self), c.command, lp);

    Posted atSelf = TakeSysCommand(self), atHost = TakeSysCommand(host);
    EXPECT_EQ(atSelf.any, c.atSelf.any);
    EXPECT_EQ(atSelf.wParam, c.atSelf.wParam);
    EXPECT_EQ(atSelf.lParam, c.atSelf.lParam);
    EXPECT_EQ(atHost.any, c.atHost.any);
    EXPECT_EQ(atHost.wParam, c.atHost.wParam);
    EXPECT_EQ(atHost.lParam, c.atHost.lParam);
    EXPECT_EQ(IsWindowVisible(self) != FALSE, c.selfShown);
    EXPECT_EQ(IsWindowVisible(host) != FALSE, c.hostShown);
    EXPECT_EQ(GetTopWindow(nullptr) == host, c.hostOnTop);
    DestroyWindow(self);
    DestroyWindow(host);
  }
}

TEST(CommonManagerSysCommand, WithoutAHostNothingIsPosted) {
  HWND self = CreateWindowExW(0, u"#32770", u"Alone", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  CCommonManager manager;
  for (UINT command : {SC_MAXIMIZE, SC_PREVWINDOW, SC_CLOSE}) manager.ForwardSysCommand(CWnd::FromHandle(self), command, 0);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // not even to the thread
  EXPECT_FALSE(IsWindowVisible(self));  // SC_PREVWINDOW still hides the window itself
  DestroyWindow(self);
}

// A window's notices on the notice boxes, and a batch behind their progress
// box: opened with its text, stepped per item, cancelled by the user between
// two items, and closed.
TEST_F(CommonManagerTest, WindowNoticesCarryABatchOnTheProgressBox) {
  InstallLibraries();
  CCommonManager window;
  HMODULE notices = CCommonManager::NoticeBoxesModule();
  toolkit::WindowNotices shown(window);
  velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"Delete?", IDCANCEL});
  EXPECT_EQ(shown.Notice(u"Delete?", u"Bookmarks", 2), 2);

  toolkit::NoticesBatchBox box(shown, u"Deleting", u"Bookmarks", 1);
  int ran = 0;
  const toolkit::BatchCounts counts = toolkit::BatchRun(&box, 4, [&](int) {
    if (++ran == 2) Call<void>(notices, "StandInPressCancel");
    return toolkit::BatchStep::Done;
  });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(counts.done, 2);
  EXPECT_TRUE(counts.cancelled);
  EXPECT_EQ(Call<int>(notices, "StandInProgressOpen"), 0);
  EXPECT_EQ(Calls(notices), "ShowModalMessageBox|Delete?|Bookmarks|2|0|(null)|1|0\n"
                            "ShowModalMessageBox|Deleting|Bookmarks|8|1|(null)|4|0\n"
                            "GetDialogState\nUpdateWindowCaption|1\n"
                            "GetDialogState\nUpdateWindowCaption|2\n"
                            "GetDialogState\nCloseWindowCaption\n");
}

// The desktop's message box through a window's notices (not the skinned
// notice box), and the notice box with the same buttons where the notices
// have no such box.
TEST_F(CommonManagerTest, WindowNoticesShowTheDesktopsMessageBox) {
  InstallLibraries();
  CCommonManager window;
  HMODULE notices = CCommonManager::NoticeBoxesModule();
  toolkit::WindowNotices shown(window);
  velmar::testing::ClearModalJournal();
  velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"Uninstall?", IDCANCEL});
  EXPECT_EQ(shown.Message(u"Uninstall?", u"Applications", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
  const auto journal = velmar::testing::ModalJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].kind, velmar::testing::ModalKind::MessageBox);
  EXPECT_EQ(journal[0].title, u"Applications");
  EXPECT_EQ(Calls(notices), "");

  struct Told : toolkit::Notices {
    std::vector<int> styles;
    int Notice(const CString&, const CString&, int style) override {
      styles.push_back(style);
      return 2;
    }
    void OpenProgress(const CString&, const CString&, int, int) override {}
    void StepProgress(int) override {}
    void CloseProgress() override {}
    bool ProgressCancelled() override { return false; }
  } told;
  EXPECT_EQ(told.Message(u"Uninstall?", u"Applications", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
  EXPECT_EQ(told.Message(u"Done.", u"Applications", MB_OK | MB_ICONINFORMATION), IDCANCEL);
  EXPECT_EQ(told.styles, (std::vector<int>{2, 1}));
}

// A job under the busy box: the box is up while the work runs and goes with
// its end; its Escape cancels a job that may stop and is ignored otherwise.
TEST_F(CommonManagerTest, ABusyBoxLastsAsLongAsItsJob) {
  InstallLibraries();
  CCommonManager window;
  toolkit::WindowNotices shown(window);
  toolkit::BusyBoxLook look;
  look.templateId = 31900;
  look.picture = 31901;
  look.status = 31902;
  look.section = u"UI_AP_PROGRESS";
  look.statusText = u"APK_MGRDLG_PROCEEDING";
  shown.SetBusyBox(look);

  for (const bool cancellable : {true, false}) {
    SCOPED_TRACE(cancellable ? "cancellable" : "not cancellable");
    toolkit::Job job;
    std::atomic<bool> release{false}, boxUp{false};
    velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, 0, u"", IDOK, u"", [&](HWND box) {
                                   boxUp = IsWindow(box) != FALSE;
                                   SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                                   release = true;
                                 }});
    bool cancelSeen = false;
    shown.RunBusy(
        job,
        [&](toolkit::JobContext& context) {
          while (!release && !context.CancelAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          // The release comes after the Escape: a cancel shows by then.
          cancelSeen = context.CancelAsked();
          return MEC_ERROR_SUCCESS;
        },
        cancellable);
    EXPECT_TRUE(boxUp);
    EXPECT_FALSE(job.Running());
    EXPECT_TRUE(job.Ended());
    EXPECT_EQ(cancelSeen, cancellable);
  }
}
