// RadioPair over BlueZ: the daemon's objects on the system bus (the
// ObjectManager at "/"), the first adapter's discovery for the search, and
// Device1.Pair with an Agent1 of our own that answers with the user's code.
// Each call opens its own bus connection, so calls from several threads
// never share one.
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/radiopair/RadioPair.h"

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kAgentManager = "org.bluez.AgentManager1";
constexpr const char* kAgent = "org.bluez.Agent1";
// The same path is used when the agent object is added, registered and unregistered, so the three
// must agree. Object paths belong to one bus connection, and each pairing opens its own, so two
// pairings can use it at once.
constexpr const char* kAgentPath = "/org/velmar/radiopair/agent";
// An inquiry of the radio lasts 10.24 s; VELMAR_BLUETOOTH_SEARCH_MS sets
// another length (tests, whose mock devices are there from the start).
constexpr long kDefaultSearchMs = 10240;
// The remote side may wait for its user to type the code.
constexpr uint64_t kPairTimeoutUs = 90ull * 1000 * 1000;

using Value = std::variant<std::monostate, std::string, bool, uint32_t>;
using Properties = std::map<std::string, Value>;
// One entry of the GetManagedObjects reply. What an object is shows in the keys of `interfaces`:
// an adapter has kAdapter there, a remote device kDevice.
struct BusObject {
  std::string path;
  std::map<std::string, Properties> interfaces;
};

// Owns one system bus connection for the length of a call. A failed open leaves the pointer null,
// which callers test through the bool conversion before they use it. Copying is off because two
// owners would release the same connection.
struct Bus {
  sd_bus* bus = nullptr;
  Bus() {
    if (sd_bus_open_system(&bus) < 0) bus = nullptr;
  }
  // Flushing first sends messages still queued; sd-bus accepts a null connection here.
  ~Bus() { sd_bus_flush_close_unref(bus); }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  explicit operator bool() const { return bus != nullptr; }
};

struct Message {
  sd_bus_message* m = nullptr;
  ~Message() { sd_bus_message_unref(m); }
};

struct Error {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Error() { sd_bus_error_free(&e); }
  bool Is(const char* name) const { return sd_bus_error_has_name(&e, name); }
};

// Reads one "sv" entry whose dictionary container the caller has entered and will leave. Only
// strings, object paths, booleans and 32-bit unsigned numbers are kept. Returns a negative errno
// value when the message cannot be read.
int ReadProperty(sd_bus_message* m, Properties& props) {
  const char* name = nullptr;
  int r = sd_bus_message_read(m, "s", &name);
  if (r < 0) return r;
  const char* contents = nullptr;
  r = sd_bus_message_peek_type(m, nullptr, &contents);
  if (r < 0) return r;
  const std::string sig = contents ? contents : "";
  // A variant of another type, such as a list of UUIDs, is skipped whole. The read position must
  // still move past it, or the caller could not leave the entry.
  if (sig != "s" && sig != "o" && sig != "b" && sig != "u") return sd_bus_message_skip(m, "v");
  r = sd_bus_message_enter_container(m, 'v', contents);
  if (r < 0) return r;
  if (sig == "s" || sig == "o") {
    const char* s = nullptr;
    r = sd_bus_message_read_basic(m, sig[0], &s);
    if (r >= 0) props[name] = std::string(s ? s : "");
  } else if (sig == "b") {
    // sd-bus writes a full int for the type 'b', so reading into a C++ bool would overrun it.
    int b = 0;
    r = sd_bus_message_read_basic(m, 'b', &b);
    if (r >= 0) props[name] = b != 0;
  } else {
    uint32_t u = 0;
    r = sd_bus_message_read_basic(m, 'u', &u);
    if (r >= 0) props[name] = u;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// The daemon's objects; false when the bus or the daemon does not answer.
bool ManagedObjects(sd_bus* bus, std::vector<BusObject>& out) {
  // Walks objects, their interfaces and their properties as three nested arrays. Entries are
  // appended to `out`, and a false result can leave some there, so callers pass an empty vector
  // and ignore it on failure.
  Error error;
  Message reply;
  if (sd_bus_call_method(bus, kService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", &error.e,
                         &reply.m, "") < 0)
    return false;
  sd_bus_message* m = reply.m;
  if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") < 0) return false;
  int r;
  // Entering an entry gives 1, the end of the array 0 and an error a negative value. The checks of
  // `r` after each loop tell the last two apart.
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    BusObject object;
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0) return false;
    object.path = path;
    if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") < 0) return false;
    while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
      const char* iface = nullptr;
      if (sd_bus_message_read(m, "s", &iface) < 0) return false;
      Properties& props = object.interfaces[iface];
      if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
      while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        if (ReadProperty(m, props) < 0 || sd_bus_message_exit_container(m) < 0) return false;
      }
      // Two exits: the first leaves the property array, the second the interface entry around it.
      // The pair further down does the same for the interface array and its object.
      if (r < 0 || sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return false;
    }
    if (r < 0 || sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return false;
    out.push_back(std::move(object));
  }
  if (r < 0) return false;
  // The order by path makes "the first adapter" the same one at every call, whatever order the
  // daemon lists them in. It compares text: hci0 comes before hci1, but hci10 before hci2.
  std::sort(out.begin(), out.end(), [](const BusObject& a, const BusObject& b) { return a.path < b.path; });
  return true;
}

