// Menus (resources, item operations, popups answered by a test) and the
// common dialogs answered by a test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/controls/commdlg.h"
#include "platform/controls/menu.h"
#include "platform/controls/tests/ctl_fixtures.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"

using velmar::testing::Answer;
using velmar::testing::ModalKind;

namespace {

// 130 names the menu resource handed to LoadMenu; the other values are the command ids its items
// carry and WM_COMMAND reports.
enum : UINT { kMenuRes = 130, kNewSms = 32771, kDelete = 32772, kCopy = 32773, kCut = 32774 };

// The template has one top-level popup, so the tests reach its items through GetSubMenu(0).
// Positions inside it count the separator: 0 New SMS, 1 separator, 2 Delete, 3 the Edit submenu.
// Changing the order breaks every check by position.
void RegisterContextMenu() {
  velmar::RegisterMenuTemplate(kMenuRes, {{u"Context", 0, MF_POPUP,
                                           {{u"&New SMS", kNewSms},
                                            {u"", 0, MF_SEPARATOR},
                                            {u"&Delete", kDelete},
                                            {u"Edit", 0, MF_POPUP, {{u"&Copy", kCopy}, {u"Cu&t", kCut, MF_GRAYED}}}}}});
}

// A window procedure has no object to write to, so the log is a static shared by all runs; whoever
// reads it must clear it first.
struct Commands {
  static std::vector<WPARAM>& Log() {
    static std::vector<WPARAM> v;
    return v;
  }
  // The whole wParam is logged. It equals the bare item id only while the high word is 0, as it is
  // for a command from a menu.
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) Log().push_back(w);
    return DefWindowProcW(h, m, w, l);
  }
};

}  // namespace

