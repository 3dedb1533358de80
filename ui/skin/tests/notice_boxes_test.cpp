// The notice boxes as the suite meets them: NoticeBoxes loaded by name from
// the program folder beside the skin loader, its exports looked up by name,
// message boxes answered by the user on the caller's thread and progress
// boxes on the thread that opened them, driven by it while its work runs
// (a worker's loop, a window's batch on a job). The skin of these tests
// places every control at a place of its own per skin key, and the language
// file gives each text key its own name, so a box shows which keys it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/gdi/surface.h"
#include "platform/core/module.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/skin/tests/skin_fixture.h"
#include "ui/toolkit/BatchJob.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/SkinLibraries.h"

namespace {

namespace fs = std::filesystem;
namespace vt = velmar::testing;

constexpr int kText = 6000, kAnimation = 6001, kTitle = 6002;

// The operations: text key, clip (as the file is spelled), deletion look,
// and what becomes of Cancel.
enum class Cancel { Shown, Hidden, Disabled };
struct OperationCase {
  int operation;
  const char* textKey;  // null: none
  const char* clip;     // null: no clip
  bool deletion;
  Cancel cancel;
};
const OperationCase kOperations[] = {
    {0, nullptr, nullptr, false, Cancel::Shown},
    {1, "PRG_OPER_DELETE", "Delete.gif", true, Cancel::Shown},
    {2, "PRG_OPER_IMPORT", "PcToMe.gif", false, Cancel::Shown},
    {3, "PRG_OPER_PCTOPC", "Paste.gif", false, Cancel::Shown},
    {4, "PRG_OPER_PCTOME_COPY", "PcToMe.gif", false, Cancel::Shown},
    {5, "PRG_OPER_PCTOME_MOVE", "PcToMe.gif", false, Cancel::Shown},
    {6, "PRG_OPER_METOPC_COPY", "MeToPc.gif", false, Cancel::Shown},
    {7, "PRG_OPER_METOPC_MOVE", "MeToPc.gif", false, Cancel::Shown},
    {8, "PRG_OPER_METOME_COPY", "MeToMe.gif", false, Cancel::Shown},
    {9, "PRG_OPER_METOME_MOVE", "MeToMe.gif", false, Cancel::Shown},
    {10, "PRG_OPER_SMS_SEND", "SendSms.gif", true, Cancel::Shown},
    {11, "PRG_OPER_SMS_SEND", "SendSms.gif", true, Cancel::Hidden},
    {12, "PRG_OPER_SMS_PC_RESTORE", "PcRecover.gif", true, Cancel::Shown},
    {13, "PRG_OPER_SMS_BACKUP", "PcRecover.gif", true, Cancel::Shown},
    {14, "PRG_OPER_SMS_BACKUP", "MeToPc.gif", false, Cancel::Shown},
    {15, "PRG_OPER_SMS_PHONE_RESTORE", "MeRecover.gif", true, Cancel::Shown},
    {16, "PRG_OPER_SMS_PASTE", "Paste.gif", false, Cancel::Shown},
    {17, "PRG_OPER_SMS_DELETE", "Delete.gif", true, Cancel::Shown},
    {18, "PRG_OPER_SMS_CUT", "Paste.gif", false, Cancel::Disabled},
    {19, "PRG_OPER_SMS_COPY", "Paste.gif", false, Cancel::Disabled},
    {20, "PRG_OPER_SMS_READ", "Paste.gif", false, Cancel::Disabled},
    {21, "PRG_OPER_AP_PROCEEDING", "Paste.gif", false, Cancel::Shown},
    {22, "PRG_OPER_METOSIM_COPY", "MeToMe.gif", false, Cancel::Shown},
    {23, "PRG_OPER_METOSIM_CUT", "MeToMe.gif", false, Cancel::Shown},
    // Named "PCToMe.avi" where the others say "PcToMe.avi".
    {24, "PRG_OPER_PCTOSIM_COPY", "PcToMe.gif", false, Cancel::Shown},
    {25, "PRG_OPER_PCTOSIM_CUT", "PcToMe.gif", false, Cancel::Shown},
    {26, "PRG_OPER_SIMTOME_COPY", "MeToMe.gif", false, Cancel::Shown},
    {27, "PRG_OPER_SIMTOME_CUT", "MeToMe.gif", false, Cancel::Shown},
    {28, "PRG_OPER_SIMTOPC_COPY", "MeToPc.gif", false, Cancel::Shown},
    {29, "PRG_OPER_SIMTOPC_CUT", "MeToPc.gif", false, Cancel::Shown},
    {30, "PRG_OPER_SIMTOSIM_COPY", "MeToMe.gif", false, Cancel::Shown},
    {31, "PRG_OPER_SIMTOSIM_CUT", "MeToMe.gif", false, Cancel::Shown},
    {32, "PRG_OPER_RESTORE", "PcRecover.gif", true, Cancel::Shown},
    {33, nullptr, nullptr, false, Cancel::Shown},
};

// Where this skin puts a control, by the key that placed it.
constexpr int kOkOrCancelX = 100, kOkAndCancelX = 200, kCancelAndOkX = 300, kDeleteButtonX = 400;
constexpr int kUnprogTextY = 10, kProgressTextY = 20, kDeleteTextY = 30;
constexpr int kClipX = 11, kDeleteClipX = 22;
// The template's places, where a button stands unskinned.
constexpr int kTemplateOkX = 184, kTemplateCancelX = 294;

const char kSkin[] =
    "[UI_PROGRESS_SECTION]\n"
    "UI_PROGRESS_BG.IMAGE=bg.png\n"
    "UI_PROGRESS_ST_TITLE.X=5\nUI_PROGRESS_ST_TITLE.Y=2\nUI_PROGRESS_ST_TITLE.W=300\nUI_PROGRESS_ST_TITLE.H=18\n"
    "UI_PROGRESS_ANIMATION.X=11\nUI_PROGRESS_ANIMATION.Y=40\nUI_PROGRESS_ANIMATION.W=240\nUI_PROGRESS_ANIMATION.H=48\n"
    "UI_PROGRESS_ANIMATION_DELETE.X=22\n"
    "UI_PROGRESS_CONTENT_UNPROG_TEXT.X=5\nUI_PROGRESS_CONTENT_UNPROG_TEXT.Y=10\nUI_PROGRESS_CONTENT_UNPROG_TEXT.W=390\n"
    "UI_PROGRESS_CONTENT_TEXT.Y=20\n"
    "UI_PROGRESS_CONTENT_DELETE_TEXT.Y=30\n"
    "UI_PROGRESS_BT_OKORCANCLE.X=100\nUI_PROGRESS_BT_OKORCANCLE.Y=130\n"
    "UI_PROGRESS_BT_OKANDCANCLE.X=200\nUI_PROGRESS_BT_OKANDCANCLE.Y=130\n"
    "UI_PROGRESS_BT_CANCLEANDOK.X=300\nUI_PROGRESS_BT_CANCLEANDOK.Y=130\n"
    "UI_PROGRESS_BT_OKORCANCLE_DELETE.X=400\nUI_PROGRESS_BT_OKORCANCLE_DELETE.Y=130\n";

CRect PlaceOf(HWND control) { return skintest::PlaceOf(*CWnd::FromHandle(control)); }

class NoticeBoxTest : public ::testing::Test {
 protected:
  NoticeBoxTest() {
    // The libraries and clips the build made, so every test's folder shares them.
    for (const char* library : {"NoticeBoxes.so", "ThemeLoader.so"})
      fs::create_symlink(velmar::test::BuildBinDir() / library, program_.path() / library);
    fs::create_directory_symlink(velmar::test::BuildBinDir() / "Resource" / "avi", program_.path() / "Clips");
    program_.Write("App.Config.ini",
                   "[APP_SECTION]\nAPP_SKIN_FOLDER=\\Skin\\Notice\\\nAPP_STRING_FILE=\\Texts.ini\n"
                   "APP_AVI_FOLDER=\\clips\\\n");
    program_.Write("SKIN/NOTICE/Config.ini", kSkin);
    skintest::WriteFlat(program_.File("SKIN/NOTICE/bg.png"), 400, 170, RGB(244, 246, 249));
    std::string texts = "[StringTable]\nMAIN_LAB_TITLE_STR=Main title\nUI_PUBLIC_OK=Okay\nUI_PUBLIC_CANCEL=Stop\n"
                        "PRG_OPER_ITEMNUMBER=\" #\"\n";
    for (const OperationCase& c : kOperations)
      if (c.textKey) texts += std::string(c.textKey) + "=" + c.textKey + "\n";
    program_.Write("Texts.ini", texts);
    vt::ClearModalJournal();

    library_ = LoadLibraryW(toolkit::kNoticeBoxesFile);
    show_ = Bind<PFN_ShowModalMessageBox>(toolkit::kShowModalMessageBox);
    modeless_ = Bind<PFN_ShowModalessMessageBox>(toolkit::kShowModalessMessageBox);
    update_ = Bind<PFN_UpdateWindowCaption>(toolkit::kUpdateWindowCaption);
    state_ = Bind<PFN_GetDialogState>(toolkit::kGetDialogState);
    close_ = Bind<PFN_CloseWindowCaption>(toolkit::kCloseWindowCaption);
  }
  ~NoticeBoxTest() override {
    if (close_) close_();
    vt::ClearAnswers();
  }
  void SetUp() override {
    ASSERT_NE(library_, nullptr) << LastLoadError();
    ASSERT_TRUE(show_ && modeless_ && update_ && state_ && close_);
  }

