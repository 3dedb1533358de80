// Each user dialog with the default skin and English texts, rendered to a
// PNG under the test folder ("user-dialogs/"), to be looked at.
#include <filesystem>
#include <string>

#include "tools/testsupport/TestSupport.h"
#include "platform/controls/paint.h"
#include "shell/users/NewUserDlg.h"
#include "shell/users/PwdChangeDlg.h"
#include "shell/users/RelateDlg.h"
#include "shell/users/UserLoginDlg.h"
#include "shell/users/UserManageDlg.h"
#include "shell/users/tests/users_fixture.h"

namespace {

using namespace userstest;

class RenderTest : public UsersTest {
 protected:
  // Renders the open dialog; checks that the skin's background is there:
  // the title band is blue, the panel light.
  static void Render(HWND dlg, const std::string& name) {
    const std::filesystem::path folder = velmar::test::BuildTestDir() / "user-dialogs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // An ASSERT here returns from Render alone, not from the test, so the dialog's drive still
    // goes on to click kClose.
    ASSERT_TRUE(velmar::RenderWindowToPng(dlg, file.string()));
    // A second rendering, kept in memory: the pixel checks read this bitmap and not the PNG. It
    // belongs to Render and is deleted at the end.
    HBITMAP picture = velmar::RenderWindow(dlg);
    ASSERT_NE(picture, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // EXPECT and not ASSERT from here on, because an early return would leak the device context
    // and the bitmap. The dialog's name in the message tells which of the five pictures is wrong.
    EXPECT_EQ(GetPixel(dc, 250, 15), RGB(47, 111, 176)) << name;
    EXPECT_EQ(GetPixel(dc, 5, 40), RGB(244, 246, 249)) << name;
    // The bitmap must leave the device context first, since GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
  }
};

TEST_F(RenderTest, TheUserDialogsWithTheDefaultSkin) {
  // The accounts go in before the first dialog opens: "bob" is the login's default name below, and
  // the administration dialog gets the same name and password as "admin" here.
  ASSERT_EQ(AddUser("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
  ASSERT_EQ(AddUser("bob", "pass12", MEC_USER_TYPE_COMMON), 0);

  CUIUserLoginDlg login;
  login.m_strDefaultUserName = u"bob";
  login.m_strDeviceName = u"0123456789ABCDEF";
  // Run recognises the dialog by this title and returns once it has closed, so the five dialogs
  // open strictly one after another.
  Run(login, Text(u"MAIN_MUSER_TITLE_LOGON"), [](HWND dlg) {
    Type(dlg, 1016, u"secret");
    Render(dlg, "login");
    vt::ClickButton(dlg, kClose);
  });

  CUINewUserDlg made;
  made.m_nMode = CUINewUserDlg::kCommonUser;
  Run(made, Text(u"MAIN_MUSER_NEW_COMMON"), [](HWND dlg) {
    Type(dlg, 1007, u"carol");
    Focus(dlg, 1008);
    Type(dlg, 1008, u"secret");
    Render(dlg, "new-user");
    vt::ClickButton(dlg, kClose);
  });

  UserManage admin;
  admin.SetSuperUser("admin", "Secret1");
  Run(admin, Text(u"MAIN_MUSER_TITLE_USERMANAGE"), [](HWND dlg) {
    Render(dlg, "user-administration");
    vt::ClickButton(dlg, kClose);
  });

  PwdChange change;
  change.m_strShownName = u"bob";
  Run(change, Text(u"MAIN_MUSER_TITLE_PWDCHANGE"), [](HWND dlg) {
    Type(dlg, 1027, u"pass12");
    // The focus leaves 1027 before the picture is taken, so it shows that field filled in and
    // left, with 1016 empty and active.
    Focus(dlg, 1016);
    Render(dlg, "change-password");
    vt::ClickButton(dlg, kClose);
  });

  UIRelate relate;
  relate.SetUserName("bob");
  relate.m_strDeviceName = u"0123456789ABCDEF";
  _MEC_DEVICE_INFO phone{};
  phone.uSize = sizeof phone;
  std::strcpy(phone.szDeviceName, "0123456789ABCDEF");
  std::strcpy(phone.szDeviceId, "356938035643809");
  relate.m_DeviceList.push_back(phone);
  Run(relate, Text(u"MAIN_MUSER_TITLE_RELATE"), [](HWND dlg) {
    Render(dlg, "relate-phone");
    vt::ClickButton(dlg, kClose);
  });
}

}  // namespace
