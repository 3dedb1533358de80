// The start-up before the main window: who works (local users, when
// switched on), the phone search at start, and the phone-to-user check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"

namespace {

using shelltest::ShellFolder;
namespace vt = velmar::testing;

// Start-up dialogs that answer as told and write down what ran.
struct Script {
  // Tests fill these by position, so the order of the first three matters. 0 lets the super user
  // and login steps succeed; a choice of -1 picks no phone.
  int superUser = 0;
  int choice = -1;
  int login = 0;
  std::vector<std::string> calls;
  std::string loginDevice, loginRelated;
};

// The dialog object is handed over to the main window, so it writes into a Script the test keeps.
// That Script must be declared first, to outlive the window.
class ScriptedDialogs : public shell::StartupDialogs {
 public:
  explicit ScriptedDialogs(Script& s) : s_(s) {}
  int RunFirstSuperUser() override {
    s_.calls.push_back("super");
    return s_.superUser;
  }
  int RunDeviceChoice(const std::vector<_MEC_DEVICE_INFO>& devices) override {
    s_.calls.push_back("choice " + std::to_string(devices.size()));
    return s_.choice;
  }
  int RunLogin(const char* device, const char* related, _MEC_USER_INFO& user) override {
    s_.calls.push_back("login");
    s_.loginDevice = device;
    s_.loginRelated = related;
    // Only a successful login fills in the user, so a test that finds "ann" knows the login's
    // result was taken over.
    if (s_.login == 0) {
      strcpy(user.userName, "ann");
      strcpy(user.password, "secret");
      user.type = shell::SHELL_USER_LOGGED_IN;
    }
    return s_.login;
  }

 private:
  Script& s_;
};

class StartupTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the folder is in place when the link, which all
  // tests share, is loaded anew.
  StartupTest() { shell::FacadeLink::Get().Reload(); }
  // Queued answers outlast a test; one that was never used would be taken by a window of the next.
  ~StartupTest() override { vt::ClearAnswers(); }
  ShellFolder folder_;
};

TEST_F(StartupTest, WithoutUserManagementNoDialogRunsAndNoPhoneIsSearched) {
  Script script;
  {
    CUIMainDlg dlg(std::make_unique<ScriptedDialogs>(script));
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(shell::State().currentUser->type, shell::SHELL_USER_NONE);
    EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  }
  // Read after the window is gone, so the exact comparison also covers calls made while it was
  // destroyed.
  std::vector<std::string> facade = folder_.FacadeJournal();
  EXPECT_EQ(facade, (std::vector<std::string>{"SetCallBackDeviceFound 0"}));
}

// The numbers up to `login` are what the settings and dialogs are told; `continues`, `calls` and
// `loginDevice` are what the start must then give.
struct UserStartCase {
  const char* name;
  int firstLogin;
  int superUser;
  int searchResult;
  int devices;
  int choice;
  int login;
  bool continues;
  std::vector<std::string> calls;
  std::string loginDevice;
};

// Lets a failure name the case instead of dumping the bytes of the struct.
void PrintTo(const UserStartCase& c, std::ostream* os) { *os << c.name; }

class UserStartTest : public StartupTest, public ::testing::WithParamInterface<UserStartCase> {};

