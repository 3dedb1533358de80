// The tests' main program: the messages window on the simulated phone in a
// process of its own, which a test kills as the main program can be killed.
// Command line: the phone's adb serial (the program folder's settings send
// adb to the test's server), then what it does once the phone's stores are
// loaded: "forward" (Forward of the phone's MMS "Holiday pictures", the
// composer started for it) or "forward-pc" (the same, then the PC's folder
// shown, so what the composer hands over goes to the PC). Its log,
// "MessagesHost.log" in the program folder, gets "composer" once the
// composer is started, then "sim" when the SIM choice shows (left open),
// or "modal" and the texts of any other box that shows first; the program
// then runs until it is killed.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"

using namespace messages;
namespace vt = velmar::testing;

namespace {

void Log(const char* line) {
  std::ofstream(velmar::ProgramFolder() + "/MessagesHost.log", std::ios::app) << line << "\n" << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string what = argv[2];
  _MEC_DEVICE_INFO phone{};
  phone.uSize = sizeof phone;
  std::strncpy(phone.szPort, "ADB", sizeof phone.szPort - 1);
  std::strncpy(phone.szDeviceName, argv[1], sizeof phone.szDeviceName - 1);
  phone.nDeviceType = 5;
  if (MEC_Startup(0, &phone, true, MEC_CONNECT_USB) != MEC_ERROR_SUCCESS) return 3;

  CMessagesPaneDlg dlg;
  if (!dlg.CreateHidden()) return 4;
  HWND w = dlg.GetSafeHwnd();
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w, kMsgActivate, 1, 0);
  if (!vt::WaitUntil([&] { return dlg.PhoneLoaded() == 1; }, 60000)) return 5;
  if (!vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.RootItem(kStorePhone))) return 6;
  int row = -1;
  for (int i = 0; i < dlg.List().GetItemCount(); ++i)
    if (dlg.List().GetItemText(i, 1) == CString(u"Holiday pictures")) row = i;
  if (row < 0 || !vt::ClickListItem(dlg.List().GetSafeHwnd(), row)) return 7;

  SendMessageW(w, WM_COMMAND, kCmdForward, 0);
  if (what == "forward-pc" && !vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.RootItem(kStorePc))) return 8;
  // The SIM choice, when it shows, stays open: the test kills the program
  // there. (Set once the Forward's fetch, behind a box of its own, is over.)
  vt::Answer sim;
  sim.threadId = GetCurrentThreadId();
  sim.drive = [](HWND d) {
    std::string texts;
    for (const auto& c : vt::ReadControls(d)) texts += velmar::Utf16ToUtf8(c.text) + "|";
    Log(vt::FindControl(d, 9097) ? "sim" : ("modal " + texts).c_str());
  };
  vt::AnswerNext(sim);
  Log("composer");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
