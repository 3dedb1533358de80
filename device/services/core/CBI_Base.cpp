// The device object: the record's values, the domain objects by device
// type, the life cycle of the link.
#include "device/services/core/CBI_Base.h"

#include <cstring>
#include <new>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "platform/core/module.h"
#include "platform/tracesink/TraceSink.h"

// Builds and swaps the set of ten shared domain objects and drives the link through them.
// TakeRecord must come first, because CreateDomainObjects picks each class from the device type it
// stores. The finished set is moved in under m_objectLock, and later calls take their object out
// through Hold, so no call into an object is made with that lock held. Startup, Shutdown and the
// monitor helpers share the start-up object, the monitor object and the atomic link state.
#define CORE_LOG(level, fmt, ...)                                                                            \
  TraceSinkWriteLog((level), "[DEVICECORE]", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

namespace {

// A domain object, or none when memory ran out (its calls then answer
// MEC_ERROR_NOTHING_OBTAINED).
template <class T, class... Args>
std::shared_ptr<T> Make(Args... args) {
  try {
    return std::make_shared<T>(args...);
  } catch (const std::exception&) {
    // Anything derived from std::exception that a constructor throws ends here as well, not just a
    // failed allocation; other thrown types pass through.
    return nullptr;
  }
}

template <class T>
std::string ClassName(const std::shared_ptr<T>& object) {
  // The null test comes first because typeid on a null polymorphic pointer throws std::bad_typeid.
  return object ? velmar::TypeName(typeid(*object)) : std::string();
}

template <class Tuple, size_t... Kind>
std::string ClassNameOf(const Tuple& objects, int kind, std::index_sequence<Kind...>) {
  // Turns the run-time kind into a compile-time tuple index by trying each in turn: for kind 2,
  // indexes 0 and 1 do nothing and index 2 assigns the contact object's class. A kind outside the
  // tuple leaves the name empty.
  std::string name;
  ((kind == static_cast<int>(Kind) ? (name = ClassName(std::get<Kind>(objects)), 0) : 0), ...);
  return name;
}

}  // namespace

CBI_Base::CBI_Base(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType) {
  TakeRecord(language, device, connectType);
  DomainObjects objects = CreateDomainObjects();
  std::lock_guard<std::mutex> g(m_objectLock);
  m_objects = std::move(objects);
}

CBI_Base::~CBI_Base() {
  // The temporary hold ends with this statement, so the release below can drop the last reference
  // unless a running call still has one.
  if (std::shared_ptr<CBI_Mon_Base> monitor = Hold<CBI_Mon_Base>()) monitor->CloseDevMonitor();
  ReleaseDomainObjects({BI_DOMAIN_MONITOR, BI_DOMAIN_SETTINGS, BI_DOMAIN_CONTACT, BI_DOMAIN_MESSAGE, BI_DOMAIN_STARTUP,
                        BI_DOMAIN_CALENDAR, BI_DOMAIN_FILE, BI_DOMAIN_BOOKMARK, BI_DOMAIN_CALLLOG, BI_DOMAIN_EMAIL});
}

void CBI_Base::ReleaseDomainObjects(std::initializer_list<CBI_DOMAIN_KIND> order) {
  // An object whose last reference goes here is destroyed with the lock held, so its destructor
  // must not call a method that takes m_objectLock: the mutex is not recursive.
  std::lock_guard<std::mutex> g(m_objectLock);
  for (CBI_DOMAIN_KIND kind : order) {
    std::apply(
        [kind](auto&... objects) {
          // Counts through the tuple until the position equals the kind, so BI_DOMAIN_MONITOR (3)
          // resets the fourth pointer. This relies on the tuple and CBI_DOMAIN_KIND having the
          // same order.
          int at = 0;
          ((at++ == kind ? objects.reset() : void()), ...);
        },
        m_objects);
  }
}

void CBI_Base::TakeRecord(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType) {
  // Clearing the whole buffer ends the string and removes the tail of a longer earlier value.
  std::memset(m_szPort, 0, sizeof m_szPort);
  std::memset(m_szMeType, 0, sizeof m_szMeType);
  m_nDeviceType = 0;
  m_nCmdVersion = 0;
  m_uLinkAddress = 0;
  if (device) {
    // Copies at most 39 of the 40 bytes, so the last one stays zero.
    std::memcpy(m_szPort, device->szPort, strnlen(device->szPort, sizeof m_szPort - 1));
    std::memcpy(m_szMeType, device->szDeviceModel, strnlen(device->szDeviceModel, sizeof device->szDeviceModel));
    m_nDeviceType = device->nDeviceType;
    m_nCmdVersion = device->nCmdVersion;
    if (connectType == MEC_CONNECT_BLUETOOTH) {
      // The address: the first 8 bytes of the port field, two 32-bit words,
      // low word first.
      uint32_t low = 0, high = 0;
      // Read from the record and not from m_szPort, since the string copy stops at the first zero
      // byte and an address may contain one.
      std::memcpy(&low, device->szPort, 4);
      std::memcpy(&high, device->szPort + 4, 4);
      // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
      // High 0x1122 and low 0x33445566 give 0x112233445566.
      m_uLinkAddress = static_cast<uint64_t>(high) << 32 | low;
    }
  }
  m_eCurrentLanguage = language;
  m_eConnectType = connectType;
  m_eMeState = MEC_ME_STATE_NOT_STARTED;
}

CBI_Base::DomainObjects CBI_Base::CreateDomainObjects() const {
  const int type = m_nDeviceType;
  // Type 5 gets the specialised class for every kind, type 1 for start-up, messages, monitor,
  // files and settings, types 3 and 4 for start-up alone. The calendar class is the same for every
  // type.
  const bool diagStart = type == 1 || type == 3 || type == 4 || type == 5;
  const bool diagMessages = type == 1 || type == 5;
  const bool android = type == 5;
  const bool t62lFiles = type == 1 || type == 5;

  // Made in the order of the kinds.
  std::shared_ptr<CBI_Init_Base> init =
      diagStart ? std::shared_ptr<CBI_Init_Base>(Make<CBI_Init_Diag_Base>()) : Make<CBI_Init_Base>();
  std::shared_ptr<CBI_Sms_Base> sms =
      diagMessages ? std::shared_ptr<CBI_Sms_Base>(Make<CBI_Sms_Diag_Base>()) : Make<CBI_Sms_Base>();
  std::shared_ptr<CBI_Pb_Base> pb =
      android ? std::shared_ptr<CBI_Pb_Base>(Make<CBI_Pb_Droid_Diag>()) : Make<CBI_Pb_Base>();
  std::shared_ptr<CBI_Mon_Base> mon =
      diagMessages ? std::shared_ptr<CBI_Mon_Base>(Make<CBI_Mon_Diag_Base>()) : Make<CBI_Mon_Base>();
  std::shared_ptr<CBI_Calendar_Base> calendar = Make<CBI_Calendar_Diag_Base>();
  // An Android phone's server gives every file time in one base, the
  // phone time; the product line's models give file information's
  // modification time as a Unix time.
  std::shared_ptr<CBI_File_Base> file =
      !t62lFiles ? Make<CBI_File_Diag_Base>()
      : android  ? std::shared_ptr<CBI_File_Base>(Make<CBI_File_Diag_T62L>(FileInfoTime::Phone))
                 : std::shared_ptr<CBI_File_Base>(Make<CBI_File_Diag_T62L>());
  std::shared_ptr<CBI_Set_Base> set = diagMessages ? std::shared_ptr<CBI_Set_Base>(Make<CBI_Set_Diag_Base>(type))
                                                   : Make<CBI_Set_Base>(type);
  std::shared_ptr<CBI_BookMark_Base> bookmark =
      android ? std::shared_ptr<CBI_BookMark_Base>(Make<CBI_BookMark_Diag_Base>()) : Make<CBI_BookMark_Base>();
  std::shared_ptr<CBI_CallLog_Base> calllog =
      android ? std::shared_ptr<CBI_CallLog_Base>(Make<CBI_CallLog_Diag_Base>()) : Make<CBI_CallLog_Base>();
  std::shared_ptr<CBI_EMail_Base> email =
      android ? std::shared_ptr<CBI_EMail_Base>(Make<CBI_EMail_Droid_Diag>()) : Make<CBI_EMail_Base>();
  // The order must stay that of CBI_DOMAIN_KIND, because release and class naming find an object
  // by its position.
  return {std::move(init),     std::move(sms), std::move(pb),       std::move(mon),     std::move(calendar),
          std::move(file),     std::move(set), std::move(bookmark), std::move(calllog), std::move(email)};
}

_MEC_ERROR CBI_Base::ResetBIModules(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device,
                                    _MEC_CONNECT_TYPE connectType) {
  TakeRecord(language, device, connectType);
  // Must precede the release: afterwards Hold finds no monitor to close.
  StopMonComm();
  ReleaseDomainObjects({BI_DOMAIN_MESSAGE, BI_DOMAIN_CONTACT, BI_DOMAIN_FILE, BI_DOMAIN_SETTINGS, BI_DOMAIN_MONITOR,
                        BI_DOMAIN_CALENDAR, BI_DOMAIN_BOOKMARK, BI_DOMAIN_CALLLOG, BI_DOMAIN_STARTUP, BI_DOMAIN_EMAIL});
  // Until the new set is moved in, forwarded calls find no object and give their "none" answer.
  DomainObjects objects = CreateDomainObjects();
  std::lock_guard<std::mutex> g(m_objectLock);
  m_objects = std::move(objects);
  return MEC_ERROR_SUCCESS;
}

void CBI_Base::SetMeType(const char* type) {
  std::memset(m_szMeType, 0, sizeof m_szMeType);
  if (type) std::memcpy(m_szMeType, type, strnlen(type, sizeof m_szMeType - 1));
}

void CBI_Base::SetszPort(const char* port) {
  std::memset(m_szPort, 0, sizeof m_szPort);
  // The buffer is already cleared here, so the argument must not point into m_szPort itself. The
  // link address is left unchanged.
  if (port) std::memcpy(m_szPort, port, strnlen(port, sizeof m_szPort - 1));
}

bool CBI_Base::ChangeMeState(_MEC_ME_STATE expected, _MEC_ME_STATE desired) {
  // The state actually found is written only to the local copy of `expected`. If two threads both
  // ask for connected to disconnected, one gets true and the other false.
  return m_eMeState.compare_exchange_strong(expected, desired);
}

std::string CBI_Base::DomainClassName(CBI_DOMAIN_KIND kind) const {
  std::lock_guard<std::mutex> g(m_objectLock);
  return ClassNameOf(m_objects, kind, std::make_index_sequence<BI_DOMAIN_COUNT>());
}

_MEC_ERROR CBI_Base::Startup() {
  std::shared_ptr<CBI_Init_Base> init = Hold<CBI_Init_Base>();
  // This return and the one for a missing port leave the link state as it was.
  if (!init) return MEC_ERROR_NOTHING_OBTAINED;
  _MEC_ERROR result;
  if (m_eConnectType == MEC_CONNECT_USB) {
    if (!m_szPort[0]) return MEC_ERROR_NO_PORT_NAME;
    result = init->Startup(m_szPort, m_eConnectType, m_nCmdVersion);
  } else {
    result = init->Startup(m_uLinkAddress, m_eConnectType);
  }
  CORE_LOG(0, "start-up on %s: %d", m_szPort, result);
  // A missing settings or monitor object merely skips its step; the result is still success.
  if (result == MEC_ERROR_SUCCESS) {
    m_eMeState = MEC_ME_STATE_CONNECTED;
    InitFields();
    if (m_eConnectType == MEC_CONNECT_USB) StartMonComm();
  } else {
    m_eMeState = MEC_ME_STATE_DISCONNECTED;
  }
  return result;
}

_MEC_ERROR CBI_Base::Disconnect() { return Forward(&CBI_Init_Base::Disconnect); }

_MEC_ERROR CBI_Base::Shutdown() {
  // The device layer's own close: the monitor must not take it for a lost link.
  StopCheckComm();
  StopMonComm();
  _MEC_ERROR result = Forward(&CBI_Init_Base::Shutdown);
  // Set whatever the close returned, even when there was no start-up object.
  m_eMeState = MEC_ME_STATE_DISCONNECTED;
  return result;
}

void CBI_Base::StartMonComm() {
  if (std::shared_ptr<CBI_Mon_Base> mon = Hold<CBI_Mon_Base>()) mon->OpenDevMonitor(m_szPort);
}

void CBI_Base::StopMonComm() {
  // The local pointer keeps the monitor alive while it closes, even if another thread releases the
  // set meanwhile.
  if (std::shared_ptr<CBI_Mon_Base> mon = Hold<CBI_Mon_Base>()) mon->CloseDevMonitor();
}

void CBI_Base::StopCheckComm() {
  if (std::shared_ptr<CBI_Mon_Base> mon = Hold<CBI_Mon_Base>()) mon->SetIsNotifiedClose(true);
}

bool CBI_Base::ClaimClose() {
  std::shared_ptr<CBI_Mon_Base> mon = Hold<CBI_Mon_Base>();
  // Without a monitor the answer is false, so the caller is not asked to report the close.
  return mon && mon->ClaimClose();
}

bool CBI_Base::LinkLossReported() const {
  std::shared_ptr<CBI_Mon_Base> mon = Hold<CBI_Mon_Base>();
  return mon && mon->GetIsNotifiedClose();
}

void CBI_Base::ReportClosed(_MEC_STATE_REASON reason) {
  if (std::shared_ptr<CBI_Mon_Base> mon = Hold<CBI_Mon_Base>()) mon->ReportClosed(reason);
}

void CBI_Base::InitFields() {
  if (std::shared_ptr<CBI_Set_Base> set = Hold<CBI_Set_Base>()) set->InitFields();
}
