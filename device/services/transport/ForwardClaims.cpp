/*
 * Marks forwards as in use through one lock file per port: a user holds it shared, and the two
 * queries try it exclusively without waiting and let go on return.
 */
#include "device/services/transport/ForwardClaims.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/core/paths.h"

namespace phonetransport {

namespace {

std::string Folder() { return velmar::PrivateSubfolder(velmar::RuntimeFolder(), "forwards"); }

std::string PortFile(uint16_t port) { return Folder() + "/" + std::to_string(port); }

std::mutex g_lock;
velmar::FileLock g_held;

}  // namespace

velmar::FileLock LockForwardChanges() {
  return velmar::FileLock::Within(Folder() + "/changing", velmar::FileLock::kExclusive, kForwardChangesWaitMs,
                                  /*create=*/true);
}

void HoldForward(uint16_t port, bool ownForward) {
  std::lock_guard<std::mutex> g(g_lock);
  // A process holds one port at a time: the new lock is taken first, then the assignment drops the
  // previous one. With ownForward false no file is created.
  g_held = velmar::FileLock(PortFile(port), velmar::FileLock::kShared, /*wait=*/true, ownForward);
}

void ReleaseForward() {
  std::lock_guard<std::mutex> g(g_lock);
  g_held = velmar::FileLock();
}

bool ForwardLeftBehind(uint16_t port) {
  // Getting the lock proves that the file exists and nobody holds it.
  return velmar::FileLock(PortFile(port), velmar::FileLock::kExclusive, /*wait=*/false, /*create=*/false).held();
}

bool ForwardHeldByAnother(uint16_t port) {
  return velmar::FileLock(PortFile(port), velmar::FileLock::kExclusive, /*wait=*/false, /*create=*/false).busy();
}

void ForgetForward(uint16_t port) {
  // The error is dropped, so a port without a file is no failure.
  std::error_code ec;
  std::filesystem::remove(PortFile(port), ec);
}

}  // namespace phonetransport
