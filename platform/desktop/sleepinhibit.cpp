/*
 * Takes logind's sleep lock through a bus connection opened for one call and closed again, so what
 * lasts between Take and Release is the duplicated descriptor in fd_, with -1 meaning that no lock
 * is held.
 */
#include "platform/desktop/sleepinhibit.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace velmar::desktop {

bool SleepInhibitor::Take(const std::string& who, const std::string& why) {
  if (fd_ >= 0) return true;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                             "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep", who.c_str(),
                             why.c_str(), "block");
  int fd = -1;
  // The descriptor belongs to the reply: a copy of our own outlives it.
  if (r >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // Reached after a failed call too: reply is then still null, which sd-bus accepts here.
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return fd_ >= 0;
}

void SleepInhibitor::Release() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

}  // namespace velmar::desktop
