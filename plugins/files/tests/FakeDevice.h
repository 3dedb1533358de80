#pragma once
// The file manager's device adapter for the tests: a phone tree and files
// given as values, counts of the loads, and a gate that holds a load until
// the test opens it. It sets itself as the window's device and unsets
// itself when it goes.
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "plugins/files/FilesDevice.h"

namespace files::test {

class FakeDevice : public FilesDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override {
    Open();
    SetDevice(nullptr);
  }

  // Holds every LoadDirTree until Open.
  void Hold() {
    std::lock_guard l(m_lock);
    m_held = true;
  }
  void Open() {
    {
      std::lock_guard l(m_lock);
      m_held = false;
    }
    m_cv.notify_all();
  }

  _MEC_ERROR LoadDirTree() override {
    ++loads;
    std::unique_lock l(m_lock);
    m_cv.wait(l, [&] { return !m_held; });
    return loadResult;
  }
  _MEC_ERROR loadResult = MEC_ERROR_SUCCESS;
  std::vector<PhoneDir> ReadDirs(const Stop&) override { return dirs; }
  std::vector<PhoneFile> ReadFiles(uint16_t id) override {
    auto it = files.find(id);
    return it == files.end() ? std::vector<PhoneFile>{} : it->second;
  }
  std::optional<_MEC_DATE_TIME> FileTime(const std::string& path) override {
    ++timeQueries;
    return _MEC_DATE_TIME{2026, 12, 14, 9, 5, 0, 0, 0, 0};
  }
  _MEC_ERROR Upload(const std::string&, const std::string& phone, const Progress&) override {
    callThreads.push_back(std::this_thread::get_id());
    calls.push_back("up " + phone);
    return MEC_ERROR_SUCCESS;
  }
  // Writes the phone path as the file's bytes.
  _MEC_ERROR Download(const std::string& phone, const std::string& pc, const Progress&) override {
    downloadThreads.push_back(std::this_thread::get_id());
    callThreads.push_back(std::this_thread::get_id());
    calls.push_back("down " + phone);
    std::ofstream(pc, std::ios::binary | std::ios::trunc) << phone;
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR CopyOnPhone(const std::string&, const std::string&, const Progress&) override { return MEC_ERROR_FAILURE; }
  _MEC_ERROR DeleteOnPhone(const std::string& path) override {
    callThreads.push_back(std::this_thread::get_id());
    calls.push_back("del " + path);
    return MEC_ERROR_SUCCESS;
  }
  void RegisterProgress() override { ++registrations; }

  std::vector<PhoneDir> dirs;
  std::map<uint16_t, std::vector<PhoneFile>> files;
  std::vector<std::string> calls;  // transfers and deletions, one at a time
  std::vector<std::thread::id> downloadThreads;
  std::vector<std::thread::id> callThreads;  // of every transfer and deletion
  std::atomic<int> loads{0};
  std::atomic<int> timeQueries{0};
  std::atomic<int> registrations{0};

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_held = false;
};

}  // namespace files::test
