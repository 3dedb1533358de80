#pragma once
// The main program's notification sounds: the file of each event comes from
// "GeneralCfg.xml" (ui/options/SoundConfig.h, shared with the options
// window), played here.
#include <string>

namespace shell {

// Plays a sound file through the machine's player (the one [APP_SECTION]
// APP_SOUND_PLAYER of App.Config.ini names, with its arguments, when set).
// One sound at a time: a new one stops the one still playing. A missing
// file plays nothing.
void PlaySoundFile(const std::string& file);

}  // namespace shell
