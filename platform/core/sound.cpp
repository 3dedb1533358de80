/*
 * Plays each sound in a child process and remembers its process id by alias, in a map guarded by
 * one mutex. Play replaces the alias's child, while the other calls look the id up and pass it to
 * the launch helpers. An entry outlives its sound, so having one does not mean that something is
 * playing.
 */
#include "platform/core/sound.h"

#include "platform/core/launch.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace velmar::sound {

namespace {

// The player started last under each alias.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<std::string, pid_t>& Current() {
  static auto* m = new std::map<std::string, pid_t>();
  return *m;
}

// A quote marks a word as begun, so "" yields an empty word, and quotes may sit inside one: a"b
// c"d gives ab cd. An unclosed quote runs to the end of the text.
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

}  // namespace

std::vector<std::string> PlayerCommand(const std::string& configured) {
  std::vector<std::string> words = SplitWords(configured);
  if (!words.empty()) return words;
  for (const char* name : {"pw-play", "paplay", "aplay"}) {
    std::string found = launch::ResolveProgram(name);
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

  // Held across both stop and start, so two Play calls on one alias cannot each start a player and
  // lose track of the other's.
  std::lock_guard<std::mutex> g(Lock());
  auto current = Current().find(alias);
  if (current != Current().end()) launch::StopChild(current->second);
  const pid_t pid = launch::Start(words, {}, launch::Output::Discarded);
  if (pid <= 0) {
    // The old player was already told to stop, so its id is forgotten when no new one takes its
    // place.
    if (current != Current().end()) Current().erase(current);
    return false;
  }
  Current()[alias] = pid;
  return true;
}

void Stop(const std::string& alias) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Current().find(alias);
  // The entry stays, so WaitForEnd can still ask about the stopped player.
  if (it != Current().end()) launch::StopChild(it->second);
}

bool Pause(const std::string& alias) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Current().find(alias);
  return it != Current().end() && launch::HoldChild(it->second, true);
}

bool Resume(const std::string& alias) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Current().find(alias);
  return it != Current().end() && launch::HoldChild(it->second, false);
}

bool Playing(const std::string& alias) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Current().find(alias);
  return it != Current().end() && launch::ChildRunning(it->second);
}

int WaitForEnd(const std::string& alias, int timeoutMs) {
  pid_t pid = -1;
  {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Current().find(alias);
    if (it == Current().end()) return -1;
    // The id is copied out so that the wait runs without the lock; otherwise a Stop from another
    // thread would block until the wait was over.
    pid = it->second;
  }
  return launch::WaitForChild(pid, timeoutMs);
}

}  // namespace velmar::sound
