#include "updater/UpdateRun.h"

#include <cstdio>

namespace updater {

bool RunActive(int32_t state) {
  return state == 1 || state == 3 || state == 5 || state == 7 || state == 9 || state == 12;
}

ButtonAction ButtonActionIn(int32_t state) {
  ButtonAction a{state};
  auto send = [&](int result) {
    a.hide = true;
    a.result = result;
  };
  switch (state) {
    case 1:
      a.nextState = 2;
      a.cancelDownload = true;
      send(4);
      break;
    case 2: send(4); break;
    case 4: send(5); break;
    case 5:
      a.nextState = 6;
      a.cancelUnpack = true;
      send(8);
      break;
    case 6: send(8); break;
    // Unpacked, at the driver step or waiting for the phone: what is
    // cancelled is the phone's update, not the unpacking that has ended.
    case 7: send(13); break;
    case 8: send(10); break;
    case 11: send(12); break;
    case 12: send(13); break;
    case 13: send(11); break;
    case 14:
      a.hide = true;
      a.endProgram = true;
      break;
    default: break;  // 0, 3, 9, 10: the button only stops the clock
  }
  return a;
}

ButtonAction CloseActionIn(int32_t state) {
  switch (state) {
    // Downloaded, the unpacking about to start: it is cancelled as it starts.
    case 3: return ButtonActionIn(5);
    // The flashing cannot be stopped halfway: the window stays to its end.
    case 9:
    case 10: return ButtonAction{state};
    case 0: {
      ButtonAction a{state};
      a.hide = true;
      return a;
    }
    default: return ButtonActionIn(state);
  }
}

DownloadEnd DownloadEndIn(int32_t state, bool ok) {
  // Only a download that runs ends here: after a cancel the run is over,
  // whatever the agent still reports.
  if (state != 1) return DownloadEnd::Ignore;
  return ok ? DownloadEnd::Unpack : DownloadEnd::Fail;
}

const char16_t* AnnouncedPackageKey(const std::u16string& file, const std::u16string& lastAnnounced,
                                    const std::u16string& firmware, const std::u16string& efs) {
  if (file == lastAnnounced) return nullptr;
  if (!firmware.empty() && file == firmware) return u"UPDATER_DOWNLOADING_PKG_FIRMWARE_STR";
  if (!efs.empty() && file == efs) return u"UPDATER_DOWNLOADING_PKG_SOFTWARE_STR";
  return nullptr;
}

void RunClock::Tick() {
  if (++m_seconds < 60) return;
  m_seconds = 0;
  if (++m_minutes < 60) return;
  m_minutes = 0;
  ++m_hours;
}

std::u16string RunClock::Text() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", m_hours, m_minutes, m_seconds);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace updater
