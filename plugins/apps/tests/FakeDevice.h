#pragma once
// The applications window's tests' phone: files it hands out, details per
// path, installs and uninstalls it records; a pull can be held until the
// test lets it go. It sets itself as the device while it lives.
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/apps/AppsDevice.h"

namespace apps::test {

class FakeDevice : public AppsDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override {
    Release();
    SetDevice(nullptr);
  }

  _MEC_ERROR PullFile(const std::u16string& phonePath, const std::u16string& pcPath) override {
    {
      std::unique_lock lock(m_lock);
      ++pulls;
      m_wake.wait(lock, [&] { return !m_held; });
    }
    auto it = files.find(velmar::Utf16ToUtf8(phonePath));
    if (it == files.end()) return MEC_ERROR_ADB_REFUSED;
    std::ofstream(velmar::Utf16ToUtf8(pcPath), std::ios::binary) << it->second;
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR QueryDetails(const std::u16string& path, ApkDetails& d) override {
    queried.push_back(path);
    auto it = details.find(path);
    if (it == details.end()) return MEC_ERROR_ADB_REFUSED;
    d = it->second;
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR Install(const std::u16string& pcPath) override {
    WaitWhileHeld();
    std::lock_guard lock(m_lock);
    installed.push_back(pcPath);
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR Uninstall(const std::u16string& name) override {
    WaitWhileHeld();
    std::lock_guard lock(m_lock);
    uninstalled.push_back(name);
    return MEC_ERROR_SUCCESS;
  }
  void WaitWhileHeld() {
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [&] { return !m_held; });
  }

  // Pulls wait until Release.
  void Hold() {
    std::lock_guard lock(m_lock);
    m_held = true;
  }
  void Release() {
    {
      std::lock_guard lock(m_lock);
      m_held = false;
    }
    m_wake.notify_all();
  }
  int Pulls() {
    std::lock_guard lock(m_lock);
    return pulls;
  }

  std::map<std::string, std::string> files;  // phone path -> content
  std::map<std::u16string, ApkDetails> details;
  std::vector<std::u16string> queried, installed, uninstalled;

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_held = false;
  int pulls = 0;
};

// A package file of `packages` (each a full <package .../> element).
inline std::string PackageFile(const std::vector<std::string>& packages) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<packages>\n";
  for (const auto& p : packages) xml += p + "\n";
  return xml + "</packages>\n";
}

}  // namespace apps::test
