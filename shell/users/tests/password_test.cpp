// The change-password dialog as the main window opens it for a common user.
#include <algorithm>
#include <cstring>
#include <string>

#include "shell/users/PwdChangeDlg.h"
#include "shell/users/tests/users_fixture.h"

namespace {

using namespace userstest;

enum : int { kName = 1015, kNew = 1016, kConfirm = 1023, kOld = 1027, kHint = 1031 };

class PasswordTest : public UsersTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(AddUser("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
    ASSERT_EQ(AddUser("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
    change_.m_strShownName = u"bob";
    change_.m_nUserType = MEC_USER_TYPE_COMMON;
    std::strcpy(change_.m_UserInfo.userName, "bob");
  }
  void Show(const std::function<void(HWND)>& drive) { Run(change_, Text(u"MAIN_MUSER_TITLE_PWDCHANGE"), drive); }
  static std::u16string Change(HWND dlg, const std::u16string& old, const std::u16string& fresh,
                               const std::u16string& confirm) {
    Type(dlg, kOld, old);
    Type(dlg, kNew, fresh);
    Type(dlg, kConfirm, confirm);
    return NoticeOfClick(dlg, IDOK);
  }
  static bool Empty(HWND dlg, int id) { return ControlText(dlg, id).empty(); }

  PwdChange change_;
};

TEST_F(PasswordTest, RefusalsClearWhatTheyNameAndKeepTheDialogOpen) {
  Show([&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kName), u"bob");
    EXPECT_FALSE(Enabled(dlg, kName));
    struct Case {
      std::u16string old, fresh, confirm;
      const char16_t* key;
      bool oldCleared, newCleared;
    } cases[] = {
        {u"", u"newpass", u"newpass", u"MAIN_MUSER_OLDPWDENT", false, false},
        {u"pass12", u"", u"", u"MAIN_MUSER_NEWPWDENT", false, true},
        // Refused before the library is asked.
        {u"pass12", u"short", u"short", u"MAIN_MUSER_PWDNUMIN", false, true},
        {u"pass12", u"newpass", u"Newpass", u"MAIN_MUSER_PWDUNCOM", false, true},
        {u"pass12", std::u16string(64, u'n'), std::u16string(64, u'n'), u"MAIN_MUSER_PWDTOOLONG", true, true},
        // The old password's length is the library's business.
        {u"abc", u"newpass", u"newpass", u"MAIN_MUSER_PWDCHANGE_FAIL", true, true},
        {u"wrong1", u"newpass", u"newpass", u"MAIN_MUSER_PWDCHANGE_FAIL", true, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(velmar::Utf16ToUtf8(c.key));
      EXPECT_EQ(Change(dlg, c.old, c.fresh, c.confirm), Text(c.key));
      EXPECT_TRUE(IsWindowVisible(dlg));
      if (c.oldCleared) {
        EXPECT_TRUE(Empty(dlg, kOld));
      }
      if (c.newCleared) {
        EXPECT_TRUE(Empty(dlg, kNew));
        EXPECT_TRUE(Empty(dlg, kConfirm));
      }
    }
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(change_.m_nResult, 0);
  EXPECT_EQ(LoginType("bob", "pass12"), MEC_USER_TYPE_COMMON);
}

TEST_F(PasswordTest, SixCharactersChangeThePassword) {
  Show([&](HWND dlg) {
    // Leaving the old password shows the hint; changing it clears the hint
    // and the new passwords.
    Type(dlg, kOld, u"pass12");
    Type(dlg, kNew, u"abc");
    EXPECT_EQ(ControlText(dlg, kHint), Text(u"MAIN_MUSER_PWDNUM"));
    Type(dlg, kOld, u"pass1");
    EXPECT_EQ(ControlText(dlg, kHint), u"");
    EXPECT_TRUE(Empty(dlg, kNew));
    EXPECT_EQ(Change(dlg, u"pass12", u"abc123", u"abc123"), Text(u"MAIN_MUSER_PWDCHANGE_SUCC"));
  });
  EXPECT_EQ(change_.m_nResult, 1);
  EXPECT_STREQ(change_.m_UserInfo.password, "abc123");
  EXPECT_EQ(LoginType("bob", "abc123"), MEC_USER_TYPE_COMMON);
  EXPECT_EQ(LoginType("bob", "pass12"), 0);

  change_.ForgetPassword();
  EXPECT_TRUE(std::all_of(std::begin(change_.m_UserInfo.password), std::end(change_.m_UserInfo.password),
                          [](char c) { return c == 0; }));
  // Closing without a change reports none.
  Show([&](HWND dlg) { vt::ClickButton(dlg, kClose); });
  EXPECT_EQ(change_.m_nResult, 0);
}

}  // namespace
