#pragma once
// The messages window's tests with the simulated phone: the link's program
// folder made ready for the window, and the device layer started on the
// phone, as the main program starts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

namespace messages::test {

// The skin and texts in the link's program folder, the facade the window
// loads by name (the library this process runs, not a second copy with a
// device object of its own), the suite's adb requests sent to the link's
// server and the phone's stores loaded on activation; then MEC_Startup.
inline _MEC_ERROR StartWithPhone(phonelink::AndroidPhoneLink& link) {
  AddSkin(link.Folder().path());
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  return MEC_Startup(0, &phone, true, MEC_CONNECT_USB);
}

}  // namespace messages::test