  template <class Fn>
  Fn Bind(const char* name) {
    return library_ ? reinterpret_cast<Fn>(GetProcAddress(library_, name)) : nullptr;
  }

  // Opens a progress box and waits until it shows.
  HWND OpenProgress(const char16_t* caption, int operation, int total) {
    EXPECT_EQ(show_(u"Working", caption, 8, operation, nullptr, total, 0), 0);
    return vt::WaitForWindow(caption, 10000, vt::Shown::Visible);
  }

  static std::u16string TextOf(HWND box, int id) {
    for (const vt::ControlInfo& c : vt::ReadControls(box))
      if (c.id == id) return c.text;
    return u"(none)";
  }
  static bool Gone(const char16_t* caption) { return FindWindowW(nullptr, caption) == nullptr; }

  // The box's controls as the user sees them, with their places.
  struct Seen {
    int id;
    bool visible;
    std::u16string text;
    CRect place;
  };
  static std::vector<Seen> Look(HWND box) {
    std::vector<Seen> seen;
    for (const vt::ControlInfo& c : vt::ReadControls(box)) seen.push_back({c.id, c.visible, c.text, PlaceOf(c.hwnd)});
    return seen;
  }

  velmar::test::ProgramFolder program_;
  HMODULE library_ = nullptr;
  PFN_ShowModalMessageBox show_ = nullptr;
  PFN_ShowModalessMessageBox modeless_ = nullptr;
  PFN_UpdateWindowCaption update_ = nullptr;
  PFN_GetDialogState state_ = nullptr;
  PFN_CloseWindowCaption close_ = nullptr;
};

}  // namespace

