// The device facade: its ordinals, the gates of every numbered function in
// each state of the device layer, the life cycle (disconnect, shutdown, the
// close race), the phone notices, and a session through the real adb client
// against the simulated phone.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/protocol/MessageWire.h"
#include "device/protocol/RecordWire.h"
#include "device/services/facade/DeviceFacade.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/types/CardFormats.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::ProgramFolder;
using namespace std::chrono_literals;

// Every wait below returns when its event comes; the bound only ends a test
// whose event never comes, with room for a sanitized device layer on a
// machine loaded many times over.
constexpr int kWaitMs = 120000;

_MEC_DEVICE_INFO Record(const std::string& port, int type, int commandSet = 0, const std::string& serial = {}) {
  _MEC_DEVICE_INFO d{};
  d.uSize = sizeof d;
  std::strncpy(d.szPort, port.c_str(), sizeof d.szPort - 1);
  std::memcpy(d.szDeviceModel, "QA8_V100", 8);
  std::strncpy(d.szDeviceName, serial.c_str(), sizeof d.szDeviceName - 1);
  d.nDeviceType = type;
  d.nCmdVersion = commandSet;
  return d;
}

// A message record whose text buffers are on the C heap, as the windows
// hand them over and as a read leaves them.
struct Message {
  Message() : m(std::make_unique<_MEC_MSG_MESSAGE>()) {
    std::memset(m.get(), 0, sizeof *m);
    m->uSize = sizeof *m;
  }
  ~Message() {
    std::free(m->pMsgData);
    std::free(m->pTitle);
  }
  void Sms(int location, const std::u16string& to, const std::u16string& text) {
    m->eLocation = location;
    m->eType = MEC_MSG_SMS;
    m->eStatus = MEC_MSG_DRAFT;
    std::memcpy(m->szToNumber, to.data(), to.size() * sizeof(WCHAR));
    std::free(m->pMsgData);
    m->pMsgData = static_cast<WCHAR*>(std::calloc(text.size() + 1, sizeof(WCHAR)));
    std::memcpy(m->pMsgData, text.data(), text.size() * sizeof(WCHAR));
    m->uSizeofMsgData = static_cast<uint32_t>(text.size());
  }
  std::unique_ptr<_MEC_MSG_MESSAGE> m;
};

// Told when the process's channel is closed or replaced: the last step of
// a close of the link.
class ChannelGone {
 public:
  ChannelGone()
      : id_(AddChannelWatcher([state = state_] {
          std::lock_guard<std::mutex> g(state->lock);
          ++state->closes;
          state->changed.notify_all();
        })) {}
  ~ChannelGone() { RemoveChannelWatcher(id_); }
  bool Wait() {
    std::unique_lock<std::mutex> g(state_->lock);
    return state_->changed.wait_for(g, std::chrono::milliseconds(kWaitMs), [this] { return state_->closes > 0; });
  }

 private:
  // Shared with the watcher, which a close under way may still call.
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    int closes = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  uint64_t id_;
};

// The device layer's log of this test's program folder, switched on; a
// wait for its lines wakes as they are written.
class DeviceLog {
 public:
  DeviceLog() : folder_(velmar::test::ProgramDir() / "log") {
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"APP_SECTION", u"APP_LOG_WRITE_ON", 1);
    std::filesystem::create_directories(folder_);
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0) inotify_add_watch(watch_, folder_.c_str(), IN_MODIFY | IN_CREATE);
  }
  ~DeviceLog() {
    if (watch_ >= 0) close(watch_);
  }
  // The lines that hold `text`.
  size_t Count(const std::string& text) const {
    size_t lines = 0;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder_, error)) {
      std::istringstream in(velmar::test::ReadFile(file.path()));
      for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) ++lines;
    }
    return lines;
  }
  // Until `count` lines hold `text`.
  bool WaitFor(const std::string& text, size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Count(text) < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || watch_ < 0) return false;
      pollfd p{watch_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) > 0) {
        char events[4096];
        while (read(watch_, events, sizeof events) > 0) {
        }
      }
    }
    return true;
  }

 private:
  std::filesystem::path folder_;
  int watch_ = -1;
};

// Every facade test ends with no device object.
class Facade : public ::testing::Test {
 protected:
  void TearDown() override {
    MEC_Shutdown();
    CloseComPort();
  }
};

// ---- ordinals

TEST(Ordinals, EachOrdinalIsTheFunctionOfItsName) {
  HMODULE h = LoadLibraryA((velmar::test::BuildBinDir().string() + "/DeviceFacade.so").c_str());
  ASSERT_NE(h, nullptr) << LastLoadError();
  const char* names[102] = {};
  const char* listed[] = {
      "MEC_SearchDevice", "MEC_SetCallBackDeviceFound", "MEC_Startup", "MEC_SetCallBackMeStateChanged",
      "MEC_Disconnect", "MEC_LoadMessages", "MEC_GetMessageCount", "MEC_GetFirstMessage", "MEC_GetNextMessage",
      "MEC_GetFirstMessageBox", "MEC_GetNextMessageBox", "MEC_DeleteMessage", "MEC_DeleteAllMessages",
      "MEC_SendMessage", "MEC_SetMessageStatus", "MEC_SaveMessage", "MEC_SetMessage", "MEC_LoadCalendars",
      "MEC_GetCalendarCount", "MEC_GetMeCalendarCount", "MEC_GetFirstCalendar", "MEC_GetNextCalendar",
      "MEC_SaveCalendar", "MEC_DeleteCalendar", "MEC_DeleteAllCalendar", "MEC_SetCurrentLanguage",
      "MEC_LoadContacts", "MEC_LoadGroup", "MEC_GetContactCount", "MEC_GetFirstContact", "MEC_GetNextContact",
      "MEC_SetContact", "MEC_NewContact", "MEC_DeleteContact", "MEC_GetGroupCount", "MEC_GetFirstGroup",
      "MEC_GetNextGroup", "MEC_GetGroup", "MEC_SetGroup", "MEC_SaveGroup", "MEC_DeleteGroup", "MEC_DeleteAllGroup",
      "MEC_FindContactByNumber", "MEC_FindContactByName", "MEC_SetCallBackSmsArriveNew",
      "MEC_SetCallBackPhoneArriveNew", "MEC_LoadLogicDirTree", "MEC_GetFirstLogicDir", "MEC_GetNextLogicDir",
      "MEC_GetFirstLogicFile", "MEC_GetNextLogicFile", "MEC_GetFirstFile", "MEC_GetNextFile", "MEC_GetFileInfo",
      "MEC_GetFileSystemInfo", "MEC_UpLoadFile", "MEC_DownLoadFile", "MEC_DeleteMEFile", "MEC_CopyMEFileToME",
      "MEC_MoveMEFileToME", "MEC_SetCallBackFileUploading", "MEC_SetCallBackFileDownloading",
      "MEC_SetCallBackFileCopying", "MEC_GetFieldSizes", "MEC_GetMeCurrentLan", "MEC_Shutdown",
      "MEC_LoadBookMarks", "MEC_GetBookMarkCount", "MEC_GetFirstBookMark", "MEC_GetNextBookMark",
      "MEC_DeleteBookMark", "MEC_DeleteAllBookMarks", "MEC_SaveBookMark", "MEC_SetBookMark", "MEC_LoadCallLogs",
      "MEC_GetCallLogCount", "MEC_GetFirstCallLog", "MEC_GetNextCallLog", "MEC_DeleteCallLog",
      "MEC_DeleteAllCallLogs", "MEC_GetCallDuration", "MEC_SetCallBackCalllogDownLoading", "MEC_GetMMSContent",
      "MEC_SetMMSContent", "MEC_SetCallBackSMSDownLoading", "MEC_SetCallBackBookMarkDownLoading",
      "MEC_SetCallBackCalendarLoading", "MEC_SetCallBackSMSChatDownLoading", nullptr /* 89 */,
      "MEC_SetCallBackPBDownLoading", "MEC_LoadAccounts", "MEC_LoadEMails", "MEC_GetAccountCount",
      "MEC_GetFirstAccount", "MEC_GetNextAccount", "MEC_GetEMailCount", "MEC_GetFirstEMail", "MEC_GetNextEMail",
      "GetCurrentModem", "SetCurrentModem", "MEC_GetPhoneClockOffset", "MEC_GetMessagePhoneTime"};
  static_assert(sizeof listed / sizeof listed[0] == 102);
  for (unsigned i = 0; i < 102; ++i) names[i + 1] = listed[i];
  for (unsigned ordinal = 1; ordinal <= 102; ++ordinal) {
    void* byOrdinal = GetProcAddress(h, MAKEINTRESOURCEA(ordinal));
    if (!names[ordinal]) {
      EXPECT_EQ(byOrdinal, nullptr) << ordinal << " is unassigned";
      continue;
    }
    EXPECT_NE(byOrdinal, nullptr) << ordinal;
    EXPECT_EQ(byOrdinal, GetProcAddress(h, names[ordinal])) << ordinal << " " << names[ordinal];
  }
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(103)), nullptr);
  FreeLibrary(h);
}

