// FetchEngine: the update agent the updater loads by name. It keeps the
// settings file it is given; checks and downloads are not built yet, so it
// answers nothing.
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/core/module.h"
#include "updater/link/UpdaterInterfaces.h"

namespace {

using namespace updater;

class Agent : public IFetchEngine {
 public:
  int32_t SetFilePath(const char* settingsFile) override {
    std::lock_guard<std::mutex> g(lock_);
    settingsFile_ = settingsFile ? settingsFile : "";
    return 0;
  }
  int32_t Init() override { return 0; }
  int32_t CheckNewVersion(int32_t, const char*) override { return 0; }
  int32_t DownloadPackages(const char*) override { return 0; }
  int32_t DeclineUpdate() override { return 0; }
  int32_t CancelDownload() override { return 0; }

  void SetSink(CMUpdaterInterface* sink) {
    std::lock_guard<std::mutex> g(lock_);
    sink_ = sink;
  }

 private:
  std::mutex lock_;
  std::string settingsFile_;
  CMUpdaterInterface* sink_ = nullptr;
};

Agent& TheAgent() {
  static Agent agent;
  return agent;
}

}  // namespace

VELMAR_EXPORT int32_t RegisterCMUpdaterInterface(CMUpdaterInterface* sink) {
  TheAgent().SetSink(sink);
  return 0;
}

VELMAR_EXPORT IFetchEngine* GetFetchEngineInterface() { return &TheAgent(); }

VELMAR_EXPORT void UnInit() { TheAgent().SetSink(nullptr); }

static_assert(std::is_same_v<decltype(&RegisterCMUpdaterInterface), PFN_RegisterCMUpdaterInterface>);
static_assert(std::is_same_v<decltype(&GetFetchEngineInterface), PFN_GetFetchEngineInterface>);
static_assert(std::is_same_v<decltype(&UnInit), PFN_UnInit>);

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(ORDINAL_UNINIT, UnInit), VELMAR_ORDINAL(ORDINAL_GET_INTERFACE, GetFetchEngineInterface),
                     VELMAR_ORDINAL(ORDINAL_REGISTER_SINK, RegisterCMUpdaterInterface));
