#include "device/services/transport/ForwardClaims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/core/paths.h"

namespace phonetransport {

namespace {

std::string Folder() { return velmar::PrivateSubfolder(velmar::RuntimeFolder(), "forwards"); }

std::string PortFile(uint16_t port) { return Folder() + "/" + std::to_string(port); }

int LockFile(int fd, int op) {
  int rc;
  do {
    rc = flock(fd, op);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

std::mutex g_lock;
int g_heldFd = -1;

}  // namespace

ForwardsChange::ForwardsChange() {
  fd_ = velmar::OpenOwnFile(Folder() + "/changing", O_RDWR | O_CREAT);
  // Without the lock a change is still made: the locks only spare another
  // program a forward it would take for left behind.
  if (fd_ >= 0 && LockFile(fd_, LOCK_EX) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

ForwardsChange::~ForwardsChange() {
  if (fd_ >= 0) close(fd_);
}

void HoldForward(uint16_t port, bool ownForward) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_heldFd >= 0) close(g_heldFd);
  g_heldFd = velmar::OpenOwnFile(PortFile(port), ownForward ? O_RDWR | O_CREAT : O_RDWR);
  if (g_heldFd >= 0 && LockFile(g_heldFd, LOCK_SH) < 0) {
    close(g_heldFd);
    g_heldFd = -1;
  }
}

void ReleaseForward() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_heldFd >= 0) close(g_heldFd);
  g_heldFd = -1;
}

bool ForwardLeftBehind(uint16_t port) {
  const int fd = velmar::OpenOwnFile(PortFile(port), O_RDWR);
  if (fd < 0) return false;
  const bool free = LockFile(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

void ForgetForward(uint16_t port) { unlink(PortFile(port).c_str()); }

}  // namespace phonetransport
