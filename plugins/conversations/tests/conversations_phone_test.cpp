// The conversations over the device facade, as the main program runs them:
// the simulated Android phone linked through the real adb client, the
// device layer started in this process, and the conversations' adapter
// binding the same facade by name. The fixture's messages are loaded,
// grouped and named after the PC's own contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <thread>

#include "device/protocol/Commands.h"
#include "device/services/facade/DeviceFacade.h"
#include "device/types/ContactEntry.h"
#include "platform/controls/paint.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/conversations/ConversationRows.h"
#include "plugins/conversations/ConversationsDevice.h"
#include "plugins/conversations/ConversationsLoad.h"
#include "plugins/conversations/ConversationsModel.h"
#include "plugins/conversations/DialoguePaneDlg.h"
#include "plugins/conversations/DialoguePaneNew.h"
#include "plugins/conversations/DialoguePaneSingle.h"
#include "plugins/conversations/SingleConversation.h"
#include "platform/controls/ctl_testing.h"
#include "plugins/conversations/tests/ConversationsFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"
#include "device/protocol/RecordWire.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/ResManager.h"

using namespace conversations;
using namespace conversations::test;

namespace {

// A contact of the PC store, "family;given" with one mobile number.
void SavePcContact(const char* name, const char* number) {
  PbkEntryHolder contact(MEC_LOCATION_PC);
  ASSERT_TRUE(contact.Append(PBK_KIND_N, 0, name));
  ASSERT_TRUE(contact.Append(PBK_KIND_TEL, PBK_TYPE_CELL, number));
  ASSERT_EQ(MEC_NewContact(&contact.entry), MEC_ERROR_SUCCESS);
}

// The phone's contacts loaded (into the PC store beside the PC's own, and
// the device layer's list the picker reads), and the PC's own contacts of
// two of its numbers: the names looked up, each other than the phone's
// ("Lin;Wei" and "Schmidt;Anna" there).
void LoadContacts() {
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_PHONE, nullptr), MEC_ERROR_SUCCESS);
  SavePcContact("Lin ☕;Wei", "+8613800138000");
  SavePcContact("Schmidt-Größ ☕;Änne", "+4930123456");
}

// The device layer of this process started on the simulated phone as the
// main program starts it, and the contacts loaded; the windows' adapters
// bind the facade and the card formats by name.
void StartWithThePhone(phonelink::AndroidPhoneLink& link) {
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  for (const char* library : {"DeviceFacade.so", "CardFormats.so"})
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / library, link.Folder().path() / library);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  SetIniFileName(u"\\App.Config.ini");
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  LoadContacts();
}

}  // namespace

TEST(ConversationsWithThePhone, TheFixturesMessagesGroupByNumberAndNameTheirContact) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  // The adapter loads the facade by name: the library this process runs.
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  SetIniFileName(u"\\App.Config.ini");
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  // A message of a number only the phone's contacts hold ("Ito;Ken"), and
  // the SIM's contacts loaded too ("Mobile Service" for 10086).
  phonesim::SimMessage ito;
  ito.memory = recwire::kMemoryPhone;
  ito.box = 15;
  ito.index = 6;
  ito.status = 1;
  ito.address = "+819012345678";
  ito.data = "Landed in Tokyo.";
  const uint16_t time[6] = {2012, 3, 1, 8, 0, 0};
  std::copy(std::begin(time), std::end(time), ito.time);
  link.Phone().Messages().Add(ito);
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  LoadContacts();
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_SIM, nullptr), MEC_ERROR_SUCCESS);
  if (HasFatalFailure()) return;

  {
    ConversationsLoad job;
    ConversationsLoad::Result loaded = job.ReloadMessageCache(true);
    EXPECT_TRUE(loaded.phoneLoaded);
    ConversationsModel model;
    model.Build(std::move(loaded.cache));
    const CResManager texts;
    const std::vector<RowTexts> rows = model.Rows(RowStyle::FromTexts(texts), Today());
    std::vector<std::string> heads;
    for (const RowTexts& r : rows) heads.push_back(Utf8(r.column0));
    // The two messages of +8613800138000 and the one of 13800138000 are one
    // conversation, newest first, named after the PC's contact (the phone
    // names it otherwise); the phone's and the SIM's copies name the numbers
    // only they hold; "ab'c--" has no contact and no error.
    EXPECT_EQ(heads, (std::vector<std::string>{"Wei Lin ☕<+8613800138000>(3)\r\nYes, see you there.",
                                               " <ab'c-->(1)\r\nYour parcel is on its way.",
                                               "Ken Ito<+819012345678>(1)\r\nLanded in Tokyo.",
                                               "Mobile Service <10086>(1)\r\nYour balance is 12.50."}));

    // The list as the conversation window shows it, kept for the eye.
    ListHost<CMultiLineListCtrl> host;
    ASSERT_TRUE(host.Create(kListHostTemplate, nullptr));
    host.m_list.SetRowHeight(30);
    FillConversationRows(host.m_list, rows);
    EXPECT_EQ(host.m_list.GetItemCount(), 8);
    host.m_list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const std::string png = (velmar::test::BuildTestDir() / "conversation-rows.png").string();
    EXPECT_TRUE(velmar::RenderWindowToPng(host.GetSafeHwnd(), png));
  }
  MEC_Shutdown();
}

