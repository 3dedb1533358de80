// Relating the connected phone to the logged-in user, and letting it go.
#include <cstring>
#include <string>
#include <vector>

#include "shell/users/RelateDlg.h"
#include "shell/users/tests/users_fixture.h"

namespace {

using namespace userstest;

enum : int { kPhone = 1017, kRelate = 1024, kUnrelate = 1025 };

constexpr char kConnectedImei[] = "356938035643809";

_MEC_DEVICE_INFO Detected(const char* name, const char* imei, const char* relatedUser = "") {
  _MEC_DEVICE_INFO device{};
  device.uSize = sizeof device;
  std::strcpy(device.szDeviceName, name);
  std::strcpy(device.szDeviceId, imei);
  std::strcpy(reinterpret_cast<char*>(&device) + 200, relatedUser);
  return device;
}

class RelateTest : public UsersTest {
 protected:
  void SetUp() override {
    for (const char* name : {"alice", "bob"}) ASSERT_EQ(AddUser(name, "pass12", MEC_USER_TYPE_COMMON), 0);
    relate_.SetUserName("bob");
  }
  void Show(const std::function<void(HWND)>& drive) { Run(relate_, Text(u"MAIN_MUSER_TITLE_RELATE"), drive); }
  int Hold(const char* user, const char* imei, const char* name) {
    _MEC_IMEI_INFO phone{};
    std::strcpy(phone.IMEI, imei);
    return Accounts().RelateDevice(&phone, name, 1, user);
  }
  std::u16string Marked(const char16_t* name, const char16_t* dash) {
    return std::u16string(name) + dash + Text(u"MAIN_MUSER_TEMPDEVICE");
  }
  std::vector<std::string> PhonesOf(const char* user) {
    std::vector<std::string> out;
    _MEC_IMEI_INFO phone{};
    for (int rc = Accounts().FirstDevice(user, &phone); rc == 0; rc = Accounts().NextDevice(&phone))
      out.push_back(std::string(phone.IMEI) + "/" + phone.deviceName);
    return out;
  }
  static bool Zeroed(const _MEC_IMEI_INFO& record) {
    const _MEC_IMEI_INFO zero{};
    return std::memcmp(&record, &zero, sizeof zero) == 0;
  }

