// The adb services the rest of the suite calls: the phone-side server's
// start and stop, installs, uninstalls, file copies, file details and
// property reads, and the socket link to the phone-side server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "device/protocol/DiagWire.h"
#include "device/services/transport/AdbCommands.h"
#include "device/services/transport/ForwardClaims.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "device/services/transport/TransportState.h"
#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRequests.h"
#include "platform/jobrunner/AdbRunner.h"

namespace phonetransport {

namespace {

constexpr const char16_t* kStartServerBroadcast = u"broadcast -a android.intent.action.START_PCSUITE_SERVER";
constexpr const char16_t* kStopServerBroadcast = u"broadcast -a android.intent.action.STOP_PCSUITE_SERVER";
constexpr const char16_t* kUpdateInfoOnPhone = u"/data/data/qev.com.duduzu/files/UpdateInfo.ini";
// The phone-side server has just been asked to start.
constexpr int kServerStartPauseMs = 200;

constexpr size_t kMaxDetailsRecords = 500;

constexpr int kDeviceIdQueryTimeoutMs = 5000;
// The mass-storage switch of an older phone answers within this.
constexpr int kUsbStorageTimeoutMs = 15000;

// A request whose outcome the phone reports: MEC_ERROR_SUCCESS done,
// MEC_ERROR_ADB_REFUSED refused, or the transport's result.
_MEC_ERROR Carry(uint16_t subCommand, std::u16string_view text, int timeoutMs) {
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendAdbRequest(subCommand, text, 0, *reply, timeoutMs);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return reply->byResult == 1 ? MEC_ERROR_SUCCESS : MEC_ERROR_ADB_REFUSED;
}

// The broadcast's own result (0: done), or 1 when the phone gave none.
int32_t Broadcast(const char16_t* text) {
  auto reply = std::make_unique<_BK_RES_T>();
  if (SendAdbRequest(jobrunner::ADB_BROADCAST, text, 0, *reply) != MEC_ERROR_SUCCESS || reply->byResult != 1 ||
      reply->uDataLen < sizeof(int32_t))
    return 1;
  int32_t result;
  std::memcpy(&result, reply->byData, sizeof result);
  return result;
}

// One wide field of a details record of the phone, into an 8-bit field of
// `size` bytes (cut at a character boundary, zero-filled).
void PutDetailsField(const uint8_t* wide, size_t chars, char* out, size_t size) {
  std::u16string w;
  for (size_t i = 0; i < chars; ++i) {
    char16_t c = static_cast<char16_t>(wide[2 * i] | (wide[2 * i + 1] << 8));
    if (!c) break;
    w.push_back(c);
  }
  std::memset(out, 0, size);
  velmar::Utf16ToUtf8Bounded(w, out, size);
}

// The PC port forwarded by the last start, removed again at the stop or
// when the start fails; 0 when this process made none (a forward another
// program of the suite made and shares is that program's to remove).
std::atomic<uint16_t> g_forwardedPort{0};

// The PC ports that forward to the phone-side server of the phone, every
// program's; nothing when adb could not list them.
std::optional<std::vector<uint16_t>> ForwardsToServer() {
  auto reply = std::make_unique<_BK_RES_T>();
  if (SendAdbRequest(jobrunner::ADB_FORWARD, velmar::WFromAscii("--list tcp:" + std::to_string(BK_PHONE_SERVER_PORT)),
                     0, *reply) != MEC_ERROR_SUCCESS ||
      reply->byResult != 1)
    return std::nullopt;
  std::vector<uint16_t> ports;
  const size_t len = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX);
  for (size_t at = 0; at + sizeof(uint32_t) <= len; at += sizeof(uint32_t)) {
    uint32_t port = 0;
    std::memcpy(&port, reply->byData + at, sizeof port);
    if (port >= 1 && port <= 65535) ports.push_back(static_cast<uint16_t>(port));
  }
  return ports;
}

void RemoveForwardOf(uint16_t port) {
  auto reply = std::make_unique<_BK_RES_T>();
  SendAdbRequest(jobrunner::ADB_FORWARD, velmar::WFromAscii("--remove tcp:" + std::to_string(port)), 0, *reply);
}

// Ends this program's link through its forward: its hold let go, and the
// forward it made removed, unless another program of the suite links
// through it still (both set the same port): the forward is that
// program's now, the last to stop removes it. Called with the forwards'
// lock held.
void RemoveForward() {
  ReleaseForward();
  const uint16_t port = g_forwardedPort.exchange(0);
  if (!port) return;
  if (ForwardHeldByAnother(port)) {
    PT_LOG(PT_LOG_INFO, "the forward of port %d is left to another program linked through it", port);
    return;
  }
  RemoveForwardOf(port);
  ForgetForward(port);
}

// Without the forwards' lock the forwards are left as they are: this
// program's hold goes (its forward then reads as left behind, and the next
// start or stop of any program removes it) and nothing else changes.
void LeaveForwardsAsTheyAre(const char* what) {
  PT_LOG(PT_LOG_ERROR,
         "%s: another program of the suite has been changing the forwards for over %d ms (stopped or hanging)", what,
         kForwardChangesWaitMs);
  ReleaseForward();
  g_forwardedPort = 0;
}

// Forwards a PC port to the phone-side server's port: `pcPort`, or with 0
// a free one the system picks. The PC port that forwards, or 0 when the
// forward failed (the port is another program's, adb refused).
uint16_t ForwardToServer(uint16_t pcPort) {
  auto reply = std::make_unique<_BK_RES_T>();
  std::u16string forward =
      velmar::WFromAscii("tcp:" + std::to_string(pcPort) + " tcp:" + std::to_string(BK_PHONE_SERVER_PORT));
  if (SendAdbRequest(jobrunner::ADB_FORWARD, forward, 0, *reply) != MEC_ERROR_SUCCESS || reply->byResult != 1 ||
      reply->uDataLen < jobrunner::kAdbForwardReplySize)
    return 0;
  uint32_t port = 0;
  std::memcpy(&port, reply->byData, sizeof port);
  return port >= 1 && port <= 65535 && (pcPort == 0 || port == pcPort) ? static_cast<uint16_t>(port) : 0;
}

// The device id the phone-side server on `channel` gives (DeviceIdLine);
// empty when it gives none.
std::u16string ServerDeviceId(CTMTxRxProcess* channel) {
  auto cmd = std::make_unique<_BK_CMD_T>();
  cmd->uKind = BK_KIND_DIAG;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_COMMAND;
  cmd->uCmdId = BK_CMD_DEVICE_ID_QUERY;
  cmd->uDataLen = diagwire::EmptyRequest::kSize;
  auto reply = std::make_unique<_BK_RES_T>();
  if (SendCmdToBackEx(channel, cmd.get(), reply.get(), kDeviceIdQueryTimeoutMs, true) != MEC_ERROR_SUCCESS) return {};
  size_t len = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX);
  if (reply->byResult != 1 || len < diagwire::TextReply::kSize) return {};
  const diagwire::TextReply answer = diagwire::DecodePayload<diagwire::TextReply>(reply->byData, len);
  if (answer.status != 0) return {};
  return DeviceIdLine(velmar::Utf8ToUtf16(answer.Line()));
}

}  // namespace

}  // namespace phonetransport

