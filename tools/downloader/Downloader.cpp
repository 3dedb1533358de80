// The firmware downloader the update packages carry in their unpack folder
// ("Downloader.dll"): the project's stand-in for a phone maker's flashing
// library. It flashes only the simulated phone: over the port the updater
// opens for it, a small framed exchange (docs/phone-protocol.md,
// "Flashing"): a greeting, then the 23 steps one by one, reported to the
// updater as they go, then the end.
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/module.h"
#include "updater/link/FirmwareDownloader.h"

namespace {

using namespace updater;

constexpr int kAnswerWaitMs = 5000;
// Error codes of the downloader's table.
constexpr int32_t kFailed = 0;
constexpr int32_t kFlashedAfterAll = 1;
constexpr int32_t kNoPhone = 2;
constexpr int32_t kHandshakeFailed = 7;
constexpr int32_t kDownloadFailed = 10;

unsigned char Sum(const unsigned char* bytes, size_t count) {
  unsigned char sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
  return sum;
}

std::vector<unsigned char> Frame(unsigned char command, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> frame{0x7E, command, static_cast<unsigned char>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(Sum(frame.data() + 1, frame.size() - 1));
  return frame;
}

class Downloader : public IFirmwareDownloader {
 public:
  uint8_t SetDownloadParam(const DOWNLOAD_PARAM* param) override {
    if (!param || param->path[0] == 0 || std::memchr(param->path, 0, sizeof param->path) == nullptr) return 0;
    return 1;
  }
  uint8_t SetEventSink(IDownloadEvent* sink) override {
    sink_ = sink;
    return sink ? 1 : 0;
  }

  uint8_t DoDownload(int32_t* error, int32_t) override {
    int32_t code = 0;
    const bool flashed = Flash(code);
    if (sink_) sink_->ClosePort();
    if (error) *error = flashed ? 0 : code;
    return flashed ? 1 : 0;
  }

 private:
  void Report(int step, int percent) {
    DOWNLOAD_STATUS status{0, 0, step, percent};
    sink_->NotifyUIChange(&status);
  }

  // The answer frame to `command` | 0x80, its payload in `payload`.
  bool Answer(unsigned char command, std::vector<unsigned char>& payload) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    while (std::chrono::steady_clock::now() < end) {
      if (sink_->GetPortInQueue() > 0) {
        unsigned char buffer[256];
        PORT_READ_REQUEST read{buffer, sizeof buffer};
        const int n = sink_->ReadPort(&read);
        in_.insert(in_.end(), buffer, buffer + (n > 0 ? n : 0));
      }
      while (!in_.empty() && in_[0] != 0x7E) in_.erase(in_.begin());
      if (in_.size() >= 4 && in_.size() >= 4u + in_[2]) {
        const unsigned char got = in_[1], length = in_[2];
        // A frame whose sum is wrong was damaged on the way: it is dropped.
        const bool whole = Sum(in_.data() + 1, 2u + length) == in_[3u + length];
        payload.assign(in_.begin() + 3, in_.begin() + 3 + length);
        in_.erase(in_.begin(), in_.begin() + 4 + length);
        if (whole && got == (command | 0x80)) return true;
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  bool Send(unsigned char command, const std::vector<unsigned char>& payload, int mode) {
    std::vector<unsigned char> frame = Frame(command, payload);
    PORT_WRITE_REQUEST write{frame.data(), static_cast<int32_t>(frame.size()), mode};
    return sink_->WritePort(&write) == static_cast<int32_t>(frame.size());
  }

  bool Flash(int32_t& code) {
    code = kNoPhone;
    if (!sink_) return false;
    in_.clear();
    // The phone's port: the first of its diagnostic driver.
    if (!sink_->OpenPort(1, 115200, 8, 1) || !sink_->IsPortOpen()) return false;
    std::vector<unsigned char> payload;
    code = kHandshakeFailed;
    // The greeting goes byte by byte, as a phone in its boot loader takes it.
    if (!Send(0x01, {}, 0) || !Answer(0x01, payload)) return false;
    for (int step = 1; step <= kFlashSteps; ++step) {
      Report(step, (step - 1) * 100 / kFlashSteps);
      // The answer must be to this step: one about another says nothing of it.
      if (!Send(0x02, {static_cast<unsigned char>(step)}, 1) || !Answer(0x02, payload) || payload.size() != 2 ||
          payload[0] != step) {
        code = kFailed;
        return false;
      }
      if (payload[1] != 0xFF) {
        // The phone's code as the error, but never the one that reads as
        // "flashed after all": a step that failed is a failed download.
        code = payload[1] == kFlashedAfterAll ? kDownloadFailed : payload[1];
        return false;
      }
      // The step is done: the same step again, further along.
      Report(step, step * 100 / kFlashSteps);
    }
    code = kFailed;
    return Send(0x03, {}, 1) && Answer(0x03, payload) && payload.size() == 1 && payload[0] == 1;
  }

  IDownloadEvent* sink_ = nullptr;
  std::vector<unsigned char> in_;
};

}  // namespace

VELMAR_EXPORT IFirmwareDownloader* Create() {
  static Downloader downloader;
  return &downloader;
}

static_assert(std::is_same_v<decltype(&Create), PFN_CreateDownloader>);

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(ORDINAL_CREATE_DOWNLOADER, Create));
