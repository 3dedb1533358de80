// The user administration as a super user meets it after logging in.
#include <string>
#include <vector>

#include "shell/users/UserManageDlg.h"
#include "shell/users/tests/users_fixture.h"

namespace {

using namespace userstest;

enum : int { kUsers = 1020, kPhones = 1021, kPasswordButton = 1022, kDelete = 1012 };

class AdministrationTest : public UsersTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(AddUser("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
    ASSERT_EQ(AddUser("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
    ASSERT_EQ(AddUser("carol", "pass34", MEC_USER_TYPE_COMMON), 0);
    for (const char* imei : {"356938035643809", "356938035643817"}) {
      _MEC_IMEI_INFO phone{};
      std::strcpy(phone.IMEI, imei);
      std::strcpy(phone.deviceName, imei[14] == '9' ? "serial-b" : "serial-a");
      ASSERT_EQ(Accounts().RelateDevice(&phone, phone.deviceName, 1, "carol"), 0);
    }
  }
  void Show(const std::function<void(HWND)>& drive, const char* password = "Secret1") {
    admin_.SetSuperUser("admin", password);
    Run(admin_, Text(u"MAIN_MUSER_TITLE_USERMANAGE"), drive);
  }
  // The super user's own entry: his password can be changed, not reset.
  static void ExpectOwnEntry(HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kPasswordButton), Text(u"MAIN_MUSER_PWDCHANGE"));
    EXPECT_EQ(ControlText(dlg, kPhones), Text(u"MAIN_MUSER_RELATEUSER_SUPER"));
  }

  UserManage admin_;
};

TEST_F(AdministrationTest, EveryShowingStartsOnTheSuperUsersOwnEntry) {
  Show([&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kUsers), u"admin");
    EXPECT_EQ(Entries(dlg, kUsers), (std::vector<std::u16string>{u"admin", u"bob", u"carol"}));
    EXPECT_FALSE(Visible(dlg, kDelete));
    ExpectOwnEntry(dlg);
    EXPECT_EQ(admin_.m_nPasswordMode, UserManage::kOwnPassword);

    ASSERT_TRUE(Choose(dlg, kUsers, u"bob"));
    EXPECT_EQ(admin_.m_nPasswordMode, UserManage::kResetPassword);
    EXPECT_EQ(ControlText(dlg, kPasswordButton), Text(u"MAIN_MUSER_PWDRESET"));
    EXPECT_EQ(ControlText(dlg, kPhones), Text(u"MAIN_MUSER_RELATEUSER_COMMON"));

    // Back to his own entry.
    ASSERT_TRUE(Choose(dlg, kUsers, u"admin"));
    EXPECT_EQ(admin_.m_nPasswordMode, UserManage::kOwnPassword);
    ExpectOwnEntry(dlg);

    // The first phone the library lists shows; the others join the list.
    ASSERT_TRUE(Choose(dlg, kUsers, u"carol"));
    EXPECT_EQ(ControlText(dlg, kPhones), u"serial-b");
    EXPECT_EQ(Entries(dlg, kPhones), (std::vector<std::u16string>{u"serial-a", u"serial-b"}));
    vt::ClickButton(dlg, kClose);
  });
  Show([&](HWND dlg) {
    EXPECT_EQ(ControlText(dlg, kUsers), u"admin");
    EXPECT_EQ(admin_.m_nSelected, -1);
    EXPECT_EQ(admin_.m_nPasswordMode, UserManage::kOwnPassword);
    ExpectOwnEntry(dlg);
    vt::ClickButton(dlg, IDCANCEL);
  });
}

