#pragma once
// What an Android phone holds that the adb side reads and changes: its files,
// system properties and installed packages. Shared by the phone's shell and
// its file transfers; every call takes the state's lock.
//
// The installed packages are the <package> elements of the phone's own
// package list, "/data/system/packages.xml", so that a list pulled from the
// phone and "pm list packages" always agree.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/phonesim/PcSuiteServer.h"
#include "tools/phonesim/PhoneModel.h"

namespace phonesim {

// The phone's device id, the first line of this file.
constexpr const char* kDeviceIdPath = "/data/oma/did";

// 2012-05-06 12:34 UTC: the time stamp of every fixture file.
constexpr uint32_t kFixtureFileTime = 1336307640;

struct PhoneFile {
  std::string bytes;
  uint32_t mode = 0644;
  uint32_t mtime = kFixtureFileTime;
};

struct DirEntry {
  std::string name;
  bool isDir = false;
  PhoneFile file;  // for a file
};

struct Package {
  std::string name;
  std::string codePath;
};

class PhoneState {
 public:
  explicit PhoneState(const PhoneModel& model);

  // ---- files: absolute paths, "/" separated
  std::optional<PhoneFile> ReadFile(const std::string& path) const;
  bool IsDir(const std::string& path) const;
  // Writes a file; false with a reason when its folder does not exist (and
  // `makeFolders` is off), or the path names a folder.
  bool WriteFile(const std::string& path, const std::string& bytes, uint32_t mode, uint32_t mtime, bool makeFolders,
                 std::string& why);
  bool AppendFile(const std::string& path, const std::string& bytes, std::string& why);
  bool RemoveFile(const std::string& path);
  // The entries of a folder in name order; nullopt when it is no folder.
  std::optional<std::vector<DirEntry>> List(const std::string& dir) const;

  // ---- properties
  std::string Property(const std::string& name) const;
  std::map<std::string, std::string> Properties() const;
  void SetProperty(const std::string& name, const std::string& value);

  // ---- packages
  std::vector<Package> Packages() const;
  // Installs the apk at `apkPath` on the phone: moved to /data/app, named
  // after the file; "Success" or a failure text as the package manager gives.
  std::string Install(const std::string& apkPath);
  std::string Uninstall(const std::string& name);

  // ---- broadcasts
  int BroadcastResult() const;
  void SetBroadcastResult(int result);
  // Records the broadcast and delivers it to the suite's application;
  // returns the result the phone reports for it.
  int RecordBroadcast(const std::string& action);
  std::vector<std::string> Broadcasts() const;

  // ---- the suite's application and its server behind port 14913
  PcSuiteServer& Server() { return server_; }

 private:
  bool IsDirLocked(const std::string& path) const;
  std::vector<Package> PackagesLocked() const;
  void WritePackagesLocked(const std::vector<Package>& packages);

  mutable std::mutex lock_;
  std::map<std::string, PhoneFile> files_;
  std::map<std::string, bool> dirs_;  // folders made explicitly (parents of files count too)
  std::map<std::string, std::string> props_;
  int broadcastResult_ = 0;
  std::vector<std::string> broadcasts_;
  PcSuiteServer server_;
};

// "/a/b/c" -> "/a/b"; "/a" -> "/".
std::string ParentFolder(const std::string& path);
std::string BaseName(const std::string& path);

}  // namespace phonesim
