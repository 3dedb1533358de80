/*
 * Runs the account and device dialogs modally and turns what they leave in their members into the
 * interface's results. A dialog is made on first use and then reused, so its members carry over
 * from run to run. Login and user switch share one dialog.
 */
#include "shell/StartupDialogs.h"

#include <cstring>

#include "platform/core/utf.h"
#include "shell/ConnectWizard.h"
#include "shell/users/NewUserDlg.h"
#include "shell/users/UserLoginDlg.h"

namespace shell {

namespace {

// The account dialogs, each made once and kept for the life of the main
// window (the login dialog is run again by the user-switch command).
class AccountDialogs : public StartupDialogs {
 public:
  int RunFirstSuperUser() override {
    if (!newUser_) newUser_ = std::make_unique<CUINewUserDlg>();
    newUser_->m_nMode = CUINewUserDlg::kSuperUser;
    // Cleared before each run, so giving up once does not count against the next attempt.
    newUser_->m_nCancelled = 0;
    newUser_->DoModal();
    return newUser_->m_nCancelled;
  }
  int RunDeviceChoice(const std::vector<_MEC_DEVICE_INFO>& devices) override {
    if (!wizard_) wizard_ = std::make_unique<CConnectWizard>();
    wizard_->m_devices = devices;
    wizard_->DoModal();
    return wizard_->m_nChosen;
  }
  int RunLogin(const char* deviceName, const char* relatedUser, _MEC_USER_INFO& user) override {
    if (!login_) login_ = std::make_unique<CUIUserLoginDlg>();
    // Without a phone, both texts keep what an earlier run put there.
    if (deviceName[0] != '\0') {
      login_->m_strDeviceName = CString(velmar::Utf8ToUtf16(deviceName));
      login_->m_strDefaultUserName = CString(velmar::Utf8ToUtf16(relatedUser));
    }
    // Set before the dialog runs, so leaving it by any way that sets no result reads as cancelled.
    login_->m_nLoginResult = CUIUserLoginDlg::kCancelled;
    login_->DoModal();
    // `user` is written only after a login; otherwise the caller's record stays as it was.
    if (login_->m_nLoginResult == CUIUserLoginDlg::kLoggedIn) user = login_->m_UserInfo;
    return login_->m_nLoginResult;
  }
  int RunSwitchUser(_MEC_USER_INFO& user) override {
    if (!login_) login_ = std::make_unique<CUIUserLoginDlg>();
    // Only the offered name is cleared; the device name from the last RunLogin stays.
    login_->m_strDefaultUserName.Empty();
    login_->m_nLoginResult = CUIUserLoginDlg::kCancelled;
    login_->DoModal();
    if (login_->m_nLoginResult == CUIUserLoginDlg::kLoggedIn) user = login_->m_UserInfo;
    return login_->m_nLoginResult;
  }

 private:
  std::unique_ptr<CUINewUserDlg> newUser_;
  std::unique_ptr<CUIUserLoginDlg> login_;
  std::unique_ptr<CConnectWizard> wizard_;
};

}  // namespace

std::unique_ptr<StartupDialogs> MakeStartupDialogs() { return std::make_unique<AccountDialogs>(); }

}  // namespace shell
