/*
 * Presents USB devices and their interfaces under registry-style ids and changes their state, over
 * sysfs or over a scripted list. The sysfs backend keeps no list: listing and changing both scan
 * the tree afresh, and a change finds its folder again by comparing instance ids. The scripted
 * backend keeps its devices, settings and log behind one mutex. The process-wide backend has a
 * mutex of its own and is handed out as a shared pointer, so a caller's copy stays valid after a
 * replacement.
 */
#include "platform/devicecontrol/devicecontrol.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace velmar::devicecontrol {

namespace {

std::mutex g_lock;
std::shared_ptr<DeviceControl> g_current;

// A missing or unreadable attribute gives an empty string, the same as an empty one. Callers treat
// both as absent.
std::string Attribute(const std::string& folder, const char* name) {
  std::ifstream in(folder + "/" + name);
  std::string s;
  std::getline(in, s);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The last part of an instance id as the registry writes it: no "\", no
// control characters.
std::string InstancePart(std::string s) {
  // A backslash would add a level to the id, so the serial AB\12 becomes AB_12. The cast keeps
  // bytes from 0x80 up, which may be negative as char, from passing for control characters.
  for (char& c : s)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return s;
}

// Writes to an existing attribute only: without O_CREAT a missing one is a failure, and no file is
// made.
bool WriteAttribute(const std::string& path, const std::string& value) {
  if (access(path.c_str(), W_OK) != 0) return false;
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  // close comes first in the condition so that it runs even when the write failed.
  return close(fd) == 0 && ok;
}

struct Found {
  Device device;
  std::string folder;
};

std::vector<Found> Scan(const std::string& root) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(root.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  // readdir promises no order. Sorting gives a stable list, with a device such as 1-2 ahead of its
  // interface 1-2:1.2.
  std::sort(names.begin(), names.end());
  std::vector<Found> out;
  for (const std::string& name : names) {
    const std::string folder = root + "/" + name;
    const bool isInterface = FileExists(folder + "/bInterfaceNumber");
    // The ids and serial belong to the device, so an interface reads them from the folder named
    // before the colon: 1-2:1.2 reads from 1-2.
    const std::string usb = isInterface ? root + "/" + name.substr(0, name.find(':')) : folder;
    const std::string vid = Upper(Attribute(usb, "idVendor")), pid = Upper(Attribute(usb, "idProduct"));
    // Also drops interfaces whose device folder does not exist, such as 1-0:1.0 when there is no
    // 1-0.
    if (vid.empty() || pid.empty()) continue;
    std::string serial = Attribute(usb, "serial");
    // Without a serial the device's folder name, such as usb1, ends the id.
    std::string tail = InstancePart(serial.empty() ? usb.substr(usb.find_last_of('/') + 1) : serial);
    std::string hw = "USB\\VID_" + vid + "&PID_" + pid;
    Found f;
    f.folder = folder;
    if (isInterface) {
      std::string mi = hw + "&MI_" + Upper(Attribute(folder, "bInterfaceNumber"));
      f.device.instanceId = Utf8ToUtf16(mi + "\\" + tail);
      f.device.hardwareIds = {f.device.instanceId, Utf8ToUtf16(mi), Utf8ToUtf16(hw)};
    } else {
      f.device.instanceId = Utf8ToUtf16(hw + "\\" + tail);
      f.device.hardwareIds = {f.device.instanceId};
      if (std::string rev = Upper(Attribute(folder, "bcdDevice")); !rev.empty())
        f.device.hardwareIds.push_back(Utf8ToUtf16(hw + "&REV_" + rev));
      f.device.hardwareIds.push_back(Utf8ToUtf16(hw));
    }
    // Only a 0 means disabled; a folder without the attribute counts as enabled.
    f.device.enabled = Attribute(folder, "authorized") != "0";
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

std::shared_ptr<DeviceControl> Current() {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_current) g_current = std::make_shared<SysfsDeviceControl>();
  return g_current;
}

// Returns null if no backend had been set or created yet. Passing the result back later restores
// the earlier state in either case.
std::shared_ptr<DeviceControl> SetCurrent(std::shared_ptr<DeviceControl> control) {
  std::lock_guard<std::mutex> g(g_lock);
  std::shared_ptr<DeviceControl> old = std::move(g_current);
  g_current = std::move(control);
  return old;
}

// ---- sysfs

SysfsDeviceControl::SysfsDeviceControl(std::string usbDevices) : root_(std::move(usbDevices)) {}

bool SysfsDeviceControl::ListDevices(const std::u16string& enumerator, std::vector<Device>& out) {
  out.clear();
  if (WCompareNoCase(enumerator, u"USB") != 0) return false;
  // Opened only as a probe: Scan returns an empty list both for an empty folder and for one it
  // cannot open.
  DIR* dir = opendir(root_.c_str());
  if (!dir) return false;
  closedir(dir);
  for (Found& f : Scan(root_)) out.push_back(std::move(f.device));
  return true;
}

std::string SysfsDeviceControl::FolderOf(const std::u16string& instanceId) {
  // If two folders yield the same instance id, the first in name order is used.
  for (const Found& f : Scan(root_))
    if (f.device.instanceId == instanceId) return f.folder;
  return {};
}

bool SysfsDeviceControl::Change(const Device& device, Action action) {
  const std::string folder = FolderOf(device.instanceId);
  if (folder.empty()) return false;
  switch (action) {
    case Action::Disable: return WriteAttribute(folder + "/authorized", "0");
    case Action::Enable: return WriteAttribute(folder + "/authorized", "1");
    // unbind expects the kernel's name for the device, such as 1-2:1.2, not the instance id. With
    // no driver bound there is no driver link, and the change fails.
    case Action::Remove: return WriteAttribute(folder + "/driver/unbind", folder.substr(folder.find_last_of('/') + 1));
  }
  return false;
}

// ---- scripted

void ScriptedDeviceControl::SetDevices(std::vector<Device> devices) {
  std::lock_guard<std::mutex> g(lock_);
  devices_ = std::move(devices);
}

void ScriptedDeviceControl::FailList(bool fail) {
  std::lock_guard<std::mutex> g(lock_);
  failList_ = fail;
}

void ScriptedDeviceControl::SetChangeResult(bool ok) {
  std::lock_guard<std::mutex> g(lock_);
  changeOk_ = ok;
}

void ScriptedDeviceControl::OnChange(std::function<void(const Device&, Action)> onChange) {
  std::lock_guard<std::mutex> g(lock_);
  onChange_ = std::move(onChange);
}

std::vector<std::string> ScriptedDeviceControl::Changes() const {
  std::lock_guard<std::mutex> g(lock_);
  return changes_;
}

std::vector<Device> ScriptedDeviceControl::Devices() const {
  std::lock_guard<std::mutex> g(lock_);
  return devices_;
}

// The enumerator is ignored, and out is emptied even when the scripted failure is returned.
bool ScriptedDeviceControl::ListDevices(const std::u16string&, std::vector<Device>& out) {
  std::lock_guard<std::mutex> g(lock_);
  out.clear();
  if (failList_) return false;
  out = devices_;
  return true;
}

bool ScriptedDeviceControl::Change(const Device& device, Action action) {
  std::function<void(const Device&, Action)> onChange;
  {
    std::lock_guard<std::mutex> g(lock_);
    const char* verb = action == Action::Disable ? "disable " : action == Action::Enable ? "enable " : "remove ";
    // Logged before the result is decided, so refused changes appear in the log as well.
    changes_.push_back(verb + Utf16ToUtf8(device.instanceId));
    if (!changeOk_) return false;
    // Remove leaves the device in the list with its state untouched; a test that wants it gone has
    // to call SetDevices.
    for (Device& d : devices_)
      if (d.instanceId == device.instanceId && action != Action::Remove) d.enabled = action == Action::Enable;
    onChange = onChange_;
  }
  // Called on a copy after the lock is released, so the callback may call SetDevices or other
  // methods here without deadlocking on the mutex.
  if (onChange) onChange(device, action);
  return true;
}

}  // namespace velmar::devicecontrol
