#pragma once
// The PC's disks as the main program looks for a phone's memory card: the
// block devices of sysfs with their identity (the device's sysfs path and
// the serial numbers of the devices above it, lower case), whether they are
// removable, and where the system mounted them (the mount table); and files
// kept to their owner. Programs (the opener of a disk's folder too) start
// through platform/core/launch.h.
#include <string>
#include <vector>

namespace velmar::desktop {

struct Disk {
  std::string name;       // "sdb"
  std::string identity;   // lower case: the resolved device path and the serials above it
  bool removable = false;
  // Where the disk or one of its partitions is mounted; empty when nowhere.
  std::string mountPoint;
};

class DiskLocator {
 public:
  // The roots are for tests: a fake sysfs and mount table.
  explicit DiskLocator(std::string sysfs = "/sys", std::string mountInfo = "/proc/self/mountinfo");
  std::vector<Disk> Disks() const;
  // The removable disk whose identity holds `key` (lower case) after its
  // first character; the last such disk with a mount point wins, as the
  // drives are looked at in order. False when no disk holds the key; true
  // with an empty mount point when it is mounted nowhere.
  bool Find(const std::string& key, Disk& found) const;
  // Find, waiting up to `timeoutMs` for the disk to be mounted (the mount
  // table tells its changes); true once found with a mount point.
  bool WaitForMount(const std::string& key, int timeoutMs, Disk& found) const;

 private:
  std::string sysfs_, mountInfo_;
};

// Makes the file (empty when it does not exist) readable and writable by
// its owner alone; false when it cannot.
bool MakeOwnerOnly(const std::string& path);

}  // namespace velmar::desktop