TEST(CtlMenu, ResourceItemsAndStates) {
  RegisterContextMenu();
  BCMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kMenuRes));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemCount(), 4u);
  EXPECT_EQ(popup->GetMenuItemID(0), static_cast<UINT>(kNewSms));
  EXPECT_EQ(popup->GetMenuItemID(1), 0u);                   // separator
  EXPECT_EQ(popup->GetMenuItemID(3), static_cast<UINT>(-1));  // submenu
  CString text;
  popup->GetMenuString(kCopy, text, MF_BYCOMMAND);  // found inside the submenu
  EXPECT_EQ(text, CString(u"&Copy"));

  // EnableMenuItem returns the state before the call, so the first change reports MF_ENABLED and
  // GetMenuState has to confirm the new one. The id is looked up from the top menu although the
  // item lies in its popup.
  EXPECT_EQ(menu.EnableMenuItem(kDelete, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(menu.GetMenuState(kDelete, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  // These two calls form a pair: the second returns MF_CHECKED only because the first one set the
  // mark, and it leaves the item unchecked again.
  EXPECT_EQ(menu.CheckMenuItem(kCopy, MF_BYCOMMAND | MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
  EXPECT_EQ(menu.CheckMenuItem(kCopy, MF_BYCOMMAND | MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(menu.EnableMenuItem(999, MF_BYCOMMAND), static_cast<UINT>(-1));

  // The menu kit's texts by command and by position.
  BCMenu* sub = menu.GetSubBCMenu(0);
  // The first text is set by command, the second by position 2, which is Delete because the
  // separator at 1 counts. Reading it back by kDelete shows that both ways reach the same item.
  ASSERT_TRUE(sub->SetMenuText(kNewSms, CString(u"Write SMS"), MF_BYCOMMAND));
  ASSERT_TRUE(sub->SetMenuText(2, CString(u"Remove"), MF_BYPOSITION));
  sub->GetMenuText(kDelete, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Remove"));
  EXPECT_EQ(sub->GetMenuState(kDelete, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));  // state kept
  // The new item goes to the end, position 4, so Edit is still at 3 for the deletion that follows;
  // the count goes from 4 to 5 and back to 4.
  ASSERT_TRUE(sub->AppendMenu(MF_STRING, 40001, u"Contact A"));
  EXPECT_EQ(sub->GetMenuItemCount(), 5u);
  EXPECT_TRUE(sub->DeleteMenu(3, MF_BYPOSITION));  // the Edit submenu goes with its item
  EXPECT_EQ(sub->GetMenuItemCount(), 4u);
  // The search starts at the top menu and no longer finds Copy, as its submenu is gone; -1 means
  // no such item.
  EXPECT_EQ(menu.GetMenuState(kCopy, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(4242)), nullptr);
}

TEST(CtlMenu, PopupsAreAnsweredByTheTest) {
  RegisterContextMenu();
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Commands::Proc;
  wc.lpszClassName = u"MenuOwner";
  RegisterClassW(&wc);
  // The owner is never shown: it is only there to receive the commands.
  HWND owner = CreateWindowExW(0, u"MenuOwner", u"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  BCMenu menu;
  menu.LoadMenu(kMenuRes);
  CMenu* popup = menu.GetSubMenu(0);
  // Delete is disabled at run time while Cut is greyed by the template, so the cases below cover
  // both ways.
  popup->EnableMenuItem(kDelete, MF_BYCOMMAND | MF_GRAYED);
  // The flags decide how a choice is reported. With TPM_RETURNCMD the call returns the id and the
  // owner hears nothing; without it the call returns TRUE and the id goes to the owner. So kCut
  // gives TRUE with nothing posted: TRUE does not mean that a command was chosen.
  struct Case {
    int answer;
    UINT flags;
    int result;           // with TPM_RETURNCMD
    WPARAM posted;        // command posted to the owner, 0 none
  } cases[] = {
      {kNewSms, TPM_LEFTALIGN | TPM_RETURNCMD, kNewSms, 0},
      {kCopy, TPM_LEFTALIGN, TRUE, kCopy},      // from the submenu, sent to the owner
      {kDelete, TPM_RETURNCMD, 0, 0},           // a disabled item cannot be chosen
      {kCut, TPM_LEFTALIGN, TRUE, 0},
      {12345, TPM_RETURNCMD, 0, 0},             // not in the menu
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Commands::Log().clear();
    // The answer must be queued before the call, because TrackPopupMenu does not return until the
    // popup is over.
    velmar::testing::AnswerNext(Answer{ModalKind::Menu, 0, u"Delete", c.answer});
    EXPECT_EQ(TrackPopupMenu(*popup, c.flags, 5, 5, 0, owner, nullptr), c.result);
    // The command waits in the owner's queue until messages are pumped. The cases that expect none
    // need the pump too, or an unwanted command would go unnoticed.
    velmar::testing::PumpFor(20);
    if (c.posted) EXPECT_EQ(Commands::Log(), (std::vector<WPARAM>{c.posted}));
    else EXPECT_TRUE(Commands::Log().empty());
  }
  // Nobody answers: the popup is dismissed.
  EXPECT_EQ(TrackPopupMenu(*popup, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  EXPECT_EQ(velmar::testing::ModalJournal().back().kind, ModalKind::Menu);
  DestroyWindow(owner);
}

TEST(CtlCommonDialogs, FilePickersFollowTheAnswer) {
  // The process id in the name keeps test runs at the same time out of each other's files.
  std::string dir = std::filesystem::temp_directory_path().string() + "/velmar-dlg-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // Only a.vcf and b.vcf are created: the open picker checks that a file exists, so the answers
  // below depend on them.
  std::ofstream(dir + "/a.vcf") << "BEGIN:VCARD";
  std::ofstream(dir + "/b.vcf") << "BEGIN:VCARD";
  std::u16string wdir = velmar::Utf8ToUtf16(dir);

  // TRUE makes an open picker. The filter is a list of description and pattern pairs split by
  // bars, with a double bar at the end.
  CFileDialog open(TRUE, u"vcf", nullptr, OFN_HIDEREADONLY, u"vCard (*.vcf)|*.vcf||");
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDOK, wdir + u"/a.vcf"});
  ASSERT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathName(), CString(wdir + u"/a.vcf"));
  EXPECT_EQ(open.GetFileName(), CString(u"a.vcf"));
  EXPECT_EQ(open.GetFileExt(), CString(u"vcf"));
  EXPECT_EQ(open.GetFileTitle(), CString(u"a"));

  // An open picker refuses a file that is not there; a save picker adds the extension.
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDOK, wdir + u"/missing.vcf"});
  // The answer says IDOK, yet the missing file turns the result into a cancel.
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  // FALSE makes a save picker with the default extension txt, so the answer "export" comes back as
  // export.txt. The suggested name "messages" plays no part once an answer gives a path.
  CFileDialog save(FALSE, u"txt", u"messages");
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"Save", IDOK, wdir + u"/export"});
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), CString(wdir + u"/export.txt"));
  // One queued answer serves one dialog: the first DoModal below uses it up and the second finds
  // none.
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDCANCEL});
  EXPECT_EQ(save.DoModal(), IDCANCEL);
  EXPECT_EQ(save.DoModal(), IDCANCEL);  // no answer: cancelled

  CFileDialog many(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
  // For a multiple selection, one answer carries several full paths separated by line breaks.
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDOK, wdir + u"/a.vcf\n" + wdir + u"/b.vcf"});
  ASSERT_EQ(many.DoModal(), IDOK);
  std::vector<std::u16string> picked;
  // GetNextPathName moves pos on and makes it null after the last path, which is why the loop has
  // no step of its own.
  for (POSITION pos = many.GetStartPosition(); pos;) picked.push_back(many.GetNextPathName(pos).str());
  EXPECT_EQ(picked, (std::vector<std::u16string>{wdir + u"/a.vcf", wdir + u"/b.vcf"}));

  // A buffer too small for the answer fails with the error the caller can ask for.
  char16_t small[8] = {0};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = small;
  // The size counts characters with the terminator, so 7 are usable. The answer cannot fit, as
  // "/velmar-dlg-" alone has 12.
  ofn.nMaxFile = 8;
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDOK, wdir + u"/a.vcf"});
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  // The extended error belongs to the latest common dialog call, so it has to be read before
  // another dialog is opened.
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));

  BROWSEINFOW bi{};
  bi.lpszTitle = u"Backup folder";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"Backup", IDOK, wdir});
  LPITEMIDLIST pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, nullptr);
  // SHGetPathFromIDListW takes no buffer size and expects room for MAX_PATH characters.
  char16_t path[MAX_PATH] = {0};
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), wdir);
  // The item list belongs to the caller, who frees it with the COM task allocator.
  CoTaskMemFree(pidl);
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDOK, wdir + u"/a.vcf"});
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);  // a file is no folder
  std::filesystem::remove_all(dir);
}