// A message sent from the PC on SIM 1 leaves two copies: the PC's stamped by
// the PC's clock, the phone's sent box's by the phone's, here 4 min ahead or
// behind. The PC's copy keeps the phone's stamp of the send, and the message
// is one in its conversation, with the distance the link measures as it is
// made or without it. A phone that keeps silent about its clock links all
// the same, the distance unknown.
TEST(ConversationsWithThePhone, AMessageSentFromThePcIsOneWhateverThePhonesClock) {
  for (const int ahead : {240, -240}) {
    SCOPED_TRACE(ahead);
    phonelink::AndroidPhoneLink link;
    link.Phone().SetClockAhead(ahead);
    StartWithThePhone(link);
    if (HasFatalFailure()) return;
    int measured = 0;
    ASSERT_EQ(phonelink::AwaitPhoneClock(MEC_GetPhoneClockOffset, &measured), MEC_ERROR_SUCCESS);
    EXPECT_NEAR(measured, ahead, 2);

    const std::u16string text = ahead > 0 ? u"Running late" : u"Running early";
    OutgoingSms sms(u"+4930123456", text, 1);
    sms.record.eLocation = MEC_LOCATION_PC;
    ASSERT_EQ(Device().SendSms(sms.record), MEC_ERROR_SUCCESS);
    ConversationsLoad job;
    ConversationsLoad::Result loaded = job.ReloadMessageCache(true);
    ASSERT_TRUE(loaded.phoneClockAhead);
    EXPECT_EQ(*loaded.phoneClockAhead, measured);
    ConversationsModel model;
    model.Build(loaded.cache, loaded.phoneClockAhead);
    std::vector<size_t> copies;
    for (size_t i = 0; i < model.Cache().size(); ++i)
      if (model.Cache()[i].text == text) copies.push_back(i);
    ASSERT_EQ(copies.size(), 2u);
    auto shown = [&] { return std::count_if(copies.begin(), copies.end(), [&](size_t i) { return !model.IsCopy(i); }); };
    const ChatMessage& a = model.Cache()[copies[0]];
    const ChatMessage& b = model.Cache()[copies[1]];
    ASSERT_NE(a.location, b.location);
    const ChatMessage& onPhone = a.location == MEC_LOCATION_PHONE ? a : b;
    const ChatMessage& onPc = a.location == MEC_LOCATION_PC ? a : b;
    // The phone's stamp is its clock's at the send, the PC's its own once
    // the phone answered.
    EXPECT_NEAR(SecondsOf(onPhone.time) - SecondsOf(onPc.time), ahead, 30);
    ASSERT_TRUE(onPc.phoneTime);
    EXPECT_EQ(SecondsOf(*onPc.phoneTime), SecondsOf(onPhone.time));
    EXPECT_EQ(shown(), 1);
    model.Build(loaded.cache);
    EXPECT_EQ(shown(), 1) << "without the distance";
    MEC_Shutdown();
  }
  {
    phonelink::AndroidPhoneLink link;
    link.Phone().Silence(BK_CMD_CLOCK_QUERY);
    StartWithThePhone(link);
    if (HasFatalFailure()) return;
    int measured = 0;
    EXPECT_EQ(phonelink::AwaitPhoneClock(MEC_GetPhoneClockOffset, &measured), MEC_ERROR_NOT_SUPPORTED);
    ConversationsLoad job;
    EXPECT_FALSE(job.ReloadMessageCache(false).phoneClockAhead);
    MEC_Shutdown();
  }
}

