#include "platform/core/sound.h"

#include "platform/core/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace velmar::sound {

namespace {

struct Player {
  pid_t pid = -1;
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;  // the child has exited (it may not be reaped yet)
  bool reaped = false;
  int status = -1;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<Player>>& Current() {
  static auto* m = new std::map<std::string, std::shared_ptr<Player>>();
  return *m;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Reaps the player without ever letting Stop signal a process id that the
// system may have handed to another process: the exit is first seen
// without reaping (the id stays the zombie's), marked, and only then reaped.
void Watch(std::shared_ptr<Player> player) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(player->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> g(player->m);
    player->ended = true;
  }
  int status = -1;
  while (waitpid(player->pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> g(player->m);
  player->status = status;
  player->reaped = true;
  player->cv.notify_all();
}

void StopPlayer(const std::shared_ptr<Player>& player) {
  if (!player) return;
  std::lock_guard<std::mutex> g(player->m);
  if (!player->ended) kill(player->pid, SIGTERM);
}

}  // namespace

std::vector<std::string> PlayerCommand(const std::string& configured) {
  std::vector<std::string> words = SplitWords(configured);
  if (!words.empty()) return words;
  for (const char* name : {"pw-play", "paplay", "aplay"}) {
    std::string found = FindOnPath(name);
    if (!found.empty()) return {found};
  }
  return {};
}

bool Play(const std::string& alias, const std::string& file, const std::string& configured) {
  struct stat st {};
  if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::vector<std::string> words = PlayerCommand(configured);
  if (words.empty()) return false;
  words.push_back(file);

  std::lock_guard<std::mutex> g(Lock());
  auto& current = Current()[alias];
  StopPlayer(current);

  pid_t pid = -1;
  const int rc = SpawnQuietly(words, pid);
  if (rc != 0) {
    current.reset();
    return false;
  }
  auto player = std::make_shared<Player>();
  player->pid = pid;
  current = player;
  std::thread(Watch, player).detach();
  return true;
}

void Stop(const std::string& alias) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Current().find(alias);
  if (it != Current().end()) StopPlayer(it->second);
}

int WaitForEnd(const std::string& alias, int timeoutMs) {
  std::shared_ptr<Player> player;
  {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Current().find(alias);
    if (it != Current().end()) player = it->second;
  }
  if (!player) return -1;
  std::unique_lock<std::mutex> l(player->m);
  if (!player->cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return player->reaped; })) return -1;
  return player->status;
}

}  // namespace velmar::sound

namespace velmar {

int SpawnQuietly(std::vector<std::string> words, pid_t& pid) {
  if (words.empty()) return EINVAL;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The helper starts with the default signal handling whatever this
  // process blocks or ignores.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int rc = words[0].find('/') == std::string::npos
                     ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                     : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace velmar
