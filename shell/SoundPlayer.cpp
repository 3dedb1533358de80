#include "shell/SoundPlayer.h"

#include "platform/core/sound.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

namespace shell {

namespace {

// Every sound goes under one name, so a new one ends the one still playing.
constexpr const char* kSoundAlias = "Connect";

}  // namespace

void PlaySoundFile(const std::string& file) {
  const CString player = GetIniString(u"APP_SECTION", u"APP_SOUND_PLAYER", u"");
  velmar::sound::Play(kSoundAlias, file, velmar::Utf16ToUtf8(player.str()));
}

}  // namespace shell