TEST_F(NoticeBoxTest, EachStyleShowsItsButtonsWhereItsSkinKeysPutThem) {
  struct Case {
    int style;
    // Where OK and Cancel stand (0: hidden), and the button the user presses.
    int okX, cancelX, press, result;
  } cases[] = {
      {1, kOkOrCancelX, 0, IDOK, 1},
      {2, kOkAndCancelX, kCancelAndOkX, IDOK, 1},
      {2, kOkAndCancelX, kCancelAndOkX, IDCANCEL, 2},
      {3, 0, 0, 0, 2},  // no buttons: only Esc ends it
      {4, 0, kOkOrCancelX, IDCANCEL, 2},
      {5, kTemplateOkX, kTemplateCancelX, IDOK, 1},
      {6, kTemplateOkX, 0, IDOK, 1},
      {7, kTemplateOkX, kTemplateCancelX, IDCANCEL, 2},
      {0, kTemplateOkX, kTemplateCancelX, IDOK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " press " + std::to_string(c.press));
    std::vector<Seen> seen;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Question", 0, {}, [&](HWND box) {
                      seen = Look(box);
                      if (c.press) vt::ClickButton(box, c.press);
                      else vt::PressKey(box, VK_ESCAPE);
                    }});
    EXPECT_EQ(show_(u"Delete the 3 contacts?", u"Question", c.style, 0, nullptr, 1, 0), c.result);
    ASSERT_FALSE(seen.empty());
    for (const Seen& control : seen) {
      if (control.id == kAnimation) {
        EXPECT_FALSE(control.visible);
      }
      if (control.id == kText) {
        EXPECT_EQ(control.place.top, kUnprogTextY);
      }
      int expectedX = control.id == IDOK ? c.okX : control.id == IDCANCEL ? c.cancelX : -1;
      if (expectedX < 0) continue;
      EXPECT_EQ(control.visible, expectedX != 0) << control.id;
      if (expectedX) {
        EXPECT_EQ(control.place.left, expectedX) << control.id;
      }
      EXPECT_EQ(control.text, control.id == IDOK ? u"Okay" : u"Stop");
    }
  }
  EXPECT_EQ(FindWindowW(nullptr, u"Question"), nullptr);
}

