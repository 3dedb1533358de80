// A scripted firmware downloader for the updater's tests, built as
// Downloader.so into the tests' own peer folder (packages carry it as
// "Downloader.dll"). "DownloaderPeer.ini" in the program folder, read at
// every call, says what it does: [Peer] RefuseSink=1, RefuseParam=1,
// NoInterface=1; Status, a list "status,step,percent;..." of reports it
// makes during DoDownload; Error, the code DoDownload gives with false
// (none: true); Hold=1 keeps DoDownload until "DownloaderPeer.go" exists.
// The unpack folder it was given goes to "DownloaderPeer.log".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "updater/link/FirmwareDownloader.h"

namespace {

using namespace updater;

std::string Ini() { return velmar::ProgramFolder() + "/DownloaderPeer.ini"; }

std::string Value(const char* key) {
  char buffer[1024] = {0};
  GetPrivateProfileStringA("Peer", key, "", buffer, sizeof buffer, Ini().c_str());
  return buffer;
}

class Peer : public IFirmwareDownloader {
 public:
  uint8_t SetDownloadParam(const DOWNLOAD_PARAM* param) override {
    std::ofstream(velmar::ProgramFolder() + "/DownloaderPeer.log", std::ios::app) << param->path << "\n";
    return Value("RefuseParam") == "1" ? 0 : 1;
  }
  uint8_t SetEventSink(IDownloadEvent* sink) override {
    sink_ = sink;
    return Value("RefuseSink") == "1" ? 0 : 1;
  }
  uint8_t DoDownload(int32_t* error, int32_t) override {
    std::istringstream reports(Value("Status"));
    for (std::string report; std::getline(reports, report, ';');) {
      DOWNLOAD_STATUS status{};
      if (std::sscanf(report.c_str(), "%d,%d,%d", &status.status, &status.step, &status.percent) == 3)
        sink_->NotifyUIChange(&status);
    }
    if (Value("Hold") == "1") {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!velmar::FileExists(velmar::ProgramFolder() + "/DownloaderPeer.go") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string code = Value("Error");
    if (code.empty()) return 1;
    *error = std::stoi(code);
    return 0;
  }

 private:
  IDownloadEvent* sink_ = nullptr;
};

}  // namespace

VELMAR_EXPORT IFirmwareDownloader* Create() {
  static Peer peer;
  return Value("NoInterface") == "1" ? nullptr : &peer;
}