// The stored type must be exactly T. A property that is absent, was skipped while reading or has
// another type gives the fallback, so a device without a "Class" reads as 0.
template <typename T>
T Get(const Properties& props, const char* name, T fallback) {
  auto it = props.find(name);
  if (it == props.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}

long SearchMs() {
  const char* text = std::getenv("VELMAR_BLUETOOTH_SEARCH_MS");
  if (!text || !*text) return kDefaultSearchMs;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  // The whole text must be a number that is not negative: "0" gives no wait, while "12x" and "-5"
  // fall back to the default length.
  return (*end == '\0' && ms >= 0) ? ms : kDefaultSearchMs;
}

// The found devices of the last search and the cancel request, shared by the
// threads that call the library.
std::mutex g_mutex;
std::condition_variable g_cancelled;
// Stays set until InitBTConnection clears it. A search does not reset it, so a cancel that arrives
// before the search begins to wait is not lost.
bool g_cancel = false;
std::vector<BTH_REMOTE_DEVICE_INFO> g_found;

// `capacity` counts UTF-16 units including the terminator and must be at least 1. The last unit is
// forced to zero, so szName holds at most 123 units of a name.
void CopyWide(const std::string& utf8, WCHAR* out, size_t capacity) {
  velmar::Utf8ToUtf16Bounded(utf8, out, capacity);
  out[capacity - 1] = 0;
}

// Builds the fixed record from the Device1 properties. The record starts zeroed, so the reserved
// fields stay 0 and a missing property reads as empty, 0 or unclassified.
BTH_REMOTE_DEVICE_INFO RecordOf(const Properties& device) {
  BTH_REMOTE_DEVICE_INFO record{};
  CopyWide(Get<std::string>(device, "Name", ""), record.szName, std::size(record.szName));
  const std::string address = Get<std::string>(device, "Address", "");
  CopyWide(address, record.szAddress, std::size(record.szAddress));
  record.ullAddress = radiopair::AddressValue(address.c_str());
  record.nConnected = Get<bool>(device, "Connected", false) ? 1 : 0;
  record.nPaired = Get<bool>(device, "Paired", false) ? 1 : 0;
  record.nDeviceClass = radiopair::DeviceClassOf(Get<uint32_t>(device, "Class", 0));
  return record;
}

// The pairing code the agent hands to the daemon, and how the call ended.
struct Pairing {
  std::string code;
  bool done = false;
  bool paired = false;
};

// Turns a code of one to six decimal digits into the number the daemon's passkey calls use.
// Leading zeros drop out: "004711" gives 4711. `value` may hold a partial result when the answer
// is false.
bool Numeric(const std::string& code, uint32_t& value) {
  if (code.empty() || code.size() > 6) return false;
  value = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

int Reject(sd_bus_message* m) {
  return sd_bus_reply_method_errorf(m, "org.bluez.Error.Rejected", "The code does not match");
}

// Agent1: the daemon asks for the code in the form the remote device pairs
// with; a six-digit comparison is accepted only when the user typed it.
int AgentCall(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* pairing = static_cast<Pairing*>(userdata);
  // Returning 0 tells sd-bus that the message was not handled here, so it goes on to its other
  // handlers for calls on other interfaces.
  if (sd_bus_message_is_method_call(m, kAgent, nullptr) <= 0) return 0;
  const std::string member = sd_bus_message_get_member(m);
  uint32_t typed = 0;
  if (member == "RequestPinCode") return sd_bus_reply_method_return(m, "s", pairing->code.c_str());
  if (member == "RequestPasskey") {
    // A passkey travels as a number, unlike the PIN above, which is sent as text. A code with
    // letters or more than six digits cannot be one and is rejected.
    if (!Numeric(pairing->code, typed)) return Reject(m);
    return sd_bus_reply_method_return(m, "u", typed);
  }
  if (member == "RequestConfirmation") {
    const char* device = nullptr;
    uint32_t passkey = 0;
    // Numbers are compared, not texts: the typed "000123" matches the passkey 123.
    if (sd_bus_message_read(m, "ou", &device, &passkey) < 0 || !Numeric(pairing->code, typed) || typed != passkey)
      return Reject(m);
    return sd_bus_reply_method_return(m, "");
  }
  // Release, DisplayPinCode, DisplayPasskey, RequestAuthorization,
  // AuthorizeService, Cancel: nothing to answer but yes.
  return sd_bus_reply_method_return(m, "");
}

// sd-bus runs this from sd_bus_process when Pair is answered, fails or times out. Setting `done`
// ends the loop in AuthenticateRemoteBtDevice.
int PairReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* pairing = static_cast<Pairing*>(userdata);
  pairing->done = true;
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  // AlreadyExists means that the device is paired already, which is what the caller wanted, so it
  // counts as success.
  pairing->paired = !error || sd_bus_error_has_name(error, "org.bluez.Error.AlreadyExists");
  return 0;
}

}  // namespace

