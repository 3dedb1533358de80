// The PC store's side of both services: no phone is needed.
#include <gtest/gtest.h>

#include <type_traits>

#include "device/services/sms/tests/sms_test_support.h"
#include "tools/testsupport/TestSupport.h"

using namespace sms_test;

namespace {

constexpr UINT kSentBox = 57284;

template <class Service>
class SmsPc : public ::testing::Test {
 protected:
  // Saves a message of `type` into `box` of the PC store.
  void Save(Service& sms, int type, UINT box, const std::u16string& text) {
    Record r;
    r->eLocation = MEC_LOCATION_PC;
    r->eType = type;
    r->eStatus = MEC_MSG_SENT;
    r->uBoxID = box;
    r.SetText(text);
    ASSERT_EQ(static_cast<CBI_Sms_Base&>(sms).SaveMessage(r.get()), MEC_ERROR_SUCCESS);
  }
  std::vector<int> TypesOnThePc(Service& sms) {
    std::vector<int> types;
    for (const Row& r : Rows(sms, MEC_LOCATION_PC)) types.push_back(r.type);
    return types;
  }

  velmar::test::ProgramFolder folder_{{"App.Config.ini"}};
};

using Services = ::testing::Types<CBI_Sms_Base, CBI_Sms_Diag_Base>;
TYPED_TEST_SUITE(SmsPc, Services);

}  // namespace

