// The device object: its classes by device type, the link's start and loss
// against the simulated phone (over adb and over a pseudo-terminal), resets,
// and the PC side of the domain objects reaching the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/protocol/Commands.h"
#include "device/protocol/DiagWire.h"
#include "device/services/core/CBI_Base.h"
#include "device/services/contacts/ContactLists.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/types/CardFormats.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::ProgramFolder;

_MEC_DEVICE_INFO Record(const std::string& port, int type, int commandSet = 0, const std::string& model = "QA8_V100") {
  _MEC_DEVICE_INFO d{};
  d.uSize = sizeof d;
  std::strncpy(d.szPort, port.c_str(), sizeof d.szPort - 1);
  std::memcpy(d.szDeviceModel, model.data(), std::min(model.size(), sizeof d.szDeviceModel));
  d.nDeviceType = type;
  d.nCmdVersion = commandSet;
  return d;
}

// ---- classes by device type

struct ClassRow {
  int type;
  const char* init;
  const char* sms;
  const char* pb;
  const char* mon;
  const char* file;
  const char* set;
  const char* bookmark;
  const char* calllog;
  const char* email;
};

TEST(DomainClasses, ChosenByDeviceType) {
  ProgramFolder folder({"App.Config.ini"});
  const ClassRow rows[] = {
      {1, "CBI_Init_Diag_Base", "CBI_Sms_Diag_Base", "CBI_Pb_Base", "CBI_Mon_Diag_Base", "CBI_File_Diag_T62L",
       "CBI_Set_Diag_Base", "CBI_BookMark_Base", "CBI_CallLog_Base", "CBI_EMail_Base"},
      {2, "CBI_Init_Base", "CBI_Sms_Base", "CBI_Pb_Base", "CBI_Mon_Base", "CBI_File_Diag_Base", "CBI_Set_Base",
       "CBI_BookMark_Base", "CBI_CallLog_Base", "CBI_EMail_Base"},
      {3, "CBI_Init_Diag_Base", "CBI_Sms_Base", "CBI_Pb_Base", "CBI_Mon_Base", "CBI_File_Diag_Base", "CBI_Set_Base",
       "CBI_BookMark_Base", "CBI_CallLog_Base", "CBI_EMail_Base"},
      {4, "CBI_Init_Diag_Base", "CBI_Sms_Base", "CBI_Pb_Base", "CBI_Mon_Base", "CBI_File_Diag_Base", "CBI_Set_Base",
       "CBI_BookMark_Base", "CBI_CallLog_Base", "CBI_EMail_Base"},
      {5, "CBI_Init_Diag_Base", "CBI_Sms_Diag_Base", "CBI_Pb_Droid_Diag", "CBI_Mon_Diag_Base", "CBI_File_Diag_T62L",
       "CBI_Set_Diag_Base", "CBI_BookMark_Diag_Base", "CBI_CallLog_Diag_Base", "CBI_EMail_Droid_Diag"},
      {7, "CBI_Init_Base", "CBI_Sms_Base", "CBI_Pb_Base", "CBI_Mon_Base", "CBI_File_Diag_Base", "CBI_Set_Base",
       "CBI_BookMark_Base", "CBI_CallLog_Base", "CBI_EMail_Base"},
  };
  for (const ClassRow& r : rows) {
    SCOPED_TRACE("device type " + std::to_string(r.type));
    _MEC_DEVICE_INFO d = Record("ADB", r.type);
    CBI_Base base(0, &d, MEC_CONNECT_USB);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_STARTUP), r.init);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_MESSAGE), r.sms);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_CONTACT), r.pb);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_MONITOR), r.mon);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_CALENDAR), "CBI_Calendar_Diag_Base");
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_FILE), r.file);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_SETTINGS), r.set);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_BOOKMARK), r.bookmark);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_CALLLOG), r.calllog);
    EXPECT_EQ(base.DomainClassName(BI_DOMAIN_EMAIL), r.email);
    EXPECT_EQ(base.GetMeState(), MEC_ME_STATE_NOT_STARTED);
  }
}