namespace radiopair {

// Bits 8 to 12 hold the major class and bits 2 to 7 the minor one. 0x5a020c gives major 2 and
// minor 3, a smartphone; 0x000114 gives major 1 and minor 5, a PDA. A laptop, 0x00010c, has minor
// 3 and stays unclassified.
int DeviceClassOf(uint32_t cod) {
  const uint32_t major = (cod >> 8) & 0x1F, minor = (cod >> 2) & 0x3F;
  if (major == 2) {  // phone
    switch (minor) {
      case 1: return BTH_CLASS_MOBILE;
      case 3: return BTH_CLASS_SMARTPHONE;
      case 4: return BTH_CLASS_WIRELESS_MODEM;  // wired modem or voice gateway
      default: return BTH_CLASS_UNCLASSIFIED;
    }
  }
  if (major == 1 && (minor == 4 || minor == 5)) return BTH_CLASS_PDA;  // handheld and palm-size
  return BTH_CLASS_UNCLASSIFIED;
}

// Each pair of digits starts three characters after the last one, and each digit shifts the value
// by four bits, so the first pair ends up highest. Upper and lower case digits both count. `text`
// must not be null.
uint64_t AddressValue(const char* text) {
  uint64_t value = 0;
  for (int i = 0; i < 6; ++i) {
    const char* pair = text + i * 3;
    for (int j = 0; j < 2; ++j) {
      const char c = pair[j];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return 0;
      value = value << 4 | static_cast<uint64_t>(digit);
    }
    // After the sixth pair the text must end, which refuses longer input. A shorter text fails at
    // its terminator, before anything behind it is read.
    if (pair[2] != (i == 5 ? '\0' : ':')) return 0;
  }
  return value;
}

}  // namespace radiopair

