#pragma once
// The rules of the dial-up window that need no window: what entering each
// data state of the connection does, and which text a dial error shows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/types.h"

namespace dialer {

// The dial-up service's data states, as the model and the windows name them
// (the service's own numbers; DialLink.cpp checks that they agree).
enum class DataState : long { Disconnected = 0, Connecting = 1, Canceling = 2, Connected = 3, Disconnecting = 4 };

// The window's connection phase follows the data state's numbers.
enum Phase : int { PHASE_NONE = 0, PHASE_CONNECTING = 1, PHASE_CANCELLING = 2, PHASE_CONNECTED = 3, PHASE_DISCONNECTING = 4 };

// What the statistics timer does on entering a state.
enum class StatisticsTimer { Keep, Start, Stop };

// What entering a data state does to the window. A null key leaves that text
// or picture as it is.
struct StateEntry {
  long state;
  bool labels;                // the value statics back to their bare labels
  const char16_t* hintKey;    // the hint beside the connect button
  const char16_t* statusKey;  // the status line
  const char16_t* buttonKey;  // the connect button's skin key
  bool enableButton;
  StatisticsTimer timer;
  // Connected: the statistics base set and the first sample shown.
  bool firstSample;
  int phase;
};

// The entry of `state`; null for a number that is no data state.
const StateEntry* FindStateEntry(long state);

// The language key of a dial-up error code with a text of its own; null for
// the others.
const char16_t* DialErrorKey(DWORD code);

// The text a dial error shows, or nothing. `kind` 1: `code` is a dial-up
// error code, shown by its key's text, else by the platform's text
// (`platformText`), else as the generic failure text with the code; any
// other kind: the generic failure text. `text` gives a language text by key.
std::u16string DialErrorText(DWORD code, LPARAM kind, const std::function<std::u16string(const char16_t*)>& text,
                             const std::function<std::u16string(DWORD)>& platformText);

}  // namespace dialer