// ---- the gates

enum Gate { kObject, kLink, kLinkOrPc, kCount, kLanguage };

// The records of one call, zeroed, sized and placed at `location`.
struct Records {
  explicit Records(int location) {
    message.m->eLocation = location;
    box->eLocation = location;
    calendar->Location = location;
    entry.eLocation = static_cast<_MEC_LOCATION>(location);
    group.uSize = sizeof group;
    group.eLocation = location;
    file->uSize = sizeof *file;
    file->eLocation = location;
    fs.uSize = sizeof fs;
    fs.eLocation = location;
    bookmark->uSize = sizeof *bookmark;
    bookmark->eLocation = location;
    call.uSize = sizeof call;
    call.eLocation = location;
    account->uSize = sizeof *account;
    account->eLocation = location;
    mail.uSize = sizeof mail;
    mail.eLocation = location;
    sizes->uSize = sizeof *sizes;
    sizes->eLocation = location;
  }
  // The entry's field list comes only from contact reads, which the contact
  // object keeps: it is not the caller's to free.
  Message message;
  std::unique_ptr<_MEC_MSG_BOX> box = std::make_unique<_MEC_MSG_BOX>();
  std::unique_ptr<_MEC_CALENDAR> calendar = std::make_unique<_MEC_CALENDAR>();
  TC_PBK_ENTRY entry{};
  _MEC_GROUP group{};
  std::unique_ptr<_MEC_FILE_SIZE_SIZE> file = std::make_unique<_MEC_FILE_SIZE_SIZE>();
  _MEC_FILE_SYSTEM_ATTRIBUTE fs{};
  std::unique_ptr<_MEC_BOOKMARK_RECORD> bookmark = std::make_unique<_MEC_BOOKMARK_RECORD>();
  _MEC_CALLLOG_RECORD call{};
  std::unique_ptr<_MEC_EMAIL_ACCOUNT> account = std::make_unique<_MEC_EMAIL_ACCOUNT>();
  _MEC_EMAIL_RECORD mail{};
  std::unique_ptr<_MEC_FIELD_SIZES> sizes = std::make_unique<_MEC_FIELD_SIZES>();
  _MEC_SIM_TYPE sim{};
  int count = 0;
  unsigned short used = 0, total = 0;
  WCHAR given[260] = {}, family[260] = {};
};

void OnFileProgress(_MEC_LOCATION, int, bool&) {}
void OnDownloading(_MEC_LOCATION, int, unsigned short, bool&) {}
void OnBookmarkDownloading(_MEC_LOCATION, int, unsigned short, bool&) {}
void OnCalendarLoading(_MEC_LOCATION, int, int, bool&) {}
void OnArrive(const _MEC_MSG_MESSAGE*) {}
void OnCall() {}

// The device object's own answers where a gate lets a call through. The
// rows that need no link answer the same without one: for the phone memory
// as `phone`, for another location as `pc`.
constexpr int kAsPc = INT32_MIN;
struct GateRow {
  unsigned ordinal;
  Gate gate;
  std::function<int(Records&, _MEC_LOCATION)> call;
  int phone = 0;           // the phone memory of the linked serial phone
  int pc = 0;              // the seeded PC store, that phone linked
  int pcUnlinked = kAsPc;  // the same, an Android phone's objects without a link
  int pcPlain = kAsPc;     // the same, the PC-only objects of device type 2
};

