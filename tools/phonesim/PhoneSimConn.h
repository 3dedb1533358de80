#pragma once
// One link of the simulator (a socket or a pseudo-terminal), shared by
// PhoneSim.cpp and the data calls of DataCall.cpp.
#include <mutex>
#include <string>
#include <vector>

#include "tools/phonesim/PhoneSim.h"

namespace phonesim {

struct PhoneSim::Conn {
  int fd = -1;
  int keeper = -1;  // pseudo-terminal: our own handle on the terminal side
  bool serial = false;
  int wake[2] = {-1, -1};
  std::mutex writeLock;
  bool closed = false;  // guarded by writeLock
  // The replies to the frames of one read, written together when they are
  // all answered (guarded by writeLock); anything else written goes after
  // them. Set only by the connection's own loop.
  std::vector<uint8_t> gathered;
  size_t gatheredReplies = 0;
  bool gathering = false;
  bool relayed = false;  // reached through the adb transport's forwarded port
  std::string atBuf;
  // atBuf as the last read left it, for the tests (guarded by the
  // simulator's lock).
  std::string partialLine;
  // A data call (ATD answered CONNECT; guarded by the simulator's lock):
  // what is read is the call's data, not AT text or frames, until the call
  // ends or the escape "+++" puts the modem into command mode for a while.
  bool inCall = false;
  bool onlineCommand = false;
  // Set when a call ended: the loop starts reading text and frames afresh.
  bool callEnded = false;
};

}  // namespace phonesim
