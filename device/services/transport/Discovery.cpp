// Finding phones and telling what they are: the adb device list, and the
// model, supported-device entry and IMEI read of a phone on a serial port.
#include <pugixml.hpp>

#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "device/protocol/DiagWire.h"
#include "device/services/transport/AdbCommands.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "device/services/transport/TransportState.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRequests.h"

namespace phonetransport {

namespace {

constexpr int kModelQueryTimeoutMs = 5000;
constexpr int kItemReadTimeoutMs = 15000;
constexpr uint16_t kImeiItem = 550;
constexpr size_t kDeviceIdChars = 39;

// Copies 8-bit text into a fixed field, cut at a character boundary.
// `terminated`: at most size - 1 bytes and a terminator; otherwise the text
// may fill the field without one.
void PutText(char* field, size_t size, const std::string& text, bool terminated) {
  std::memset(field, 0, size);
  size_t n = velmar::Utf8CutPoint(text, terminated ? size - 1 : size);
  std::memcpy(field, text.data(), n);
}

// A phone's device id (DeviceIdLine: one printable line) as the record
// keeps it: at most 39 characters. The text comes from the phone and ends
// up in the store and in file names; nothing in it may break a line, a
// record or a field.
std::string CleanDeviceId(std::u16string id) {
  id.resize(velmar::Utf16CutPoint(id, kDeviceIdChars));
  return velmar::Utf16ToUtf8(id);
}

// An adb serial goes into the record whole, or the phone is not listed: a
// cut serial may name another device, and every later adb request names
// the phone by it. It is shown too, so it holds no control character.
bool FitsAsSerial(const std::u16string& serial) {
  return !serial.empty() && velmar::Utf16ToUtf8(serial).size() < sizeof(_MEC_DEVICE_INFO::szDeviceName) &&
         ShownText(serial) == serial;
}

std::u16string WideField(const uint8_t* p, size_t chars) {
  std::u16string w;
  for (size_t i = 0; i < chars; ++i) {
    char16_t c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    if (!c) break;
    w.push_back(c);
  }
  return w;
}

// Reads the device list: the adb list, and once more after starting the
// adb server when the first read fails.
bool ReadAdbDeviceList(_BK_RES_T& reply) {
  if (SendAdbRequest(jobrunner::ADB_LIST_DEVICES, {}, 0, reply) == MEC_ERROR_SUCCESS && reply.byResult == 1) return true;
  SendAdbRequest(jobrunner::ADB_START_SERVER, {}, 0, reply);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return SendAdbRequest(jobrunner::ADB_LIST_DEVICES, {}, 0, reply) == MEC_ERROR_SUCCESS && reply.byResult == 1;
}

// Reads the model, trying the command-set versions in turn; 0 or 7. `model`
// is the whole answer as shown (the record keeps what fits).
_MEC_ERROR QueryModel(const std::shared_ptr<CTMTxRxProcess>& channel, _MEC_DEVICE_INFO& d, std::string& model) {
  auto reply = std::make_unique<_BK_RES_T>();
  for (int version = CMD_VERSION_0; version <= CMD_VERSION_2; ++version) {
    channel->SetCmdVersion(static_cast<CMD_Version>(version));
    _BK_CMD_T cmd{};
    cmd.uKind = BK_KIND_DIAG;
    cmd.byDest = BK_DEST_PHONE;
    cmd.byClass = BK_CLASS_COMMAND;
    cmd.uCmdId = BK_CMD_MODEL_QUERY;
    cmd.uDataLen = diagwire::EmptyRequest::kSize;
    std::memset(reply.get(), 0, sizeof(_BK_RES_T));
    if (SendCmdToBackEx(channel.get(), &cmd, reply.get(), kModelQueryTimeoutMs, true) != MEC_ERROR_SUCCESS) continue;
    size_t len = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX);
    if (len <= diagwire::TextReply::kSize) continue;
    std::string answer = diagwire::DecodePayload<diagwire::TextReply>(reply->byData, len).Line();
    model = ShownText(answer);
    if (model.empty()) continue;
    PutText(d.szDeviceModel, sizeof d.szDeviceModel, model, false);
    d.nCmdVersion = version;
    if (answer.compare(0, 10, "WCDMA_T62_") == 0) d.nDeviceType = MEC_DEVICE_T62;
    else if (answer == "WCDMA_T63_") d.nDeviceType = MEC_DEVICE_T63;
    return MEC_ERROR_SUCCESS;
  }
  return MEC_ERROR_COMM_FAILURE;
}

bool IsForbidden(const pugi::xml_node& item) { return item.attribute("Forbidden").as_int() == 1; }

std::string Trimmed(const char* s) {
  std::string t(s);
  size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// The entry of the supported-device list for this phone: an allowed item
// whose DeviceModel is the phone's model, else one whose DeviceModel begins
// it; only a list that names no model at all gives its first allowed item.
pugi::xml_node FindListedItem(const pugi::xml_node& root, const std::string& model) {
  pugi::xml_node exact, prefix, first;
  bool anyModel = false;
  for (pugi::xml_node item : root.children("Item")) {
    std::string listed = Trimmed(item.child_value("DeviceModel"));
    PT_LOG(PT_LOG_INFO, "model %s, listed %s", model.c_str(), listed.c_str());
    if (!listed.empty()) anyModel = true;
    if (IsForbidden(item)) continue;
    if (!first) first = item;
    if (listed.empty()) continue;
    if (!exact && listed == model) exact = item;
    if (!prefix && model.compare(0, listed.size(), listed) == 0) prefix = item;
  }
  if (exact) return exact;
  if (prefix) return prefix;
  return anyModel ? pugi::xml_node() : first;
}

// `model`: the phone's whole model text, also where the record holds only
// its first 40 bytes.
_MEC_ERROR CheckDeviceList(_MEC_DEVICE_INFO& d, const std::string& model) {
  std::string path = velmar::ResolveProgramPath("dev.xml");
  pugi::xml_document doc;
  // No document type is read, so no entity of the file is ever expanded.
  pugi::xml_parse_result parsed = doc.load_file(path.c_str(), pugi::parse_default & ~pugi::parse_doctype);
  switch (parsed.status) {
    case pugi::status_ok:
      break;
    case pugi::status_file_not_found:
    case pugi::status_io_error:
    case pugi::status_no_document_element:
      PT_LOG(PT_LOG_ERROR, "dev.xml cannot be read: %s", parsed.description());
      return MEC_ERROR_DEVICE_LIST_UNREADABLE;
    case pugi::status_out_of_memory:
      return MEC_ERROR_NOTHING_OBTAINED;
    default:
      PT_LOG(PT_LOG_ERROR, "dev.xml breaks off at byte %d: %s", static_cast<int>(parsed.offset), parsed.description());
      return MEC_ERROR_FAILURE;
  }
  pugi::xml_node item = FindListedItem(doc.document_element(), model);
  bool prefixType = d.nDeviceType == MEC_DEVICE_T62 || d.nDeviceType == MEC_DEVICE_T63;
  if (!item) return prefixType ? MEC_ERROR_SUCCESS : MEC_ERROR_DEVICE_NOT_SUPPORTED;
  PutText(d.szDeviceName, sizeof d.szDeviceName, ShownText(std::string(item.child_value("DeviceName"))), true);
  if (!prefixType && item.child("BusinessSet")) d.nDeviceType = item.child("BusinessSet").text().as_int();
  return MEC_ERROR_SUCCESS;
}

// Reads the phone's IMEI (non-volatile item 550) and opens the local users
// database once.
_MEC_ERROR CheckIdentity() {
  auto cmd = std::make_unique<_BK_CMD_T>();
  cmd->uKind = BK_KIND_DIAG;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_NV_ITEM;
  cmd->uCmdId = BK_CMD_NV_ITEM_READ;
  diagwire::NvItem request;
  request.item = kImeiItem;
  const std::vector<uint8_t> payload = diagwire::EncodePayload(request);
  std::memcpy(cmd->byData, payload.data(), payload.size());
  cmd->uDataLen = static_cast<uint16_t>(payload.size());
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendCmdToBack(cmd.get(), reply.get(), kItemReadTimeoutMs, true);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (reply->byResult == 1) {
    // The whole payload area: a short reply reads as the zeros it was cleared to.
    if (diagwire::DecodePayload<diagwire::NvItem>(reply->byData, BK_RES_DATA_MAX).status != 0)
      return MEC_ERROR_ITEM_READ_REFUSED;
  }
  std::unique_ptr<CBI_DBOP> store(new (std::nothrow) CBI_DBOP());
  if (!store) return MEC_ERROR_NOTHING_OBTAINED;
  rc = store->OpenDB(MEC_MODULE_USERS);
  if (rc == MEC_ERROR_SUCCESS) store->CloseDB(MEC_MODULE_USERS);
  return rc == MEC_ERROR_NO_MORE_RECORDS ? MEC_ERROR_SUCCESS : rc;
}

}  // namespace

}  // namespace phonetransport