TEST_F(NoticeBoxTest, TheTitleLineShowsTheCaptionOrTheSuitesTitle) {
  for (const char16_t* caption : {u"Contacts", u""}) {
    std::u16string title, text, windowTitle;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, {}, 0, {}, [&](HWND box) {
                      title = TextOf(box, kTitle);
                      text = TextOf(box, kText);
                      CString t;
                      CWnd::FromHandle(box)->GetWindowText(t);
                      windowTitle = t.str();
                      vt::ClickButton(box, IDOK);
                    }});
    EXPECT_EQ(show_(u"Saved.", caption, 1, 0, nullptr, 1, 0), 1);
    std::u16string expected = *caption ? caption : u"Main title";
    EXPECT_EQ(title, expected);
    EXPECT_EQ(windowTitle, expected);
    EXPECT_EQ(text, u"Saved.");
  }
}

namespace {

// The rows of the text line (box coordinates) that hold any ink: the lines
// shown, as runs of rows, each run's height.
std::vector<int> InkedRuns(HWND box) {
  HWND line = GetDlgItem(box, kText);
  const CRect place = PlaceOf(line);
  HBITMAP picture = velmar::RenderWindow(box);
  EXPECT_NE(picture, nullptr);
  const COLORREF background = RGB(244, 246, 249);
  std::vector<int> runs;
  int run = 0;
  for (int y = place.top; y < place.bottom; ++y) {
    bool ink = false;
    for (int x = place.left; x < place.right && !ink; ++x) ink = velmar::gdi::BitmapPixel(picture, x, y) != background;
    if (ink) {
      ++run;
    } else if (run) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run) runs.push_back(run);
  DeleteObject(picture);
  return runs;
}

// The pixels of the text line as the box draws it.
std::vector<COLORREF> LinePixels(HWND box) {
  const CRect place = PlaceOf(GetDlgItem(box, kText));
  HBITMAP picture = velmar::RenderWindow(box);
  EXPECT_NE(picture, nullptr);
  std::vector<COLORREF> pixels;
  for (int y = place.top; y < place.bottom; ++y)
    for (int x = place.left; x < place.right; ++x) pixels.push_back(velmar::gdi::BitmapPixel(picture, x, y));
  DeleteObject(picture);
  return pixels;
}

}  // namespace

