#pragma once
// The user dialogs as the main program shows them: a fresh program folder
// with the suite's settings, default skin and English texts, the built
// account library, TextMapper, skin loader and notice boxes, and a real user
// database. Dialogs run modally on the test's thread and are driven from
// inside their loop, as a user would drive them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/core/utf.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "shell/accountstore/AccountStore.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ResManager.h"

namespace userstest {

namespace vt = velmar::testing;

// Control ids the tests press or read.
inline constexpr int kNoticeText = 6000;  // the notice box's message line
inline constexpr int kClose = 1055;

class UsersTest : public ::testing::Test {
 protected:
  UsersTest() {
    namespace fs = std::filesystem;
    const fs::path bin = velmar::test::BuildBinDir();
    for (const char* library : {"AccountStore.so", "TextMapper.so", "ThemeLoader.so", "NoticeBoxes.so"})
      fs::create_symlink(bin / library, program_.path() / library);
    for (const char* folder : {"SKIN", "Resource"}) fs::create_directory_symlink(bin / folder, program_.path() / folder);
    vt::ClearModalJournal();
  }
  ~UsersTest() override { vt::ClearAnswers(); }

  // The English text of a key.
  static std::u16string Text(const char16_t* key) { return CResManager().GetString(key).str(); }

  int AddUser(const char* name, const char* password, int type) {
    _MEC_USER_INFO user{};
    std::strncpy(user.userName, name, sizeof user.userName - 1);
    std::strncpy(user.password, password, sizeof user.password - 1);
    user.type = type;
    return Accounts().AddUser(&user);
  }
  // The type a login gives (0 when refused).
  int LoginType(const char* name, const char* password) {
    _MEC_USER_INFO user{};
    std::strncpy(user.userName, name, sizeof user.userName - 1);
    std::strncpy(user.password, password, sizeof user.password - 1);
    return Accounts().CheckLogin(&user) == 0 ? user.type : 0;
  }

  // Shows `dialog` modally; `drive` runs inside its loop once it is up.
  template <class Dialog>
  INT_PTR Run(Dialog& dialog, const std::u16string& title, const std::function<void(HWND)>& drive) {
    bool driven = false;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, title, IDCANCEL, {}, [&](HWND window) {
                      driven = true;
                      drive(window);
                      // A drive that failed half-way must not leave the test
                      // waiting: an ended dialog drops this with its window.
                      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                    }});
    INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(driven) << "no dialog titled " << velmar::Utf16ToUtf8(title);
    return result;
  }

  // Runs `action` with an answer ready for one notice box, which is read and
  // closed with OK; its message, or "" when no notice box came.
  static std::u16string NoticeOf(const std::function<void()>& action) {
    std::u16string text;
    bool shown = false;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, Title(), IDOK, {}, [&](HWND box) {
                      shown = true;
                      text = ControlText(box, kNoticeText);
                      vt::ClickButton(box, IDOK);
                    }});
    action();
    if (!shown) vt::ClearAnswers();
    return text;
  }
  // The notice of a click on a control of `window`.
  static std::u16string NoticeOfClick(HWND window, int id) {
    return NoticeOf([&] { EXPECT_TRUE(vt::ClickButton(window, id)) << id; });
  }

  static std::u16string Title() { return Text(u"MAIN_LAB_TITLE_STR"); }
  static std::u16string ControlText(HWND window, int id) {
    for (const vt::ControlInfo& c : vt::ReadControls(window))
      if (c.id == id) return c.text;
    return u"(no control)";
  }
  static bool Enabled(HWND window, int id) { return IsWindowEnabled(vt::FindControl(window, id)); }
  static bool Visible(HWND window, int id) { return IsWindowVisible(vt::FindControl(window, id)); }
  static void Type(HWND window, int id, const std::u16string& text) {
    EXPECT_TRUE(vt::TypeText(vt::FindControl(window, id), text)) << id;
  }
  // Chooses the entry of a drop-down box as the user does.
  static bool Choose(HWND window, int id, const std::u16string& text) {
    HWND box = vt::FindControl(window, id);
    auto index = static_cast<int>(SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(text.c_str())));
    return index >= 0 && vt::ChooseComboItem(box, index);
  }
  // The entries of a drop-down box, in order.
  static std::vector<std::u16string> Entries(HWND window, int id) {
    HWND box = vt::FindControl(window, id);
    std::vector<std::u16string> entries;
    auto count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::u16string text(static_cast<size_t>(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)), u'\0');
      SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      entries.push_back(text);
    }
    return entries;
  }
  // Moves the focus to a control, as a click or Tab into it would.
  static void Focus(HWND window, int id) { SetFocus(vt::FindControl(window, id)); }

  // Loaded once, from the first test's folder; the database is always the
  // one of the current program folder.
  static const AccountStoreLibrary& Accounts() {
    static const AccountStoreLibrary library;
    return library;
  }

  velmar::test::ProgramFolder program_{{"App.Config.ini"}};
};

}  // namespace userstest