TEST(DomainClasses, ResetTakesTheNewRecord) {
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO t62 = Record("/dev/ttyACM0", 1, 1, "WCDMA_T62_V100");
  CBI_Base base(0, &t62, MEC_CONNECT_USB);
  EXPECT_STREQ(base.GetszPort(), "/dev/ttyACM0");
  EXPECT_STREQ(base.GetMeType(), "WCDMA_T62_V100");
  EXPECT_EQ(base.GetCmdVersion(), 1);

  // A model text of all 40 bytes, unterminated in the record, is taken whole.
  _MEC_DEVICE_INFO android = Record("ADB", 5);
  std::memset(android.szDeviceModel, 'M', sizeof android.szDeviceModel);
  EXPECT_EQ(base.ResetBIModules(0, &android, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base.DomainClassName(BI_DOMAIN_CONTACT), "CBI_Pb_Droid_Diag");
  EXPECT_EQ(base.DomainClassName(BI_DOMAIN_FILE), "CBI_File_Diag_T62L");
  EXPECT_EQ(std::string(base.GetMeType()), std::string(40, 'M'));
  EXPECT_STREQ(base.GetszPort(), "ADB");

  // A Bluetooth record's address: the port field's first 8 bytes, low word first.
  _MEC_DEVICE_INFO bt = Record("", 5);
  const uint32_t words[2] = {0x44332211, 0x00006655};
  std::memcpy(bt.szPort, words, sizeof words);
  base.ResetBIModules(0, &bt, MEC_CONNECT_BLUETOOTH);
  EXPECT_EQ(base.GetLinkAddress(), 0x0000665544332211ull);
  EXPECT_EQ(base.Startup(), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.GetMeState(), MEC_ME_STATE_DISCONNECTED);
}

// ---- start-up and the link's loss

// The two link-state callbacks, counted.
struct StateCalls {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> caller, layer;
};
StateCalls* g_calls = nullptr;

void OnCallerState(_MEC_ME_STATE state, _MEC_STATE_REASON reason) {
  std::lock_guard<std::mutex> g(g_calls->lock);
  g_calls->caller.emplace_back(state, reason);
  g_calls->changed.notify_all();
}
void OnLayerState(_MEC_ME_STATE state, _MEC_STATE_REASON reason) {
  std::lock_guard<std::mutex> g(g_calls->lock);
  g_calls->layer.emplace_back(state, reason);
  g_calls->changed.notify_all();
}

class LinkLoss : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls_; }
  void TearDown() override { g_calls = nullptr; }
  void Register(CBI_Base& base) {
    EXPECT_EQ(base.BI_SetCallBackMeStateChanged(OnCallerState, 0), MEC_ERROR_SUCCESS);
    EXPECT_EQ(base.SetCallBackMeStateChanged(OnLayerState, 0), MEC_ERROR_SUCCESS);
  }
  // Waits until both callbacks were called; then closes the channel, as the
  // device layer's own callback would, which ends the link's reader: no
  // second report may come from the link, nor from the monitor's check that
  // the close wakes.
  void ExpectLostOnce() {
    {
      std::unique_lock<std::mutex> g(calls_.lock);
      ASSERT_TRUE(calls_.changed.wait_for(g, std::chrono::seconds(10),
                                          [&] { return !calls_.caller.empty() && !calls_.layer.empty(); }));
    }
    CloseComPort();
    std::lock_guard<std::mutex> g(calls_.lock);
    const std::vector<std::pair<int, int>> once = {{MEC_ME_STATE_DISCONNECTED, MEC_STATE_REASON_PHONE_CLOSED}};
    EXPECT_EQ(calls_.caller, once);
    EXPECT_EQ(calls_.layer, once);
  }
  // Told once the transport has told its link watchers of a lost link: the
  // monitor's watcher, added before, has had its turn by then.
  class LinkLostSeen {
   public:
    LinkLostSeen()
        : id_(AddLinkWatcher([state = state_](_MEC_STATE_REASON) {
            std::lock_guard<std::mutex> g(state->lock);
            state->seen = true;
            state->changed.notify_all();
          })) {}
    ~LinkLostSeen() { RemoveLinkWatcher(id_); }
    bool Wait() {
      std::unique_lock<std::mutex> g(state_->lock);
      return state_->changed.wait_for(g, std::chrono::seconds(10), [this] { return state_->seen; });
    }

   private:
    // Shared with the watcher, which a notice under way may still call.
    struct State {
      std::mutex lock;
      std::condition_variable changed;
      bool seen = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    uint64_t id_;
  };
  size_t Calls() {
    std::lock_guard<std::mutex> g(calls_.lock);
    return calls_.caller.size() + calls_.layer.size();
  }
  // The phone answers a command on the link.
  static bool PhoneAnswers() {
    auto cmd = std::make_unique<_BK_CMD_T>();
    auto reply = std::make_unique<_BK_RES_T>();
    cmd->uKind = BK_KIND_DIAG;
    cmd->byDest = BK_DEST_PHONE;
    cmd->byClass = BK_CLASS_COMMAND;
    cmd->uCmdId = BK_CMD_MODEL_QUERY;
    cmd->uDataLen = 4;
    return SendCmdToBack(cmd.get(), reply.get(), 3000, true) == MEC_ERROR_SUCCESS && reply->byResult == 1;
  }

  StateCalls calls_;
};

