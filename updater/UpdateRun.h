#pragma once
// The rules of an update run, without windows: what each step state means,
// what the process window's button does in it, where a download's result
// leads, which package a progress report announces, and the run's clock.
// The update process window (CUpdateProcessDlg) keeps the state and renders
// it; these decide.
//
// Step states: 1 downloading, 2 download cancelled, 3 downloaded, 4 download
// failed, 5 unpacking, 6 unpacking cancelled, 7 unpacked (the driver and
// device phase), 8 unpacking failed, 9 flashing, 10 flashed, 11 flashing
// failed, 12 driver installed, 13 driver installation failed, 14 complete.
#include <cstdint>
#include <string>

namespace updater {

// A run that is not over yet: the button cancels.
bool RunActive(int32_t state);

// What the button does in a step state.
struct ButtonAction {
  int32_t nextState;     // the state afterwards (the same when it stays)
  int result = 0;        // the outcome sent to the main window; 0 none
  bool hide = false;     // the window goes
  bool endProgram = false;     // the run is complete: the updater ends
  bool cancelDownload = false; // the agent is told to stop
  bool cancelUnpack = false;   // the unpacking stops at its next item
};
ButtonAction ButtonActionIn(int32_t state);
// What closing the window does (its close box, the window manager's close,
// the updater ending): the run ends as the button's Cancel ends it and is
// told so, also where the button waits (downloaded: the unpacking is
// cancelled); only a flashing keeps the window until its end. Without a
// run the window only hides.
ButtonAction CloseActionIn(int32_t state);

// Where the agent's download result leads.
enum class DownloadEnd { Ignore, Unpack, Fail };
DownloadEnd DownloadEndIn(int32_t state, bool ok);

// The text key a progress report of `file` announces, null for none (the
// file already announced, or neither chosen package).
const char16_t* AnnouncedPackageKey(const std::u16string& file, const std::u16string& lastAnnounced,
                                    const std::u16string& firmware, const std::u16string& efs);

// The run's elapsed time, a tick a second.
class RunClock {
 public:
  void Tick();
  void Reset() { m_hours = m_minutes = m_seconds = 0; }
  // "hh:mm:ss", two digits each.
  std::u16string Text() const;

 private:
  int m_hours = 0, m_minutes = 0, m_seconds = 0;
};

}  // namespace updater
