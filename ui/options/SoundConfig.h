#pragma once
// The notification sounds in "GeneralCfg.xml" of the program folder: the
// options window's sound page reads and writes it, the main program reads
// it before each sound it plays; both through these functions.
//
// The document element (whatever its name) holds the element "SoundConfig"
// (its first child of that name); that holds one element per event, named
// as kSoundElements, with the attribute "mute" (a decimal integer: 0 or
// missing or no number, the sound plays) and the sound file's path as its
// text, absolute or relative to the program folder. Each element is looked
// up by its name, wherever it stands among its siblings; an event whose
// element is missing is silent. The file is never made, nor any element.
#include <string>

#include "ui/options/OptionsRecord.h"

namespace options {

inline constexpr const char* kSoundElements[kOptionsSoundRows] = {
    "DevConnectSound", "DevDisconnectSound", "NewSmsSound", "NewCallSound", "NetConnectSound", "NetDisconnectSound"};

enum SoundConfigResult : int {
  SOUND_CONFIG_DONE = 0,
  SOUND_CONFIG_NOT_LOADED = 1,  // the file is missing, unreadable or no XML
  SOUND_CONFIG_NO_ROOT = 5,     // no "SoundConfig" below the document element
  SOUND_CONFIG_NOT_SAVED = 6,   // the file could not be written (it is as it was)
};

// "GeneralCfg.xml" of the program folder.
std::string SoundConfigPath();

// Fills the sounds of `out` (the six events; the switches and the seventh
// entry are left alone): mute and path, the path cut to 1023 characters at a
// character boundary. A missing element gives mute 1 and no path.
int ReadSoundConfig(_OPTIONS_RECORD* out);
int ReadSoundConfigFile(const std::string& file, _OPTIONS_RECORD* out);

// Sets the "mute" attribute (0 or 1) and the text of each of the six
// elements that exist from the sounds of `record`; comments, the order and
// every other node and attribute stay, and the file keeps its encoding
// (UTF-8 where none can be told). Written whole or not at all.
int WriteSoundConfig(const _OPTIONS_RECORD& record);
int WriteSoundConfigFile(const std::string& file, const _OPTIONS_RECORD& record);

// The file a stored path names: a path with a drive (":\") or one starting
// with "/" stands as it is; any other has its leading dots removed and lies
// below the program folder ("\Sound\New.wav", ".\Sound\New.wav" and
// "Sound\New.wav" alike). Empty for an empty path.
std::string ResolveSoundPath(const std::u16string& path);

}  // namespace options
