// The disk locator over a fake sysfs and mount table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/desktop.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using velmar::desktop::Disk;
using velmar::desktop::DiskLocator;

class FakeSysfs {
 public:
  FakeSysfs() : root_(velmar::test::TempRoot() / "sysfs") { fs::remove_all(root_); }
  // A block device under a USB device with this serial; partitions get
  // the minor numbers after the disk's.
  void AddDisk(const std::string& name, const std::string& serial, bool removable, int minor, int partitions) {
    const fs::path usb = root_ / "devices" / "pci0000:00" / ("usb-" + name);
    const fs::path device = usb / "host0" / "target0:0:0" / "0:0:0:0";
    fs::create_directories(device / "block" / name);
    if (!serial.empty()) velmar::test::WriteFile(usb / "serial", serial + "\n");
    const fs::path disk = device / "block" / name;
    velmar::test::WriteFile(disk / "removable", removable ? "1\n" : "0\n");
    velmar::test::WriteFile(disk / "dev", "8:" + std::to_string(minor) + "\n");
    fs::create_symlink(device, disk / "device");
    for (int p = 1; p <= partitions; ++p) {
      const fs::path part = disk / (name + std::to_string(p));
      velmar::test::WriteFile(part / "partition", std::to_string(p) + "\n");
      velmar::test::WriteFile(part / "dev", "8:" + std::to_string(minor + p) + "\n");
    }
    fs::create_directories(root_ / "block");
    fs::create_directory_symlink(disk, root_ / "block" / name);
  }
  void Mount(int minor, const std::string& point) {
    std::ofstream(root_ / "mountinfo", std::ios::app)
        << "36 25 8:" << minor << " / " << point << " rw,nosuid shared:1 - vfat /dev/x rw\n";
  }
  DiskLocator Locator() const { return DiskLocator(root_.string(), (root_ / "mountinfo").string()); }

 private:
  fs::path root_;
};

TEST(DiskLocator, FindsTheRemovableDiskOfThePhonesSerialAndWhereItIsMounted) {
  FakeSysfs sys;
  sys.AddDisk("sda", "SYSTEMDISK01", false, 0, 2);
  sys.AddDisk("sdb", "0123ABCDEF", true, 16, 1);
  sys.AddDisk("sdc", "STICK77", true, 32, 0);
  sys.Mount(2, "/");
  sys.Mount(17, "/media/user/PHONE\\040CARD");
  sys.Mount(32, "/media/user/STICK");
  Disk found;
  // The key is lower case (the device name lowered by the caller); the
  // serial is matched whatever its case.
  ASSERT_TRUE(sys.Locator().Find("0123abcdef", found));
  EXPECT_EQ(found.name, "sdb");
  EXPECT_EQ(found.mountPoint, "/media/user/PHONE CARD");
  ASSERT_TRUE(sys.Locator().Find("stick77", found));
  EXPECT_EQ(found.name, "sdc");
  EXPECT_EQ(found.mountPoint, "/media/user/STICK");
  // A fixed disk is never the phone's, and an unknown or empty key finds
  // nothing.
  EXPECT_FALSE(sys.Locator().Find("systemdisk01", found));
  EXPECT_FALSE(sys.Locator().Find("nothere", found));
  EXPECT_FALSE(sys.Locator().Find("", found));
}

TEST(DiskLocator, ADiskMountedNowhereIsFoundWithoutAMountPoint) {
  FakeSysfs sys;
  sys.AddDisk("sdb", "0123ABCDEF", true, 16, 1);
  Disk found;
  ASSERT_TRUE(sys.Locator().Find("0123abcdef", found));
  EXPECT_TRUE(found.mountPoint.empty());
  // No sysfs at all: nothing.
  EXPECT_FALSE(DiskLocator("/no/such/sysfs", "/no/such/mountinfo").Find("0123abcdef", found));
}

}  // namespace
