// The new-user dialog against a real user database and settings file.
#include <string>

#include "shell/users/NewUserDlg.h"
#include "shell/users/tests/users_fixture.h"
#include "ui/toolkit/CommonConfig.h"

namespace {

using namespace userstest;

enum : int { kName = 1007, kPassword = 1008, kConfirm = 1009, kNameCheck = 1029, kHint = 1030 };

class NewUserTest : public UsersTest {
 protected:
  INT_PTR Show(int mode, const std::function<void(HWND)>& drive) {
    dialog_.m_nMode = mode;
    return Run(dialog_, Text(mode == 1 ? u"MAIN_MUSER_NEW_SUPER" : u"MAIN_MUSER_NEW_COMMON"), drive);
  }
  static std::u16string Make(HWND dlg, const std::u16string& name, const std::u16string& password,
                             const std::u16string& confirm) {
    Type(dlg, kName, name);
    Type(dlg, kPassword, password);
    Type(dlg, kConfirm, confirm);
    return NoticeOfClick(dlg, IDOK);
  }
  static int FirstLogin() {
    return CCommonConfig(u"App.Config.ini").ReadInteger(u"FEATURE_SWITCH", u"FIRST_LOGIN", 0);
  }

  CUINewUserDlg dialog_;
};

TEST_F(NewUserTest, RefusalsKeepTheDialogOpenAndWriteNothing) {
  ASSERT_EQ(AddUser("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
  Show(2, [&](HWND dlg) {
    struct Case {
      std::u16string name, password, confirm;
      const char16_t* key;
      bool passwordsCleared;
    } cases[] = {
        {u"", u"carol1", u"carol1", u"MAIN_MUSER_NAMEENTER", false},
        {u"    ", u"carol1", u"carol1", u"MAIN_MUSER_NAMEENTER", false},
        {u"carol", u"", u"", u"MAIN_MUSER_PWDENTER", false},
        {u"carol", u"caro1", u"caro1", u"MAIN_MUSER_PWDNUMIN", true},
        {u"carol", u"carol1", u"Carol1", u"MAIN_MUSER_PWDUNCOM", true},
        {u"carol", std::u16string(64, u'p'), std::u16string(64, u'p'), u"MAIN_MUSER_PWDTOOLONG", true},
        {std::u16string(11, u'\u4e2d'), u"carol1", u"carol1", u"MAIN_MUSER_NAMETOOLONG", false},
        // The name hint is advisory: a taken name reaches the library.
        {u"bob", u"other1", u"other1", u"MAIN_MUSER_NEW_REGFAIL", true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(velmar::Utf16ToUtf8(c.key));
      EXPECT_EQ(Make(dlg, c.name, c.password, c.confirm), Text(c.key));
      EXPECT_TRUE(IsWindowVisible(dlg));
      if (c.passwordsCleared) {
        EXPECT_EQ(ControlText(dlg, kPassword), u"");
        EXPECT_EQ(ControlText(dlg, kConfirm), u"");
      }
    }
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(dialog_.m_nCancelled, 1);
  EXPECT_EQ(FirstLogin(), 0);
  EXPECT_EQ(LoginType("bob", "pass12"), MEC_USER_TYPE_COMMON);
  EXPECT_EQ(LoginType("carol", "carol1"), 0);
}

TEST_F(NewUserTest, SixCharactersMakeAUserAndMarkTheFirstLogin) {
  // Mode 1 makes the super user.
  Show(1, [&](HWND dlg) { EXPECT_EQ(Make(dlg, u" admin ", u"abc123", u"abc123"), Text(u"MAIN_MUSER_NEW_REGSUCC")); });
  EXPECT_EQ(dialog_.m_nCancelled, 0);
  EXPECT_EQ(FirstLogin(), 1);
  EXPECT_EQ(LoginType("admin", "abc123"), MEC_USER_TYPE_SUPER);

  // The object is kept: a later showing starts empty, in its new mode.
  Show(2, [&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kName), u"");
    EXPECT_EQ(Make(dlg, u"bob", u"x\u00e9y123", u"x\u00e9y123"), Text(u"MAIN_MUSER_NEW_REGSUCC"));
  });
  EXPECT_EQ(LoginType("bob", "x\xc3\xa9y123"), MEC_USER_TYPE_COMMON);
}

TEST_F(NewUserTest, TheNameCheckTellsATakenNameAndHoldsBackTheHint) {
  ASSERT_EQ(AddUser("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
  Show(2, [&](HWND dlg) {
    Type(dlg, kName, u"bob");
    Focus(dlg, kPassword);  // leaving the name checks it
    EXPECT_EQ(ControlText(dlg, kNameCheck), Text(u"MAIN_MUSER_NEW_NAMEINVAL"));
    EXPECT_EQ(CUINewUserDlg::NameTaken(), 1);
    EXPECT_EQ(ControlText(dlg, kHint), u"");

    // Changing the name clears both labels and the passwords.
    Type(dlg, kPassword, u"secret");
    Type(dlg, kName, u"carol");
    EXPECT_EQ(ControlText(dlg, kNameCheck), u"");
    EXPECT_EQ(ControlText(dlg, kPassword), u"");
    Focus(dlg, kPassword);
    EXPECT_EQ(ControlText(dlg, kNameCheck), Text(u"MAIN_MUSER_NEW_NAMEVALID"));
    EXPECT_EQ(CUINewUserDlg::NameTaken(), 0);
    EXPECT_EQ(ControlText(dlg, kHint), Text(u"MAIN_MUSER_PWDNUM"));

    // A new password clears the confirmation.
    Type(dlg, kPassword, u"carol1");
    Type(dlg, kConfirm, u"carol1");
    Type(dlg, kPassword, u"carol2");
    EXPECT_EQ(ControlText(dlg, kConfirm), u"");
    vt::ClickButton(dlg, kClose);
  });
  EXPECT_EQ(dialog_.m_nCancelled, 1);
}

}  // namespace