std::vector<GateRow> GateRows() {
  using L = _MEC_LOCATION;
  return {
      {6, kLinkOrPc, [](Records&, L l) { return MEC_LoadMessages(l); }, 0, 0, 0, 5},
      {7, kCount, [](Records&, L l) { return MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_SMS, MEC_MSG_STATUS_ALL, l, MEC_MSG_NUM_MESSAGES); }, 0, 2},
      {8, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstMessage(r.message.m.get()); }, 13, 0},
      {9, kLinkOrPc, [](Records& r, L) { return MEC_GetNextMessage(r.message.m.get()); }, 13, 0},
      {10, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstMessageBox(r.box.get()); }, 0, 0, kAsPc, 13},
      {11, kLinkOrPc, [](Records& r, L) { return MEC_GetNextMessageBox(r.box.get()); }, 0, 0, kAsPc, 13},
      {12, kLinkOrPc, [](Records&, L l) { return MEC_DeleteMessage(MEC_MSG_SMS, 1, 77, l); }, 4098, 0},
      {13, kLinkOrPc, [](Records&, L l) { return MEC_DeleteAllMessages(3, l, MEC_MSG_SMS); }, 0, 0},
      {14, kLinkOrPc, [](Records& r, L l) { r.message.Sms(l, u"", u"to nobody"); return MEC_SendMessage(r.message.m.get()); }, 256, 256, 256, 5},
      {15, kLinkOrPc, [](Records&, L l) { return MEC_SetMessageStatus(MEC_MSG_SMS, 1, 77, 1, l); }, 4098, 0},
      {16, kLinkOrPc, [](Records& r, L l) { r.message.Sms(l, u"", u"kept"); return MEC_SaveMessage(r.message.m.get()); }, 0, 0},
      {17, kLinkOrPc, [](Records& r, L l) { r.message.Sms(l, u"", u"changed"); return MEC_SetMessage(r.message.m.get()); }, 4098, 0},
      {18, kLink, [](Records&, L) { return MEC_LoadCalendars(); }, 0},
      {19, kLinkOrPc, [](Records& r, L l) { return MEC_GetCalendarCount(l, r.count); }, 0, 0},
      {20, kLink, [](Records& r, L) { return MEC_GetMeCalendarCount(r.total, r.used); }, 0},
      {21, kLinkOrPc, [](Records& r, L l) { return MEC_GetFirstCalendar(l, r.calendar.get()); }, 13, 0},
      {22, kLinkOrPc, [](Records& r, L l) { return MEC_GetNextCalendar(r.calendar.get(), l); }, 13, 13},
      {23, kLinkOrPc, [](Records& r, L) { return MEC_SaveCalendar(r.calendar.get()); }, 0, 0},
      {24, kLinkOrPc, [](Records&, L l) { return MEC_DeleteCalendar(l, 77); }, 4098, 0},
      {25, kLinkOrPc, [](Records&, L l) { return MEC_DeleteAllCalendar(l); }, 0, 0},
      {27, kLinkOrPc, [](Records& r, L l) { return MEC_LoadContacts(l, &r.sim); }, 0, 0},
      {28, kLinkOrPc, [](Records&, L l) { return MEC_LoadGroup(l); }, 0, 0},
      {29, kCount, [](Records&, L l) { return MEC_GetContactCount(l); }, 0, 3},
      {30, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstContact(&r.entry); }, 13, 0},
      {31, kLinkOrPc, [](Records& r, L) { return MEC_GetNextContact(&r.entry); }, 13, 0},
      {32, kLinkOrPc, [](Records& r, L) { return MEC_SetContact(77, &r.entry); }, 4098, 0},
      {33, kLinkOrPc, [](Records& r, L) { return MEC_NewContact(&r.entry); }, 0, 0},
      {34, kLinkOrPc, [](Records&, L l) { return MEC_DeleteContact(77, l); }, 4098, 0},
      {35, kCount, [](Records&, L l) { return MEC_GetGroupCount(l); }, 0, 2},
      {36, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstGroup(&r.group); }, 13, 0},
      {37, kLinkOrPc, [](Records& r, L) { return MEC_GetNextGroup(&r.group); }, 13, 0},
      {38, kLinkOrPc, [](Records& r, L) { return MEC_GetGroup(77, &r.group); }, 13, 13},
      {39, kLinkOrPc, [](Records& r, L) { return MEC_SetGroup(&r.group); }, 5, 0},
      {40, kLinkOrPc, [](Records& r, L) { return MEC_SaveGroup(&r.group); }, 0, 0},
      {41, kLinkOrPc, [](Records&, L l) { return MEC_DeleteGroup(77, l); }, 4098, 0},
      {42, kLinkOrPc, [](Records&, L l) { return MEC_DeleteAllGroup(l); }, 0, 0},
      {43, kObject, [](Records& r, L) { return MEC_FindContactByNumber(u"10086", r.given, r.family); }, 13, 13},
      {44, kLinkOrPc, [](Records& r, L) { return MEC_FindContactByName("Nobody", &r.entry); }, 5, 5},
      {45, kObject, [](Records&, L) { return MEC_SetCallBackSmsArriveNew(OnArrive, 0); }, 0, 0},
      {46, kObject, [](Records&, L) { return MEC_SetCallBackPhoneArriveNew(OnCall, 0); }, 0, 0},
      {47, kLinkOrPc, [](Records&, L l) { return MEC_LoadLogicDirTree(l); }, 0, 5},
      {48, kObject, [](Records& r, L) { return MEC_GetFirstLogicDir(0, r.file.get()); }, 13, 5},
      {49, kObject, [](Records& r, L) { return MEC_GetNextLogicDir(r.file.get()); }, 779, 5},
      {50, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstLogicFile(1, r.file.get()); }, 775, 5},
      {51, kLinkOrPc, [](Records& r, L) { return MEC_GetNextLogicFile(r.file.get()); }, 779, 5},
      {52, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstFile("/audio", r.file.get()); }, 12290, 5},
      {53, kLinkOrPc, [](Records& r, L) { return MEC_GetNextFile(r.file.get()); }, 779, 5},
      {54, kLinkOrPc, [](Records& r, L) { return MEC_GetFileInfo("/audio", r.file.get()); }, 12290, 5},
      {55, kLinkOrPc, [](Records& r, L) { return MEC_GetFileSystemInfo("/", &r.fs); }, 0, 5},
      {56, kLinkOrPc, [](Records&, L l) { return MEC_UpLoadFile("/no/such/file.mp3", "/audio/x.mp3", l); }, 772, 5},
      {57, kLinkOrPc, [](Records&, L l) { return MEC_DownLoadFile("/audio/none.mp3", "none.mp3", l, 0); }, 772, 5},
      {58, kLink, [](Records&, L) { return MEC_DeleteMEFile("/audio/none.mp3"); }, 12290},
      {59, kLink, [](Records&, L) { return MEC_CopyMEFileToME("/audio/none.mp3", "/audio/copy.mp3"); }, 772},
      {60, kLink, [](Records&, L) { return MEC_MoveMEFileToME("/audio/none.mp3", "/audio/moved.mp3"); }, 5},
      {61, kLink, [](Records&, L) { return MEC_SetCallBackFileUploading(OnFileProgress, 0); }, 0},
      {62, kLink, [](Records&, L) { return MEC_SetCallBackFileDownloading(OnFileProgress, 0); }, 0},
      {63, kLink, [](Records&, L) { return MEC_SetCallBackFileCopying(OnFileProgress, 0); }, 0},
      {64, kObject, [](Records& r, L) { return MEC_GetFieldSizes(r.sizes.get()); }, 0, 0},
      {65, kLanguage, [](Records&, L) { return MEC_GetMeCurrentLan(); }, -1, -1},
      {67, kLinkOrPc, [](Records&, L l) { return MEC_LoadBookMarks(l); }, 0, 0},
      {68, kCount, [](Records&, L l) { return MEC_GetBookMarkCount(l); }, 0, 4},
      {69, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstBookMark(r.bookmark.get()); }, 13, 0},
      {70, kLinkOrPc, [](Records& r, L) { return MEC_GetNextBookMark(r.bookmark.get()); }, 13, 0},
      {71, kLinkOrPc, [](Records&, L l) { return MEC_DeleteBookMark(77, l); }, 4098, 0},
      {72, kLinkOrPc, [](Records&, L l) { return MEC_DeleteAllBookMarks(l); }, 0, 0},
      {73, kLinkOrPc, [](Records& r, L) { return MEC_SaveBookMark(r.bookmark.get()); }, 0, 0},
      {74, kLinkOrPc, [](Records& r, L) { return MEC_SetBookMark(r.bookmark.get()); }, 5, 0},
      {75, kLinkOrPc, [](Records&, L l) { return MEC_LoadCallLogs(l); }, 0, 0},
      {76, kCount, [](Records&, L l) { return MEC_GetCallLogCount(MEC_CALLLOG_ALL, l); }, 0, 5},
      {81, kCount, [](Records&, L l) { return MEC_GetCallDuration(MEC_CALLLOG_ALL, l); }, 0, 300},
      {77, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstCallLog(&r.call); }, 13, 0},
      {78, kLinkOrPc, [](Records& r, L) { return MEC_GetNextCallLog(&r.call); }, 13, 0},
      {79, kLinkOrPc, [](Records&, L l) { return MEC_DeleteCallLog(77, l); }, 4098, 0},
      {80, kLinkOrPc, [](Records&, L l) { return MEC_DeleteAllCallLogs(MEC_CALLLOG_ALL, l); }, 0, 0},
      {82, kLink, [](Records&, L) { return MEC_SetCallBackCalllogDownLoading(OnDownloading, 0); }, 0},
      {83, kLinkOrPc, [](Records& r, L) { return MEC_GetMMSContent(r.message.m.get()); }, 4098, 4098, 7, 0},
      {84, kLink, [](Records& r, L) { return MEC_SetMMSContent(r.message.m.get()); }, 0},
      {85, kLink, [](Records&, L) { return MEC_SetCallBackSMSDownLoading(OnDownloading, 0); }, 0},
      {86, kLink, [](Records&, L) { return MEC_SetCallBackBookMarkDownLoading(OnBookmarkDownloading, 0); }, 0},
      {87, kObject, [](Records&, L) { return MEC_SetCallBackCalendarLoading(OnCalendarLoading, 0); }, 0, 0},
      {88, kLink, [](Records&, L) { return MEC_SetCallBackSMSChatDownLoading(OnDownloading, 0); }, 0},
      {90, kLink, [](Records&, L) { return MEC_SetCallBackPBDownLoading(OnDownloading, 0); }, 0},
      {91, kLinkOrPc, [](Records&, L l) { return MEC_LoadAccounts(l); }, 5, 0},
      {92, kLinkOrPc, [](Records&, L l) { return MEC_LoadEMails(l, 3); }, 5, 0},
      {93, kCount, [](Records&, L l) { return MEC_GetAccountCount(l); }, 0, 1},
      {94, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstAccount(r.account.get()); }, 5, 0},
      {95, kLinkOrPc, [](Records& r, L) { return MEC_GetNextAccount(r.account.get()); }, 5, 13},
      {96, kCount, [](Records&, L l) { return MEC_GetEMailCount(l, 3); }, 0, 2},
      {97, kLinkOrPc, [](Records& r, L) { return MEC_GetFirstEMail(&r.mail); }, 5, 0},
      {98, kLinkOrPc, [](Records& r, L) { return MEC_GetNextEMail(&r.mail); }, 5, 0},
      {101, kLink, [](Records& r, L) { return MEC_GetPhoneClockOffset(&r.count); }, 0},
      // The PC store's first message keeps the phone's stamp of its send.
      {102, kLinkOrPc, [](Records&, L l) { _MEC_DATE_TIME t{}; return MEC_GetMessagePhoneTime(l, MEC_MSG_SMS, 1, &t); }, 13, 0},
  };
}

