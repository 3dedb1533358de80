// A recording update agent for the updater's tests, built as FetchEngine.so
// into the tests' own peer folder. Every call is written to "AgentPeer.log"
// in the program folder; "AgentPeer.ini" [Peer] NoInterface=1 makes it give
// no interface.
#include <fstream>
#include <string>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "updater/link/UpdaterInterfaces.h"

namespace {

using namespace updater;

void Log(const std::string& line) {
  std::ofstream(velmar::ProgramFolder() + "/AgentPeer.log", std::ios::app) << line << "\n";
}

class Agent : public IFetchEngine {
 public:
  int32_t SetFilePath(const char* file) override { return Log("SetFilePath " + std::string(file ? file : "")), 0; }
  int32_t Init() override { return Log("Init"), 0; }
  int32_t CheckNewVersion(int32_t sub, const char* xml) override {
    return Log("CheckNewVersion " + std::to_string(sub) + " " + std::string(xml ? xml : "")), 0;
  }
  int32_t DownloadPackages(const char* selection) override {
    return Log("DownloadPackages " + std::string(selection ? selection : "")), 0;
  }
  int32_t DeclineUpdate() override { return Log("DeclineUpdate"), 0; }
  int32_t CancelDownload() override { return Log("CancelDownload"), 0; }
};

}  // namespace

VELMAR_EXPORT int32_t RegisterCMUpdaterInterface(CMUpdaterInterface* sink) {
  Log(sink ? "Register" : "Register null");
  return 0;
}

VELMAR_EXPORT IFetchEngine* GetFetchEngineInterface() {
  static Agent agent;
  const std::string ini = velmar::ProgramFolder() + "/AgentPeer.ini";
  if (GetPrivateProfileIntA("Peer", "NoInterface", 0, ini.c_str()) == 1) return nullptr;
  return &agent;
}

VELMAR_EXPORT void UnInit() { Log("UnInit"); }
