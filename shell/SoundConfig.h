#pragma once
// The notification sounds the options window chooses, in "GeneralCfg.xml"
// of the program folder: under the element "SoundConfig" (the document
// element, or the first such child of it, as the options page writes it),
// one element per event with the attribute "mute" (a decimal integer, 0 or
// missing = play) and the sound file's path as its text, absolute or
// relative to the program folder.
#include <cstdint>
#include <string>

#include "platform/core/cstring.h"

namespace shell {

// The six entries, in the order of the options page's rows; the main
// program plays the first four (shell::SoundEvent).
inline constexpr const char* kSoundElements[] = {"DevConnectSound", "DevDisconnectSound", "NewSmsSound",
                                                 "NewCallSound",    "NetConnectSound",    "NetDisconnectSound"};
constexpr int kSoundEntries = 6;
constexpr size_t kSoundPathChars = 1023;

struct SoundEntry {
  int32_t mute = 0;     // non-zero: no sound for the event
  std::u16string path;  // at most kSoundPathChars characters; empty: none
};

struct SoundConfig {
  SoundEntry entries[kSoundEntries];
};

enum SoundConfigResult : int {
  SOUND_CONFIG_READ = 0,
  SOUND_CONFIG_NOT_LOADED = 1,  // the file is missing or no XML
  SOUND_CONFIG_NO_ROOT = 5,     // no "SoundConfig"
};

// Reads "GeneralCfg.xml" of the program folder into `out` (entries whose
// element is missing stay muted 0 with an empty path). Each element is
// looked up by its name wherever it stands among its siblings, so a file
// edited by hand with the elements in another order loses none.
int ReadSoundConfig(SoundConfig* out);
int ReadSoundConfigFile(const std::string& file, SoundConfig* out);

// The file a path names: a path with a drive (":\") or one starting with
// "/" stands as it is; any other has its leading dots removed and lies
// below the program folder ("\Sound\New.wav", ".\Sound\New.wav" and
// "Sound\New.wav" alike). Empty for an empty path.
std::string ResolveSoundPath(const std::u16string& path);

// Plays a sound file through the machine's player (the one [APP_SECTION]
// APP_SOUND_PLAYER of App.Config.ini names, with its arguments, when set).
// One sound at a time: a new one stops the one still playing. A missing
// file plays nothing.
void PlaySoundFile(const std::string& file);

}  // namespace shell