namespace {

// How many messages the conversation of `number` counts once the list
// window's load has read the phone again; 0 without such a conversation.
int CountOf(const std::u16string& number) {
  ConversationsLoad job;
  ConversationsLoad::Result loaded = job.ReloadMessageCache(true);
  ConversationsModel model;
  model.Build(loaded.cache, loaded.phoneClockAhead);
  for (const auto& c : model.Conversations())
    if (SameNumber(c.head.PeerKey(), number)) return c.count;
  return 0;
}

// Three texts sent from the PC on SIM 1 to `number`, each kept on the PC
// and in the phone's sent box, and two texts from it come in on the phone.
void ThreeSentTwoReceived(phonelink::AndroidPhoneLink& link, const std::u16string& number) {
  for (const char16_t* text : {u"On my way", u"Ten minutes", u"Here"}) {
    OutgoingSms sms(number, text, 1);
    sms.record.eLocation = MEC_LOCATION_PC;
    ASSERT_EQ(Device().SendSms(sms.record), MEC_ERROR_SUCCESS);
  }
  for (const char* text : {"Fine", "See you"})
    link.Phone().Messages().Receive(6, velmar::Utf16ToUtf8(number), text);
}

// The device layer started again on the linked phone, its clock measured.
void Relink(const _MEC_DEVICE_INFO& record) {
  _MEC_DEVICE_INFO phone = record;
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  int ahead = 0;
  phonelink::AwaitPhoneClock(MEC_GetPhoneClockOffset, &ahead);
}

}  // namespace

// Messages sent from the PC are shown once in their conversation whatever
// the clocks did between the send and the look: the PC's copy of each send
// keeps the phone's own stamp of it, which the phone's copy carries. Three
// sends and two received texts with the phone's clock a minute ahead, the
// phone then linked again with its clock a minute behind, four minutes
// ahead and a day behind; three more with the clock moved a minute while
// connected; three with the clock a year ahead, then the device layer shut
// down and started anew (the program restarted) with the clock right; three
// after the PC's own time zone moved an hour while connected. Each
// conversation counts its five messages every time (the distance measured
// at the link's start put each phone copy beside its PC copy: 7 and 8).
// With the clock query answered 1.4 s late (the distance a second short),
// three alike texts sent 6 s apart are three messages.
TEST(ConversationsWithThePhone, SentMessagesAreOneWhateverTheClocksDidSince) {
  // The process's zone taken up again once the test has put TZ back.
  struct ZoneAgain {
    ~ZoneAgain() { tzset(); }
  } again;
  velmar::test::ScopedEnv zone("TZ", "UTC0");
  tzset();
  phonelink::AndroidPhoneLink link;
  link.Phone().SetClockAhead(60);
  StartWithThePhone(link);
  if (HasFatalFailure()) return;
  const _MEC_DEVICE_INFO record = link.DeviceInfo();
  int ahead = 0;
  ASSERT_EQ(phonelink::AwaitPhoneClock(MEC_GetPhoneClockOffset, &ahead), MEC_ERROR_SUCCESS);

  const std::u16string moved = u"+4930100001", whileLinked = u"+4930100002", restarted = u"+4930100003",
                       zoned = u"+4930100004";
  ThreeSentTwoReceived(link, moved);
  EXPECT_EQ(CountOf(moved), 5);
  for (const int64_t clock : {-60, 240, -86400}) {
    SCOPED_TRACE(clock);
    link.Phone().SetClockAhead(clock);
    Relink(record);
    EXPECT_EQ(CountOf(moved), 5);
  }

  link.Phone().SetClockAhead(0);
  Relink(record);
  link.Phone().SetClockAhead(60);
  ThreeSentTwoReceived(link, whileLinked);
  EXPECT_EQ(CountOf(whileLinked), 5);

  link.Phone().SetClockAhead(365LL * 86400);
  Relink(record);
  ThreeSentTwoReceived(link, restarted);
  MEC_Shutdown();
  link.Phone().SetClockAhead(0);
  Relink(record);
  EXPECT_EQ(CountOf(restarted), 5);

  // The PC's zone an hour east; the phone's own clock goes on as it was.
  {
    velmar::test::ScopedEnv east("TZ", "UTC-1");
    tzset();
    link.Phone().SetClockAhead(-3600);
    ThreeSentTwoReceived(link, zoned);
    EXPECT_EQ(CountOf(zoned), 5);
    for (const std::u16string& number : {moved, whileLinked, restarted}) EXPECT_EQ(CountOf(number), 5);
  }
  tzset();

  link.Phone().SetClockAhead(0);
  link.Phone().SetReplyDelay(BK_CMD_CLOCK_QUERY, 1400);
  Relink(record);
  const std::u16string alike = u"+4930100005";
  for (int i = 0; i < 3; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(6));
    OutgoingSms sms(alike, u"Call me", 1);
    sms.record.eLocation = MEC_LOCATION_PC;
    ASSERT_EQ(Device().SendSms(sms.record), MEC_ERROR_SUCCESS);
  }
  EXPECT_EQ(CountOf(alike), 3);
  MEC_Shutdown();
}