// An Android phone linked through adb: the device search made the channel,
// the start forwards the port the settings name and links to the server.
class AdbLinkLoss : public LinkLoss {
 protected:
  void SetUp() override {
    LinkLoss::SetUp();
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link_.SocketParams().uPort);
    record_ = Record("ADB", 5);
    std::strncpy(record_.szDeviceName, link_.Serial().c_str(), sizeof record_.szDeviceName - 1);
    base_ = std::make_unique<CBI_Base>(0, &record_, MEC_CONNECT_USB);
    Register(*base_);
    ASSERT_EQ(base_->Startup(), MEC_ERROR_SUCCESS);
    EXPECT_EQ(base_->GetMeState(), MEC_ME_STATE_CONNECTED);
    EXPECT_TRUE(PhoneAnswers());
  }
  void TearDown() override {
    base_.reset();
    LinkLoss::TearDown();
  }

  phonelink::AndroidPhoneLink link_;
  _MEC_DEVICE_INFO record_{};
  std::unique_ptr<CBI_Base> base_;
};

TEST_F(AdbLinkLoss, DroppedSocketIsReportedOnceToBothCallbacks) {
  link_.Phone().DropLinks();
  ExpectLostOnce();
}

TEST_F(AdbLinkLoss, PhonesCloseNoticeIsReportedOnceToBothCallbacks) {
  link_.Phone().SendNotice(BK_NOTICE_LINK_CLOSED);
  ExpectLostOnce();
}

