#include "platform/ras/resolver.h"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <cstring>

namespace velmar::ras {

namespace {

constexpr char kService[] = "org.freedesktop.resolve1";
constexpr char kObject[] = "/org/freedesktop/resolve1";
constexpr char kManager[] = "org.freedesktop.resolve1.Manager";
constexpr uint64_t kPollUs = 100000;

struct Answer {
  bool done = false;
  NameServerAnswer result = NameServerAnswer::NoResolver;
};

// An error that says nobody of resolved's kind took the call, rather than
// that resolved (or the authorization it asked for) turned it down.
bool NoResolverError(const sd_bus_error* error) {
  if (!error || !error->name) return true;
  static constexpr const char* kNobody[] = {
      SD_BUS_ERROR_SERVICE_UNKNOWN,  SD_BUS_ERROR_NAME_HAS_NO_OWNER, SD_BUS_ERROR_NO_REPLY,
      SD_BUS_ERROR_TIMEOUT,          SD_BUS_ERROR_DISCONNECTED,      SD_BUS_ERROR_UNKNOWN_OBJECT,
      SD_BUS_ERROR_UNKNOWN_INTERFACE, SD_BUS_ERROR_UNKNOWN_METHOD,
  };
  for (const char* name : kNobody)
    if (std::strcmp(error->name, name) == 0) return true;
  // The bus could not start the service it was asked for.
  return std::strncmp(error->name, "org.freedesktop.DBus.Error.Spawn.", 33) == 0;
}

int OnAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* answer = static_cast<Answer*>(userdata);
  answer->done = true;
  if (!sd_bus_message_is_method_error(reply, nullptr)) answer->result = NameServerAnswer::Given;
  else if (NoResolverError(sd_bus_message_get_error(reply))) answer->result = NameServerAnswer::NoResolver;
  else answer->result = NameServerAnswer::Refused;
  return 0;
}

// Calls `method` with the message `fill` completes, interactive
// authorization allowed; Given when resolved answered without an error
// within `timeoutMs` (sd-bus answers the call with a time-out error then)
// and before `stop` was set.
template <typename Fill>
NameServerAnswer Call(const char* method, Fill fill, unsigned timeoutMs, const std::atomic<bool>* stop) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return NameServerAnswer::NoResolver;
  sd_bus_message* call = nullptr;
  sd_bus_slot* slot = nullptr;
  Answer answer;
  bool sent = sd_bus_message_new_method_call(bus, &call, kService, kObject, kManager, method) >= 0 &&
              sd_bus_message_set_allow_interactive_authorization(call, 1) >= 0 && fill(call) &&
              sd_bus_call_async(bus, &slot, call, OnAnswer, &answer, uint64_t{timeoutMs} * 1000) >= 0;
  while (sent && !answer.done && !(stop && *stop)) {
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) break;
    if (processed > 0) continue;
    if (sd_bus_wait(bus, kPollUs) < 0) break;
  }
  sd_bus_slot_unref(slot);
  sd_bus_message_unref(call);
  sd_bus_close_unref(bus);
  return answer.done ? answer.result : NameServerAnswer::NoResolver;
}

}  // namespace

NameServerAnswer SetLinkNameServers(int ifindex, const std::vector<IpAddress>& servers,
                                    const std::atomic<bool>& stop) {
  // No interface of the link to give them for: no resolver could take them.
  if (ifindex <= 0 || servers.empty()) return NameServerAnswer::NoResolver;
  return Call(
      "SetLinkDNS",
      [&](sd_bus_message* m) {
        if (sd_bus_message_append(m, "i", ifindex) < 0 || sd_bus_message_open_container(m, 'a', "(iay)") < 0)
          return false;
        for (const IpAddress& server : servers) {
          const uint8_t bytes[4] = {server.a, server.b, server.c, server.d};
          if (sd_bus_message_open_container(m, 'r', "iay") < 0 || sd_bus_message_append(m, "i", AF_INET) < 0 ||
              sd_bus_message_append_array(m, 'y', bytes, sizeof bytes) < 0 || sd_bus_message_close_container(m) < 0)
            return false;
        }
        return sd_bus_message_close_container(m) >= 0;
      },
      kNameServerAnswerMs, &stop);
}

bool RevertLinkNameServers(int ifindex) {
  if (ifindex <= 0) return false;
  return Call(
             "RevertLink", [&](sd_bus_message* m) { return sd_bus_message_append(m, "i", ifindex) >= 0; },
             kNameServerRevertMs, nullptr) == NameServerAnswer::Given;
}

}  // namespace velmar::ras