// A notice of eight lines shows every one of them: the box grows downwards
// (the background's band and foot as they were), its buttons below the text.
TEST_F(NoticeBoxTest, ANoticeOfEightLinesShowsEveryLine) {
  std::string text;
  for (int i = 1; i <= 8; ++i) text += (i > 1 ? "\r\n" : "") + std::string("Line ") + std::to_string(i) + " of the notice";
  // One long line the box breaks between words shows whole too.
  const std::u16string words = u"The column \"Save to\" of line 3 holds \"somewhere else entirely, far longer than a store "
                               u"number\", which names no store of the calendar; nothing was imported and the calendar "
                               u"is as it was. Choose 1 for the PC or 2 for the phone, or leave it empty for the store shown.";
  for (const std::u16string& shown : {velmar::Utf8ToUtf16(text), words}) {
    std::vector<int> runs;
    CRect line, ok, outer;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Long", 0, {}, [&](HWND box) {
                      runs = InkedRuns(box);
                      line = PlaceOf(GetDlgItem(box, kText));
                      ok = PlaceOf(GetDlgItem(box, IDOK));
                      GetWindowRect(box, &outer);
                      vt::ClickButton(box, IDOK);
                    }});
    EXPECT_EQ(show_(shown.c_str(), u"Long", 1, 0, nullptr, 1, 0), 1);
    if (shown == words) {
      EXPECT_GE(runs.size(), 4u);
    } else {
      EXPECT_EQ(runs.size(), 8u);
    }
    EXPECT_GE(ok.top, line.bottom);
    EXPECT_LE(ok.bottom, outer.Height());
    // Grown about the middle of the 1920 x 1040 work area.
    EXPECT_GT(outer.Height(), 170);
    EXPECT_NEAR(outer.CenterPoint().y, 520, 2);
  }
  // A short notice keeps the skin's size.
  CRect outer;
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Short", 0, {}, [&](HWND box) {
                    GetWindowRect(box, &outer);
                    vt::ClickButton(box, IDOK);
                  }});
  EXPECT_EQ(show_(u"Saved.", u"Short", 1, 0, nullptr, 1, 0), 1);
  EXPECT_EQ(outer.Height(), 170);
}

// A notice taller than the work area grows to it and scrolls its text: the
// wheel and the keys move it, Home brings the first line back.
TEST_F(NoticeBoxTest, ANoticeTallerThanTheScreenScrollsItsText) {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "Line " + std::to_string(i) + "\r\n";
  std::vector<COLORREF> top, wheeled, end, home;
  CRect outer, ok;
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Very long", 0, {}, [&](HWND box) {
                    GetWindowRect(box, &outer);
                    ok = PlaceOf(GetDlgItem(box, IDOK));
                    top = LinePixels(box);
                    SendMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
                    wheeled = LinePixels(box);
                    vt::PressKey(box, VK_END);
                    end = LinePixels(box);
                    vt::PressKey(box, VK_HOME);
                    home = LinePixels(box);
                    vt::ClickButton(box, IDOK);
                  }});
  EXPECT_EQ(show_(velmar::Utf8ToUtf16(text).c_str(), u"Very long", 1, 0, nullptr, 1, 0), 1);
  EXPECT_LE(outer.Height(), 1040);
  EXPECT_LE(ok.bottom, outer.Height());
  ASSERT_FALSE(top.empty());
  EXPECT_NE(wheeled, top);
  EXPECT_NE(end, top);
  EXPECT_EQ(home, top);
}