TEST_P(UserStartTest, RunsTheStepsInOrder) {
  const UserStartCase& c = GetParam();
  folder_.SetConfig("FEATURE_SWITCH", "FIRST_LOGIN", std::to_string(c.firstLogin));
  folder_.SetFacade("SEARCH", "RESULT", std::to_string(c.searchResult));
  folder_.SetFacade("SEARCH", "DEVICES", std::to_string(c.devices));
  // Gives only the second phone a related user, so "bob" at the login proves that the chosen
  // phone's data was passed on.
  folder_.SetFacade("SEARCH", "RELATED_2", "bob");
  Script script{c.superUser, c.choice, c.login};
  // Management is switched on only for the call below, so the constructor
  // leaves the steps to it.
  CUIMainDlg dlg(std::make_unique<ScriptedDialogs>(script));
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  // Empties the journal so that the search for the notice below sees only what this call opened.
  vt::ClearModalJournal();
  // The notice box that says why the program ends.
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK});

  EXPECT_EQ(dlg.RunUserManagementStart(), c.continues);
  EXPECT_EQ(script.calls, c.calls);
  EXPECT_EQ(script.loginDevice, c.loginDevice);
  if (c.loginDevice == "phone2") {
    EXPECT_EQ(script.loginRelated, "bob");
  }
  EXPECT_EQ(DeviceNameText(*shell::State().currentDevice), c.loginDevice);
  bool noticeShown = false;
  for (const auto& r : vt::ModalJournal())
    if (r.threadId == GetCurrentThreadId()) noticeShown = true;
  // The notice appears exactly when the start ends; when it goes on, the queued answer stays
  // unused and the fixture clears it.
  EXPECT_EQ(noticeShown, !c.continues);
  if (c.continues && c.login == 0) {
    EXPECT_STREQ(shell::State().currentUser->userName, "ann");
    EXPECT_EQ(shell::State().currentUser->type, shell::SHELL_USER_LOGGED_IN);
  }
}

// The choice counts from 0: with two phones, 1 gives "phone2", while -1 and 7 lie outside the list
// and leave no phone, yet the login still runs. A search result of 6 is a failure, so its two
// phones are never offered. A super user result of 1 or a login result of 2 ends the start.
INSTANTIATE_TEST_SUITE_P(
    Steps, UserStartTest,
    ::testing::Values(
        UserStartCase{"NoSuperUserYet", 0, 0, 0, 0, -1, 0, true, {"super", "login"}, ""},
        UserStartCase{"SuperUserCancelledEndsTheStart", 0, 1, 0, 2, 0, 0, false, {"super"}, ""},
        UserStartCase{"FirstLoginSetSkipsTheSuperUser", 1, 1, 0, 0, -1, 0, true, {"login"}, ""},
        UserStartCase{"ChosenPhoneGoesToTheLogin", 1, 0, 0, 2, 1, 0, true, {"choice 2", "login"}, "phone2"},
        UserStartCase{"ChoiceCancelledLeavesNoPhone", 1, 0, 0, 2, -1, 0, true, {"choice 2", "login"}, ""},
        UserStartCase{"ChoiceOutOfRangeLeavesNoPhone", 1, 0, 0, 2, 7, 0, true, {"choice 2", "login"}, ""},
        UserStartCase{"FailedSearchShowsNoChoice", 1, 0, 6, 2, 0, 0, true, {"login"}, ""},
        UserStartCase{"EmptySearchShowsNoChoice", 1, 0, 0, 0, 0, 0, true, {"login"}, ""},
        UserStartCase{"LoginCancelledEndsTheStart", 1, 0, 0, 0, -1, 2, false, {"login"}, ""}),
    [](const ::testing::TestParamInfo<UserStartCase>& info) { return std::string(info.param.name); });

// A start the user gives up makes no window and no logo; the device layer
// is shut down and the window's DoModal returns at once, so the program
// ends through its normal end.
TEST_F(StartupTest, AGivenUpStartShutsTheDeviceLayerDownAndMakesNoWindow) {
  // Turns an exit from inside the start into a failure, since the program has to come back here
  // through DoModal.
  shelltest::NoExitInside noExit;
  const struct {
    const char* name;
    int superUser, login;
  } cases[] = {{"first super user cancelled", 1, 0}, {"login cancelled", 0, 2}};
  // Switched on before the window is made, unlike in the test above, so the constructor itself
  // runs the steps.
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  folder_.SetConfig("FEATURE_SWITCH", "FIRST_LOGIN", "0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script script{c.superUser, -1, c.login};
    // Queued before the constructor, because the notice opens inside it.
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK});  // the notice
    CUIMainDlg dlg(std::make_unique<ScriptedDialogs>(script));
    EXPECT_TRUE(dlg.EndedAtStart());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.LogoWindow(), nullptr);
    // Both cases write to the same journal, so only its last line tells about this one.
    EXPECT_EQ(folder_.FacadeJournal().back(), "Shutdown");
  }
}

