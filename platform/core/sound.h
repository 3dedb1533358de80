#pragma once
// Notification sounds: a sound file played by the machine's sound player,
// started with an argument vector (the file is one argument, never part of a
// command line a shell reads). The player is the first of pw-play, paplay
// and aplay found on PATH, unless the caller names another.
//
// Sounds are played under an alias: a new sound of an alias stops the one
// still playing under it, as one media device opened under one name would.
#include <string>
#include <vector>

namespace velmar::sound {

// The player's words before the file: `configured` split at blanks (double
// quotes keep a word with blanks together) when it holds a word, else the
// first of pw-play, paplay and aplay on PATH. Empty when there is none.
std::vector<std::string> PlayerCommand(const std::string& configured = {});

// Stops what plays under `alias` and starts the player for `file`. False
// (and nothing started) when `file` is not a regular file, there is no
// player, or it could not be started. Never waits for the sound.
bool Play(const std::string& alias, const std::string& file, const std::string& configured = {});

// Stops what plays under `alias` (held or not).
void Stop(const std::string& alias);

// Holds the player of `alias` where it is, or lets a held one go on. False
// when nothing plays under `alias`.
bool Pause(const std::string& alias);
bool Resume(const std::string& alias);

// Whether the player started last under `alias` has not ended (held or not).
bool Playing(const std::string& alias);

// For tests: waits until the player started last under `alias` has ended
// and gives its exit status (as waitpid reports it); -1 when none was
// started, or it did not end within `timeoutMs`.
int WaitForEnd(const std::string& alias, int timeoutMs);

}  // namespace velmar::sound
