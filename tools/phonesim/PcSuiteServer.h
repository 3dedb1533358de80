#pragma once
// The suite's own application on the simulated Android phone, as far as the
// PC sees it: its server behind port 14913 listens only between the
// broadcast that starts it and the one that stops it. Before, a stream the
// PC opens through its forwarded port finds nothing on the phone and is
// closed; a stop ends every stream the server was serving.
#include <functional>
#include <mutex>
#include <string>

namespace phonesim {

constexpr const char* kStartServerAction = "android.intent.action.START_PCSUITE_SERVER";
constexpr const char* kStopServerAction = "android.intent.action.STOP_PCSUITE_SERVER";

class PcSuiteServer {
 public:
  // A broadcast the phone delivered; `result` is what the phone reported
  // for it (0: the application did what it was asked).
  void OnBroadcast(const std::string& action, int result);
  bool Running() const;
  void SetRunning(bool running);
  // Called, with no lock held, each time the server stops.
  void SetStopHandler(std::function<void()> handler);
  // How many streams the PC opened to the server, and how many of them
  // found it listening.
  void CountStream(bool served);
  size_t StreamsOpened() const;
  size_t StreamsServed() const;

 private:
  mutable std::mutex lock_;
  bool running_ = false;
  size_t opened_ = 0;
  size_t served_ = 0;
  std::function<void()> onStop_;
};

}  // namespace phonesim