TEST_F(StartupTest, WithoutTheFacadeTheSearchFailsAndTheLoginStillRuns) {
  ShellFolder bare(false);
  // The fixture has already loaded the facade from its own folder; only a reload makes the link
  // notice that this one has none.
  shell::FacadeLink::Get().Reload();
  EXPECT_FALSE(shell::FacadeLink::Get().Loaded());
  EXPECT_EQ(shell::FacadeLink::Get().SearchDevice(), MEC_ERROR_FAILURE);
  EXPECT_EQ(shell::FacadeLink::Get().GetMeCurrentLan(), -1);
  bare.SetConfig("FEATURE_SWITCH", "FIRST_LOGIN", "1");
  Script script;
  CUIMainDlg dlg(std::make_unique<ScriptedDialogs>(script));
  bare.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  EXPECT_TRUE(dlg.RunUserManagementStart());
  EXPECT_EQ(script.calls, (std::vector<std::string>{"login"}));
}

// The list belongs to the shared state, so it is emptied before and after to keep other tests
// apart from it.
TEST(DeviceFound, AppendsInOrderAndIgnoresNull) {
  shell::State().foundDevices.clear();
  _MEC_DEVICE_INFO d[3] = {};
  strcpy(d[0].szDeviceName, "a");
  strcpy(d[1].szDeviceName, "b");
  strcpy(d[2].szDeviceName, "c");
  // A null array with a count of 3 must add nothing, whatever the count says.
  shell::OnDeviceFound(nullptr, 3);
  EXPECT_TRUE(shell::State().foundDevices.empty());
  shell::OnDeviceFound(d, 2);
  // The second call passes just the third element: 2 and 1 make 3, and "c" at index 2 shows that a
  // call appends instead of starting over.
  shell::OnDeviceFound(d + 2, 1);
  ASSERT_EQ(shell::State().foundDevices.size(), 3u);
  EXPECT_EQ(DeviceNameText(shell::State().foundDevices[0]), "a");
  EXPECT_EQ(DeviceNameText(shell::State().foundDevices[2]), "c");
  shell::State().foundDevices.clear();
}

// `mine` is the expected answer; `cleared` says whether the check must also empty the name of the
// current phone.
struct PhoneUserCase {
  const char* device;
  const char* related;
  const char* user;
  bool mine;
  bool cleared;
};

// A phone without a related user counts as the current user's, whoever that is. One related to
// someone else is refused and its name emptied; "an" against "ann" shows that a matching beginning
// is not enough. Without a phone the answer is no.
TEST(PhoneOfCurrentUser, Table) {
  const PhoneUserCase cases[] = {
      {"", "", "ann", false, false},      {"", "bob", "ann", false, false},
      {"phone", "", "ann", true, false},  {"phone", "ann", "ann", true, false},
      {"phone", "bob", "ann", false, true}, {"phone", "ann", "", false, true},
      {"phone", "an", "ann", false, true}, {"phone", "", "", true, false},
  };
  _MEC_DEVICE_INFO device{};
  _MEC_USER_INFO user{};
  shell::State().currentDevice = &device;
  shell::State().currentUser = &user;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + "/" + c.related + "/" + c.user);
    // The check may have emptied the phone in the case before, so each case starts from blank
    // records.
    device = {};
    user = {};
    strcpy(device.szDeviceName, c.device);
    strcpy(shell::RelatedUserName(device), c.related);
    strcpy(user.userName, c.user);
    EXPECT_EQ(shell::IsPhoneOfCurrentUser(), c.mine);
    // The name is empty afterwards either because the check cleared it or because the case began
    // without a phone.
    EXPECT_EQ(device.szDeviceName[0] == '\0', c.cleared || c.device[0] == '\0');
  }
  // A user name that fills its 32 bytes without a terminator still compares.
  device = {};
  strcpy(device.szDeviceName, "phone");
  memset(user.userName, 'x', sizeof user.userName);
  // Both names now fill their fields, so the comparison has to stop at 32 bytes by itself.
  memset(shell::RelatedUserName(device), 'x', 32);
  EXPECT_TRUE(shell::IsPhoneOfCurrentUser());
  // The shared state points at locals of this test and would dangle once it returns.
  shell::State().currentDevice = nullptr;
  shell::State().currentUser = nullptr;
}

}  // namespace