// The device objects a pass runs against.
enum class Objects { kNone, kUnlinkedAndroid, kPlain, kLinkedSerial };

// What a row must answer: the gate's own answer, or the device object's.
int Expected(const GateRow& row, Objects objects, _MEC_LOCATION location) {
  if (objects == Objects::kNone)
    return row.gate == kCount ? 0 : row.gate == kLanguage ? -1 : MEC_ERROR_NOT_STARTED;
  const bool linked = objects == Objects::kLinkedSerial;
  if (row.gate == kLanguage) return linked ? row.phone : -1;
  if (location == MEC_LOCATION_PC && row.gate != kLink) {
    int own = objects == Objects::kUnlinkedAndroid ? row.pcUnlinked : objects == Objects::kPlain ? row.pcPlain : kAsPc;
    return own == kAsPc ? row.pc : own;
  }
  if (linked) return row.phone;
  switch (row.gate) {
    case kObject: return location == MEC_LOCATION_PHONE ? row.phone : row.pc;
    case kCount: return 0;
    default: return MEC_ERROR_COMM_FAILURE;
  }
}

void CheckRows(const char* state, Objects objects, _MEC_LOCATION location) {
  for (const GateRow& row : GateRows()) {
    Records records(location);
    int result = row.call(records, location);
    EXPECT_EQ(result, Expected(row, objects, location))
        << state << ", location " << location << ", ordinal " << row.ordinal;
  }
}

// The PC store's rows the calls through the gates find, written afresh
// before each pass over the PC store (the rows save and delete), so that
// each answer is known: a gate that answered for the store itself (0 rows,
// success) would be seen. Two SMS and an MMS in box 1, three contacts, two
// groups, one calendar entry, four bookmarks, five calls of a minute each,
// an account and two mails of mailbox 3.
void SeedPcStore() {
  CBI_DBOP db;
  for (int m = MEC_MODULE_MESSAGES; m < MEC_MODULE_COUNT; ++m)
    ASSERT_EQ(db.OpenDB(static_cast<_MEC_MODULE>(m)), MEC_ERROR_SUCCESS) << m;
  db.ClearData(MEC_LOCATION_PC);
  db.DeleteAllEMails(MEC_LOCATION_PC);
  db.DeleteAllMessageBox(MEC_LOCATION_PC);
  for (int i = 0; i < 3; ++i) {
    Message m;
    m.Sms(MEC_LOCATION_PC, u"10086", u"seed");
    m.m->uBoxID = 1;
    if (i == 2) m.m->eType = MEC_MSG_MMS;
    const _MEC_DATE_TIME phoneTime{2012, 3, 5, 8, 0, 0, 0, 0, 0};
    ASSERT_EQ(db.SaveSentMessage(m.m.get(), i == 0 ? &phoneTime : nullptr), MEC_ERROR_SUCCESS);
  }
  for (const char* name : {"Doe;Ann", "Doe;Bob", "Roe;Cy"}) {
    PbkEntryHolder contact(MEC_LOCATION_PC);
    ASSERT_TRUE(contact.Append(PBK_KIND_N, 0, name));
    ASSERT_EQ(db.NewContact(&contact.entry), MEC_ERROR_SUCCESS);
  }
  for (const char* name : {"Friends", "Work"}) {
    _MEC_GROUP g{};
    g.uSize = sizeof g;
    g.eLocation = MEC_LOCATION_PC;
    std::strcpy(g.szGroupName, name);
    ASSERT_EQ(db.SaveGroup(&g), MEC_ERROR_SUCCESS);
  }
  auto entry = std::make_unique<_MEC_CALENDAR>();
  entry->Location = MEC_LOCATION_PC;
  entry->StartDate = entry->EndDate = 20120305;
  entry->Subject[0] = u'x';
  ASSERT_EQ(db.SaveCalendarToDataBase(entry.get()), MEC_ERROR_SUCCESS);
  for (int i = 0; i < 4; ++i) {
    auto b = std::make_unique<_MEC_BOOKMARK_RECORD>();
    b->uSize = sizeof *b;
    b->eLocation = MEC_LOCATION_PC;
    b->Title[0] = u'b';
    ASSERT_EQ(db.SaveBookMark(b.get()), MEC_ERROR_SUCCESS);
  }
  for (int i = 0; i < 5; ++i) {
    _MEC_CALLLOG_RECORD c{};
    c.uSize = sizeof c;
    c.eLocation = MEC_LOCATION_PC;
    c.Type = MEC_CALLLOG_INCOMING;
    c.Duration = 60;
    c.Number[0] = u'1';
    ASSERT_EQ(db.SaveCallLog(&c), MEC_ERROR_SUCCESS);
  }
  auto account = std::make_unique<_MEC_EMAIL_ACCOUNT>();
  account->uSize = sizeof *account;
  account->eLocation = MEC_LOCATION_PC;
  account->nMailBoxIds[0] = 3;
  ASSERT_EQ(db.SaveAccountInfo(MEC_LOCATION_PC, account.get()), MEC_ERROR_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    _MEC_EMAIL_RECORD mail{};
    mail.uSize = sizeof mail;
    mail.eLocation = MEC_LOCATION_PC;
    mail.accountKey = account->_id;
    mail.mailboxKey = 3;
    ASSERT_EQ(db.SaveEMailInfo(MEC_LOCATION_PC, &mail), MEC_ERROR_SUCCESS);
  }
}