TEST_F(AdministrationTest, AResetShowsANewPasswordOnceThatTheUserMustReplace) {
  // The password each reset gave, read from the notice the super user sees.
  auto resetOf = [&](HWND dlg, const std::u16string& user) {
    EXPECT_TRUE(Choose(dlg, kUsers, user));
    const std::u16string notice = NoticeOfClick(dlg, kPasswordButton);
    const std::u16string head = Text(u"MAIN_MUSER_PWDRESET_SUCC") + u"\n";
    EXPECT_EQ(notice.substr(0, head.size()), head);
    const size_t at = notice.find(user + u" ");
    EXPECT_NE(at, std::u16string::npos) << "the notice names the user";
    const size_t colon = notice.find(u": ", at);
    const size_t end = notice.find(u'\n', colon);
    return velmar::Utf16ToUtf8(notice.substr(colon + 2, end - colon - 2));
  };
  std::string bob, carol;
  Show([&](HWND dlg) {
    bob = resetOf(dlg, u"bob");
    carol = resetOf(dlg, u"carol");
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(bob.size(), 10u);
  EXPECT_NE(bob, carol);
  EXPECT_EQ(LoginType("bob", bob.c_str()), MEC_USER_TYPE_COMMON);
  EXPECT_EQ(LoginType("carol", carol.c_str()), MEC_USER_TYPE_COMMON);
  EXPECT_EQ(LoginType("bob", "pass12"), 0);
  EXPECT_EQ(Accounts().PasswordChangeDue("bob"), 0);
  EXPECT_EQ(LoginType("admin", "Secret1"), MEC_USER_TYPE_SUPER);
}

TEST_F(AdministrationTest, ARefusedResetSaysSoAndChangesNothing) {
  Show(
      [&](HWND dlg) {
        ASSERT_TRUE(Choose(dlg, kUsers, u"bob"));
        EXPECT_EQ(NoticeOfClick(dlg, kPasswordButton), Text(u"MAIN_MUSER_PWDCHANGE_FAIL"));
        vt::ClickButton(dlg, IDCANCEL);
      },
      "NotHisPassword");
  EXPECT_EQ(LoginType("bob", "pass12"), MEC_USER_TYPE_COMMON);
}

TEST_F(AdministrationTest, AResetAfterTheSuperUsersOwnChangeUsesTheNewPassword) {
  Show([&](HWND dlg) {
    vt::AnswerNext({vt::ModalKind::Dialog, 0, Text(u"MAIN_MUSER_TITLE_PWDCHANGE"), IDCANCEL, {}, [&](HWND change) {
                      EXPECT_EQ(ControlText(change, 1015), u"admin");
                      Type(change, 1027, u"Secret1");
                      Type(change, 1016, u"Secret2");
                      Type(change, 1023, u"Secret2");
                      EXPECT_EQ(NoticeOfClick(change, IDOK), Text(u"MAIN_MUSER_PWDCHANGE_SUCC"));
                    }});
    vt::ClickButton(dlg, kPasswordButton);
    ASSERT_TRUE(Choose(dlg, kUsers, u"bob"));
    EXPECT_EQ(NoticeOfClick(dlg, kPasswordButton).rfind(Text(u"MAIN_MUSER_PWDRESET_SUCC"), 0), 0u);
    vt::ClickButton(dlg, kClose);
  });
  EXPECT_EQ(LoginType("admin", "Secret2"), MEC_USER_TYPE_SUPER);
  EXPECT_EQ(LoginType("bob", "pass12"), 0);
  EXPECT_EQ(Accounts().PasswordChangeDue("bob"), 0);
}

TEST_F(AdministrationTest, TheHiddenDeleteButtonDeletesTheChosenUser) {
  Show([&](HWND dlg) {
    ShowWindow(vt::FindControl(dlg, kDelete), SW_SHOW);
    EXPECT_EQ(NoticeOfClick(dlg, kDelete), Text(u"MAIN_MUSER_USERCHOOSE"));
    ASSERT_TRUE(Choose(dlg, kUsers, u"bob"));
    EXPECT_EQ(NoticeOfClick(dlg, kDelete), Text(u"MAIN_MUSER_USERINFODELETE"));
    EXPECT_EQ(Entries(dlg, kUsers), (std::vector<std::u16string>{u"admin", u"carol"}));
    EXPECT_EQ(ControlText(dlg, kUsers), Text(u"MAIN_MUSER_USERCHOOSE_BOX"));
    EXPECT_FALSE(Enabled(dlg, kDelete));
    EXPECT_FALSE(Enabled(dlg, kPasswordButton));
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_NE(Accounts().LookupUser("bob"), 0);
}

}  // namespace
