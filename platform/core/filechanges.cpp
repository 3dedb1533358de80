#include "platform/core/filechanges.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/paths.h"
#include "platform/core/sync.h"

namespace velmar::changes {
namespace {

std::atomic<uint64_t> g_reported{0};

// The count every process of the user shares: 8 bytes of a file in the
// runtime folder, mapped for the life of the process (a child made by fork
// shares the mapping).
uint64_t* SharedCount() {
  static uint64_t* const count = []() -> uint64_t* {
    const int fd = OpenOwnFile(RuntimeFolder() + "/file-changes", O_RDWR | O_CREAT);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Two processes that make the file at once both grow it to 8 bytes;
    // neither cuts what the other counted.
    if (fstat(fd, &st) != 0 || (st.st_size < 8 && ftruncate(fd, 8) != 0)) {
      close(fd);
      return nullptr;
    }
    void* p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<uint64_t*>(p);
  }();
  return count;
}

struct Folder {
  int wd = -1;
  std::shared_ptr<std::atomic<bool>> alive;
};

struct Watcher {
  std::mutex m;
  int fd = -1;
  std::atomic<pid_t> owner{0};
  std::map<std::string, Folder> folders;
  std::unordered_map<int, std::shared_ptr<std::atomic<bool>>> byWd;
};
// Never freed: the watch thread may read it while the process ends.
Watcher& W() {
  static auto* w = new Watcher;
  return *w;
}

void Forget(Watcher& w, int wd) {
  auto it = w.byWd.find(wd);
  if (it == w.byWd.end()) return;
  it->second->store(false, std::memory_order_release);
  w.byWd.erase(it);
  std::erase_if(w.folders, [&](const auto& f) { return f.second.wd == wd; });
}

// Sleeps until the system reports changes; each report bumps the count.
void Watch(int fd) {
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t n = read(fd, events, sizeof events);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    {
      std::lock_guard<std::mutex> g(W().m);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        // A folder that went (or was renamed) is watched no more: what was
        // kept from it is looked at again.
        if (e->mask & IN_IGNORED) Forget(W(), e->wd);
        at += static_cast<ssize_t>(sizeof(inotify_event)) + e->len;
      }
    }
    g_reported.fetch_add(1, std::memory_order_acq_rel);
  }
  // Nothing is reported any more: no kept copy is trusted again.
  std::lock_guard<std::mutex> g(W().m);
  for (auto& [wd, alive] : W().byWd) alive->store(false, std::memory_order_release);
  W().byWd.clear();
  W().folders.clear();
}

}  // namespace

Mark Now() {
  Mark m;
  if (uint64_t* shared = SharedCount()) m.written = std::atomic_ref<uint64_t>(*shared).load(std::memory_order_acquire);
  m.reported = g_reported.load(std::memory_order_acquire);
  return m;
}

void NoteWritten() {
  if (uint64_t* shared = SharedCount()) std::atomic_ref<uint64_t>(*shared).fetch_add(1, std::memory_order_acq_rel);
}

std::shared_ptr<const std::atomic<bool>> WatchFolder(const std::string& folder) {
  if (!SharedCount()) return nullptr;
  Watcher& w = W();
  const pid_t me = static_cast<pid_t>(GetCurrentProcessId());
  const pid_t owner = w.owner.load(std::memory_order_acquire);
  if (owner != 0 && owner != me) return nullptr;
  std::lock_guard<std::mutex> g(w.m);
  if (w.fd < 0) {
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0) return nullptr;
    w.fd = fd;
    w.owner.store(me, std::memory_order_release);
    std::thread(Watch, fd).detach();
  }
  if (auto it = w.folders.find(folder); it != w.folders.end()) return it->second.alive;
  const int wd = inotify_add_watch(w.fd, folder.c_str(),
                                   IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                       IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (wd < 0) return nullptr;
  // One folder under two names (a link) is one watch.
  auto& alive = w.byWd[wd];
  if (!alive) alive = std::make_shared<std::atomic<bool>>(true);
  w.folders[folder] = Folder{wd, alive};
  return alive;
}

}  // namespace velmar::changes