// Every numbered function in each state of the device layer, at the PC
// store, the phone memory and a SIM: the gate's answer where it refuses,
// else the device object's own, against a seeded PC store, so that a gate
// answering for the store itself would be seen.
TEST_F(Facade, GateMatrix) {
  ProgramFolder folder({"App.Config.ini"});
  CheckRows("no device object", Objects::kNone, MEC_LOCATION_PHONE);
  CheckRows("no device object", Objects::kNone, MEC_LOCATION_PC);

  // Link state 0: the objects made, no start.
  _MEC_DEVICE_INFO android = Record("ADB", 5);
  ASSERT_EQ(MEC_Startup(0, &android, false, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  SeedPcStore();
  CheckRows("link 0", Objects::kUnlinkedAndroid, MEC_LOCATION_PC);
  CheckRows("link 0", Objects::kUnlinkedAndroid, MEC_LOCATION_PHONE);
  CheckRows("link 0", Objects::kUnlinkedAndroid, MEC_LOCATION_SIM);

  // Link state 2: a start on a port with nothing behind it.
  _MEC_DEVICE_INFO dead = Record(folder.File("no-such-tty"), 2);
  EXPECT_NE(MEC_Startup(0, &dead, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  SeedPcStore();
  CheckRows("link 2", Objects::kPlain, MEC_LOCATION_PC);
  CheckRows("link 2", Objects::kPlain, MEC_LOCATION_PHONE);

  // Link state 1: a phone on a pseudo-terminal.
  phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
  std::string pty = sim.OpenPty();
  ASSERT_FALSE(pty.empty());
  _MEC_DEVICE_INFO phone = Record(pty, 1, sim.Model().commandSet);
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  int ahead = 0;
  ASSERT_EQ(phonelink::AwaitPhoneClock(MEC_GetPhoneClockOffset, &ahead), MEC_ERROR_SUCCESS);
  CheckRows("link 1", Objects::kLinkedSerial, MEC_LOCATION_PHONE);
  SeedPcStore();
  CheckRows("link 1", Objects::kLinkedSerial, MEC_LOCATION_PC);
  // A search while connected is refused without touching the transport.
  EXPECT_EQ(MEC_SearchDevice(), MEC_ERROR_REFUSED_WHILE_CONNECTED);
  EXPECT_TRUE(HasCurrentChannel());
}

// Sizes and null records are looked at before the device object.
TEST_F(Facade, RecordSizesBeforeTheObject) {
  auto file = std::make_unique<_MEC_FILE_SIZE_SIZE>();
  file->uSize = 867;
  _MEC_FILE_SYSTEM_ATTRIBUTE fs{};
  fs.uSize = 39;
  auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
  sizes->uSize = 5267;
  EXPECT_EQ(MEC_GetFirstLogicDir(0, file.get()), MEC_ERROR_RECORD_TOO_SMALL);
  EXPECT_EQ(MEC_GetNextFile(file.get()), MEC_ERROR_RECORD_TOO_SMALL);
  EXPECT_EQ(MEC_GetFileSystemInfo("/", &fs), MEC_ERROR_RECORD_TOO_SMALL);
  EXPECT_EQ(MEC_GetFieldSizes(sizes.get()), MEC_ERROR_RECORD_TOO_SMALL);
  EXPECT_EQ(MEC_GetFirstLogicDir(0, nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(MEC_GetFieldSizes(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  file->uSize = 868;
  EXPECT_EQ(MEC_GetFirstLogicDir(0, file.get()), MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_NOT_STARTED);
}

// The adapters' walk: every record of the store through the binder, each
// taken as it is read, and the answer that ended it.
TEST_F(Facade, TheBinderWalksAStoreRecordByRecord) {
  ProgramFolder folder({"App.Config.ini"});
  facade::Binder binder;
  using O = DeviceFacadeOrdinal;
  auto fresh = [] {
    _MEC_BOOKMARK_RECORD r{};
    r.uSize = sizeof r;
    r.eLocation = MEC_LOCATION_PC;
    return r;
  };
  _MEC_BOOKMARK_RECORD record = fresh();
  int taken = 0;
  auto take = [&](_MEC_BOOKMARK_RECORD& r) {
    EXPECT_EQ(r.Title[0], u'b');
    ++taken;
    r = fresh();
  };
  // Without the library nothing is read.
  EXPECT_EQ((facade::Walk<O::MEC_GetFirstBookMark, O::MEC_GetNextBookMark>(binder, record, take)),
            MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(taken, 0);

  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so", folder.path() / "DeviceFacade.so");
  _MEC_DEVICE_INFO d = Record("ADB", 5);
  ASSERT_EQ(MEC_Startup(0, &d, false, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  SeedPcStore();
  EXPECT_EQ((facade::Walk<O::MEC_GetFirstBookMark, O::MEC_GetNextBookMark>(binder, record, take)),
            MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(taken, 4);

  // The form with the reads' arguments: an `each` that answers false ends
  // the walk there, as a success.
  record = fresh();
  int read = 0;
  EXPECT_EQ((facade::Walk<O::MEC_GetFirstBookMark, O::MEC_GetNextBookMark>(binder, std::tuple(&record),
                                                                          std::tuple(&record), [&] {
                                                                            record = fresh();
                                                                            return ++read < 2;
                                                                          })),
            MEC_ERROR_SUCCESS);
  EXPECT_EQ(read, 2);
}

TEST_F(Facade, FindByNumberWithNullTextsNeverReachesTheStore) {
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO d = Record("ADB", 5);
  ASSERT_EQ(MEC_Startup(0, &d, false, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  WCHAR given[260] = {}, family[260] = {};
  EXPECT_EQ(MEC_FindContactByNumber(nullptr, given, family), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(MEC_FindContactByNumber(u"10086", nullptr, family), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(MEC_FindContactByNumber(u"10086", given, nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(MEC_FindContactByNumber(u"10086", given, family), MEC_ERROR_NO_MORE_RECORDS);
}

// ---- the life cycle

TEST_F(Facade, ShutdownAnswersForThePortAndTheLinkAndAlwaysEnds) {
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO noPort = Record("", 5);
  ASSERT_EQ(MEC_Startup(0, &noPort, false, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_NO_PORT_NAME);
  EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PC), MEC_ERROR_NOT_STARTED);

  _MEC_DEVICE_INFO down = Record("ADB", 5);
  ASSERT_EQ(MEC_Startup(0, &down, false, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_FAILURE);
  EXPECT_EQ(MEC_GetContactCount(MEC_LOCATION_PC), 0);
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_NOT_STARTED);

  _MEC_DEVICE_INFO usb = Record("", 1);
  ASSERT_EQ(MEC_Startup(0, &usb, true, MEC_CONNECT_USB), MEC_ERROR_NO_PORT_NAME);
  EXPECT_EQ(MEC_Startup(0, nullptr, true, MEC_CONNECT_USB), MEC_ERROR_MISSING_ARGUMENT);
}

// An Android phone linked through the real adb client, started through the
// facade as the main program starts it.
class AdbFacade : public Facade {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link_.SocketParams().uPort);
    record_ = Record("ADB", 5, 0, link_.Serial());
    ASSERT_EQ(MEC_Startup(0, &record_, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    ASSERT_EQ(MEC_SetCallBackMeStateChanged(OnState, 0), MEC_ERROR_SUCCESS);
    Seen().Clear();
  }
  phonesim::PhoneSim& Sim() { return link_.Phone(); }
  size_t StopBroadcasts() {
    size_t n = 0;
    for (const std::string& b : Sim().Adb().State().Broadcasts())
      if (b == "android.intent.action.STOP_PCSUITE_SERVER") ++n;
    return n;
  }
  phonelink::HeldLine HoldTheLine() { return link_.HoldTheLine(kWaitMs); }
  // A text message in the phone memory's inbox.
  void PhoneHasSms(uint32_t index, const std::string& from, const std::string& text) {
    phonesim::SimMessage m;
    m.memory = msgwire::kMemoryPhone;
    m.box = 1;
    m.index = index;
    m.status = 1;
    m.kind = msgwire::kKindSms;
    m.address = from;
    m.data = text;
    Sim().Messages().Add(m);
  }

  // What the callbacks saw.
  struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> states;
    int arrived = 0;
    std::vector<_MEC_DEVICE_INFO> found;
    void Clear() {
      std::lock_guard<std::mutex> g(lock);
      states.clear();
      arrived = 0;
      found.clear();
    }
    template <class P>
    bool WaitFor(P done, std::chrono::milliseconds limit = std::chrono::milliseconds(kWaitMs)) {
      std::unique_lock<std::mutex> g(lock);
      return changed.wait_for(g, limit, done);
    }
  };
  static Seen& Seen() {
    static struct Seen seen;
    return seen;
  }
  static void OnState(_MEC_ME_STATE state, _MEC_STATE_REASON) {
    std::lock_guard<std::mutex> g(Seen().lock);
    Seen().states.push_back(state);
    Seen().changed.notify_all();
  }
  static void OnArrived(const _MEC_MSG_MESSAGE*) {
    std::lock_guard<std::mutex> g(Seen().lock);
    ++Seen().arrived;
    Seen().changed.notify_all();
  }
  static void OnFound(const _MEC_DEVICE_INFO* devices, int count) {
    std::lock_guard<std::mutex> g(Seen().lock);
    Seen().found.assign(devices, devices + count);
    Seen().changed.notify_all();
  }
  int Arrived() {
    std::lock_guard<std::mutex> g(Seen().lock);
    return Seen().arrived;
  }

  phonelink::AndroidPhoneLink link_;
  _MEC_DEVICE_INFO record_{};
};

TEST_F(AdbFacade, TheSecondDisconnectFindsTheLinkClosed) {
  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
  // The caller hears of its own close before the call returns (its window
  // waits for that word to offer Connect again), and only once: the
  // monitor takes it for no lost link.
  {
    std::lock_guard<std::mutex> g(Seen().lock);
    EXPECT_EQ(Seen().states, std::vector<int>{MEC_ME_STATE_DISCONNECTED});
  }
  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(StopBroadcasts(), 1u);
  EXPECT_EQ(MEC_GetMeCurrentLan(), -1);
  // The close stopped the monitor and the link's reader before the channel
  // went: no later word can come.
  std::lock_guard<std::mutex> g(Seen().lock);
  EXPECT_EQ(Seen().states, std::vector<int>{MEC_ME_STATE_DISCONNECTED});
}

// The phone closes the link while the user disconnects: one of the two
// closes the link, the other finds it closed.
TEST_F(AdbFacade, CloseRaceShutsTheLinkOnce) {
  ChannelGone closed;
  std::atomic<bool> go{false};
  std::thread notice([&] {
    while (!go) std::this_thread::yield();
    Sim().SendNotice(BK_NOTICE_LINK_CLOSED);
  });
  go = true;
  _MEC_ERROR user = MEC_Disconnect();
  notice.join();
  EXPECT_TRUE(user == MEC_ERROR_SUCCESS || user == MEC_ERROR_COMM_FAILURE) << user;
  // The phone's close may still be under way on the link's thread when the
  // user's call returns; the channel goes last.
  ASSERT_TRUE(closed.Wait());
  {
    // Whichever closed it, the caller heard of the end once.
    std::lock_guard<std::mutex> g(Seen().lock);
    EXPECT_EQ(Seen().states, std::vector<int>{MEC_ME_STATE_DISCONNECTED});
  }
  EXPECT_EQ(StopBroadcasts(), 1u);
  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
}

TEST_F(AdbFacade, PhoneClosingTheLinkIsReportedAndClosesOurSide) {
  ChannelGone closed;
  Sim().SendNotice(BK_NOTICE_LINK_CLOSED);
  ASSERT_TRUE(Seen().WaitFor([] { return !Seen().states.empty(); }));
  ASSERT_TRUE(closed.Wait());
  {
    std::lock_guard<std::mutex> g(Seen().lock);
    EXPECT_EQ(Seen().states, std::vector<int>{MEC_ME_STATE_DISCONNECTED});
  }
  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(StopBroadcasts(), 1u);
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_FAILURE);
}

// A new message while another thread holds the line: tried again every
// 500 ms, stored and reported once the line is free.
TEST_F(AdbFacade, NewMessageWaitsForTheLine) {
  ASSERT_EQ(MEC_SetCallBackSmsArriveNew(OnArrived, 0), MEC_ERROR_SUCCESS);
  PhoneHasSms(5, "+8613800138000", "are you there?");
  DeviceLog log;
  const size_t busy = log.Count("eResult=3");
  auto release = HoldTheLine();
  Sim().SendNewMessageNotice(msgwire::kMemoryPhone, msgwire::kKindSms, 1, 5);
  // Found busy, and tried again.
  ASSERT_TRUE(log.WaitFor("eResult=3", busy + 2));
  EXPECT_EQ(Arrived(), 0);
  EXPECT_EQ(MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_SMS, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                                MEC_MSG_NUM_MESSAGES),
            0);
  release();
  ASSERT_TRUE(Seen().WaitFor([] { return Seen().arrived > 0; }));
  EXPECT_EQ(Arrived(), 1);
  EXPECT_EQ(MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_SMS, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                                MEC_MSG_NUM_MESSAGES),
            1);
}

// The retry ends with the device object: a shutdown while the line is
// held returns without waiting out the busy line. The line is held until
// the test lets it go (the hold's bound is the test's), so the notice finds
// it busy however late it comes, and a shutdown that waited would wait for
// the whole bound. The command that holds the line can get no reply once
// the link is closed: it fails then, not at the end of its wait.
TEST_F(AdbFacade, ShutdownEndsTheRetries) {
  DeviceLog log;
  const size_t busy = log.Count("eResult=3");
  auto release = HoldTheLine();
  ASSERT_TRUE(release.Held());
  Sim().SendNewMessageNotice(msgwire::kMemoryPhone, msgwire::kKindSms, 1, 9);
  ASSERT_TRUE(log.WaitFor("eResult=3", busy + 1));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_SUCCESS);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWaitMs / 2));
  // The held reply is still held: only the close can end the wait.
  EXPECT_EQ(release.Ended(std::chrono::milliseconds(kWaitMs / 2)), std::optional(MEC_ERROR_COMM_FAILURE));
  release();
}

// Callbacks the domain objects held are gone after a restart: the new
// message is stored but nobody is told until the callback is registered
// again.
TEST_F(AdbFacade, CallbacksGoneAfterARestart) {
  ASSERT_EQ(MEC_SetCallBackSmsArriveNew(OnArrived, 0), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_SetCallBackDeviceFound(OnFound, 0), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_SearchDevice(), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_Startup(0, &record_, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  PhoneHasSms(6, "10086", "nobody listens");
  DeviceLog log;
  const size_t handled = log.Count("eResult=0");
  Sim().SendNewMessageNotice(msgwire::kMemoryPhone, msgwire::kKindSms, 1, 6);
  // The notice is handled: read, stored, and told to nobody.
  ASSERT_TRUE(log.WaitFor("eResult=0", handled + 2));
  EXPECT_EQ(MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_SMS, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                                MEC_MSG_NUM_MESSAGES),
            1);
  EXPECT_EQ(Arrived(), 0);
}

// A window's thread is inside a download when the main program shuts the
// device layer down: the download ends (the link is gone under it) and
// nothing it uses is freed while it runs.
std::promise<void>* g_inside = nullptr;
std::shared_future<void>* g_goOn = nullptr;
std::atomic<int> g_progress{0};
void OnPausingProgress(_MEC_LOCATION, int, bool&) {
  if (g_progress++ == 0) {
    g_inside->set_value();
    g_goOn->wait();
  }
}

TEST_F(AdbFacade, ShutdownWhileADownloadRuns) {
  std::filesystem::create_directories(std::filesystem::path(Sim().Files().Root()) / "video");
  velmar::test::WriteFile((std::filesystem::path(Sim().Files().Root()) / "video/long.3gp").string(),
                          std::string(40000, 'w'));
  std::promise<void> inside, goOn;
  std::shared_future<void> goOnFuture = goOn.get_future().share();
  g_inside = &inside;
  g_goOn = &goOnFuture;
  g_progress = 0;
  ASSERT_EQ(MEC_SetCallBackFileDownloading(OnPausingProgress, 0), MEC_ERROR_SUCCESS);
  std::string target = link_.Folder().File("long.3gp");
  auto download = std::async(std::launch::async, [&target] {
    return MEC_DownLoadFile("/video/long.3gp", target.c_str(), MEC_LOCATION_PHONE, 0);
  });
  inside.get_future().wait();
  // The download goes on once the shutdown has taken the link from under it.
  ChannelGone closed;
  std::thread release([&] {
    closed.Wait();
    goOn.set_value();
  });
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_SUCCESS);
  release.join();
  _MEC_ERROR rc = download.get();
  // Whole, or not at all.
  if (rc == MEC_ERROR_SUCCESS)
    EXPECT_EQ(velmar::test::ReadFile(target).size(), 40000u);
  else
    EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(MEC_DownLoadFile("/video/long.3gp", target.c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_NOT_STARTED);
  g_inside = nullptr;
  g_goOn = nullptr;
}

// The calendar window reads the phone's capacity first, then the entries
// it holds.
// The adapters' load through the binder: the progress hears each record
// on the loading thread, its false stops the device layer's load there, a
// progress that throws cancels the load and leaves the helper after it, and
// nothing of a finished load's progress is called afterwards.
TEST_F(AdbFacade, ALoadsProgressReachesTheCallerAndItsCancelTheDeviceLayer) {
  using O = DeviceFacadeOrdinal;
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  std::filesystem::path(link_.Folder().path()) / "DeviceFacade.so");
  facade::Binder binder;
  Sim().Messages().Clear();
  for (uint32_t i = 1; i <= 3; ++i) PhoneHasSms(i, "+4915112345678", "message " + std::to_string(i));
  auto load = [&](const auto& progress) {
    return facade::LoadWithProgress<O::MEC_SetCallBackSMSDownLoading, O::MEC_LoadMessages>(binder, progress,
                                                                                           MEC_LOCATION_PHONE);
  };
  auto walked = [&] {
    std::vector<std::string> texts;
    facade::WalkMessages(binder, MEC_LOCATION_PHONE, [&](const _MEC_MSG_MESSAGE& m) {
      texts.push_back(m.pMsgData ? velmar::Utf16ToUtf8(m.pMsgData) : "");
    });
    return texts;
  };
  const auto caller = std::this_thread::get_id();

  // The form with the location; its false at the second record stops the
  // load, and the mirror stays as it was (nothing of the records before).
  std::vector<int> seen;
  EXPECT_EQ(load([&](int location, int index, int total) {
              EXPECT_EQ(std::this_thread::get_id(), caller);
              EXPECT_EQ(location, MEC_LOCATION_PHONE);
              if (index >= 0) EXPECT_EQ(total, 3);
              seen.push_back(index);
              return index < 1;
            }),
            MEC_ERROR_SUCCESS);
  EXPECT_EQ(seen.back(), 1);
  EXPECT_EQ(walked(), std::vector<std::string>{});

  // The form without it, and an empty progress: the load runs to its end.
  int steps = 0;
  EXPECT_EQ(load([&](int, int) { return ++steps > 0; }), MEC_ERROR_SUCCESS);
  EXPECT_GE(steps, 3);
  EXPECT_EQ(load(std::function<bool(int, int, int)>()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(walked().size(), 3u);

  // A progress that throws stops the load at once and its exception comes
  // after it; the relay stays registered, but a later load on this thread
  // no longer reaches that progress.
  int thrown = 0;
  EXPECT_THROW(load([&](int, int index, int) -> bool {
                 if (index == 0) {
                   ++thrown;
                   throw std::runtime_error("progress failed");
                 }
                 return true;
               }),
               std::runtime_error);
  EXPECT_EQ(thrown, 1);
  EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(thrown, 1);
  EXPECT_EQ(walked().size(), 3u);
}

TEST_F(AdbFacade, PhoneCalendarCountGivesTheCapacityFirst) {
  Sim().Records().Clear();
  Sim().Records().SetCapacity(recwire::kCalendar, recwire::kMemoryPhone, 500);
  for (int i = 0; i < 3; ++i)
    Sim().Records().Add({recwire::kCalendar, recwire::kMemoryPhone, 0,
                         "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"});
  unsigned short total = 0, used = 0;
  ASSERT_EQ(MEC_GetMeCalendarCount(total, used), MEC_ERROR_SUCCESS);
  EXPECT_EQ(total, 500);
  EXPECT_EQ(used, 3);
}

// ---- a session as the windows run it

TEST_F(AdbFacade, SessionThroughTheRealAdbClient) {
  // The search, as the main program runs it before it starts the phone.
  ASSERT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_Shutdown(), MEC_ERROR_FAILURE);
  ASSERT_EQ(MEC_SetCallBackDeviceFound(OnFound, 0), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_SearchDevice(), MEC_ERROR_SUCCESS);
  _MEC_DEVICE_INFO chosen{};
  {
    std::lock_guard<std::mutex> g(Seen().lock);
    ASSERT_EQ(Seen().found.size(), 1u);
    chosen = Seen().found[0];
  }
  EXPECT_EQ(chosen.nDeviceType, 5);
  EXPECT_STREQ(chosen.szPort, "ADB");
  ASSERT_EQ(MEC_Startup(0, &chosen, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_SetCallBackMeStateChanged(OnState, 0), MEC_ERROR_SUCCESS);

  // Messages: the phone's loaded into the mirror and walked to the end.
  Sim().Messages().Clear();
  for (uint32_t i = 1; i <= 3; ++i) PhoneHasSms(i, "+4915112345678", "message " + std::to_string(i));
  ASSERT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  Message read;
  read.m->eLocation = MEC_LOCATION_PHONE;
  int walked = 0;
  _MEC_ERROR rc = MEC_GetFirstMessage(read.m.get());
  for (; rc == MEC_ERROR_SUCCESS; rc = MEC_GetNextMessage(read.m.get())) ++walked;
  EXPECT_EQ(rc, MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(walked, 3);

  Message out;
  out.Sms(MEC_LOCATION_PHONE, u"+4915112345678", u"on my way");
  EXPECT_EQ(MEC_SendMessage(out.m.get()), MEC_ERROR_SUCCESS);

  // Contacts: the PC store's through the facade.
  PbkEntryHolder contact(MEC_LOCATION_PC);
  ASSERT_TRUE(contact.Append(PBK_KIND_N, 0, "Weber;Jonas"));
  ASSERT_TRUE(contact.Append(PBK_KIND_TEL, PBK_TYPE_CELL, "+4915112345678"));
  ASSERT_EQ(MEC_NewContact(&contact.entry), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_GetContactCount(MEC_LOCATION_PC), 1);
  WCHAR given[260] = {}, family[260] = {};
  EXPECT_EQ(MEC_FindContactByNumber(u"15112345678", given, family), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(given), u"Jonas") << velmar::Utf16ToUtf8(family);
  // And the phone's: written there, then loaded back into the mirror.
  Sim().Records().Clear();
  PbkEntryHolder onPhone(MEC_LOCATION_PHONE);
  ASSERT_TRUE(onPhone.Append(PBK_KIND_N, 0, "Weber;Lena"));
  ASSERT_TRUE(onPhone.Append(PBK_KIND_TEL, PBK_TYPE_CELL, "+4915187654321"));
  ASSERT_EQ(MEC_NewContact(&onPhone.entry), MEC_ERROR_SUCCESS);
  _MEC_SIM_TYPE simType{};
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_PHONE, &simType), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_GetContactCount(MEC_LOCATION_PHONE), 1);

  // Files: up to the phone, listed there, and back.
  std::filesystem::create_directories(std::filesystem::path(Sim().Files().Root()) / "video");
  std::string bytes(5000, 'v');
  std::string local = link_.Folder().File("clip.3gp");
  velmar::test::WriteFile(local, bytes);
  ASSERT_EQ(MEC_UpLoadFile(local.c_str(), "/video/clip.3gp", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  auto file = std::make_unique<_MEC_FILE_SIZE_SIZE>();
  file->uSize = sizeof *file;
  file->eLocation = MEC_LOCATION_PHONE;
  std::vector<std::string> names;
  _MEC_DATE_TIME listed{};
  for (rc = MEC_GetFirstFile("/video", file.get()); rc == MEC_ERROR_SUCCESS; rc = MEC_GetNextFile(file.get())) {
    names.push_back(file->szName);
    listed = file->stModifyTime;
  }
  EXPECT_EQ(rc, MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(names, std::vector<std::string>{"clip.3gp"});
  // Its details show the time the list shows: one time base for the phone.
  auto details = std::make_unique<_MEC_FILE_SIZE_SIZE>();
  details->uSize = sizeof *details;
  details->eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(MEC_GetFileInfo("/video/clip.3gp", details.get()), MEC_ERROR_SUCCESS);
  auto stamp = [](const _MEC_DATE_TIME& t) {
    return std::vector<int>{t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond};
  };
  EXPECT_EQ(stamp(details->stModifyTime), stamp(listed));
  EXPECT_GE(listed.uYear, 2024) << "the file was written just now";
  std::string back = link_.Folder().File("back.3gp");
  ASSERT_EQ(MEC_DownLoadFile("/video/clip.3gp", back.c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(velmar::test::ReadFile(back), bytes);

  EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(MEC_GetContactCount(MEC_LOCATION_PC), 1);  // the PC store stays usable
  EXPECT_EQ(MEC_Shutdown(), MEC_ERROR_FAILURE);
  EXPECT_EQ(MEC_GetContactCount(MEC_LOCATION_PC), 0);
}

// ---- a start after a link loss

int PhoneMessages() {
  return MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                             MEC_MSG_NUM_MESSAGES);
}

// A start without a new search gives the same answer whether the close of
// the lost link has run already or is still on its way, and no report of
// the old link closes the new one.
TEST_F(AdbFacade, StartAfterALossNeedsNoSearch) {
  for (int run = 0; run < 3; ++run) {
    Seen().Clear();
    ChannelGone closed;
    Sim().DropLinks();
    ASSERT_TRUE(Seen().WaitFor([] { return !Seen().states.empty(); })) << run;
    if (run == 0) {
      // The close has run: the channel is gone with it.
      ASSERT_TRUE(closed.Wait()) << run;
      ASSERT_FALSE(HasCurrentChannel());
    }
    ASSERT_EQ(MEC_Startup(0, &record_, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS) << run;
    ASSERT_EQ(MEC_SetCallBackMeStateChanged(OnState, 0), MEC_ERROR_SUCCESS);
    EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS) << run << ": the new link stays up";
  }
}

// The caller starts again from its own report of the loss, on the thread
// that reports it, before the device layer's close of the old link has
// run: the start closes the old link itself, and the report of the old
// link, which reaches the device layer after the start, leaves the new link
// alone.
std::promise<_MEC_ERROR>* g_restarted = nullptr;
_MEC_DEVICE_INFO* g_restartWith = nullptr;
std::atomic<int> g_reports{0};
void RestartOnTheReport(_MEC_ME_STATE state, _MEC_STATE_REASON) {
  if (state != MEC_ME_STATE_DISCONNECTED) return;
  ++g_reports;
  if (_MEC_DEVICE_INFO* record = std::exchange(g_restartWith, nullptr))
    g_restarted->set_value(MEC_Startup(0, record, true, MEC_CONNECT_USB));
}

TEST_F(AdbFacade, StartFromTheLossReportKeepsTheNewLink) {
  std::promise<_MEC_ERROR> restarted;
  g_restarted = &restarted;
  g_restartWith = &record_;
  g_reports = 0;
  ASSERT_EQ(MEC_SetCallBackMeStateChanged(RestartOnTheReport, 0), MEC_ERROR_SUCCESS);
  Sim().DropLinks();
  auto result = restarted.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
  EXPECT_EQ(result.get(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS) << "the new link is up";
  EXPECT_EQ(g_reports, 1) << "and nobody closed it";
  MEC_SetCallBackMeStateChanged(nullptr, 1);
  g_restarted = nullptr;
}

// The mirror stays as the last load left it until a load replaces it: a
// start that fails after a loss, and the start after it, keep it.
TEST_F(AdbFacade, FailedStartAfterALossKeepsTheMirror) {
  ASSERT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  const int loaded = PhoneMessages();
  ASSERT_GT(loaded, 0);
  Sim().DropLinks();
  ASSERT_TRUE(Seen().WaitFor([] { return !Seen().states.empty(); }));
  Sim().Adb().State().SetBroadcastResult(1);
  EXPECT_EQ(MEC_Startup(0, &record_, true, MEC_CONNECT_USB), MEC_ERROR_ADB_REFUSED);
  Sim().Adb().State().SetBroadcastResult(0);
  ASSERT_EQ(MEC_Startup(0, &record_, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  EXPECT_EQ(PhoneMessages(), loaded);
  Sim().Messages().Clear();
  ASSERT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(PhoneMessages(), 0) << "a load replaces it";
}

// Another phone-side server holds the port the suite once forwarded to by
// default: the suite links to the port its own forward took, and never to
// that server; a PC port named in the settings that another program holds
// fails the start instead of reaching that program.
TEST_F(Facade, TheOldFixedPortIsNeverUsed) {
  phonesim::PhoneModel otherModel = phonesim::Fixture("android.phone");
  otherModel.model = "ANOTHER_PHONE";
  phonesim::PhoneSim other(otherModel);
  for (uint32_t i = 1; i <= 5; ++i) {
    phonesim::SimMessage m;
    m.memory = msgwire::kMemoryPhone;
    m.box = 15;
    m.index = 100 + i;
    m.kind = msgwire::kKindSms;
    m.address = "+100";
    m.data = "not yours";
    other.Messages().Add(m);
  }
  // Another test process may hold the port already: it is not ours either.
  const bool held = other.ListenTcp(BK_PHONE_SERVER_PORT) == BK_PHONE_SERVER_PORT;
  auto reached = [&other] {
    return other.CommandsReceived(BK_CMD_MODEL_QUERY) + other.CommandsReceived(BK_CMD_DEVICE_ID_QUERY) +
           other.CommandsReceived(BK_CMD_MSG_LIST);
  };

  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  _MEC_DEVICE_INFO phone = Record("ADB", 5, 0, link.Serial());
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(PhoneMessages(), static_cast<int>(link.Phone().Messages().Messages(msgwire::kMemoryPhone).size()));
  EXPECT_EQ(reached(), 0u);

  ASSERT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", BK_PHONE_SERVER_PORT);
  if (held) {
    EXPECT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_ADB_REFUSED);
  }
  EXPECT_EQ(reached(), 0u);
}

}  // namespace