using namespace phonetransport;

void SetGlableDevice(const char* serial) {
  if (!serial) {
    PT_LOG(PT_LOG_ERROR, "DeviceName is NULL!");
    return;
  }
  SetAdbSerial(velmar::Utf8ToUtf16(serial));
}

_MEC_ERROR StartPcSuiteServer(_SOCKET_PARA* para, int attempts) {
  _SOCKET_PARA link = para ? *para : _SOCKET_PARA{};
  // A start after a link loss finds no channel (the loss closed it): it
  // makes one as the search does, for the phone the adb serial names, so a
  // start gives the same answer whether a search came between or not.
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) {
    try {
      channel = std::make_shared<CTMTxRxProcess>();
      ReplaceCurrentChannel(channel);
    } catch (const std::bad_alloc&) {
      channel.reset();
    }
  }
  // The link connects to the forward's PC port and to nothing else: a port
  // the forward could not take is another program's. A set port that
  // already forwards to the server is another program's of the suite (both
  // read one settings file): used, never removed by this one.
  // A forward left there by a program that has ended is this program's to
  // take over.
  uint16_t pcPort = 0;
  {
    const velmar::FileLock change = LockForwardChanges();
    if (change.busy()) {
      // No link can be made without a forward, and none can be made safely
      // now; the user is told the link could not be made.
      LeaveForwardsAsTheyAre("no link made");
      return MEC_ERROR_BUSY;
    }
    RemoveForward();
    bool shared = false;
    if (channel && link.uPort != 0) {
      const std::optional<std::vector<uint16_t>> existing = ForwardsToServer();
      shared = existing && std::find(existing->begin(), existing->end(), link.uPort) != existing->end() &&
               !ForwardLeftBehind(link.uPort);
    }
    pcPort = channel ? ForwardToServer(link.uPort) : 0;
    g_forwardedPort = shared ? 0 : pcPort;
    if (pcPort) HoldForward(pcPort, !shared);
  }

  int32_t started = Broadcast(kStartServerBroadcast);
  std::u16string sdk;
  _MEC_ERROR sdkRead = ReadAdbProperty(kAdbPropSdk, sdk);
  WriteSetting(u"ANDROID_PROP_SECTION", u"ANDROID_SDK", LeadingNumber(sdk));
  // What the phone's server must answer: the chosen phone's device id.
  std::u16string chosenId;
  _MEC_ERROR idRead = ReadAdbDeviceId(chosenId);

  _MEC_ERROR result;
  if (!pcPort || sdkRead != MEC_ERROR_SUCCESS || started != 0 || !channel || idRead != MEC_ERROR_SUCCESS ||
      chosenId.empty()) {
    PT_LOG(PT_LOG_ERROR, "start refused: forward=%d broadcast=%d sdk=%d device id=%d/%d channel=%d", pcPort, started,
           sdkRead, idRead, static_cast<int>(chosenId.size()), channel ? 1 : 0);
    result = MEC_ERROR_ADB_REFUSED;
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(kServerStartPauseMs));
    // The forward listens on this machine's loopback, and only there.
    std::memset(link.szHost, 0, sizeof link.szHost);
    std::memcpy(link.szHost, "127.0.0.1", 9);
    link.uPort = pcPort;
    if (!channel->StartSocketComm(&link, attempts)) {
      channel->StopSocketComm();
      PT_LOG(PT_LOG_ERROR, "the phone-side server did not answer on port %d", pcPort);
      result = MEC_ERROR_COMM_FAILURE;
    } else if (std::u16string answered = ServerDeviceId(channel.get()); answered != chosenId) {
      // Nothing is loaded from a phone that is not the one chosen.
      channel->StopSocketComm();
      PT_LOG(PT_LOG_ERROR, "the server on port %d is not the chosen phone's: it gives %s device id", pcPort,
             answered.empty() ? "no" : "another");
      result = MEC_ERROR_COMM_FAILURE;
    } else {
      PT_LOG(PT_LOG_INFO, "linked to the phone-side server on port %d", pcPort);
      result = MEC_ERROR_SUCCESS;
    }
  }
  if (result != MEC_ERROR_SUCCESS) {
    const velmar::FileLock change = LockForwardChanges();
    if (change.busy()) LeaveForwardsAsTheyAre("the forward of a start that failed is left");
    else RemoveForward();
  }
  GetPhoneUpdateInfo();
  return result;
}

