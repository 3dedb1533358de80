#pragma once
// The options record: the values the options window's pages pass to their
// readers and writers (always zeroed before use, passed to the writers by
// value), and the layout the main program reads the notification sounds
// into. Eleven switches, then seven sounds; its bytes are those of the
// system's record, so its size and offsets are fixed.
#include <cstddef>
#include <cstdint>

#include "platform/core/types.h"

// One event's sound.
struct _SOUND_ENTRY {
  int32_t nMute;        // non-zero: no sound for the event
  WCHAR szPath[1024];   // the sound file, zero-terminated (at most 1023 characters)
};
static_assert(sizeof(_SOUND_ENTRY) == 2052);

// The six events with a sound, in the order of the sound page's rows and of
// the sound file's elements; a seventh entry is never read or written.
enum OptionsSound : int {
  OPTIONS_SOUND_DEV_CONNECT = 0,
  OPTIONS_SOUND_DEV_DISCONNECT = 1,
  OPTIONS_SOUND_NEW_SMS = 2,
  OPTIONS_SOUND_NEW_CALL = 3,
  OPTIONS_SOUND_NET_CONNECT = 4,
  OPTIONS_SOUND_NET_DISCONNECT = 5,
};
constexpr int kOptionsSoundRows = 6;

struct _OPTIONS_RECORD {
  int32_t nMinimize;      // the close button minimises to the tray
  int32_t nQuit;          // the close button quits
  int32_t nNoAsk;         // the close question is not asked again
  int32_t nSmsFullOff;    // no warning when the phone's message store is full
  int32_t nUnreadOff;     // no reminder of unread messages
  int32_t nSmsLoad;       // the messages window loads the phone by itself
  int32_t nContactsLoad;  // the same for the contacts window
  int32_t nCalendarLoad;  // the same for the calendar window
  int32_t nSimAsk;        // the SIM is chosen each time
  int32_t nSim1;          // always SIM 1
  int32_t nSim2;          // always SIM 2
  _SOUND_ENTRY sounds[7];
};
static_assert(sizeof(_OPTIONS_RECORD) == 14408);
static_assert(offsetof(_OPTIONS_RECORD, nSim2) == 40);
static_assert(offsetof(_OPTIONS_RECORD, sounds) == 44);
