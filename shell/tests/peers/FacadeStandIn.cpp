// A device facade for the main program's tests, built as "DeviceFacade.so"
// into a folder of its own: the ordinals the main program binds, answering
// from "FacadeStandIn.ini" in the program folder and writing each call to
// the journal that file names.
//   [SEARCH] RESULT=<code>  DEVICES=<n>  (devices "phone1".."phoneN", each
//            related to the user [SEARCH] RELATED_<i>= names)
//   [STARTUP] RESULT=<code>
//   [DISCONNECT] RESULT=<code> (0: the link-state callback then reports 2)
//   [LANGUAGE] INDEX=<n>  (the phone's language; default -1, no link)
//   [MODEM] BRIDGE=<n>  (the USB modem bridge GetCurrentModem answers; default 1)
//   [STANDIN] JOURNAL=<path>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "device/types/DeviceInfo.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecTypes.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"

namespace {

using DeviceFound = void (*)(const _MEC_DEVICE_INFO*, int);
DeviceFound g_deviceFound = nullptr;
using MeState = void (*)(_MEC_ME_STATE, _MEC_STATE_REASON);
MeState g_meState = nullptr;

// As the device layer does, from a thread of its own.
void ReportLinkGone(_MEC_STATE_REASON reason) {
  if (MeState callback = g_meState) std::thread([callback, reason] { callback(MEC_ME_STATE_DISCONNECTED, reason); }).detach();
}

std::u16string Ini() { return velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/FacadeStandIn.ini"); }

int Setting(const char16_t* section, const char16_t* key, int def) {
  return static_cast<int>(GetPrivateProfileIntW(section, key, def, Ini().c_str()));
}

std::string Text(const char16_t* section, const std::u16string& key) {
  WCHAR out[256] = {};
  GetPrivateProfileStringW(section, key.c_str(), u"", out, 256, Ini().c_str());
  return velmar::Utf16ToUtf8(out);
}

void Journal(const std::string& line) {
  std::string path = Text(u"STANDIN", u"JOURNAL");
  if (!path.empty()) std::ofstream(path, std::ios::app) << line << "\n";
}

_MEC_ERROR SearchDevice() {
  int result = Setting(u"SEARCH", u"RESULT", 0);
  int count = Setting(u"SEARCH", u"DEVICES", 0);
  Journal("SearchDevice");
  if (count > MEC_MAX_DEVICES) count = MEC_MAX_DEVICES;
  _MEC_DEVICE_INFO devices[MEC_MAX_DEVICES] = {};
  for (int i = 0; i < count; ++i) {
    devices[i].uSize = sizeof(_MEC_DEVICE_INFO);
    std::string name = "phone" + std::to_string(i + 1);
    strncpy(devices[i].szDeviceName, name.c_str(), sizeof devices[i].szDeviceName - 1);
    std::string related = Text(u"SEARCH", u"RELATED_" + velmar::Utf8ToUtf16(std::to_string(i + 1)));
    strncpy(reinterpret_cast<char*>(&devices[i]) + 200, related.c_str(), 39);
  }
  if (result == 0 && g_deviceFound) g_deviceFound(devices, count);
  return static_cast<_MEC_ERROR>(result);
}

_MEC_ERROR SetCallBackDeviceFound(DeviceFound callback, int unregister) {
  g_deviceFound = unregister ? nullptr : callback;
  Journal("SetCallBackDeviceFound " + std::to_string(unregister));
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR Startup(_MEC_LANGUAGE, _MEC_DEVICE_INFO* device, bool connectNow, _MEC_CONNECT_TYPE type) {
  Journal("Startup " + std::to_string(connectNow) + " " + (device ? DeviceNameText(*device) : "-") + " " +
          std::to_string(type));
  return static_cast<_MEC_ERROR>(Setting(u"STARTUP", u"RESULT", 0));
}

_MEC_ERROR SetCallBackSms(MEC_SMS_ARRIVE_CALLBACK, int) { return MEC_ERROR_SUCCESS; }
_MEC_ERROR SetCallBackPhone(MEC_PHONE_ARRIVE_CALLBACK, int) { return MEC_ERROR_SUCCESS; }
_MEC_ERROR SetCallBackMeState(MeState callback, int unregister) {
  g_meState = unregister ? nullptr : callback;
  Journal("SetCallBackMeStateChanged " + std::to_string(unregister));
  return MEC_ERROR_SUCCESS;
}
_MEC_ERROR Disconnect() {
  int result = Setting(u"DISCONNECT", u"RESULT", 0);
  Journal("Disconnect");
  if (result == 0) ReportLinkGone(static_cast<_MEC_STATE_REASON>(0));
  return static_cast<_MEC_ERROR>(result);
}
int GetMeCurrentLan() { return Setting(u"LANGUAGE", u"INDEX", -1); }
int GetCurrentModem() {
  Journal("GetCurrentModem");
  return Setting(u"MODEM", u"BRIDGE", 1);
}
_MEC_ERROR SetCurrentModem(int on) {
  Journal("SetCurrentModem " + std::to_string(on));
  return MEC_ERROR_SUCCESS;
}
_MEC_ERROR Shutdown() {
  Journal("Shutdown");
  return MEC_ERROR_SUCCESS;
}

}  // namespace

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(1, SearchDevice), VELMAR_ORDINAL(2, SetCallBackDeviceFound),
                     VELMAR_ORDINAL(3, Startup), VELMAR_ORDINAL(4, SetCallBackMeState), VELMAR_ORDINAL(5, Disconnect),
                     VELMAR_ORDINAL(45, SetCallBackSms), VELMAR_ORDINAL(46, SetCallBackPhone),
                     VELMAR_ORDINAL(65, GetMeCurrentLan), VELMAR_ORDINAL(66, Shutdown),
                     VELMAR_ORDINAL(99, GetCurrentModem), VELMAR_ORDINAL(100, SetCurrentModem));

// The phone ends the link.
VELMAR_EXPORT void FacadeStandInDropLink() { ReportLinkGone(static_cast<_MEC_STATE_REASON>(1)); }
