#include "platform/jobrunner/AdbRequests.h"

#include <cstring>
#include <sstream>

#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRunner.h"

namespace jobrunner {

namespace {

// Writes `text` as UTF-16LE into a field of `chars` wide characters, cut at
// a character boundary and zero-filled.
void PutWide(uint8_t* field, size_t chars, const std::string& text) {
  std::memset(field, 0, chars * 2);
  std::u16string w = velmar::Utf8ToUtf16(text);
  w.resize(velmar::Utf16CutPoint(w, chars - 1));
  for (size_t i = 0; i < w.size(); ++i) {
    field[2 * i] = static_cast<uint8_t>(w[i]);
    field[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
  }
}

// "List of devices attached\n<serial>\t<state>\n..." into 160-byte entries.
size_t ParseDeviceList(const std::string& out, uint8_t* payload) {
  std::istringstream in(out);
  std::string line;
  size_t count = 0;
  while (std::getline(in, line) && count < kAdbMaxDevices) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::string serial = line.substr(0, tab);
    std::string state = line.substr(tab + 1);
    if (state.empty()) continue;
    uint8_t* e = payload + count * kAdbDeviceEntrySize;
    PutWide(e, 40, serial);
    PutWide(e + 80, 40, state);
    ++count;
  }
  return count * kAdbDeviceEntrySize;
}

}  // namespace

bool IsKnownAdbRequest(uint16_t subCommand) {
  return subCommand == ADB_START_SERVER || subCommand == ADB_LIST_DEVICES;
}

void RunAdbRequest(const _BK_CMD_T& cmd, const std::string& serial, const std::atomic<bool>* cancel,
                   _BK_RES_T& reply) {
  std::memset(&reply, 0, sizeof reply);
  reply.uKind = cmd.uKind;
  reply.byDest = cmd.byDest;
  reply.byClass = cmd.byClass;
  reply.uCmdId = cmd.uCmdId;
  reply.uToken = cmd.uToken;
  AdbSettings settings = ReadAdbSettings();
  switch (cmd.uCmdId) {
    case ADB_START_SERVER: {
      ProcessResult r = RunAdb(settings, {}, {"start-server"}, kAdbKillTimeoutMs, cancel);
      reply.byResult = (r.started && !r.timedOut && r.exitCode == 0) ? 1 : 0;
      break;
    }
    case ADB_LIST_DEVICES: {
      ProcessResult r = RunAdb(settings, {}, {"devices"}, kAdbKillTimeoutMs, cancel);
      if (r.started && !r.timedOut && r.exitCode == 0) {
        reply.byResult = 1;
        reply.uDataLen = static_cast<uint16_t>(ParseDeviceList(r.out, reply.byData));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace jobrunner