// Call this before a search that follows a cancelled one: it alone clears the cancel request,
// without which that next search would end at once.
VELMAR_EXPORT int InitBTConnection() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cancel = false;
  g_found.clear();
  return 0;
}

// The adapters the daemon has; 0 without a bus or a daemon.
VELMAR_EXPORT int GetLocalRadioCount() {
  Bus bus;
  std::vector<BusObject> objects;
  if (!bus || !ManagedObjects(bus.bus, objects)) return 0;
  return static_cast<int>(
      std::count_if(objects.begin(), objects.end(), [](const BusObject& o) { return o.interfaces.count(kAdapter); }));
}

// Starts discovery, waits on the cancel flag for the search time, then lists the daemon's objects
// again and keeps the devices. The mutex is not held during bus calls, and the wait releases it,
// so a cancel or a count from another thread gets through. The old result is dropped first, so a
// failed search leaves none.
VELMAR_EXPORT int SearchRemoteBthDevice() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_found.clear();
  }
  Bus bus;
  std::vector<BusObject> objects;
  if (!bus || !ManagedObjects(bus.bus, objects)) return 6;
  auto adapter = std::find_if(objects.begin(), objects.end(), [](const BusObject& o) { return o.interfaces.count(kAdapter); });
  if (adapter == objects.end()) return 6;
  // A copy, because clearing `objects` further down destroys the adapter entry while the path is
  // still needed.
  const std::string adapterPath = adapter->path;
  // Discovery needs a powered adapter. The outcome of switching it on is not looked at here; if it
  // stays off, StartDiscovery fails and the search ends with 6.
  if (!Get<bool>(adapter->interfaces[kAdapter], "Powered", false)) {
    Error error;
    sd_bus_set_property(bus.bus, kService, adapterPath.c_str(), kAdapter, "Powered", &error.e, "b", 1);
  }
  {
    Error error;
    // InProgress means that a discovery is already running, which serves this search too. BlueZ
    // ties a discovery to the connection that asked for it, so `bus` has to stay open through the
    // wait.
    if (sd_bus_call_method(bus.bus, kService, adapterPath.c_str(), kAdapter, "StartDiscovery", &error.e, nullptr, "") <
            0 &&
        !error.Is("org.bluez.Error.InProgress"))
      return 6;
  }
  bool cancelled;
  {
    std::unique_lock<std::mutex> lock(g_mutex);
    // The predicate is checked before the first sleep, so an earlier cancel ends the wait at once,
    // even with a search time of 0. True means cancelled, false that the time ran out.
    cancelled = g_cancelled.wait_for(lock, std::chrono::milliseconds(SearchMs()), [] { return g_cancel; });
  }
  {
    Error error;
    sd_bus_call_method(bus.bus, kService, adapterPath.c_str(), kAdapter, "StopDiscovery", &error.e, nullptr, "");
  }
  // Tested only after StopDiscovery, so a cancelled search stops the radio's discovery as well.
  if (cancelled) return 6;
  objects.clear();
  if (!ManagedObjects(bus.bus, objects)) return 6;
  std::vector<BTH_REMOTE_DEVICE_INFO> found;
  for (const BusObject& o : objects) {
    auto device = o.interfaces.find(kDevice);
    // The daemon also lists devices of other adapters; the "Adapter" property holds the path of
    // the one a device belongs to.
    if (device == o.interfaces.end() || Get<std::string>(device->second, "Adapter", "") != adapterPath) continue;
    found.push_back(RecordOf(device->second));
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_found = std::move(found);
  return 0;
}

VELMAR_EXPORT void CancelRemoteBthSearch() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cancel = true;
  g_cancelled.notify_all();
}

