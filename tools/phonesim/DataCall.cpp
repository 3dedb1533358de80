// Data calls of the simulated modem on a pseudo-terminal: ATD answers
// CONNECT and the link carries the call's bytes both ways until the call
// ends (docs/phone-protocol.md, "AT commands"). A test tool: POSIX directly.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/PhoneSimConn.h"

namespace phonesim {

namespace {

const char kConnect[] = "\r\nCONNECT\r\n";
const char kNoCarrier[] = "\r\nNO CARRIER\r\n";
const char kOk[] = "\r\nOK\r\n";
const char kError[] = "\r\nERROR\r\n";

std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::char_traits<char>::length(text)); }

// The modem's side of the call: printable bytes between PPP flags, never a
// result line.
std::vector<uint8_t> CallChunk(uint64_t number) {
  std::vector<uint8_t> chunk(PhoneSim::kCallChunkBytes);
  chunk.front() = 0x7E;
  for (size_t i = 1; i + 1 < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>((number + i) % 0x5E + 0x20);
  chunk.back() = 0x7E;
  return chunk;
}

}  // namespace

bool PhoneSim::OnCallCommand(const std::shared_ptr<Conn>& c, const std::string& name) {
  if (!name.empty() && name[0] == 'D') {
    bool ready = model_.sim1 == "READY" && (model_.network == 1 || model_.network == 5);
    if (!c->serial || !ready) {
      Write(c, Bytes(c->serial ? kNoCarrier : kError));
      return true;
    }
    // CONNECT goes out before the first byte of the call.
    Write(c, Bytes(kConnect));
    std::lock_guard<std::mutex> g(lock_);
    c->inCall = true;
    c->onlineCommand = false;
    ++callsConnected_;
    if (!callLoopStarted_ && !stopping_) {
      callLoopStarted_ = true;
      threads_.emplace_back([this] { CallLoop(); });
    }
    changed_.notify_all();
    callWake_.notify_all();
    return true;
  }
  if (name == "H" || name == "H0") {
    bool call = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      call = c->inCall;
    }
    if (call) EndCall(c);
    else Write(c, Bytes(kOk));
    return true;
  }
  if (name == "O" || name == "O0") {
    bool resumed = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      resumed = c->inCall && c->onlineCommand;
      c->onlineCommand = false;
    }
    Write(c, Bytes(resumed ? kConnect : kNoCarrier));
    return true;
  }
  return false;
}

bool PhoneSim::InCallData(const std::shared_ptr<Conn>& c) const {
  std::lock_guard<std::mutex> g(lock_);
  return c->inCall && !c->onlineCommand;
}

void PhoneSim::OnCallData(const std::shared_ptr<Conn>& c, const uint8_t* data, size_t size) {
  // The escape comes alone, between pauses in the data.
  if (size == 3 && data[0] == '+' && data[1] == '+' && data[2] == '+') {
    {
      std::lock_guard<std::mutex> g(lock_);
      c->onlineCommand = true;
    }
    Write(c, Bytes(kOk));
    return;
  }
  std::lock_guard<std::mutex> g(lock_);
  callReceived_ += size;
  changed_.notify_all();
}

void PhoneSim::EndCall(const std::shared_ptr<Conn>& c) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!c->inCall) return;
    c->inCall = false;
    c->onlineCommand = false;
    c->callEnded = true;
    changed_.notify_all();
  }
  Write(c, Bytes(kNoCarrier));
}

void PhoneSim::EndCalls() {
  std::vector<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard<std::mutex> g(lock_);
    conns = conns_;
  }
  for (auto& c : conns) EndCall(c);
}

// Every tick: a chunk to each call in data mode, and the end of a call whose
// host dropped DTR.
void PhoneSim::CallLoop() {
  uint64_t number = 0;
  std::unique_lock<std::mutex> g(lock_);
  auto next = std::chrono::steady_clock::now();
  while (!stopping_) {
    next += std::chrono::milliseconds(kCallTickMs);
    callWake_.wait_until(g, next, [&] { return stopping_; });
    if (stopping_) break;
    std::vector<std::shared_ptr<Conn>> calls;
    for (const auto& c : conns_)
      if (c->inCall) calls.push_back(c);
    g.unlock();
    for (const auto& c : calls) {
      bool dtrDown = false;
      {
        std::lock_guard<std::mutex> w(c->writeLock);
        termios tio{};
        dtrDown = !c->closed && c->fd >= 0 && tcgetattr(c->fd, &tio) == 0 && cfgetospeed(&tio) == B0;
      }
      if (dtrDown) {
        EndCall(c);
        continue;
      }
      // The call's end (NO CARRIER) or the escape's OK is written either
      // before the look, and no chunk follows it, or after the chunk.
      const bool written = WriteWhile(c, CallChunk(number), [&] {
        std::lock_guard<std::mutex> l(lock_);
        return c->inCall && !c->onlineCommand;
      });
      if (written) {
        ++number;
        std::lock_guard<std::mutex> l(lock_);
        callSent_ += kCallChunkBytes;
        changed_.notify_all();
      }
    }
    g.lock();
  }
}

size_t PhoneSim::CallsConnected() const {
  std::lock_guard<std::mutex> g(lock_);
  return callsConnected_;
}

size_t PhoneSim::CallsRunning() const {
  std::lock_guard<std::mutex> g(lock_);
  size_t n = 0;
  for (const auto& c : conns_) n += c->inCall ? 1 : 0;
  return n;
}

uint64_t PhoneSim::CallBytesReceived() const {
  std::lock_guard<std::mutex> g(lock_);
  return callReceived_;
}

uint64_t PhoneSim::CallBytesSent() const {
  std::lock_guard<std::mutex> g(lock_);
  return callSent_;
}

bool PhoneSim::WaitForCalls(size_t connected, size_t running, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    size_t n = 0;
    for (const auto& c : conns_) n += c->inCall ? 1 : 0;
    return callsConnected_ >= connected && n == running;
  });
}

bool PhoneSim::WaitForCallBytes(uint64_t received, uint64_t sent, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                           [&] { return callReceived_ >= received && callSent_ >= sent; });
}

}  // namespace phonesim