// The reply as the user writes it: the conversation opened from the list
// window, a text typed and sent on SIM 1 through the device layer to the
// simulated phone, which sends it and keeps a copy; the window shows it first.
TEST(ConversationsWithThePhone, AReplyOnSim1ReachesThePhoneAndTheConversation) {
  namespace vt = velmar::testing;
  phonelink::AndroidPhoneLink link;
  StartWithThePhone(link);
  if (HasFatalFailure()) return;
  {
    ConversationsLoad job;
    job.ReloadMessageCache(true);  // the phone mirrored, as the list window's load does
  }
  {
    CDialoguePaneDlg list;
    ASSERT_TRUE(list.CreateHidden());
    SendMessageW(list.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(list.GetSafeHwnd(), kMsgSmsLoaded, 0, 0);
    SendMessageW(list.GetSafeHwnd(), kMsgActivate, 1, 0);
    int head = -1;
    for (int row = 0; row < list.List().GetItemCount(); row += 2) {
      if (Utf8(list.List().GetItemText(row, 0)).rfind("Wei Lin ☕<+8613800138000>", 0) == 0) head = row;
    }
    ASSERT_GE(head, 0);
    ASSERT_TRUE(vt::ClickListItem(list.List().GetSafeHwnd(), head));

    const std::u16string reply = u"See you at six";
    bool driven = false;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Conversation", IDOK, u"", [&](HWND w) {
                      auto* single = static_cast<CDialoguePaneSingle*>(CWnd::FromHandlePermanent(w));
                      ASSERT_NE(single, nullptr);
                      driven = true;
                      EXPECT_EQ(single->m_messages.size(), 3u);
                      ASSERT_TRUE(vt::TypeText(single->m_edCompose.GetSafeHwnd(), reply));
                      ASSERT_TRUE(vt::ClickButton(w, kIdSingleSend));
                      ASSERT_TRUE(vt::WaitUntil([&] { return single->m_nSending == 0; }, 60000));
                      ASSERT_EQ(single->m_messages.size(), 4u);
                      EXPECT_EQ(single->m_messages[0].text, reply);
                      EXPECT_EQ(single->m_messages[0].status, MEC_MSG_SENT);
                      EXPECT_EQ(Utf8(single->m_stCount.m_strText), "The message was sent.");
                      const std::string png = (velmar::test::BuildTestDir() / "conversation-single.png").string();
                      EXPECT_TRUE(velmar::RenderWindowToPng(w, png));
                      vt::ClickButton(w, kIdSingleClose);
                    }});
    SendMessageW(list.GetSafeHwnd(), kMsgOpenConversation, 0, 0);
    EXPECT_TRUE(driven);

    // Sent on the first SIM; the phone keeps a copy in its sent box.
    const std::vector<phonesim::SentMessage> sent = link.Phone().Messages().Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].memory, 5u);
    EXPECT_EQ(sent[0].address, "+8613800138000");
    EXPECT_EQ(sent[0].data, "See you at six");
    bool kept = false;
    for (const phonesim::SimMessage& m : link.Phone().Messages().Messages(6)) kept |= m.data == "See you at six" && m.status == 2;
    EXPECT_TRUE(kept);
    // The list window shows the reply as the conversation's newest message.
    EXPECT_EQ(Utf8(list.List().GetItemText(0, 0)), "Wei Lin ☕<+8613800138000>(4)\r\nSee you at six");
  }
  MEC_Shutdown();
}

