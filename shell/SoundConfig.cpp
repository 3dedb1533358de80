/*
 * Reads the notification-sound settings from XML, turns a stored path into a file name and hands a
 * file to the player. These are separate steps with no shared state: neither resolving nor playing
 * looks at `mute`, so that test falls to the caller.
 */
#include "shell/SoundConfig.h"

#include <pugixml.hpp>

#include "platform/core/paths.h"
#include "platform/core/sound.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

namespace shell {

namespace {

// Every sound goes under one name, so a new one ends the one still playing.
constexpr const char* kSoundAlias = "Connect";

}  // namespace

int ReadSoundConfig(SoundConfig* out) { return ReadSoundConfigFile(velmar::ProgramFolder() + "/GeneralCfg.xml", out); }

int ReadSoundConfigFile(const std::string& file, SoundConfig* out) {
  if (!out) return SOUND_CONFIG_NOT_LOADED;
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return SOUND_CONFIG_NOT_LOADED;
  pugi::xml_node root = doc.document_element();
  pugi::xml_node config = std::string(root.name()) == "SoundConfig" ? root : root.child("SoundConfig");
  if (!config) return SOUND_CONFIG_NO_ROOT;
  for (int i = 0; i < kSoundEntries; ++i) {
    pugi::xml_node element = config.child(kSoundElements[i]);
    // Skipping leaves the entry as the caller passed it in, so the defaults hold only for a fresh
    // SoundConfig.
    if (!element) continue;
    SoundEntry& entry = out->entries[i];
    entry.mute = element.attribute("mute").as_int(0);
    std::u16string path = velmar::Utf8ToUtf16(element.text().as_string());
    path.resize(velmar::Utf16CutPoint(path, kSoundPathChars));
    entry.path = std::move(path);
  }
  return SOUND_CONFIG_READ;
}

std::string ResolveSoundPath(const std::u16string& path) {
  if (path.empty()) return {};
  std::string text = velmar::Utf16ToUtf8(path);
  if (text.find(":\\") != std::string::npos || text[0] == '/') return text;
  // All leading dots go, not just one: "..\Sound\New.wav" also ends up below the program folder,
  // not beside it. A path of dots alone names no file.
  size_t start = text.find_first_not_of('.');
  if (start == std::string::npos) return {};
  std::string rest = velmar::NormalizePath(text.substr(start));
  // "Sound\New.wav" has no leading separator, so one is added before the folder is joined on.
  if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
  return velmar::ProgramFolder() + rest;
}

void PlaySoundFile(const std::string& file) {
  const CString player = GetIniString(u"APP_SECTION", u"APP_SOUND_PLAYER", u"");
  velmar::sound::Play(kSoundAlias, file, velmar::Utf16ToUtf8(player.str()));
}

}  // namespace shell
