// FetchEngine: the update agent the updater loads by name. It downloads the
// packages of a selection into the download folder ([Service] UPDATE_PATH of
// the settings file it is given) on a thread of its own and answers through
// the updater's sink.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/core/module.h"
#include "updater/fetchengine/Transfer.h"
#include "updater/link/UpdaterInterfaces.h"

namespace {

using namespace updater;

class Agent : public IFetchEngine {
 public:
  Agent() { fetch::GlobalInit(); }
  // The agent lives as long as the library: a process that ends (or lets
  // the library go) without UnInit ends the agent's work here. The sink is
  // let go first, as the updater's object behind it may be gone by now.
  ~Agent() {
    SetSink(nullptr);
    Stop();
  }
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  int32_t SetFilePath(const char* settingsFile) override {
    std::lock_guard<std::mutex> g(lock_);
    settingsFile_ = settingsFile ? settingsFile : "";
    return 0;
  }
  int32_t Init() override { return 0; }
  // The answer comes through the sink from a thread of its own: states 1
  // and 2, then the answer, or OnCheckFinished when there is none.
  int32_t CheckNewVersion(int32_t, const char* clientInfo) override {
    std::lock_guard<std::mutex> g(lock_);
    if (checking_) return -1;
    if (checker_.joinable()) checker_.join();
    checking_ = true;
    checker_ = std::thread([this, body = std::string(clientInfo ? clientInfo : ""), settings = settingsFile_] {
      Sink([](CMUpdaterInterface* sink) { sink->OnStateChanged(1); });
      Sink([](CMUpdaterInterface* sink) { sink->OnStateChanged(2); });
      std::string answer;
      if (fetch::AskServer(fetch::UpdateServer(settings), body, stopping_, &answer))
        Sink([&](CMUpdaterInterface* sink) { sink->OnCheckResult(answer.c_str()); });
      else
        Sink([](CMUpdaterInterface* sink) { sink->OnCheckFinished(); });
      checking_ = false;
    });
    return 0;
  }

  int32_t DownloadPackages(const char* selection) override {
    std::lock_guard<std::mutex> g(lock_);
    // One download at a time.
    if (busy_) return -1;
    fetch::Selection parsed;
    int32_t failure = DOWNLOAD_FAILURE_UNTOLD;
    const bool readable = selection && fetch::ParseSelection(selection, &parsed, &failure);
    Join();
    cancel_ = false;
    busy_ = true;
    worker_ = std::thread([this, parsed, readable, failure, settings = settingsFile_]() mutable {
      Sink([](CMUpdaterInterface* sink) { sink->OnStateChanged(3); });
      bool ok = readable;
      if (ok) {
        ok = fetch::DownloadSelection(parsed, fetch::DownloadFolder(settings), cancel_,
                                      [this](const std::string& file, int percent) {
                                        Sink([&](CMUpdaterInterface* sink) {
                                          sink->OnDownloadProgress(file.c_str(), percent);
                                        });
                                      },
                                      &failure);
      }
      Sink([ok, failure](CMUpdaterInterface* sink) { sink->OnDownloadFinished(ok ? 1 : 0, ok ? 0 : failure); });
      busy_ = false;
    });
    return 0;
  }
  int32_t DeclineUpdate() override { return 0; }
  int32_t CancelDownload() override {
    cancel_ = true;
    return 0;
  }

  void SetSink(CMUpdaterInterface* sink) {
    std::lock_guard<std::mutex> g(sinkLock_);
    sink_ = sink;
  }
  // Ends the work that runs; no callback comes once this has returned.
  void Stop() {
    cancel_ = true;
    stopping_ = true;
    std::lock_guard<std::mutex> g(lock_);
    Join();
    if (checker_.joinable()) checker_.join();
    SetSink(nullptr);
    // The library may stay loaded (a later load finds this same agent):
    // with the work ended, a new check must not end at once.
    stopping_ = false;
  }

 private:
  template <class F>
  void Sink(F&& call) {
    std::lock_guard<std::mutex> g(sinkLock_);
    if (sink_) call(sink_);
  }
  void Join() {
    if (worker_.joinable()) worker_.join();
  }

  std::mutex lock_;
  std::string settingsFile_;
  std::mutex sinkLock_;
  CMUpdaterInterface* sink_ = nullptr;
  std::thread worker_;
  std::thread checker_;
  std::atomic<bool> checking_{false};
  std::atomic<bool> stopping_{false};  // a check ends at once (UnInit)
  std::atomic<bool> cancel_{false};
  std::atomic<bool> busy_{false};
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

VELMAR_EXPORT void UnInit() { TheAgent().Stop(); }

static_assert(std::is_same_v<decltype(&RegisterCMUpdaterInterface), PFN_RegisterCMUpdaterInterface>);
static_assert(std::is_same_v<decltype(&GetFetchEngineInterface), PFN_GetFetchEngineInterface>);
static_assert(std::is_same_v<decltype(&UnInit), PFN_UnInit>);

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(ORDINAL_UNINIT, UnInit), VELMAR_ORDINAL(ORDINAL_GET_INTERFACE, GetFetchEngineInterface),
                     VELMAR_ORDINAL(ORDINAL_REGISTER_SINK, RegisterCMUpdaterInterface));