TEST_F(NoticeBoxTest, EachOperationPicksItsTextClipAndCancel) {
  // The suite's own texts hold every key the boxes name.
  const std::u16string english = velmar::Utf8ToUtf16((velmar::test::BuildBinDir() / "Resource/Language/English.ini").string());
  for (const char* key : {"PRG_OPER_ITEMNUMBER", "UI_PUBLIC_OK", "UI_PUBLIC_CANCEL"})
    EXPECT_FALSE(velmar::ini::ReadString(english, u"StringTable", velmar::Utf8ToUtf16(key)).empty()) << key;

  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE("operation " + std::to_string(c.operation));
    if (c.textKey) {
      EXPECT_FALSE(velmar::ini::ReadString(english, u"StringTable", velmar::Utf8ToUtf16(c.textKey)).empty());
    }
    std::u16string caption = u"Operation " + velmar::Utf8ToUtf16(std::to_string(c.operation));
    HWND box = OpenProgress(caption.c_str(), c.operation, -1);
    ASSERT_NE(box, nullptr);
    HWND ok = GetDlgItem(box, IDOK), cancel = GetDlgItem(box, IDCANCEL), clip = GetDlgItem(box, kAnimation);
    EXPECT_FALSE(IsWindowVisible(ok));
    EXPECT_EQ(IsWindowVisible(cancel) != FALSE, c.cancel != Cancel::Hidden);
    EXPECT_EQ(IsWindowEnabled(cancel) != FALSE, c.cancel != Cancel::Disabled);
    EXPECT_EQ(PlaceOf(cancel).left, c.deletion ? kDeleteButtonX : kOkOrCancelX);
    EXPECT_EQ(PlaceOf(GetDlgItem(box, kText)).top, c.deletion ? kDeleteTextY : kProgressTextY);
    EXPECT_TRUE(IsWindowVisible(clip));
    EXPECT_EQ(PlaceOf(clip).left, c.deletion ? kDeleteClipX : kClipX);
    vt::AnimationInfo played = vt::ReadAnimation(clip);
    if (c.clip) {
      EXPECT_EQ(fs::path(velmar::Utf16ToUtf8(played.file)).filename().string(), c.clip);
      EXPECT_GT(played.frames, 1);
      EXPECT_TRUE(played.playing);
    } else {
      EXPECT_TRUE(played.file.empty());
    }
    // The count line: the operation's text, the item text and the count, 0 shown as 1.
    update_(0);
    EXPECT_EQ(TextOf(box, kText), velmar::Utf8ToUtf16(c.textKey ? c.textKey : "") + u" #1");
    close_();
    EXPECT_TRUE(Gone(caption.c_str()));
  }
}

TEST_F(NoticeBoxTest, AProgressBoxStandsAboveTheMiddleOnTopAndClosesAtItsTotal) {
  HWND box = OpenProgress(u"Copying", 4, 3);
  ASSERT_NE(box, nullptr);
  // The 400 x 170 background, centred on the 1920 x 1040 work area, then
  // moved up by its height and 10 pixels; above every other window.
  CRect place;
  GetWindowRect(box, &place);
  EXPECT_EQ(place, CRect(760, 435 - 180, 1160, 435 - 10));
  EXPECT_TRUE(GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);

  update_(1);
  update_(2);
  EXPECT_EQ(TextOf(box, kText), u"PRG_OPER_PCTOME_COPY #2");
  EXPECT_EQ(state_(), 0);
  EXPECT_FALSE(Gone(u"Copying"));
  update_(3);  // the total: the box goes before the call returns
  EXPECT_TRUE(Gone(u"Copying"));
  update_(4);  // no box: nothing
  EXPECT_EQ(state_(), 0);

  // Without a total it stays until it is closed.
  box = OpenProgress(u"Reading", 20, -1);
  ASSERT_NE(box, nullptr);
  for (int n : {1, 2, 1000}) update_(n);
  EXPECT_EQ(TextOf(box, kText), u"PRG_OPER_SMS_READ #1000");
  close_();
  EXPECT_TRUE(Gone(u"Reading"));
  EXPECT_EQ(state_(), 0);
  close_();  // nothing left to close
}

