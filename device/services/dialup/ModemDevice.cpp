// The phone's modem as a device: its name and id from the registry entries of
// its USB driver, whether the dial-up service lists it, restarting it, and
// the phone-book entry's bindings.
#include <cstring>
#include <string>
#include <vector>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/DialLog.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "platform/devicecontrol/devicecontrol.h"
#include "platform/tracesink/TraceSinkConfig.h"

namespace {

// Registry sizes are in bytes, not units: 260 bytes hold 130 UTF-16 units and 520 bytes hold 260.
constexpr DWORD kInstanceBytes = 260;
constexpr DWORD kFriendlyNameBytes = 520;
constexpr size_t kNameChars = 260;

// A REG_SZ value of at most `bytes` bytes, terminated whatever the data holds.
bool ReadText(HKEY key, const WCHAR* name, DWORD bytes, std::u16string& out) {
  // One unit more than the query can fill, all zero, so the text ends even when the stored data
  // has no terminator: 260 bytes give 131 units, of which at most 130 are written.
  std::vector<WCHAR> buf(bytes / sizeof(WCHAR) + 1, 0);
  DWORD size = bytes;
  DWORD type = 0;
  // A value longer than `bytes` makes the query fail, so it counts as unreadable and is never
  // returned cut.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) != ERROR_SUCCESS)
    return false;
  out = buf.data();
  return true;
}

// The driver's instance list: the open "Enum" key and its "Count".
_MEC_ERROR OpenInstanceList(const std::u16string& serviceKey, HKEY& key, DWORD& count) {
  // On success the key stays open and the caller must close it; each failure after the open closes
  // it here.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (serviceKey + u"\\Enum\\").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return MEC_ERROR_REGISTRY_MISSING;
  DWORD size = sizeof count;
  DWORD type = 0;
  if (RegQueryValueExW(key, u"Count", nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    RegCloseKey(key);
    return MEC_ERROR_REGISTRY_MISSING;
  }
  // An empty list is an error of its own, so a caller that got success may use `count - 1` without
  // wrapping below zero.
  if (count == 0) {
    RegCloseKey(key);
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  return MEC_ERROR_SUCCESS;
}

// `out` must have room for 260 units: at most 259 of text and the terminator.
void CopyOut(const std::u16string& text, WCHAR* out) {
  size_t n = velmar::Utf16CutPoint(text, kNameChars - 1);
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = u'\0';
}

}  // namespace

_MEC_ERROR CBIRas::SetNWType(int type) {
  m_nNetworkType = type;
  return MEC_ERROR_SUCCESS;
}

std::u16string CBIRas::GetConfigItemString(const WCHAR* key, const WCHAR* def) {
  // A missing key yields `def`; a value of more than 259 units is cut to fit.
  WCHAR value[260] = {};
  CString file = velmar::ResolveProgramPathW(CString(m_szSettingsFile));
  GetPrivateProfileStringW(u"BI_DEV_SECTION", key, def, value, 260, file.GetString());
  return value;
}

int CBIRas::GetConfigItemInt(const WCHAR* key, const WCHAR* def) {
  // The default is text too, so it goes through the same parse as a value from the settings file.
  return velmar::ini::ParseLeadingInt(GetConfigItemString(key, def), 0);
}

std::u16string CBIRas::DriverServiceKey() {
  // Only type 2 selects the CDMA key; any other value takes the TD one. The key is worked out on
  // each call, so a change through SetNWType takes effect at the next look-up.
  if (m_nNetworkType == 2)
    return GetConfigItemString(u"BI_DEV_MODEM_SERVICE_CDMA", u"SYSTEM\\CurrentControlSet\\Services\\didadedo");
  return GetConfigItemString(u"BI_DEV_MODEM_SERVICE_TD", u"SYSTEM\\CurrentControlSet\\Services\\QEVusbmdm6k");
}

// Walks the driver's instances in order and takes the first non-empty friendly name. `name` is
// emptied first, so it is a valid empty text on each failure.
_MEC_ERROR CBIRas::GetModemName(WCHAR* name) {
  name[0] = u'\0';
  HKEY list = nullptr;
  DWORD count = 0;
  _MEC_ERROR rc = OpenInstanceList(DriverServiceKey(), list, count);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // `rc` follows the last instance looked at. With two instances, "0" unreadable and "1" named, it
  // goes from MEC_ERROR_REGISTRY_MISSING to success. An instance whose friendly name is empty also
  // sets success, so a caller must test the name as well as the result.
  rc = MEC_ERROR_FAILURE;
  for (DWORD i = 0; i < count; ++i) {
    std::u16string instance, friendly;
    HKEY device = nullptr;
    if (!ReadText(list, velmar::Utf8ToUtf16(std::to_string(i)).c_str(), kInstanceBytes, instance) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SYSTEM\\CurrentControlSet\\Enum\\" + instance + u"\\").c_str(), 0,
                      KEY_READ, &device) != ERROR_SUCCESS) {
      rc = MEC_ERROR_REGISTRY_MISSING;
      continue;
    }
    bool read = ReadText(device, u"FriendlyName", kFriendlyNameBytes, friendly);
    // Closed before the result is tested, so that neither `continue` nor `break` leaves the device
    // key open.
    RegCloseKey(device);
    if (!read) {
      rc = MEC_ERROR_REGISTRY_MISSING;
      continue;
    }
    rc = MEC_ERROR_SUCCESS;
    if (!friendly.empty()) {
      CopyOut(friendly, name);
      break;
    }
  }
  RegCloseKey(list);
  return rc;
}

_MEC_ERROR CBIRas::GetModemID(WCHAR* id) {
  id[0] = u'\0';
  HKEY list = nullptr;
  DWORD count = 0;
  _MEC_ERROR rc = OpenInstanceList(DriverServiceKey(), list, count);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  std::u16string instance;
  // Takes the last instance listed: a count of 1 reads value "0", a count of 3 reads "2".
  bool read = ReadText(list, velmar::Utf8ToUtf16(std::to_string(count - 1)).c_str(), kInstanceBytes, instance);
  RegCloseKey(list);
  if (!read) return MEC_ERROR_FAILURE;
  // The first four units are replaced by "USB\", so an instance already starting with that comes
  // out unchanged. The length check keeps substr from throwing on a text shorter than four units,
  // which gives "USB\" alone.
  CopyOut(u"USB\\" + instance.substr(instance.size() < 4 ? instance.size() : 4), id);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::IsModemPortReady() {
  WCHAR modem[kNameChars] = {};
  // The result is not needed: the name is empty on failure, and an empty name is refused next.
  GetModemName(modem);
  if (!modem[0]) return MEC_ERROR_MISSING_ARGUMENT;
  std::vector<velmar::ras::Device> devices;
  if (m_ras->EnumDevices(devices) != ERROR_SUCCESS || devices.empty()) return MEC_ERROR_MISSING_ARGUMENT;
  // Name and type must both match, since a device of another type may carry the same name.
  for (const velmar::ras::Device& d : devices)
    if (d.name == modem && d.type == RASDT_Modem) return MEC_ERROR_SUCCESS;
  return MEC_ERROR_MISSING_ARGUMENT;
}

_MEC_ERROR CBIRas::ChangeDeviceState(const WCHAR* hardwareId, const WCHAR* action, int* done) {
  int flag = 0;
  // Cleared before the arguments are checked, so the early returns leave 0 here.
  if (done) *done = 0;
  if (!hardwareId || !action) return MEC_ERROR_FAILURE;
  using velmar::devicecontrol::Action;
  const std::u16string verb = action;
  Action what;
  if (verb == u"uninstall") what = Action::Remove;
  else if (verb == u"disable") what = Action::Disable;
  else if (verb == u"enable") what = Action::Enable;
  else return MEC_ERROR_FAILURE;  // nothing is changed for an unknown action

  auto control = velmar::devicecontrol::Current();
  std::vector<velmar::devicecontrol::Device> devices;
  if (!control->ListDevices(u"USB", devices)) return MEC_ERROR_FAILURE;
  for (const velmar::devicecontrol::Device& d : devices) {
    // A device without an id list is passed over, but a list that could not be read ends the whole
    // call as a failure.
    if (d.idList == velmar::devicecontrol::IdList::NotAvailable) continue;
    if (d.idList == velmar::devicecontrol::IdList::Failed) return MEC_ERROR_FAILURE;
    for (const std::u16string& id : d.hardwareIds) {
      if (id.empty()) break;  // the end of the list
      // The whole id must be equal, letter case included.
      if (id != hardwareId) continue;
      flag = control->Change(d, what) ? 1 : 0;
      DIAL_LOG(flag ? DIAL_LOG_INFO : DIAL_LOG_ERROR, "%s %s: %s", velmar::Utf16ToUtf8(verb).c_str(),
               velmar::Utf16ToUtf8(d.instanceId).c_str(), flag ? "done" : "failed");
      // Leaves this device's ids only, so one device is not changed twice for a repeated id; the
      // outer loop goes on to the other devices.
      break;
    }
  }
  if (done) *done = flag;
  // `flag` is still 0 when no device carried the id, so finding nothing is a failure too.
  return flag == 1 ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
}

_MEC_ERROR CBIRas::StopNetBiosService() {
  // The phone book is the dial-up service's own file.
  const std::string path = m_ras->PhoneBookPath();
  // Without a phone book there is no binding to switch off, which counts as success.
  if (!velmar::FileExists(path)) return MEC_ERROR_SUCCESS;
  tracesink::CCommonConfig book(CString(velmar::Utf8ToUtf16(path).c_str()));
  // The section name is the profile's entry name, limited to its first 68 units.
  CString entry(std::u16string(m_stNetWorkCfg.CfgName, velmar::WLen(m_stNetWorkCfg.CfgName) < 68
                                                           ? velmar::WLen(m_stNetWorkCfg.CfgName)
                                                           : 68)
                    .c_str());
  // The default of -1 stands for a missing key: an entry without "ms_msclient" is left as it is,
  // and neither value is added to it.
  if (book.ReadInteger(entry, CString(u"ms_msclient"), -1) != -1) {
    book.WriteInteger(entry, CString(u"ms_msclient"), 0);
    book.WriteInteger(entry, CString(u"ms_server"), 0);
  }
  return MEC_ERROR_SUCCESS;
}
