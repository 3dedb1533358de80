// The login dialog driven as a user drives it, against a real user database.
#include <algorithm>
#include <string>

#include "shell/users/UserLoginDlg.h"
#include "shell/users/tests/users_fixture.h"
#include "ui/toolkit/CommonConfig.h"

namespace {

using namespace userstest;

enum : int { kName = 1015, kPassword = 1016, kPhone = 1017, kGuest = 1018, kNewUser = 1012 };

class LoginTest : public UsersTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(AddUser("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
    ASSERT_EQ(AddUser("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
  }
  INT_PTR Show(const std::function<void(HWND)>& drive) { return Run(login_, Text(u"MAIN_MUSER_TITLE_LOGON"), drive); }
  static std::u16string LogIn(HWND dlg, const std::u16string& name, const std::u16string& password) {
    Type(dlg, kName, name);
    Type(dlg, kPassword, password);
    return NoticeOfClick(dlg, IDOK);
  }
  static bool NoPassword(const _MEC_USER_INFO& user) {
    return std::all_of(std::begin(user.password), std::end(user.password), [](char c) { return c == 0; });
  }

  CUIUserLoginDlg login_;
};

TEST_F(LoginTest, ACommonUserLogsInAndThePasswordIsNotKept) {
  EXPECT_EQ(Show([](HWND dlg) { EXPECT_EQ(LogIn(dlg, u"  bob ", u"pass12"), u""); }), IDOK);
  EXPECT_EQ(login_.m_nLoginResult, 0);
  EXPECT_STREQ(login_.m_UserInfo.userName, "bob");
  EXPECT_EQ(login_.m_UserInfo.type, MEC_USER_TYPE_COMMON);
  EXPECT_TRUE(NoPassword(login_.m_UserInfo));
}

TEST_F(LoginTest, RefusalsKeepTheDialogOpen) {
  Show([&](HWND dlg) {
    struct Case {
      const char16_t* name;
      const char16_t* password;
      const char16_t* key;
      const char16_t* passwordAfter;
    } cases[] = {
        {u"", u"pass12", u"MAIN_MUSER_NAMEENTER", u"pass12"},
        {u"bob", u"", u"MAIN_MUSER_PWDENTER", u""},
        {u"bob", u"Pass12", u"MAIN_MUSER_LOGON_FAIL", u""},
        {u"eve", u"pass12", u"MAIN_MUSER_LOGON_FAIL", u""},
        // Blanks pass the emptiness test and reach the library as an empty
        // name, which no user has.
        {u"   ", u"pass12", u"MAIN_MUSER_LOGON_FAIL", u""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(velmar::Utf16ToUtf8(std::u16string(c.name) + u"/" + c.password));
      EXPECT_EQ(LogIn(dlg, c.name, c.password), Text(c.key));
      EXPECT_EQ(ControlText(dlg, kPassword), c.passwordAfter);
      EXPECT_TRUE(IsWindowVisible(dlg));
    }
    // Escape does not leave the login; the close button does.
    vt::PressKey(dlg, VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(dlg));
    vt::ClickButton(dlg, kClose);
  });
  EXPECT_EQ(login_.m_nLoginResult, CUIUserLoginDlg::kCancelled);
  EXPECT_TRUE(NoPassword(login_.m_UserInfo));
}

TEST_F(LoginTest, APasswordTheRecordCannotHoldIsRefusedNotCut) {
  const std::string password63(63, 'p');
  ASSERT_EQ(AddUser("long", password63.c_str(), MEC_USER_TYPE_COMMON), 0);
  Show([&](HWND dlg) {
    // Its first 63 bytes are the real password: cut, it would log in.
    std::u16string typed(64, u'p');
    EXPECT_EQ(LogIn(dlg, u"long", typed), Text(u"MAIN_MUSER_PWDTOOLONG"));
    EXPECT_EQ(ControlText(dlg, kPassword), u"");
    // Three bytes a letter: eleven do not fit the name's 31.
    EXPECT_EQ(LogIn(dlg, std::u16string(11, u'\u4e2d'), u"pass12"), Text(u"MAIN_MUSER_NAMETOOLONG"));
    EXPECT_EQ(LogIn(dlg, u"long", std::u16string(63, u'p')), u"");
  });
  EXPECT_EQ(login_.m_nLoginResult, 0);
  EXPECT_STREQ(login_.m_UserInfo.userName, "long");
}

TEST_F(LoginTest, TheSuperUserAdministersAndStaysInTheLogin) {
  std::u16string administered;
  Show([&](HWND dlg) {
    vt::AnswerNext({vt::ModalKind::Dialog, 0, Text(u"MAIN_MUSER_TITLE_USERMANAGE"), IDCANCEL, {}, [&](HWND admin) {
                      administered = ControlText(admin, 1020);
                      vt::ClickButton(admin, IDCANCEL);
                    }});
    EXPECT_EQ(LogIn(dlg, u"admin", u"Secret1"), u"");
    EXPECT_EQ(administered, u"admin");
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(ControlText(dlg, kName), u"");
    EXPECT_EQ(ControlText(dlg, kPassword), u"");
    EXPECT_EQ(GetFocus(), vt::FindControl(dlg, kName));
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(login_.m_nLoginResult, CUIUserLoginDlg::kCancelled);
  EXPECT_TRUE(NoPassword(login_.m_UserInfo));
}

TEST_F(LoginTest, AResetPasswordLogsInOnlyOnceTheUserHasSetHisOwn) {
  char given[64] = {};
  ASSERT_EQ(Accounts().ResetPassword("bob", "Secret1", given), 0);
  const std::u16string reset = velmar::Utf8ToUtf16(given);
  // The change dialog answered with Cancel first, then with a new password.
  auto answerChange = [&](bool change) {
    vt::AnswerNext({vt::ModalKind::Dialog, 0, Text(u"MAIN_MUSER_TITLE_PWDCHANGE"), IDCANCEL, {}, [&, change](HWND dlg) {
                      EXPECT_EQ(ControlText(dlg, 1015), u"bob");
                      if (!change) return vt::ClickButton(dlg, IDCANCEL), void();
                      Type(dlg, 1027, reset);
                      Type(dlg, 1016, u"mine12");
                      Type(dlg, 1023, u"mine12");
                      EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_PWDCHANGE_SUCC"));
                    }});
  };
  EXPECT_EQ(Show([&](HWND dlg) {
              answerChange(false);
              EXPECT_EQ(LogIn(dlg, u"bob", reset), Text(u"MAIN_MUSER_PWDRESET_DUE"));
              EXPECT_TRUE(IsWindowVisible(dlg));
              EXPECT_EQ(ControlText(dlg, kPassword), u"");
              EXPECT_NE(login_.m_nLoginResult, 0);
              answerChange(true);
              EXPECT_EQ(LogIn(dlg, u"bob", reset), Text(u"MAIN_MUSER_PWDRESET_DUE"));
            }),
            IDOK);
  EXPECT_EQ(login_.m_nLoginResult, 0);
  EXPECT_TRUE(NoPassword(login_.m_UserInfo));
  EXPECT_EQ(Accounts().PasswordChangeDue("bob"), kAccountStoreNoMore);
  EXPECT_EQ(LoginType("bob", "mine12"), MEC_USER_TYPE_COMMON);
}

TEST_F(LoginTest, AGuestHasNoNameNoPasswordAndType3) {
  login_.m_strDefaultUserName = u"bob";
  login_.m_strDeviceName = u"serial-1";
  Show([&](HWND dlg) {
    Type(dlg, kPassword, u"typed");
    vt::ClickButton(dlg, kGuest);
  });
  EXPECT_EQ(login_.m_nLoginResult, 0);
  EXPECT_EQ(login_.m_UserInfo.type, MEC_USER_TYPE_GUEST);
  EXPECT_STREQ(login_.m_UserInfo.userName, "");
  EXPECT_TRUE(NoPassword(login_.m_UserInfo));
}

TEST_F(LoginTest, ThePhoneBoxFollowsTheDefaultUser) {
  // No phone: the box stays empty whatever is typed.
  Show([&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kPhone), u"");
    EXPECT_EQ(SendMessageW(vt::FindControl(dlg, kPhone), CB_GETCOUNT, 0, 0), 0);
    Type(dlg, kName, u"bob");
    Focus(dlg, kPassword);
    EXPECT_EQ(ControlText(dlg, kPhone), u"");
    vt::ClickButton(dlg, kClose);
  });

  // The phone's user is offered; typing another name empties the box,
  // coming back to his name fills it again when the name field is left.
  login_.m_strDefaultUserName = u"bob";
  login_.m_strDeviceName = u"serial-1";
  Show([&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kName), u"bob");
    EXPECT_EQ(ControlText(dlg, kPhone), u"serial-1");
    Type(dlg, kPassword, u"secret");
    Type(dlg, kName, u"carol");
    EXPECT_EQ(ControlText(dlg, kPhone), u"");
    EXPECT_EQ(ControlText(dlg, kPassword), u"");
    Type(dlg, kName, u"bob");
    Focus(dlg, kPassword);
    EXPECT_EQ(ControlText(dlg, kPhone), u"serial-1");
    EXPECT_EQ(LogIn(dlg, u"bob", u"pass12"), u"");
  });
  EXPECT_EQ(login_.m_nLoginResult, 0);
}

TEST_F(LoginTest, ANewUserMadeHereIsNotLoggedIn) {
  Show([&](HWND dlg) {
    vt::AnswerNext({vt::ModalKind::Dialog, 0, Text(u"MAIN_MUSER_NEW_COMMON"), IDCANCEL, {}, [&](HWND made) {
                      Type(made, 1007, u"carol");
                      Type(made, 1008, u"carol1");
                      Type(made, 1009, u"carol1");
                      EXPECT_EQ(NoticeOfClick(made, IDOK), Text(u"MAIN_MUSER_NEW_REGSUCC"));
                    }});
    vt::ClickButton(dlg, kNewUser);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(GetFocus(), vt::FindControl(dlg, kName));
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(login_.m_nLoginResult, CUIUserLoginDlg::kCancelled);
  EXPECT_EQ(LoginType("carol", "carol1"), MEC_USER_TYPE_COMMON);
  EXPECT_EQ(CCommonConfig(u"App.Config.ini").ReadInteger(u"FEATURE_SWITCH", u"FIRST_LOGIN", 0), 1);
}

}  // namespace
