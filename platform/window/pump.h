#pragma once
// Waiting on a window's thread while its windows stay responsive.
namespace velmar {

// Handles every message of the calling thread for `milliseconds`; a quit
// message taken meanwhile is posted again and ends the wait.
void PumpMessagesFor(int milliseconds);

}  // namespace velmar