TEST(CtlCommonDialogs, PrintDialogChoosesAPrinterOrAFile) {
  velmar::test::TempDir dir("print");
  // CUPS is pointed at a free local port where no server listens, so the printers of the machine
  // running the test cannot change the results. This has to be set before the first dialog asks
  // for printers.
  velmar::test::ScopedEnv server("CUPS_SERVER", "127.0.0.1:" + std::to_string(velmar::test::FreeTcpPort()));
  CPrintDialog dlg(FALSE);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // nobody answers: cancelled
  // The answer names a file but cancels: the cancel wins, and no DC is made.
  velmar::testing::AnswerNext(Answer{ModalKind::Dialog, 0, u"Print", IDCANCEL, velmar::Utf8ToUtf16(dir.File("a.pdf"))});
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.GetPrinterDC(), nullptr);

  // "Print to file": a PDF printer of A4 pages, and the copies asked for.
  velmar::testing::AnswerNext(Answer{ModalKind::Dialog, 0, u"Print", IDOK, velmar::Utf8ToUtf16(dir.File("a.pdf")) + u"\n3"});
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetDeviceName(), CString(u"Print to file"));
  EXPECT_EQ(dlg.GetFileName(), CString(velmar::Utf8ToUtf16(dir.File("a.pdf"))));
  EXPECT_TRUE(dlg.m_pd.Flags & PD_PRINTTOFILE);
  EXPECT_EQ(dlg.m_pd.nCopies, 3);
  HDC dc = dlg.GetPrinterDC();
  ASSERT_NE(dc, nullptr);
  // A4 is 210 mm wide; the tolerance of 1 allows for rounding between device pixels and
  // millimetres.
  EXPECT_NEAR(GetDeviceCaps(dc, HORZSIZE), 210, 1);  // millimetres
  // The document names no output of its own, so the pages go to the file chosen in the dialog.
  DOCINFOW doc{sizeof(DOCINFOW), u"list", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_EQ(StartPage(dc), 1);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(dir.Read("a.pdf").substr(0, 5), "%PDF-");

  // A printer the system does not have (any more): no DC, and the reason.
  velmar::testing::AnswerNext(Answer{ModalKind::Dialog, 0, u"Print", IDOK, u"Office"});
  // The name is taken as a printer, which cannot be found without a server, so even IDOK ends as a
  // cancel.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_PRINTERNOTFOUND));
  PRINTDLGW pd{};
  // PD_RETURNDEFAULT asks for the default printer without showing a dialog, so no answer is queued
  // here.
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  EXPECT_FALSE(PrintDlgW(&pd));  // no default printer without a print server
}