using namespace phonetransport;

_MEC_ERROR SearchDevice() { return SearchAdbDevice(); }

_MEC_ERROR SearchAdbDevice() {
  std::unique_ptr<_MEC_DEVICE_INFO[]> devices(new (std::nothrow) _MEC_DEVICE_INFO[MEC_MAX_DEVICES]());
  auto reply = std::unique_ptr<_BK_RES_T>(new (std::nothrow) _BK_RES_T{});
  if (!devices || !reply) return MEC_ERROR_NOTHING_OBTAINED;
  try {
    ReplaceCurrentChannel(std::make_shared<CTMTxRxProcess>());
  } catch (const std::bad_alloc&) {
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  if (!ReadAdbDeviceList(*reply)) {
    PT_LOG(PT_LOG_ERROR, "the adb device list cannot be read");
    return MEC_ERROR_NOTHING_OBTAINED;
  }

  int count = 0;
  size_t entries = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX) / jobrunner::kAdbDeviceEntrySize;
  std::vector<std::u16string> serials;
  for (size_t i = 0; i < entries && i < jobrunner::kAdbMaxDevices && count < MEC_MAX_DEVICES; ++i) {
    const uint8_t* e = reply->byData + i * jobrunner::kAdbDeviceEntrySize;
    std::u16string serial = WideField(e, jobrunner::kAdbSerialChars);
    std::u16string state = WideField(e + 2 * jobrunner::kAdbSerialChars, jobrunner::kAdbStateChars);
    if (state.empty()) break;
    if (state.compare(0, 6, u"device") != 0 || serial.empty()) continue;
    if (!FitsAsSerial(serial)) {
      PT_LOG(PT_LOG_ERROR, "a phone whose serial does not fit the device record is left out: %s",
             velmar::Utf16ToUtf8(ShownText(serial)).c_str());
      continue;
    }
    PutText(devices[count].szDeviceName, sizeof devices[count].szDeviceName, velmar::Utf16ToUtf8(serial), true);
    serials.push_back(serial);
    ++count;
  }

  for (int i = 0; i < count; ++i) {
    _MEC_DEVICE_INFO& d = devices[i];
    d.uSize = MEC_DEVICE_INFO_SIZE;
    SetAdbSerial(serials[i]);
    std::u16string model, id;
    // The property read gives the value's first line without its line end.
    if (ReadAdbProperty(kAdbPropModel, model) == MEC_ERROR_SUCCESS)
      PutText(d.szDeviceModel, sizeof d.szDeviceModel, velmar::Utf16ToUtf8(ShownText(model)), false);
    if (ReadAdbDeviceId(id) == MEC_ERROR_SUCCESS) PutText(d.szDeviceId, sizeof d.szDeviceId, CleanDeviceId(id), true);
    GetDevInfoFromPort("ADB", &d);
  }

  MEC_DEVICE_FOUND_CALLBACK cb = DeviceFoundCallback();
  if (!cb) return MEC_ERROR_NOT_SUPPORTED;
  cb(devices.get(), count);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR GetDevInfoFromPort(const char* portName, _MEC_DEVICE_INFO* device) {
  if (!portName || !device) return MEC_ERROR_MISSING_ARGUMENT;
  if (std::strcmp(portName, "ADB") == 0) {
    device->nDeviceType = MEC_DEVICE_ANDROID;
    device->nCmdVersion = CMD_VERSION_0;
    PutText(device->szPort, sizeof device->szPort, "ADB", true);
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR rc = OpenComPort(portName);
  PutText(device->szPort, sizeof device->szPort, portName, true);
  const char* step = "open";
  // A port that opened, or whose channel stayed current without opening, is
  // closed again; an open that made no channel leaves the current one alone.
  bool close = rc == MEC_ERROR_SUCCESS || rc == MEC_ERROR_COMM_FAILURE;
  if (rc == MEC_ERROR_SUCCESS) {
    std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
    step = "model";
    std::string model;
    rc = channel ? QueryModel(channel, *device, model) : MEC_ERROR_NOT_STARTED;
    if (rc == MEC_ERROR_SUCCESS) {
      step = "dev.xml";
      rc = CheckDeviceList(*device, model);
    }
    if (rc == MEC_ERROR_SUCCESS) {
      step = "IMEI";
      rc = CheckIdentity();
    }
  }
  if (close) CloseComPort();
  if (rc == MEC_ERROR_SUCCESS)
    PT_LOG(PT_LOG_INFO, "%s: %s, type %d, command set %d", portName, DeviceModelText(*device).c_str(),
           device->nDeviceType, device->nCmdVersion);
  else
    PT_LOG(PT_LOG_ERROR, "%s: %s step failed, %d", portName, step, static_cast<int>(rc));
  return rc;
}
