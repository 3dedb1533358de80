#pragma once
// The clips of the progress box: short animations of an item moving from
// where it is to where it goes, written as animated GIFs into the clip
// folder (resources/Resource/avi). The box asks for a clip by the name of
// the operation's animation ("PcToMe") and plays "<name>.gif".
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace skingen {

struct Clip {
  std::string file;  // under the clip folder
  int width, height, frames, delayCs;
  std::function<void(HDC, int frame)> draw;
};

std::vector<Clip> Clips();
// Animations the skin itself holds (written under the skin folder): the
// start-up logo's "Loading.gif".
std::vector<Clip> SkinClips();

}  // namespace skingen