// A new conversation as the user starts one: two of the phone's contacts
// picked in the picker (the device layer holds them once the contacts are
// loaded), a text typed and sent to both through the device layer to the
// simulated phone, with the progress box of the suite's notice boxes.
TEST(ConversationsWithThePhone, ANewConversationToTwoPickedContactsReachesThePhone) {
  namespace vt = velmar::testing;
  phonelink::AndroidPhoneLink link;
  StartWithThePhone(link);
  if (HasFatalFailure()) return;
  {
    CDialoguePaneDlg list;
    ASSERT_TRUE(list.CreateHidden());
    SendMessageW(list.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(list.GetSafeHwnd(), kMsgSmsLoaded, 0, 0);
    SendMessageW(list.GetSafeHwnd(), kMsgActivate, 1, 0);

    bool driven = false;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"New conversation", IDCANCEL, u"", [&](HWND w) {
                      auto* d = static_cast<CDialoguePaneNewDlg*>(CWnd::FromHandlePermanent(w));
                      ASSERT_NE(d, nullptr);
                      driven = true;
                      ASSERT_TRUE(vt::ClickButton(w, kIdNewContacts));
                      ASSERT_TRUE(vt::ChooseComboItem(d->m_cbLocation.GetSafeHwnd(), 1));  // the phone
                      CListCtrl& rows = d->m_lstContacts;
                      int ticked = 0;
                      for (int i = 0; i < rows.GetItemCount(); ++i) {
                        const std::string name = Utf8(rows.GetItemText(i, 0));
                        if (name == "Wei Lin" || name == "Anna Schmidt") {
                          ASSERT_TRUE(vt::ClickListCheckBox(rows.GetSafeHwnd(), i));
                          ++ticked;
                        }
                      }
                      ASSERT_EQ(ticked, 2);
                      ASSERT_TRUE(vt::ClickButton(w, kIdNewPickerOk));
                      // Named after the PC's contacts, as every window names
                      // them, though picked among the phone's.
                      CString receivers;
                      d->m_edReceivers.GetWindowText(receivers);
                      EXPECT_EQ(Utf8(receivers), "<Wei Lin ☕>+8613800138000;<Änne Schmidt-Größ ☕>+4930123456;");
                      ASSERT_TRUE(vt::TypeText(d->m_edCompose.GetSafeHwnd(), u"Meet at noon"));
                      const std::string png = (velmar::test::BuildTestDir() / "conversation-new.png").string();
                      EXPECT_TRUE(velmar::RenderWindowToPng(w, png));
                      ASSERT_TRUE(vt::ClickButton(w, kIdNewSend));
                      ASSERT_TRUE(vt::WaitUntil([&] { return d->m_nSending == 0; }, 60000));
                      vt::ClickButton(w, kIdNewClose);
                    }});
    ASSERT_TRUE(vt::ClickButton(list.GetSafeHwnd(), kIdNew));
    EXPECT_TRUE(driven);

    std::vector<std::string> to;
    for (const phonesim::SentMessage& m : link.Phone().Messages().Sent()) {
      EXPECT_EQ(m.data, "Meet at noon");
      to.push_back(m.address);
    }
    EXPECT_EQ(to, (std::vector<std::string>{"+8613800138000", "+4930123456"}));
  }
  MEC_Shutdown();
}