// Deleting the SMS of a box leaves its MMS, on either service; 0xffffffff
// stands for every box.
TYPED_TEST(SmsPc, DeletingABoxsSmsLeavesItsMms) {
  TypeParam sms;
  CBI_Sms_Base& base = sms;
  this->Save(sms, MEC_MSG_SMS, kSentBox, u"sms");
  this->Save(sms, MEC_MSG_MMS, kSentBox, u"mms");
  this->Save(sms, MEC_MSG_SMS, 57283, u"draft");
  ASSERT_EQ(base.DeleteAllMessages(kSentBox, MEC_LOCATION_PC, MEC_MSG_SMS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(this->TypesOnThePc(sms), (std::vector<int>{MEC_MSG_MMS, MEC_MSG_SMS}));
  ASSERT_EQ(base.DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_PC, MEC_MSG_SMS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(this->TypesOnThePc(sms), std::vector<int>{MEC_MSG_MMS});
  ASSERT_EQ(base.DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_PC, MEC_MSG_TYPE_ALL), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(this->TypesOnThePc(sms).empty());
}

TYPED_TEST(SmsPc, PcOperationsReachTheStore) {
  TypeParam sms;
  CBI_Sms_Base& base = sms;
  this->Save(sms, MEC_MSG_SMS, kSentBox, u"one");
  this->Save(sms, MEC_MSG_SMS, kSentBox, u"two");
  EXPECT_EQ(base.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PC,
                                 MEC_MSG_NUM_MESSAGES),
            2);
  ASSERT_EQ(base.SetMessageStatus(MEC_MSG_SMS, kSentBox, 1, 0, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  ASSERT_EQ(base.DeleteMessage(MEC_MSG_SMS, kSentBox, 2, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  auto rows = Rows(sms, MEC_LOCATION_PC);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, MEC_MSG_RECEIVED_UNREAD);
  EXPECT_EQ(rows[0].text, "one");

  // An MMS's fetched content goes to the PC row whatever the record's location says.
  Record r;
  r->eLocation = MEC_LOCATION_PC;
  r->uIndex = 1;
  r->eType = MEC_MSG_SMS;
  r->eStatus = MEC_MSG_SENT;
  r->uBoxID = kSentBox;
  r.SetText(u"changed");
  ASSERT_EQ(base.SetMMSContent(r.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(sms, MEC_LOCATION_PC)[0].text, "changed");

  _MEC_MSG_BOX box{};
  box.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(base.SaveMessageBox(&box), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.DeleteMessageBox(1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  // The suite's service gives the PC store its standard folders to file into.
  if constexpr (std::is_same_v<TypeParam, CBI_Sms_Diag_Base>) {
    EXPECT_EQ(base.GetFirstMessageBox(&box), MEC_ERROR_SUCCESS);
    EXPECT_EQ(box.uBoxID, 57281u);
  } else {
    EXPECT_EQ(base.GetFirstMessageBox(&box), MEC_ERROR_NO_MORE_RECORDS);
  }
}

// Without a phone every phone or SIM operation is 5 and counts are 0.
TEST(SmsPcOnly, PhoneLocationsAreNotSupported) {
  velmar::test::ProgramFolder folder({"App.Config.ini"});
  CBI_Sms_Base sms;
  Record r;
  for (_MEC_LOCATION l : {MEC_LOCATION_SIM, MEC_LOCATION_PHONE, MEC_LOCATION_SIM2}) {
    r->eLocation = l;
    EXPECT_EQ(sms.LoadMessages(l), MEC_ERROR_NOT_SUPPORTED) << l;
    EXPECT_EQ(sms.GetFirstMessage(r.get()), MEC_ERROR_NOT_SUPPORTED) << l;
    EXPECT_EQ(sms.SendMessageS(r.get()), MEC_ERROR_NOT_SUPPORTED) << l;
    EXPECT_EQ(sms.SaveMessage(r.get()), MEC_ERROR_NOT_SUPPORTED) << l;
    EXPECT_EQ(sms.DeleteAllMessages(1, l, MEC_MSG_TYPE_ALL), MEC_ERROR_NOT_SUPPORTED) << l;
    EXPECT_EQ(sms.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, l, MEC_MSG_NUM_MESSAGES),
              0)
        << l;
  }
  EXPECT_EQ(sms.GetMMSContent(r.get()), MEC_ERROR_SUCCESS);
}

// A message copied, moved or restored into the PC store keeps its own time
// on either service, in the record and in the store; only one without a
// time (written on the PC just now) gets the present one.
TEST(SmsPcOnly, SavingToThePcKeepsTheMessagesOwnTime) {
  velmar::test::ProgramFolder folder({"App.Config.ini"});
  CBI_Sms_Diag_Base diag;
  CBI_Sms_Base base;
  for (CBI_Sms_Base* sms : {static_cast<CBI_Sms_Base*>(&diag), &base}) {
    Record r;
    r->eLocation = MEC_LOCATION_PC;
    r->eType = MEC_MSG_SMS;
    r->eStatus = MEC_MSG_RECEIVED_READ;
    r->time = _MEC_DATE_TIME{2012, 3, 4, 5, 6, 7, 0, 0, 0};
    ASSERT_EQ(sms->SaveMessage(r.get()), MEC_ERROR_SUCCESS);
    EXPECT_EQ(r->time.uYear, 2012);
    EXPECT_EQ(r->time.uSecond, 7);
  }
  const std::vector<Row> rows = Rows(diag, MEC_LOCATION_PC);
  ASSERT_EQ(rows.size(), 2u);
  for (const Row& row : rows) {
    EXPECT_EQ(row.time.uYear, 2012);
    EXPECT_EQ(row.time.uMonth, 3);
    EXPECT_EQ(row.time.uDay, 4);
    EXPECT_EQ(row.time.uHour, 5);
    EXPECT_EQ(row.time.uMinute, 6);
    EXPECT_EQ(row.time.uSecond, 7);
  }

  Record fresh;
  fresh->eLocation = MEC_LOCATION_PC;
  fresh->eType = MEC_MSG_SMS;
  fresh->eStatus = MEC_MSG_DRAFT;
  _MEC_DATE_TIME before{};
  diag.GetCurTime(&before);
  ASSERT_EQ(diag.SaveMessage(fresh.get()), MEC_ERROR_SUCCESS);
  EXPECT_GE(fresh->time.uYear, before.uYear);
  EXPECT_GE(fresh->time.uMonth, 1);
  EXPECT_EQ(Rows(diag, MEC_LOCATION_PC).back().time.uYear, fresh->time.uYear);
}

// Parts of a text, as the messages window counts them: 160 7-bit units in
// one message and 153 per part beyond; otherwise 70 16-bit characters and
// 67 per part.
TEST(SmsParts, CountedAsTheMessagesWindowCounts) {
  velmar::test::ProgramFolder folder({"App.Config.ini"});
  auto repeat = [](const std::u16string& s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::u16string text;
    unsigned parts;
  };
  const Case cases[] = {
      {u"", 1},
      {repeat(u"a", 160), 1},
      {repeat(u"a", 161), 2},
      {repeat(u"a", 306), 2},
      {repeat(u"a", 307), 3},
      {repeat(u"a", 159) + u"\u20ac", 2},  // the euro sign takes two units
      {repeat(u"\u6c49", 70), 1},
      {repeat(u"\u6c49", 71), 2},
      {repeat(u"\u6c49", 105), 2},
      {repeat(u"\u6c49", 134), 2},
      {repeat(u"\u6c49", 135), 3},
      {repeat(u"\U0001F600", 35), 1},  // two 16-bit units each
      {repeat(u"\U0001F600", 36), 2},
      {repeat(u"a", 160) + u"\u00e7", 3},  // one character outside the alphabet: 161 UCS-2 characters
  };
  for (const Case& c : cases) EXPECT_EQ(CBI_Sms_Diag_Base::GetConcatSmsCount(c.text.c_str()), c.parts) << c.text.size();
  EXPECT_EQ(CBI_Sms_Diag_Base::GetConcatSmsCount(nullptr), 0u);

  // The limits come from the settings at every count; one that is not
  // positive takes its usual value.
  std::string config = folder.Read("App.Config.ini");
  folder.Write("App.Config.ini", "[UI_SMS_SECTION]\nUI_SMS_PUREASCII_MAX_NUM=100\nUI_SMS_JILIAN_PUREASCII_MAX_NUM=90\n"
                                 "UI_SMS_NO_PUREASCII_MAX_NUM=0\nUI_SMS_JILIAN_NO_PUREASCII_MAX_NUM=-3\n" + config);
  EXPECT_EQ(CBI_Sms_Diag_Base::GetConcatSmsCount(repeat(u"a", 101).c_str()), 2u);
  EXPECT_EQ(CBI_Sms_Diag_Base::GetConcatSmsCount(repeat(u"a", 181).c_str()), 3u);
  EXPECT_EQ(CBI_Sms_Diag_Base::GetConcatSmsCount(repeat(u"\u6c49", 70).c_str()), 1u);
  EXPECT_EQ(CBI_Sms_Diag_Base::GetConcatSmsCount(repeat(u"\u6c49", 71).c_str()), 2u);
}
