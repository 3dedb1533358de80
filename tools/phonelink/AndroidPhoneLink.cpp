/*
 * Connects a simulated Android phone to the device library by way of an adb server, so that the
 * library finds it in its ordinary device search. Attach builds the connection step by step and
 * Start adds the suite's server on top; when either fails, why_ holds the reason. HoldTheLine
 * keeps one command unanswered on a second thread, and the HeldLine it returns shares a State that
 * lets the answer go and ends that thread.
 */
#include "tools/phonelink/AndroidPhoneLink.h"

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/protocol/Commands.h"

namespace phonelink {

namespace {

// The device search hands its list to a plain function.
std::mutex g_searchLock;
// Set only while Attach runs its search, under g_searchLock; null at other times, which makes
// OnDevicesFound ignore a call.
std::vector<_MEC_DEVICE_INFO>* g_found = nullptr;

// Each non-empty report replaces the list before it, while an empty or null one leaves it as it
// was.
void OnDevicesFound(const _MEC_DEVICE_INFO* devices, int count) {
  if (g_found && devices && count > 0) g_found->assign(devices, devices + count);
}

}  // namespace

AndroidPhoneLink::AndroidPhoneLink(phonesim::PhoneModel model, const std::string& moreSettings)
    : folder_({"App.Config.ini"}), phone_(std::move(model)) {
  // The file is read before Write begins, as arguments are evaluated first, so its own text
  // survives behind the added settings.
  folder_.Write("App.Config.ini", moreSettings + "\n" + server_.ConfigSection() + "\n" + folder_.Read("App.Config.ini"));
}

// The port is closed while server_ and phone_ still exist, since members are destroyed after this
// body.
AndroidPhoneLink::~AndroidPhoneLink() { CloseComPort(); }

_MEC_DEVICE_INFO AndroidPhoneLink::DeviceInfo() const {
  _MEC_DEVICE_INFO phone{};
  phone.uSize = sizeof phone;
  std::strncpy(phone.szPort, "ADB", sizeof phone.szPort - 1);
  std::strncpy(phone.szDeviceName, serial_.c_str(), sizeof phone.szDeviceName - 1);
  phone.nDeviceType = 5;
  return phone;
}

// Does nothing once attached. After a failure attached_ stays false, so the next call goes through
// the steps again from the start.
bool AndroidPhoneLink::Attach() {
  if (attached_) return true;
  if (!server_.Start()) {
    why_ = "the adb server did not start";
    return false;
  }
  int port = phone_.ListenAdb();
  if (port <= 0) {
    why_ = "the simulator did not listen for adb";
    return false;
  }
  if (!server_.Connect(port, &why_)) return false;
  // adb names a device connected over TCP by host and port, and the search result is compared with
  // this same text.
  serial_ = "127.0.0.1:" + std::to_string(port);

  std::vector<_MEC_DEVICE_INFO> found;
  _MEC_ERROR rc;
  {
    // The callback carries no context of its own, so two links searching at once would write into
    // each other's list without this lock.
    std::lock_guard<std::mutex> g(g_searchLock);
    g_found = &found;
    SetCallBackDeviceFound(OnDevicesFound, 0);
    rc = SearchDevice();
    SetCallBackDeviceFound(nullptr, 1);
    g_found = nullptr;
  }
  if (rc != MEC_ERROR_SUCCESS) {
    why_ = "the device search gave " + std::to_string(rc);
    return false;
  }
  bool listed = false;
  for (const _MEC_DEVICE_INFO& d : found) listed |= DeviceNameText(d) == serial_;
  if (!listed) {
    why_ = "the device search did not list " + serial_;
    return false;
  }
  SetGlableDevice(serial_.c_str());
  attached_ = true;
  return true;
}

// A failed Attach comes back as MEC_ERROR_NOTHING_OBTAINED; why_ then names the step that failed.
_MEC_ERROR AndroidPhoneLink::Start(int attempts) {
  if (!Attach()) return MEC_ERROR_NOTHING_OBTAINED;
  _MEC_ERROR rc = StartPcSuiteServer(&para_, attempts);
  if (rc != MEC_ERROR_SUCCESS) why_ = "StartPcSuiteServer gave " + std::to_string(rc);
  return rc;
}

// Shared by the copies of a HeldLine. It refers to the link's simulator, so no copy may outlive
// the AndroidPhoneLink it came from.
struct HeldLine::State {
  explicit State(phonesim::PhoneSim& p) : phone(p) {}
  ~State() { Release(); }
  void Release() {
    std::call_once(released, [this] {
      // The answer is let go before the join, as the sender may be waiting for it and the join
      // would last until its timeout. call_once makes a second release harmless.
      phone.ReleaseHeld();
      if (sender.joinable()) sender.join();
    });
  }
  phonesim::PhoneSim& phone;
  std::thread sender;
  std::once_flag released;
  bool held = false;
  std::shared_future<_MEC_ERROR> result;
};

void HeldLine::operator()() const {
  if (state_) state_->Release();
}

bool HeldLine::Held() const { return state_ && state_->held; }

// Empty both when there is no line and when the command has not ended within the limit. The shared
// future allows asking again after a result.
std::optional<_MEC_ERROR> HeldLine::Ended(std::chrono::milliseconds limit) const {
  if (!state_ || state_->result.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return state_->result.get();
}

HeldLine AndroidPhoneLink::HoldTheLine(int waitMs) {
  // The hold is in place before the sender starts, or the phone could answer first.
  phone_.Hold(BK_CMD_MODEL_QUERY);
  HeldLine line;
  line.state_ = std::make_shared<HeldLine::State>(phone_);
  std::promise<_MEC_ERROR> sent;
  line.state_->result = sent.get_future().share();
  line.state_->sender = std::thread([waitMs, sent = std::move(sent)]() mutable {
    _BK_CMD_T cmd{};
    cmd.uKind = BK_KIND_DIAG;
    cmd.byDest = BK_DEST_PHONE;
    cmd.byClass = BK_CLASS_COMMAND;
    cmd.uCmdId = BK_CMD_MODEL_QUERY;
    cmd.uDataLen = 4;
    auto reply = std::make_unique<_BK_RES_T>();
    sent.set_value(SendCmdToBack(&cmd, reply.get(), waitMs, true));
  });
  // Waits until the phone has received the query. If it does not arrive within waitMs, the line is
  // returned all the same, with Held() false.
  line.state_->held = phone_.WaitForCommands(BK_CMD_MODEL_QUERY, 1, waitMs);
  return line;
}

_MEC_ERROR AwaitPhoneClock(const std::function<_MEC_ERROR(int*)>& offset, int* ahead) {
  // A watchdog far past the query's bound: only a question that never ends
  // reaches it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  _MEC_ERROR rc;
  // Asks at least once and repeats only on MEC_ERROR_BUSY; past the deadline the caller gets that
  // BUSY.
  while ((rc = offset(ahead)) == MEC_ERROR_BUSY && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return rc;
}

}  // namespace phonelink
