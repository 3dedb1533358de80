#pragma once
// For device tests that need an Android phone linked as a user's phone is:
// the simulator playing the phone on the adb transport, the real adb client
// with a server of the test's own, a program folder whose settings send the
// suite's adb requests to that server, the device search run (the phone is
// the adb device, and the search's channel the current one), and the
// phone-side server started through PhoneTransport's StartPcSuiteServer, as
// the suite starts it (the forward on a port the system picks). Commands sent with SendCmdToBack then reach the
// simulator's phone-side server.
//
//   phonelink::AndroidPhoneLink link;
//   ASSERT_EQ(link.Start(), MEC_ERROR_SUCCESS) << link.Why();
//   link.Phone().SetHandler(0x0E21, ...);   // answer the service's commands
//
// Test code: it needs the test support's folders (VelmarTestSupport).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/services/transport/PhoneTransport.h"
#include "device/types/DeviceInfo.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace phonelink {

// A line held by AndroidPhoneLink::HoldTheLine. Calling it lets the held
// answer go and joins the thread that sent the command; the last copy going
// does the same, so a test that returns early (an assertion) never leaves
// the sender's thread running. Copies share one hold.
class HeldLine {
 public:
  HeldLine() = default;
  void operator()() const;
  // The phone has the command that holds the line.
  bool Held() const;
  // What the held command's send gave, once it has returned within
  // `limit`; empty while it still waits.
  std::optional<_MEC_ERROR> Ended(std::chrono::milliseconds limit) const;

 private:
  friend class AndroidPhoneLink;
  struct State;
  std::shared_ptr<State> state_;
};

class AndroidPhoneLink {
 public:
  // `moreSettings`: lines put in front of the program folder's
  // "App.Config.ini" (the first section of a name is the one read).
  explicit AndroidPhoneLink(phonesim::PhoneModel model = phonesim::Fixture("android.phone"),
                            const std::string& moreSettings = {});
  // Closes the channel; the adb server stops with the object.
  ~AndroidPhoneLink();
  AndroidPhoneLink(const AndroidPhoneLink&) = delete;
  AndroidPhoneLink& operator=(const AndroidPhoneLink&) = delete;

  // The adb server started, the phone connected to it and found by the
  // device search. False with the reason in Why().
  bool Attach();
  // Attach(), then StartPcSuiteServer; its result (2 when Attach failed).
  _MEC_ERROR Start(int attempts = 10);

  phonesim::PhoneSim& Phone() { return phone_; }
  phonesim::AdbTestServer& AdbServer() { return server_; }
  velmar::test::ProgramFolder& Folder() { return folder_; }
  // The phone's adb serial ("127.0.0.1:<port>").
  const std::string& Serial() const { return serial_; }
  // The device record the main program starts the device layer with for
  // this phone (port "ADB", its serial, an Android phone).
  _MEC_DEVICE_INFO DeviceInfo() const;
  // What StartPcSuiteServer is given: the PC port of the forward (0, the
  // default: a port the system picks).
  _SOCKET_PARA& SocketParams() { return para_; }
  const std::string& Why() const { return why_; }
  // Holds the transport's send lock with a command the phone does not
  // answer yet, until the hold is called or goes (the answer is let go and
  // the sender joined). `waitMs` bounds only a hold nobody lets go: the
  // sender's wait for the answer, and the wait for the phone to get it.
  HeldLine HoldTheLine(int waitMs = 120000);

 private:
  phonesim::AdbTestServer server_;
  velmar::test::ProgramFolder folder_;
  phonesim::PhoneSim phone_;
  _SOCKET_PARA para_{};
  std::string serial_;
  std::string why_;
  bool attached_ = false;
};

// The phone's clock is asked beside the link's start: asks `offset` (the
// facade's MEC_GetPhoneClockOffset or the device object's) until it no
// longer answers that the phone is being asked (MEC_ERROR_BUSY), which the
// query's own 2 s bound ends; its answer, the seconds into `ahead`.
_MEC_ERROR AwaitPhoneClock(const std::function<_MEC_ERROR(int*)>& offset, int* ahead);

}  // namespace phonelink