TEST_F(NoticeBoxTest, AProgressBoxOverItsCallersWindowHoldsNeitherThread) {
  // The box disables the caller's window while it is up and enables it
  // again when it goes.
  velmar::DialogTemplate t;
  t.id = 38790;
  t.title = u"Owner";
  t.rect = {0, 0, 300, 200};
  t.style = WS_POPUP | WS_VISIBLE;
  velmar::RegisterDialogTemplate(t);
  CDialog owner;
  ASSERT_TRUE(owner.Create(t.id, nullptr));
  EXPECT_EQ(show_(u"Working", u"Owned", 8, 6, &owner, 2, 0), 0);
  ASSERT_NE(vt::WaitForWindow(u"Owned", 10000, vt::Shown::Visible), nullptr);
  EXPECT_TRUE(vt::WaitUntil([&] { return !owner.IsWindowEnabled(); }));
  update_(1);
  update_(2);
  EXPECT_TRUE(Gone(u"Owned"));
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

// The box takes the focus while it is up; once it goes, the window the user
// worked in is the active one again, so what its thread shows next (the
// batch's result) is owned by that window and stands above it.
TEST_F(NoticeBoxTest, AProgressBoxGivesTheActiveWindowBackWhenItGoes) {
  velmar::DialogTemplate t;
  t.id = 38791;
  t.title = u"Worked in";
  t.rect = {0, 0, 300, 200};
  t.style = WS_POPUP | WS_VISIBLE;
  velmar::RegisterDialogTemplate(t);
  for (bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owned" : "without a parent");
    CDialog window;
    ASSERT_TRUE(window.Create(t.id, nullptr));
    SetActiveWindow(window.m_hWnd);
    ASSERT_EQ(GetActiveWindow(), window.m_hWnd);
    EXPECT_EQ(show_(u"Working", u"Focus", 8, 17, owned ? &window : nullptr, 2, 0), 0);
    ASSERT_NE(vt::WaitForWindow(u"Focus", 10000, vt::Shown::Visible), nullptr);
    update_(1);
    update_(2);
    EXPECT_TRUE(Gone(u"Focus"));
    EXPECT_EQ(GetActiveWindow(), window.m_hWnd);
    window.DestroyWindow();
  }
}

TEST_F(NoticeBoxTest, CancelIsSeenOnceAndThenTheBoxIsGone) {
  HWND box = OpenProgress(u"Deleting", 1, -1);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(vt::ClickButton(box, IDCANCEL));
  EXPECT_FALSE(Gone(u"Deleting"));  // it waits for its caller to look
  EXPECT_EQ(state_(), 1);
  EXPECT_TRUE(Gone(u"Deleting"));
  EXPECT_EQ(state_(), 0);

  // Where Cancel is disabled, Esc cannot cancel either.
  box = OpenProgress(u"Cutting", 18, -1);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(vt::ClickButton(box, IDCANCEL));
  vt::PressKey(box, VK_ESCAPE);
  EXPECT_EQ(state_(), 0);
  close_();
  EXPECT_TRUE(Gone(u"Cutting"));
}

TEST_F(NoticeBoxTest, ANewProgressBoxTakesThePlaceOfTheOneBefore) {
  ASSERT_NE(OpenProgress(u"First", 6, -1), nullptr);
  HWND second = OpenProgress(u"Second", 7, -1);
  ASSERT_NE(second, nullptr);
  // Nobody could close the first any more: it went with the second's coming.
  EXPECT_TRUE(Gone(u"First"));
  update_(5);
  EXPECT_EQ(TextOf(second, kText), u"PRG_OPER_METOPC_MOVE #5");
  close_();
  EXPECT_TRUE(Gone(u"Second"));
}

TEST_F(NoticeBoxTest, AModelessBoxLivesOnItsCallersThread) {
  int handle = modeless_(u"Importing", u"Import", 8, 2, nullptr, 0, 2);
  HWND box = velmar::HwndFromValue(static_cast<DWORD>(handle));
  ASSERT_TRUE(IsWindow(box));
  EXPECT_TRUE(IsWindowVisible(box));
  update_(1);
  EXPECT_EQ(TextOf(box, kText), u"PRG_OPER_IMPORT #1");
  update_(2);  // its total
  EXPECT_FALSE(IsWindow(box));

  // Closed from a worker: the box ends when its own thread handles the request.
  box = velmar::HwndFromValue(static_cast<DWORD>(modeless_(u"Importing", u"Import", 8, 2, nullptr, 0, -1)));
  ASSERT_TRUE(IsWindow(box));
  std::thread([&] { close_(); }).join();
  EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindow(box); }));
}

