// Which forwards to the phone-side server a live program of this user's
// suite still uses. adb keeps a forward after the program that made it has
// crashed, and a forward counted as another program's link keeps the
// server on the phone running for good; so each program that links through
// a forward holds a shared lock on a file named after its PC port, which
// the system lets go with the process. A port whose file nobody holds was
// left behind.
#pragma once

#include <cstdint>

#include "platform/core/paths.h"

namespace phonetransport {

// How long a start or stop waits for another program's change of the
// forwards: a few adb requests, each answered well within a second. A
// program that has stopped or hangs holding the lock keeps it as long as
// it lives, and must not hold every other program's Connect, Disconnect
// and quit with it.
inline constexpr int kForwardChangesWaitMs = 10000;

// Serializes looking at and changing the forwards among the user's
// programs, so that a forward just made is held before another looks.
// busy() when another program held it for longer than
// kForwardChangesWaitMs. Without the lock for any other reason (no private
// runtime folder) a change is still made: the lock only spares another
// program a forward it would take for left behind.
velmar::FileLock LockForwardChanges();

// This process links through `port` (held until ReleaseForward). A port
// another program forwards is held only when a program of the suite made
// it: a forward made by hand never looks left behind.
void HoldForward(uint16_t port, bool ownForward);
void ReleaseForward();
// True when a program of the suite held `port` and none does now: its
// forward was left by a program that ended without removing it. A port
// no program of the suite ever held (made by hand, or by another user)
// is never taken as left behind.
bool ForwardLeftBehind(uint16_t port);
// True while another program of the suite links through `port` (this
// process's own hold let go first: it would count as another's).
bool ForwardHeldByAnother(uint16_t port);
// Forgets the file of a port once its forward is removed.
void ForgetForward(uint16_t port);

}  // namespace phonetransport
