#include "plugins/apps/AppsDevice.h"

#include <cstring>
#include <mutex>

#include "device/types/PhoneTransportOrdinals.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "plugins/apps/AppsModel.h"
#include "ui/toolkit/DeviceSlot.h"

namespace apps {

namespace {

std::u16string FieldText(const char* record, size_t field) {
  const char* text = record + field * kDetailsFieldSize;
  return velmar::Utf8ToUtf16(std::string(text, strnlen(text, kDetailsFieldSize)));
}

// PhoneTransport as the main program has loaded it. A missing library (or
// ordinal) answers as a transport that was never started; it is looked for
// again at the next call.
class TransportDevice final : public AppsDevice {
 public:
  _MEC_ERROR PullFile(const std::u16string& phonePath, const std::u16string& pcPath) override {
    auto f = Bind<PFN_AdbPullFile>(PT_ORDINAL_ADB_PULL_FILE);
    return f ? f(phonePath.c_str(), pcPath.c_str()) : MEC_ERROR_NOT_STARTED;
  }
  _MEC_ERROR QueryDetails(const std::u16string& path, ApkDetails& details) override {
    auto f = Bind<PFN_AdbQueryRecords>(PT_ORDINAL_ADB_QUERY_RECORDS);
    if (!f) return MEC_ERROR_NOT_STARTED;
    // Room for one record, and the transport is told so: a path that names
    // a folder answers with many.
    char record[kDetailsRecordSize] = {};
    _MEC_ERROR rc = f(path.c_str(), record, 1);
    if (rc == MEC_ERROR_SUCCESS) details = DetailsFromRecord(record);
    return rc;
  }
  _MEC_ERROR Install(const std::u16string& pcPath) override {
    auto f = Bind<PFN_AdbInstallServer>(PT_ORDINAL_ADB_INSTALL);
    return f ? f(pcPath.c_str()) : MEC_ERROR_NOT_STARTED;
  }
  _MEC_ERROR Uninstall(const std::u16string& packageName) override {
    auto f = Bind<PFN_AdbUnInstallServer>(PT_ORDINAL_ADB_UNINSTALL);
    return f ? f(packageName.c_str()) : MEC_ERROR_NOT_STARTED;
  }

 private:
  template <class F>
  F Bind(unsigned ordinal) {
    std::lock_guard lock(m_lock);
    if (!m_library) m_library = LoadLibraryW(u"PhoneTransport.dll");
    return m_library ? reinterpret_cast<F>(GetProcAddress(m_library, MAKEINTRESOURCEA(ordinal))) : nullptr;
  }
  std::mutex m_lock;
  HMODULE m_library = nullptr;
};

toolkit::DeviceSlot<AppsDevice, TransportDevice> g_device;

}  // namespace

ApkDetails DetailsFromRecord(const char* record) {
  ApkDetails d;
  d.size = LeadingNumber(FieldText(record, 3));
  d.date = FieldText(record, 4);
  d.detail = FieldText(record, 5);
  return d;
}

AppsDevice& Device() { return g_device.Get(); }

void SetDevice(AppsDevice* device) { g_device.Set(device); }

}  // namespace apps
