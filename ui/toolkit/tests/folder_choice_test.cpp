// The folder choice run modally, its picker and buttons answered the way a
// user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "ui/toolkit/FolderChoiceDlg.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace vt = velmar::testing;

namespace {

// OK wants a folder and there is a close button.
const toolkit::FolderChoiceLook kStrict = {
    38400, 11, 12, 13, IDOK, 14, u"S", u"BG", u"TIP", u"DIR", u"BROWSE", u"OK", u"CANCEL", u"CLOSE",
    u"CColorStatic", u"TIP_TEXT", u"NO_FOLDER", false,
};
// OK is a button of its own that ends the dialog either way.
const toolkit::FolderChoiceLook kLenient = {
    38401, 11, 12, 13, 15, 0, u"S", u"BG", u"TIP", u"DIR", u"BROWSE", u"OK", u"CANCEL", nullptr,
    u"CStatic", u"TIP_TEXT", nullptr, true,
};

class TellingDlg : public toolkit::CFolderChoiceDlg {
 public:
  using CFolderChoiceDlg::CFolderChoiceDlg;
  void Tell(const CString& text) override { told.push_back(velmar::Utf16ToUtf8(text.GetString())); }
  std::vector<std::string> told;
};

void Click(HWND dlg, int id, bool post = false) {
  if (post) PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  else SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void Pick(const std::u16string& folder, int result = IDOK) {
  vt::Answer pick;
  pick.kind = vt::ModalKind::FilePicker;
  pick.text = folder;
  pick.result = result;
  vt::AnswerNext(pick);
}

// Runs the dialog, `drive` acting on it once it is up.
INT_PTR RunModal(TellingDlg& dlg, std::function<void(HWND)> drive) {
  vt::Answer answer;
  answer.drive = std::move(drive);
  vt::AnswerNext(answer);
  const INT_PTR result = dlg.DoModal();
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  return result;
}

// The picker hands over folders that exist.
class FolderChoice : public ToolkitTest {
 protected:
  std::u16string Folder(const char* name) {
    const std::filesystem::path path = program_.path() / name;
    std::filesystem::create_directories(path);
    return velmar::Utf8ToUtf16(path.string());
  }
};

TEST_F(FolderChoice, OnlyAPickedFolderIsTakenAndOkWithoutOneStaysWhereTheLookSaysSo) {
  TellingDlg dlg(kStrict, nullptr);
  // OK without a folder, then with a typed one: told twice, still open; a
  // cancelled picker leaves none; the close button cancels.
  EXPECT_EQ(RunModal(dlg,
                [&](HWND w) {
                  Click(w, IDOK);
                  vt::TypeText(GetDlgItem(w, 12), u"/typed");
                  Click(w, IDOK);
                  Pick(u"", IDCANCEL);
                  Click(w, 13);
                  Click(w, 14, /*post=*/true);
                }),
            IDCANCEL);
  // Told twice (the key's text, empty without a language file).
  EXPECT_EQ(dlg.told.size(), 2u);
  EXPECT_TRUE(dlg.GetFolder().IsEmpty());

  // Picked, shown in the box, then OK.
  const std::u16string backup = Folder("backup");
  std::u16string shown;
  EXPECT_EQ(RunModal(dlg,
                [&](HWND w) {
                  Pick(backup);
                  Click(w, 13);
                  WCHAR text[256] = {};
                  GetWindowTextW(GetDlgItem(w, 12), text, 256);
                  shown = text;
                  Click(w, IDOK, /*post=*/true);
                }),
            IDOK);
  EXPECT_EQ(shown, backup);
  EXPECT_EQ(std::u16string(dlg.GetFolder().GetString()), backup);

  // The next opening starts without one; picked and then Cancel leaves none.
  std::u16string reopened = u"unset";
  EXPECT_EQ(RunModal(dlg,
                [&](HWND w) {
                  WCHAR text[256] = {};
                  GetWindowTextW(GetDlgItem(w, 12), text, 256);
                  reopened = text;
                  Pick(Folder("elsewhere"));
                  Click(w, 13);
                  Click(w, IDCANCEL, /*post=*/true);
                }),
            IDCANCEL);
  EXPECT_EQ(reopened, u"");
  EXPECT_TRUE(dlg.GetFolder().IsEmpty());
}

TEST_F(FolderChoice, ALenientLookEndsOnItsOwnOkButtonWithOrWithoutAFolder) {
  TellingDlg dlg(kLenient, nullptr);
  const std::u16string card = Folder("card");
  EXPECT_EQ(RunModal(dlg, [&](HWND w) { Click(w, 15, /*post=*/true); }), IDOK);
  EXPECT_TRUE(dlg.GetFolder().IsEmpty());
  EXPECT_TRUE(dlg.told.empty());
  EXPECT_EQ(RunModal(dlg,
                [&](HWND w) {
                  EXPECT_TRUE(GetWindowLongW(GetDlgItem(w, 12), GWL_STYLE) & ES_READONLY);
                  Pick(card);
                  Click(w, 13);
                  Click(w, 15, /*post=*/true);
                }),
            IDOK);
  EXPECT_EQ(std::u16string(dlg.GetFolder().GetString()), card);
}

}  // namespace