TEST_F(NoticeBoxTest, WithoutTheSkinLoaderABoxStillAsksItsQuestion) {
  fs::remove(program_.path() / "ThemeLoader.so");
  std::vector<Seen> seen;
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Plain", 0, {}, [&](HWND box) {
                    seen = Look(box);
                    vt::ClickButton(box, IDOK);
                  }});
  EXPECT_EQ(show_(u"Go on?", u"Plain", 2, 0, nullptr, 1, 0), 1);
  int buttons = 0;
  for (const Seen& c : seen)
    if ((c.id == IDOK || c.id == IDCANCEL) && c.visible) {
      ++buttons;
      EXPECT_EQ(c.place.left, c.id == IDOK ? kTemplateOkX : kTemplateCancelX);
      EXPECT_EQ(c.text, c.id == IDOK ? u"Okay" : u"Stop");
    }
  EXPECT_EQ(buttons, 2);
}

// A worker opens the box, reports each item and asks after every one whether
// to stop, while the user presses Cancel from another thread; then boxes
// are opened and closed from workers as fast as they go. Run once under
// ThreadSanitizer (VELMAR_TSAN).
TEST_F(NoticeBoxTest, AWorkerDrivesTheBoxWhileItsThreadRuns) {
  std::atomic<int> done{0}, stoppedAt{0};
  std::atomic<bool> giveUp{false};  // set when the test could not press Cancel
  std::thread worker([&] {
    CCommonManager caller;  // the way every window of the suite calls the library
    caller.ShowModalMessageBox(u"Sending", u"Sending", 8, 10, nullptr, -1, 0);
    for (int item = 1; !giveUp; ++item) {
      caller.UpdateWindowCaption(item);
      done = item;
      if (caller.GetDialogState() == 1) {
        stoppedAt = item;
        break;
      }
    }
  });
  HWND box = vt::WaitForWindow(u"Sending", 10000, vt::Shown::Visible);
  EXPECT_NE(box, nullptr);
  EXPECT_TRUE(vt::WaitUntil([&] { return done >= 3; }));
  const bool pressed = box && vt::ClickButton(box, IDCANCEL);
  if (!pressed) giveUp = true;
  worker.join();
  ASSERT_TRUE(pressed);
  EXPECT_GE(stoppedAt.load(), 3);
  EXPECT_TRUE(Gone(u"Sending"));

  for (int round = 0; round < 10; ++round) {
    std::thread([&] {
      CCommonManager caller;
      caller.ShowModalMessageBox(u"Quick", u"Quick", 8, 3, nullptr, 2, 0);
      if (round % 2) caller.CloseWindowCaption();  // at once, maybe before its window exists
      else caller.ShowModalMessageBox(u"Quick", u"Quick", 8, 3, nullptr, 2, 0);  // takes the first's place
      caller.UpdateWindowCaption(1);
      caller.UpdateWindowCaption(2);
    }).join();
    EXPECT_TRUE(Gone(u"Quick")) << round;
  }
}


// A window's batch on a job: the box is a window of the window's thread,
// which waits for the job meanwhile and takes no input; the user's click on
// Cancel waits in its queue until the batch asks the box, and ends it there.
TEST_F(NoticeBoxTest, ABatchOnAJobHearsTheCancelPressedOnItsBox) {
  CCommonManager window;
  toolkit::WindowNotices notices(window);
  toolkit::NoticesBatchBox box(notices, u"Working", u"Batch", 1);
  toolkit::BatchJob batch;
  constexpr int kTotal = 5000;
  std::atomic<int> handled{0};
  std::atomic<bool> clicked{false};
  std::thread user([&] {
    HWND shown = vt::WaitForWindow(u"Batch", 10000, vt::Shown::Visible);
    while (shown && handled < 3) Sleep(1);
    // Posted, as the user's click comes: nobody waits for it to be handled.
    clicked = shown && vt::ClickButton(shown, IDCANCEL, vt::Wait::No);
  });
  const toolkit::BatchCounts counts = batch.Run(&box, kTotal, [&](int) {
    ++handled;
    Sleep(1);
    return toolkit::BatchStep::Done;
  });
  user.join();
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(counts.cancelled);
  EXPECT_GE(counts.done, 3);
  EXPECT_LT(counts.done, kTotal);
  EXPECT_TRUE(Gone(u"Batch"));
}
