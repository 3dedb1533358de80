#include "platform/ras/resolver.h"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

namespace velmar::ras {

namespace {

constexpr char kService[] = "org.freedesktop.resolve1";
constexpr char kObject[] = "/org/freedesktop/resolve1";
constexpr char kManager[] = "org.freedesktop.resolve1.Manager";

// Calls `method` with the message `fill` completes; true when resolved
// answered without an error.
template <typename Fill>
bool Call(const char* method, Fill fill) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool ok = sd_bus_message_new_method_call(bus, &call, kService, kObject, kManager, method) >= 0 && fill(call) &&
            sd_bus_call(bus, call, 0, &error, &reply) >= 0;
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return ok;
}

}  // namespace

bool SetLinkNameServers(int ifindex, const std::vector<IpAddress>& servers) {
  if (ifindex <= 0 || servers.empty()) return false;
  return Call("SetLinkDNS", [&](sd_bus_message* m) {
    if (sd_bus_message_append(m, "i", ifindex) < 0 || sd_bus_message_open_container(m, 'a', "(iay)") < 0) return false;
    for (const IpAddress& server : servers) {
      const uint8_t bytes[4] = {server.a, server.b, server.c, server.d};
      if (sd_bus_message_open_container(m, 'r', "iay") < 0 || sd_bus_message_append(m, "i", AF_INET) < 0 ||
          sd_bus_message_append_array(m, 'y', bytes, sizeof bytes) < 0 || sd_bus_message_close_container(m) < 0)
        return false;
    }
    return sd_bus_message_close_container(m) >= 0;
  });
}

bool RevertLinkNameServers(int ifindex) {
  if (ifindex <= 0) return false;
  return Call("RevertLink", [&](sd_bus_message* m) { return sd_bus_message_append(m, "i", ifindex) >= 0; });
}

}  // namespace velmar::ras