_MEC_ERROR StopPcSuiteServer() {
  // A program ends only its own link: another program of the suite linked
  // to the same phone (its forward still there) keeps the server running,
  // and the last one to go stops it. A forward this program made that
  // another program shares (a set port both read) stays for that program.
  // When adb cannot tell, the server is left running rather than another
  // program's link ended. A forward left by a program that ended without
  // its stop is no program's link: it is removed, and does not keep the
  // server running.
  const velmar::FileLock change = LockForwardChanges();
  if (change.busy()) {
    // This program's side of the link is closed all the same (the caller
    // closes its socket); what it leaves the next start or stop removes.
    LeaveForwardsAsTheyAre("the phone-side server and this program's forward are left running");
    return MEC_ERROR_BUSY;
  }
  ReleaseForward();
  const uint16_t own = g_forwardedPort.load();
  const bool ownShared = own != 0 && ForwardHeldByAnother(own);
  std::optional<std::vector<uint16_t>> others = ForwardsToServer();
  if (others) {
    if (!ownShared) std::erase(*others, own);
    std::erase_if(*others, [](uint16_t port) {
      if (!ForwardLeftBehind(port)) return false;
      PT_LOG(PT_LOG_INFO, "removing the forward of port %d, left by a program that has ended", port);
      RemoveForwardOf(port);
      ForgetForward(port);
      return true;
    });
  }
  if (others && others->empty()) {
    Broadcast(kStopServerBroadcast);
  } else {
    PT_LOG(PT_LOG_INFO, "the phone-side server is left running: %s",
           others ? "another program is linked to it" : "adb did not list the forwards");
  }
  RemoveForward();
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR AdbInstallServer(const WCHAR* packageFile) {
  if (!packageFile || !*packageFile) return MEC_ERROR_FAILURE;
  _MEC_ERROR rc = Carry(jobrunner::ADB_INSTALL, jobrunner::QuoteForRequest(packageFile), kAdbTransferTimeoutMs);
  PT_LOG(PT_LOG_INFO, "Install result=%d", rc);
  return rc;
}

_MEC_ERROR AdbUnInstallServer(const WCHAR* packageName) {
  if (!packageName) return MEC_ERROR_FAILURE;
  // The name reaches the phone's package manager: nothing but a package name.
  if (!jobrunner::IsPackageName(velmar::Utf16ToUtf8(packageName))) {
    PT_LOG(PT_LOG_ERROR, "not a package name: %s", velmar::Utf16ToUtf8(packageName).c_str());
    return MEC_ERROR_FAILURE;
  }
  _MEC_ERROR rc = Carry(jobrunner::ADB_UNINSTALL, jobrunner::QuoteForRequest(packageName), kAdbTransferTimeoutMs);
  PT_LOG(PT_LOG_INFO, "UnInstall result=%d", rc);
  return rc;
}

_MEC_ERROR AdbQueryRecords(const WCHAR* query, char* records, int maxRecords) {
  if (!query || !records || maxRecords < 1) return MEC_ERROR_FAILURE;
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendAdbRequest(jobrunner::ADB_QUERY_RECORDS, query, 0, *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (reply->byResult != 1) return MEC_ERROR_ADB_REFUSED;
  size_t inReply = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX) / jobrunner::kAdbRecordSize;
  size_t count = std::min({inReply, static_cast<size_t>(maxRecords), kMaxDetailsRecords});
  for (size_t r = 0; r < count; ++r) {
    const uint8_t* in = reply->byData + r * jobrunner::kAdbRecordSize;
    const uint8_t* name = in + 6 * 2 * kDetailsFieldSize;
    if (!name[0] && !name[1]) break;  // an empty seventh field ends the records
    char* out = records + r * kDetailsRecordSize;
    for (size_t f = 0; f + 1 < jobrunner::kAdbRecordFields; ++f)
      PutDetailsField(in + f * 2 * kDetailsFieldSize, kDetailsFieldSize, out + f * kDetailsFieldSize, kDetailsFieldSize);
    size_t last = (jobrunner::kAdbRecordFields - 1) * kDetailsFieldSize;
    PutDetailsField(name, 200, out + last, kDetailsRecordSize - last);
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR AdbPullFile(const WCHAR* phonePath, const WCHAR* pcPath) {
  if (!phonePath || !pcPath || !*phonePath || !*pcPath) return MEC_ERROR_FAILURE;
  std::u16string text = jobrunner::QuoteForRequest(phonePath) + u" " + jobrunner::QuoteForRequest(pcPath);
  return Carry(jobrunner::ADB_PULL, text, kAdbTransferTimeoutMs);
}

_MEC_ERROR AdbReadProperty(int number, WCHAR* value) {
  if (!value) return MEC_ERROR_FAILURE;
  value[0] = 0;
  std::u16string text;
  _MEC_ERROR rc = ReadAdbProperty(number, text);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  std::memcpy(value, text.data(), text.size() * sizeof(WCHAR));  // at most 39 characters
  value[text.size()] = 0;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR StartSocketLink(_SOCKET_PARA* para, int attempts) {
  std::shared_ptr<CTMTxRxProcess> channel;
  try {
    channel = std::make_shared<CTMTxRxProcess>();
  } catch (const std::bad_alloc&) {
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  ReplaceCurrentChannel(channel);
  if (channel->StartSocketComm(para, attempts)) return MEC_ERROR_SUCCESS;
  channel->StopSocketComm();
  return MEC_ERROR_COMM_FAILURE;
}

_MEC_ERROR AdbEnableUsbStorage(const char* serial) {
  if (!serial || !*serial) return MEC_ERROR_FAILURE;
  // The device layer's adb, by its absolute path, for this phone alone.
  jobrunner::AdbSettings adb = jobrunner::ReadAdbSettings();
  adb.path = velmar::launch::ResolveProgram(adb.path);
  if (adb.path.empty()) return MEC_ERROR_ADB_REFUSED;
  const jobrunner::ProcessResult run =
      jobrunner::RunAdb(adb, serial, {"shell", "sdutil", "ums", "enable"}, kUsbStorageTimeoutMs);
  PT_LOG(PT_LOG_INFO, "UsbStorage started=%d timedOut=%d exit=%d", run.started, run.timedOut, run.exitCode);
  return run.started && !run.timedOut && run.exitCode == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_ADB_REFUSED;
}

CString UpdateInfoFilePath() { return CString(velmar::Utf8ToUtf16(velmar::UserDataFolder() + "/UpdateInfo.ini")); }

_MEC_ERROR GetPhoneUpdateInfo() { return AdbPullFile(kUpdateInfoOnPhone, UpdateInfoFilePath()); }