TEST_F(AdbLinkLoss, OwnShutdownIsNotALostLink) {
  EXPECT_EQ(base_->Shutdown(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetMeState(), MEC_ME_STATE_DISCONNECTED);
  EXPECT_FALSE(HasCurrentChannel());
  // The phone-side server was asked to stop.
  EXPECT_EQ(link_.Phone().Adb().State().Broadcasts().back(), "android.intent.action.STOP_PCSUITE_SERVER");
  // The close ended the link's reader and the monitor before the channel
  // went: nothing is left that could report it.
  EXPECT_EQ(Calls(), 0u);
}

// A phone on a pseudo-terminal in a program folder of its own, and the
// record the device object starts it by.
struct SerialPhone {
  ProgramFolder folder{"App.Config.ini"};
  phonesim::PhoneSim sim{phonesim::Fixture("diag_t62.phone")};
  std::string pty = sim.OpenPty();
  _MEC_DEVICE_INFO record = Record(pty, 1, sim.Model().commandSet, sim.Model().model);
};

TEST_F(LinkLoss, SerialPhoneOnAPseudoTerminal) {
  SerialPhone phone;
  phonesim::PhoneSim& sim = phone.sim;
  ASSERT_FALSE(phone.pty.empty());
  CBI_Base base(0, &phone.record, MEC_CONNECT_USB);
  Register(base);
  ASSERT_EQ(base.Startup(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base.GetMeState(), MEC_ME_STATE_CONNECTED);
  // The diagnostic start-up asked the phone before the link counted.
  EXPECT_EQ(sim.CommandsReceived(BK_CMD_MODEL_QUERY), 1u);
  EXPECT_TRUE(PhoneAnswers());
  // The link is watched without a thread of the process waking while
  // nothing happens, and its loss is heard at once. Each look is longer than
  // any watch interval the link could have wanted, so a thread that wakes on
  // a timer wakes in every one; a wake-up the loaded machine caused once (a
  // thread moved off its core, the start's threads going to sleep) is seen
  // in one look only.
  bool quiet = false;
  for (int look = 0; look < 3 && !quiet; ++look) {
    const auto before = velmar::test::ThreadSwitches();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    quiet = velmar::test::ThreadSwitches() == before;
  }
  EXPECT_TRUE(quiet) << "a thread woke in every look while nothing happened";
  sim.DropLinks();
  ExpectLostOnce();
}

TEST_F(LinkLoss, APortWithNoPhoneBehindItIsNoLink) {
  ProgramFolder folder({"App.Config.ini"});
  phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
  sim.Silence(BK_CMD_MODEL_QUERY);
  std::string pty = sim.OpenPty();
  _MEC_DEVICE_INFO d = Record(pty, 1, 1);
  CBI_Base base(0, &d, MEC_CONNECT_USB);
  Register(base);
  EXPECT_EQ(base.Startup(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(base.GetMeState(), MEC_ME_STATE_DISCONNECTED);
  EXPECT_FALSE(HasCurrentChannel());
  EXPECT_EQ(Calls(), 0u);
}

// As the link is made the phone is asked its clock: how far it stands
// ahead of the PC's, to the second. A phone that refuses the question, or
// tells a time no clock shows (a 31 February too, which a field-by-field
// look took as 3 March), links all the same, the distance unknown; each
// start measures anew and forgets the last start's measure. The start never
// waits for the answer: with the phone's answer held, it has returned while
// the phone is still being asked, and the answer let go is taken then.
TEST_F(LinkLoss, ThePhonesClockIsMeasuredAsTheLinkIsMade) {
  SerialPhone phone;
  phonesim::PhoneSim& sim = phone.sim;
  ASSERT_FALSE(phone.pty.empty());
  CBI_Base base(0, &phone.record, MEC_CONNECT_USB);
  auto answer = [&](uint32_t status, phonewire::Time time, size_t bytes = diagwire::ClockReply::kSize) {
    return [&sim, status, time, bytes] {
      diagwire::ClockReply reply;
      reply.status = status;
      reply.time = time;
      phonesim::Reply canned{1, diagwire::EncodePayload(reply)};
      canned.payload.resize(bytes);
      sim.SetCannedReply(BK_CMD_CLOCK_QUERY, canned);
    };
  };
  const struct {
    const char* what;
    std::function<void()> play;
    std::optional<int> ahead;  // nothing: unknown
  } rows[] = {
      {"an hour ahead", [&] { sim.SetClockAhead(3600); }, 3600},
      {"refused", [&] { sim.Refuse(BK_CMD_CLOCK_QUERY); }, std::nullopt},
      {"90 s behind", [&] { sim.SetClockAhead(-90); }, -90},
      {"a month 13", answer(0, {{2026, 13, 1, 9, 0, 0}}), std::nullopt},
      {"a minute 81", answer(0, {{2026, 12, 1, 9, 81, 0}}), std::nullopt},
      {"31 February", answer(0, {{2026, 2, 31, 9, 0, 0}}), std::nullopt},
      {"29 February of a year without it", answer(0, {{2026, 2, 29, 9, 0, 0}}), std::nullopt},
      {"a status that is not 0", answer(1, {{2026, 12, 1, 9, 0, 0}}), std::nullopt},
      {"a reply cut short", answer(0, {{2026, 12, 1, 9, 0, 0}}, 10), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    sim.ClearBehaviour();
    sim.SetClockAhead(0);
    row.play();
    ASSERT_EQ(base.Startup(), MEC_ERROR_SUCCESS);
    int ahead = 0;
    const _MEC_ERROR rc =
        phonelink::AwaitPhoneClock([&](int* seconds) { return base.GetPhoneClockOffset(seconds); }, &ahead);
    if (row.ahead) {
      EXPECT_EQ(rc, MEC_ERROR_SUCCESS);
      // Within the phone's whole second and half the exchange's 2 s at most.
      EXPECT_NEAR(ahead, *row.ahead, 2);
    } else {
      EXPECT_EQ(rc, MEC_ERROR_NOT_SUPPORTED);
    }
    EXPECT_EQ(base.Shutdown(), MEC_ERROR_SUCCESS);
  }
  EXPECT_EQ(base.GetPhoneClockOffset(nullptr), MEC_ERROR_MISSING_ARGUMENT);

  // The answer held by the phone: the start does not wait for it (waiting,
  // it returned once the question's 2 s were over, the distance unknown).
  sim.ClearBehaviour();
  sim.SetClockAhead(-45);
  sim.Hold(BK_CMD_CLOCK_QUERY);
  ASSERT_EQ(base.Startup(), MEC_ERROR_SUCCESS);
  int ahead = 0;
  EXPECT_EQ(base.GetPhoneClockOffset(&ahead), MEC_ERROR_BUSY);
  ASSERT_TRUE(sim.WaitForCommands(BK_CMD_CLOCK_QUERY, 1, 60000));
  sim.ReleaseHeld();
  EXPECT_EQ(phonelink::AwaitPhoneClock([&](int* seconds) { return base.GetPhoneClockOffset(seconds); }, &ahead),
            MEC_ERROR_SUCCESS);
  EXPECT_NEAR(ahead, -45, 2);
  // The measure belongs to its link: a close forgets it.
  ASSERT_EQ(base.Shutdown(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base.GetPhoneClockOffset(&ahead), MEC_ERROR_NOT_SUPPORTED);
}

TEST_F(LinkLoss, UsbWithoutAPortName) {
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO d = Record("", 1);
  CBI_Base base(0, &d, MEC_CONNECT_USB);
  EXPECT_EQ(base.Startup(), MEC_ERROR_NO_PORT_NAME);
  EXPECT_EQ(base.GetMeState(), MEC_ME_STATE_NOT_STARTED);
  EXPECT_FALSE(HasCurrentChannel());
}

TEST_F(LinkLoss, ResetDropsTheStoredCallbacks) {
  ProgramFolder folder({"App.Config.ini"});
  phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
  std::string pty = sim.OpenPty();
  _MEC_DEVICE_INFO d = Record(pty, 1, sim.Model().commandSet);
  CBI_Base base(0, &d, MEC_CONNECT_USB);
  Register(base);
  base.ResetBIModules(0, &d, MEC_CONNECT_USB);
  ASSERT_EQ(base.Startup(), MEC_ERROR_SUCCESS);
  LinkLostSeen lost;
  sim.DropLinks();
  ASSERT_TRUE(lost.Wait());
  CloseComPort();
  EXPECT_EQ(Calls(), 0u);
}

TEST(DeviceObject, NoticesAndRecordsThatAreMissing) {
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO d = Record("ADB", 5);
  CBI_Base base(0, &d, MEC_CONNECT_USB);
  EXPECT_EQ(base.ProcessNewMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(base.ProcessNewPhone(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(base.GetFieldSizes(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
  sizes->uSize = sizeof *sizes - 1;
  EXPECT_EQ(base.GetFieldSizes(sizes.get()), MEC_ERROR_RECORD_TOO_SMALL);
  sizes->uSize = sizeof *sizes;
  sizes->eLocation = 3;
  EXPECT_EQ(base.GetFieldSizes(sizes.get()), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.GetMeCurrentLan(), -1);
}

TEST(DeviceObject, FieldSizesOfEachStore) {
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO d = Record("ADB", 5);
  CBI_Base base(0, &d, MEC_CONNECT_USB);
  auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
  struct {
    _MEC_LOCATION location;
    uint32_t contacts, messages;
  } rows[] = {{MEC_LOCATION_PC, 0, 0x7FFFFFFF}, {MEC_LOCATION_PHONE, 5000, 5000}, {MEC_LOCATION_SIM, 250, 50},
              {MEC_LOCATION_SIM2, 250, 50}};
  for (auto& r : rows) {
    std::memset(sizes.get(), 0, sizeof *sizes);
    sizes->uSize = sizeof *sizes;
    sizes->eLocation = r.location;
    ASSERT_EQ(base.GetFieldSizes(sizes.get()), MEC_ERROR_SUCCESS);
    EXPECT_EQ(sizes->uContactCapacity, r.contacts);
    EXPECT_EQ(sizes->uMessageCapacity, r.messages);
    EXPECT_EQ(sizes->eLocation, r.location);  // the caller's values stay
    EXPECT_EQ(sizes->uSize, sizeof *sizes);
  }
  // A SIM keeps no e-mail address; the phone memory of an Android phone does.
  sizes->eLocation = MEC_LOCATION_SIM;
  base.GetFieldSizes(sizes.get());
  EXPECT_EQ(FieldKindMask(*sizes, MEC_FIELD_KIND_EMAIL), 0);
  sizes->eLocation = MEC_LOCATION_PHONE;
  base.GetFieldSizes(sizes.get());
  EXPECT_EQ(FieldKindMask(*sizes, MEC_FIELD_KIND_EMAIL), MEC_TEXT_MULTIBYTE);
}

// ---- a reset while a call is inside a domain object

std::promise<void>* g_inside = nullptr;
std::shared_future<void>* g_goOn = nullptr;
std::atomic<int> g_progress{0};

void OnDownloading(_MEC_LOCATION, int, bool&) {
  if (g_progress++ == 0) {
    g_inside->set_value();
    g_goOn->wait();
  }
}

// The device object is reset, or goes altogether (a shutdown), while a
// window's thread is inside its file object: the download ends as if
// nothing had happened.
class WhileInside : public ::testing::TestWithParam<bool> {};

TEST_P(WhileInside, DownloadOutlivesTheObjectsItRunsIn) {
  const bool deleteDeviceObject = GetParam();
  ProgramFolder folder({"App.Config.ini"});
  phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
  std::string bytes(20000, 'x');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  velmar::test::WriteFile(std::filesystem::path(sim.Files().Root()) / "audio/song.mp3", bytes);
  int port = sim.ListenTcp();
  _SOCKET_PARA para{};
  para.uPort = static_cast<uint16_t>(port);
  ASSERT_EQ(StartSocketLink(&para, 3), MEC_ERROR_SUCCESS);
  SetDiagCmdVersion(sim.Model().commandSet);

  _MEC_DEVICE_INFO d = Record("ADB", 3);
  auto base = std::make_unique<CBI_Base>(0, &d, MEC_CONNECT_USB);
  base->SetCallBackFileDownloading(OnDownloading, 0);
  std::promise<void> inside, goOn;
  std::shared_future<void> goOnFuture = goOn.get_future().share();
  g_inside = &inside;
  g_goOn = &goOnFuture;
  g_progress = 0;
  std::string target = folder.File("song.mp3");
  CBI_Base* device = base.get();
  auto download = std::async(std::launch::async, [device, &target] {
    return device->DownLoadFile("/audio/song.mp3", target.c_str(), MEC_LOCATION_PHONE, 0);
  });
  inside.get_future().wait();
  // The old objects, the file object among them, are released while the
  // download is inside it.
  if (deleteDeviceObject)
    base.reset();
  else
    base->ResetBIModules(0, &d, MEC_CONNECT_USB);
  goOn.set_value();
  EXPECT_EQ(download.get(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(velmar::test::ReadFile(target), bytes);
  EXPECT_GT(g_progress.load(), 1);
  CloseComPort();
  g_inside = nullptr;
  g_goOn = nullptr;
}

INSTANTIATE_TEST_SUITE_P(DeviceObject, WhileInside, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Deleted" : "Reset");
                         });

// ---- the PC side of the domain objects

std::string FieldText(const TC_PBK_FIELD* list, const char* name) {
  for (const TC_PBK_FIELD* n = list; n; n = n->pNext)
    if (std::strcmp(n->pszName, name) == 0 && !n->bComposite && n->pValue && n->pValue->pData)
      return static_cast<const char*>(n->pValue->pData);
  return {};
}

class PcSide : public ::testing::Test {
 protected:
  PcSide() : folder_({"App.Config.ini"}) {
    _MEC_DEVICE_INFO d = Record("ADB", 5);
    base_ = std::make_unique<CBI_Base>(0, &d, MEC_CONNECT_USB);
  }
  ProgramFolder folder_;
  std::unique_ptr<CBI_Base> base_;
};

TEST_F(PcSide, ContactsAndGroups) {
  PbkEntryHolder c(MEC_LOCATION_PC);
  ASSERT_TRUE(c.Append(PBK_KIND_N, 0, "Rossi;Anna"));
  ASSERT_TRUE(c.Append(PBK_KIND_TEL, PBK_TYPE_CELL, "+393331234567"));
  ASSERT_EQ(base_->NewContact(&c.entry), MEC_ERROR_SUCCESS);
  EXPECT_EQ(c.entry.uContactId, 1u);
  EXPECT_EQ(base_->GetContactCount(MEC_LOCATION_PC), 1);
  EXPECT_EQ(base_->GetContactCount(MEC_LOCATION_PHONE), 0);

  // A walk hands out lists the device layer keeps: walking again gives the
  // same list, and it outlives the device object.
  TC_PBK_ENTRY e{};
  e.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(base_->GetFirstContact(&e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(e.uContactId, 1u);
  EXPECT_EQ(FieldText(e.pFieldList, "TEL;CELL"), "+393331234567");
  const TC_PBK_FIELD* first = e.pFieldList;
  size_t kept = contacts::KeptFieldLists();
  EXPECT_EQ(base_->GetNextContact(&e), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(e.pFieldList, first);  // the record stays as it was
  TC_PBK_ENTRY again{};
  again.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(base_->GetFirstContact(&again), MEC_ERROR_SUCCESS);
  EXPECT_EQ(again.pFieldList, first);
  EXPECT_EQ(contacts::KeptFieldLists(), kept);

  WCHAR given[260] = {}, family[260] = {};
  EXPECT_EQ(base_->FindContactByNumber(u"3331234567", given, family), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(given), u"Anna");
  EXPECT_EQ(std::u16string(family), u"Rossi");

  PbkEntryHolder changed(MEC_LOCATION_PC);
  ASSERT_TRUE(changed.Append(PBK_KIND_TEL, PBK_TYPE_CELL, "+393330000000"));
  EXPECT_EQ(base_->SetContact(1, &changed.entry), MEC_ERROR_SUCCESS);

  _MEC_GROUP g{};
  g.uSize = sizeof g;
  g.uGroupId = 7;
  g.eLocation = MEC_LOCATION_PC;
  std::strcpy(g.szGroupName, "Family");
  EXPECT_EQ(base_->SaveGroup(&g), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetGroupCount(MEC_LOCATION_PC), 1);
  _MEC_GROUP read{};
  read.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(base_->GetGroup(7, &read), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(read.szGroupName, "Family");

  base_.reset();
  EXPECT_EQ(FieldText(first, "TEL;CELL"), "+393331234567");
  // The phone side of another class table row: nothing loaded from the
  // phone yet, so its mirror is empty.
  _MEC_DEVICE_INFO t2 = Record("/dev/null", 2);
  CBI_Base plain(0, &t2, MEC_CONNECT_USB);
  TC_PBK_ENTRY phone{};
  phone.eLocation = MEC_LOCATION_PHONE;
  EXPECT_EQ(plain.GetFirstContact(&phone), MEC_ERROR_NO_MORE_RECORDS);
  phone.eLocation = static_cast<_MEC_LOCATION>(3);
  EXPECT_EQ(plain.GetFirstContact(&phone), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(plain.DeleteContact(1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(plain.GetContactCount(MEC_LOCATION_PC), 0);
}

TEST_F(PcSide, Calendar) {
  auto entry = std::make_unique<_MEC_CALENDAR>();
  entry->Location = MEC_LOCATION_PC;
  std::u16string subject = u"Dentist";
  std::copy(subject.begin(), subject.end(), entry->Subject);
  entry->StartDate = 20120506;
  entry->EndDate = 20120506;
  entry->StartTime = 930;
  entry->EndTime = 1000;
  ASSERT_EQ(base_->SaveCalendar(entry.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(entry->CalendarIndex, 1u);
  int count = -1;
  EXPECT_EQ(base_->GetCalendarCount(MEC_LOCATION_PC, count), MEC_ERROR_SUCCESS);
  EXPECT_EQ(count, 1);
  auto read = std::make_unique<_MEC_CALENDAR>();
  read->Location = MEC_LOCATION_PC;
  ASSERT_EQ(base_->GetFirstCalendar(MEC_LOCATION_PC, read.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(read->Subject), subject);
  EXPECT_EQ(base_->GetNextCalendar(read.get(), MEC_LOCATION_PC), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(base_->DeleteCalendar(MEC_LOCATION_PC, 1), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetCalendarCount(MEC_LOCATION_PC, count), MEC_ERROR_SUCCESS);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(base_->SaveCalendar(nullptr), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(PcSide, BookmarksCallLogAndEMail) {
  auto bm = std::make_unique<_MEC_BOOKMARK_RECORD>();
  bm->uSize = sizeof *bm;
  bm->eLocation = MEC_LOCATION_PC;
  std::u16string url = u"http://example.org/";
  std::copy(url.begin(), url.end(), bm->Url);
  ASSERT_EQ(base_->SaveBookMark(bm.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetBookMarkCount(MEC_LOCATION_PC), 1);
  auto readBm = std::make_unique<_MEC_BOOKMARK_RECORD>();
  readBm->eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(base_->GetFirstBookMark(readBm.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(readBm->Url), url);
  EXPECT_EQ(base_->DeleteAllBookMarks(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetBookMarkCount(MEC_LOCATION_PC), 0);

  // Calls and e-mails reach the PC store from elsewhere; the device object
  // reads and deletes them there.
  CBI_DBOP db;
  ASSERT_EQ(db.OpenDB(MEC_MODULE_CALLLOG), MEC_ERROR_SUCCESS);
  _MEC_CALLLOG_RECORD call{};
  call.uSize = sizeof call;
  call.eLocation = MEC_LOCATION_PC;
  call.Type = MEC_CALLLOG_MISSED_INCOMING;
  call.Duration = 42;
  ASSERT_EQ(db.SaveCallLog(&call), MEC_ERROR_SUCCESS);
  db.CloseDB(MEC_MODULE_CALLLOG);
  EXPECT_EQ(base_->GetCallLogCount(MEC_CALLLOG_ALL, MEC_LOCATION_PC), 1);
  EXPECT_EQ(base_->GetCallLogCount(MEC_CALLLOG_OUTGOING, MEC_LOCATION_PC), 0);
  EXPECT_EQ(base_->GetCallDuration(MEC_CALLLOG_ALL, MEC_LOCATION_PC), 42);
  _MEC_CALLLOG_RECORD readCall{};
  readCall.eLocation = MEC_LOCATION_PC;
  readCall.Type = MEC_CALLLOG_MISSED_INCOMING;
  EXPECT_EQ(base_->GetFirstCallLog(&readCall), MEC_ERROR_SUCCESS);
  EXPECT_EQ(readCall.Duration, 42u);
  EXPECT_EQ(base_->DeleteAllCallLogs(MEC_CALLLOG_ALL, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetCallLogCount(MEC_CALLLOG_ALL, MEC_LOCATION_PC), 0);

  ASSERT_EQ(db.OpenDB(MEC_MODULE_EMAIL), MEC_ERROR_SUCCESS);
  _MEC_EMAIL_ACCOUNT account{};
  account.eLocation = MEC_LOCATION_PC;
  account.nMailBoxIds[0] = 3;
  ASSERT_EQ(db.SaveAccountInfo(MEC_LOCATION_PC, &account), MEC_ERROR_SUCCESS);
  _MEC_EMAIL_RECORD mail{};
  mail.eLocation = MEC_LOCATION_PC;
  mail.mailboxKey = 3;
  ASSERT_EQ(db.SaveEMailInfo(MEC_LOCATION_PC, &mail), MEC_ERROR_SUCCESS);
  db.CloseDB(MEC_MODULE_EMAIL);
  EXPECT_EQ(base_->LoadAccounts(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(base_->GetAccountCount(MEC_LOCATION_PC), 1);
  EXPECT_EQ(base_->GetEMailCount(MEC_LOCATION_PC, 3), 1);
  EXPECT_EQ(base_->GetEMailCount(MEC_LOCATION_PC, 4), 0);
  _MEC_EMAIL_RECORD readMail{};
  readMail.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(base_->GetFirstEMail(&readMail), MEC_ERROR_SUCCESS);
  EXPECT_EQ(readMail.mailboxKey, 3);
  EXPECT_EQ(base_->GetNextEMail(&readMail), MEC_ERROR_NO_MORE_RECORDS);
}

}  // namespace