  UIRelate relate_;
};

TEST_F(RelateTest, AConnectedFreePhoneIsRelatedAndLetGo) {
  relate_.m_strDeviceName = u"serial-1";
  relate_.m_DeviceList = {Detected("serial-1", kConnectedImei)};
  Show([&](HWND dlg) {
    EXPECT_EQ(Entries(dlg, kPhone), std::vector<std::u16string>{Marked(u"serial-1", u"\u2014")});
    EXPECT_EQ(ControlText(dlg, kPhone), Marked(u"serial-1", u"\u2014"));
    EXPECT_TRUE(Enabled(dlg, kRelate));
    EXPECT_FALSE(Enabled(dlg, kUnrelate));
    // OK right away: no choice was made.
    EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_OPERCHOOSE"));
    vt::ClickButton(dlg, kRelate);
    EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_RELATESUCC"));
  });
  EXPECT_STREQ(relate_.m_Result.IMEI, kConnectedImei);
  EXPECT_STREQ(relate_.m_Result.userName, "bob");
  EXPECT_STREQ(relate_.m_Result.deviceName, "serial-1");
  EXPECT_EQ(PhonesOf("bob"), std::vector<std::string>{std::string(kConnectedImei) + "/serial-1"});

  // The main window marks its phone as bob's; the next showing offers to let it go.
  relate_.m_DeviceList = {Detected("serial-1", kConnectedImei, "bob")};
  Show([&](HWND dlg) {
    EXPECT_TRUE(Zeroed(relate_.m_Result));
    EXPECT_EQ(Entries(dlg, kPhone), std::vector<std::u16string>{Marked(u"serial-1", u"\u2014")});
    EXPECT_FALSE(Enabled(dlg, kRelate));
    EXPECT_TRUE(Enabled(dlg, kUnrelate));
    vt::ClickButton(dlg, kUnrelate);
    EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_RELATECANCEL"));
  });
  EXPECT_STREQ(relate_.m_Result.IMEI, kConnectedImei);
  EXPECT_STREQ(relate_.m_Result.userName, "");
  EXPECT_EQ(PhonesOf("bob"), std::vector<std::string>{});
}

TEST_F(RelateTest, AChoiceOfAnEarlierShowingDoesNotCount) {
  relate_.m_strDeviceName = u"serial-1";
  relate_.m_DeviceList = {Detected("serial-1", kConnectedImei)};
  Show([&](HWND dlg) {
    vt::ClickButton(dlg, kRelate);
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_TRUE(Zeroed(relate_.m_Result));
  Show([&](HWND dlg) {
    EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_OPERCHOOSE"));
    vt::ClickButton(dlg, kClose);
  });
  EXPECT_TRUE(Zeroed(relate_.m_Result));
  EXPECT_EQ(PhonesOf("bob"), std::vector<std::string>{});
}

TEST_F(RelateTest, APhoneOfAnotherUserIsListedNowhere) {
  ASSERT_EQ(Hold("alice", kConnectedImei, "serial-1"), 0);
  ASSERT_EQ(Hold("bob", "490154203237518", "serial-2"), 0);
  relate_.m_strDeviceName = u"serial-1";
  relate_.m_DeviceList = {Detected("serial-1", kConnectedImei, "alice"), Detected("serial-3", "352099001761481")};
  Show([&](HWND dlg) {
    EXPECT_EQ(Entries(dlg, kPhone), (std::vector<std::u16string>{u"serial-3", u"serial-2"}));
    EXPECT_EQ(ControlText(dlg, kPhone), Marked(u"serial-1", u"-"));
    EXPECT_FALSE(Enabled(dlg, kRelate));
    EXPECT_FALSE(Enabled(dlg, kUnrelate));
    // Choosing an entry enables what fits it.
    ASSERT_TRUE(Choose(dlg, kPhone, u"serial-2"));
    EXPECT_FALSE(Enabled(dlg, kRelate));
    EXPECT_TRUE(Enabled(dlg, kUnrelate));
    ASSERT_TRUE(Choose(dlg, kPhone, u"serial-3"));
    EXPECT_TRUE(Enabled(dlg, kRelate));
    EXPECT_FALSE(Enabled(dlg, kUnrelate));
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_TRUE(Zeroed(relate_.m_Result));
}

TEST_F(RelateTest, NoPhoneAtAll) {
  Show([&](HWND dlg) {
    EXPECT_EQ(Entries(dlg, kPhone), std::vector<std::u16string>{});
    EXPECT_EQ(ControlText(dlg, kPhone), u"");
    EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_NODEVICE"));
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_TRUE(Zeroed(relate_.m_Result));
}

TEST_F(RelateTest, ARefusedRelationKeepsTheDialogOpenAndSaysSo) {
  // The phone list says the phone is free, but alice took it meanwhile.
  ASSERT_EQ(Hold("alice", kConnectedImei, "serial-1"), 0);
  relate_.m_strDeviceName = u"serial-1";
  relate_.m_DeviceList = {Detected("serial-1", kConnectedImei)};
  Show([&](HWND dlg) {
    vt::ClickButton(dlg, kRelate);
    EXPECT_EQ(NoticeOfClick(dlg, IDOK), Text(u"MAIN_MUSER_RELATEFAIL"));
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(Entries(dlg, kPhone).size(), 1u);
    vt::ClickButton(dlg, IDCANCEL);
  });
  EXPECT_TRUE(Zeroed(relate_.m_Result));
  EXPECT_EQ(PhonesOf("alice"), std::vector<std::string>{std::string(kConnectedImei) + "/serial-1"});
}

}  // namespace