// A message box shows its whole text: one of many lines grows downwards
// (its buttons with it) until the text fits; a short one keeps its size.
TEST(CtlMessageBox, GrowsToShowItsWholeText) {
  namespace vt = velmar::testing;
  // All values are pixels. labelBottom and buttonTop are screen coordinates, so they can be
  // compared only within one box.
  struct Seen {
    LONG boxHeight = 0, labelHeight = 0, needed = 0, labelBottom = 0, buttonTop = 0;
  };
  // The callback measures the box while it is open and writes to seen by reference. That works
  // because MessageBoxW returns only after the box has closed, while seen is still alive.
  auto show = [](const std::u16string& text) {
    Seen seen;
    vt::AnswerNext({vt::ModalKind::MessageBox, 0, {}, IDOK, {}, [&seen](HWND box) {
                      // The label is taken to be the first of the box's children; a different
                      // order of creation would measure another control.
                      HWND label = GetWindow(GetWindow(box, GW_CHILD), GW_HWNDFIRST);
                      RECT b{}, l{}, ok{};
                      GetWindowRect(box, &b);
                      GetWindowRect(label, &l);
                      GetWindowRect(GetDlgItem(box, IDOK), &ok);
                      seen = {b.bottom - b.top, l.bottom - l.top,
                              static_cast<LONG>(SendMessageW(label, STM_VELMAR_TEXTHEIGHT, 0, 0)), l.bottom, ok.top};
                      // This is the command a click on OK sends. It is posted, so the callback
                      // finishes before the box begins to close.
                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    }});
    EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"Velmar", MB_OK), IDOK);
    return seen;
  };
  const Seen shortText = show(u"Saved.");
  std::u16string longText = u"The backup has ended: 26 copied, 0 failed.";
  for (int i = 0; i < 6; ++i) longText += u"\nOne more line of the text, long enough to be wrapped by the box at its width.";
  const Seen longOne = show(longText);
  EXPECT_GT(shortText.needed, 0);
  EXPECT_GE(shortText.labelHeight, shortText.needed);
  // The long text must need more than the short box's label offers; otherwise the checks of growth
  // would prove nothing.
  EXPECT_GT(longOne.needed, shortText.labelHeight);
  EXPECT_GE(longOne.labelHeight, longOne.needed) << "the whole text shows";
  // The box grows by exactly as much as its label: 100 pixels more label means 100 pixels more
  // box, so margins and button row keep their size.
  EXPECT_EQ(longOne.boxHeight - shortText.boxHeight, longOne.labelHeight - shortText.labelHeight);
  EXPECT_LE(longOne.labelBottom, longOne.buttonTop) << "the button stays below the text";
}