VELMAR_EXPORT int GetRemoteBthDeviceCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_found.size());
}

// Copies the first `count` records of the last search. Asking for more than were found gives 6
// with nothing written; a null pointer in the array stops the copy with 1, after the records
// before it were filled.
VELMAR_EXPORT int GetRemoteBthDeviceInfo(BTH_REMOTE_DEVICE_INFO** records, int count) {
  if (!records || count < 0) return 1;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (static_cast<size_t>(count) > g_found.size()) return 6;
  for (int i = 0; i < count; ++i) {
    if (!records[i]) return 1;
    *records[i] = g_found[static_cast<size_t>(i)];
  }
  return 0;
}

// Finds the device by its address, puts up an agent that knows the code, then runs Pair and serves
// the agent's calls on the same connection. `address` must be zero-terminated; `code` need not be,
// as `length` bounds it. `pairing` is declared before `bus`, so it outlives the connection whose
// callbacks point to it.
VELMAR_EXPORT int AuthenticateRemoteBtDevice(const WCHAR* address, const WCHAR* code, int length) {
  if (!address || !code || length < 0) return 1;
  const std::string addressText = velmar::Utf16ToUtf8(address);
  Pairing pairing;
  pairing.code = velmar::Utf16ToUtf8(std::u16string_view(code, static_cast<size_t>(length)));
  Bus bus;
  std::vector<BusObject> objects;
  if (!bus || !ManagedObjects(bus.bus, objects)) return 6;
  std::string devicePath;
  for (const BusObject& o : objects) {
    auto device = o.interfaces.find(kDevice);
    if (device != o.interfaces.end() &&
        strcasecmp(Get<std::string>(device->second, "Address", "").c_str(), addressText.c_str()) == 0) {
      // A paired device needs no new exchange, so the code plays no part in this answer.
      if (Get<bool>(device->second, "Paired", false)) return 0;
      devicePath = o.path;
      break;
    }
  }
  if (devicePath.empty()) return 6;

  sd_bus_slot* agentSlot = nullptr;
  // The object must be in place before RegisterAgent, because the daemon may call it from then on.
  if (sd_bus_add_object(bus.bus, &agentSlot, kAgentPath, AgentCall, &pairing) < 0) return 6;
  Error registerError;
  if (sd_bus_call_method(bus.bus, kService, "/org/bluez", kAgentManager, "RegisterAgent", &registerError.e, nullptr,
                         "os", kAgentPath, "KeyboardDisplay") < 0) {
    sd_bus_slot_unref(agentSlot);
    return 6;
  }
  Message call;
  sd_bus_slot* pairSlot = nullptr;
  if (sd_bus_message_new_method_call(bus.bus, &call.m, kService, devicePath.c_str(), kDevice, "Pair") >= 0 &&
      sd_bus_call_async(bus.bus, &pairSlot, call.m, PairReply, &pairing, kPairTimeoutUs) >= 0) {
    // The daemon asks the agent while the call runs: serve it until the
    // answer (or the call's time-out, which sd-bus answers as an error).
    while (!pairing.done) {
      int r = sd_bus_process(bus.bus, nullptr);
      if (r < 0) break;
      // Sleeps only when sd_bus_process had nothing to do. The endless limit does not outlast the
      // Pair call, since sd_bus_wait also wakes for the time-out of a pending call.
      if (r == 0 && sd_bus_wait(bus.bus, UINT64_MAX) < 0) break;
    }
  }
  // Dropping the slot cancels a call still pending after the loop broke off, so PairReply does not
  // run during the calls below.
  sd_bus_slot_unref(pairSlot);
  Error unregisterError;
  sd_bus_call_method(bus.bus, kService, "/org/bluez", kAgentManager, "UnregisterAgent", &unregisterError.e, nullptr,
                     "o", kAgentPath);
  sd_bus_slot_unref(agentSlot);
  return pairing.paired ? 0 : 6;
}
