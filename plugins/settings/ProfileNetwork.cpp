/*
 * Puts the functions of DialService.dll behind the NetworkObject interface. Construction binds
 * five exports by ordinal and makes the service's object only when all five are found. The methods
 * test what was bound before they call it, so without the library a caller gets an empty APN or
 * MEC_ERROR_NOT_STARTED.
 */
#include "plugins/settings/ProfileNetwork.h"

#include <algorithm>

#include "device/types/DialServiceOrdinals.h"
#include "platform/core/module.h"

namespace profile {

namespace {

// Buffers of the operator code and the IMSI, as the service fills them.
constexpr size_t kImsiBuffer = 36;

// DialService loaded by name; its object made at construction and deleted
// with this one. The library stays loaded for the process, as every host
// keeps its libraries.
class DialServiceObject final : public NetworkObject {
 public:
  DialServiceObject() {
    HMODULE library = LoadLibraryW(u"DialService.dll");
    if (!library) return;
    auto create = Bind<PFN_NwCreateNetWorkAt>(library, DIAL_ORDINAL_CREATE_NETWORK_AT);
    m_delete = Bind<PFN_NwDeleteNetWork>(library, DIAL_ORDINAL_DELETE_NETWORK);
    m_init = Bind<PFN_NwInitNetWork>(library, DIAL_ORDINAL_INIT_NETWORK);
    m_imsi = Bind<PFN_NwInitAndGetIMSIUntil>(library, DIAL_ORDINAL_INIT_AND_GET_IMSI_UNTIL);
    m_stopWaiting = Bind<PFN_NwStopWaiting>(library, DIAL_ORDINAL_STOP_WAITING);
    // All or nothing: one missing ordinal leaves m_object null, so a non-null m_object also stands
    // for every pointer being bound, and the destructor, ProfileApn and OperatorCode test it
    // alone.
    if (create && m_delete && m_init && m_imsi && m_stopWaiting) m_object = create();
  }
  ~DialServiceObject() override {
    if (m_object) m_delete(m_object);
  }
  DialServiceObject(const DialServiceObject&) = delete;
  DialServiceObject& operator=(const DialServiceObject&) = delete;

  std::u16string ProfileApn() override {
    if (!m_object) return {};
    _TYPE_CFG_NETWORK profile{};
    m_init(m_object, &profile);
    // Stops at the first zero or at the array's end, so an APN that fills the whole field is not
    // read past it.
    return std::u16string(profile.APN, std::find(std::begin(profile.APN), std::end(profile.APN), u'\0'));
  }

  _MEC_ERROR OperatorCode(std::u16string& code, const std::atomic<bool>& stop, bool& linkEnded) override {
    linkEnded = false;
    if (!m_object) return MEC_ERROR_NOT_STARTED;
    WCHAR operatorCode[kImsiBuffer] = {};
    WCHAR imsi[kImsiBuffer] = {};
    _MEC_ERROR rc = m_imsi(m_object, operatorCode, imsi, &stop, &linkEnded);
    // On failure `code` keeps what the caller had in it.
    if (rc == MEC_ERROR_SUCCESS)
      code.assign(operatorCode, std::find(std::begin(operatorCode), std::end(operatorCode), u'\0'));
    return rc;
  }

  void StopWaiting() override {
    if (m_stopWaiting) m_stopWaiting();
  }

 private:
  template <class F>
  static F Bind(HMODULE library, unsigned ordinal) {
    // GetProcAddress takes a pointer with only its low word set as an ordinal and gives null for
    // one not found. The cast checks nothing: F must match the export's signature.
    return reinterpret_cast<F>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)));
  }
  HDIALNETWORK m_object = nullptr;
  PFN_NwDeleteNetWork m_delete = nullptr;
  PFN_NwInitNetWork m_init = nullptr;
  PFN_NwInitAndGetIMSIUntil m_imsi = nullptr;
  PFN_NwStopWaiting m_stopWaiting = nullptr;
};

}  // namespace

std::unique_ptr<NetworkObject> MakeNetworkObject() { return std::make_unique<DialServiceObject>(); }

}  // namespace profile
