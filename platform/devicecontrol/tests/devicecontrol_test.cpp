// The sysfs backend over a device tree as the kernel lays one out: a phone
// with its modem interface, a hub; the list with its hardware ids and state,
// and the attributes a change writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/devicecontrol/devicecontrol.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using velmar::devicecontrol::Action;
using velmar::devicecontrol::Device;
using velmar::devicecontrol::SysfsDeviceControl;

namespace {

// Builds a fresh tree for each test: a phone 1-2, its modem interface 1-2:1.2, a root hub usb1,
// and a hub interface 1-0:1.0 that the scan has to skip. The drivers folder lies beside the
// scanned one, so it is not listed as a device.
class SysfsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "devices";
    fs::path phone = root_ / "1-2", modem = root_ / "1-2:1.2", hub = root_ / "usb1", drivers = dir_.path() / "drivers";
    for (const fs::path& p : {phone, modem, hub, drivers / "cdc_acm"}) fs::create_directories(p);
    Put(phone / "idVendor", "1782");
    Put(phone / "idProduct", "4d00");
    Put(phone / "bcdDevice", "0100");
    // The serial holds one backslash, which has to come out as an underscore in the instance ids.
    Put(phone / "serial", "AB\\12");
    Put(phone / "authorized", "1");
    Put(modem / "bInterfaceNumber", "02");
    Put(modem / "authorized", "1");
    // A link, as in sysfs: a write through the modem's driver/unbind lands in the cdc_acm folder,
    // where the test reads it.
    fs::create_directory_symlink(drivers / "cdc_acm", modem / "driver");
    // The file must exist beforehand, because the backend does not create attributes.
    Put(drivers / "cdc_acm" / "unbind", "");
    Put(hub / "idVendor", "1d6b");
    Put(hub / "idProduct", "0002");
    // A hub's port has no attributes of a device.
    fs::create_directories(root_ / "1-0:1.0");
    // It looks like an interface, but there is no folder 1-0 to read a vendor from, so it is left
    // out.
    Put(root_ / "1-0:1.0" / "bInterfaceNumber", "00");
  }
  // The added newline matches how sysfs values end and makes the reader strip it.
  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p) << text << "\n"; }
  std::string Attribute(const std::string& rel) { return velmar::test::ReadFile(root_ / rel); }

  velmar::test::TempDir dir_;
  fs::path root_;
};

TEST_F(SysfsTree, DevicesWithTheirHardwareIds) {
  SysfsDeviceControl control(root_.string());
  std::vector<Device> devices;
  ASSERT_TRUE(control.ListDevices(u"USB", devices));
  // Four folders give three devices, in name order: 1-2, 1-2:1.2, usb1. The indexes below rely on
  // that order.
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].instanceId, u"USB\\VID_1782&PID_4D00\\AB_12");
  EXPECT_EQ(devices[0].hardwareIds, (std::vector<std::u16string>{u"USB\\VID_1782&PID_4D00\\AB_12",
                                                                 u"USB\\VID_1782&PID_4D00&REV_0100",
                                                                 u"USB\\VID_1782&PID_4D00"}));
  // The modem interface, named as the registry names its instance.
  EXPECT_EQ(devices[1].instanceId, u"USB\\VID_1782&PID_4D00&MI_02\\AB_12");
  // An interface carries its MI number in the first two ids; the last is the one it shares with
  // the whole phone.
  EXPECT_EQ(devices[1].hardwareIds, (std::vector<std::u16string>{u"USB\\VID_1782&PID_4D00&MI_02\\AB_12",
                                                                 u"USB\\VID_1782&PID_4D00&MI_02",
                                                                 u"USB\\VID_1782&PID_4D00"}));
  EXPECT_TRUE(devices[1].enabled);
  EXPECT_EQ(devices[2].instanceId, u"USB\\VID_1D6B&PID_0002\\usb1") << "no serial number: the device's name";
  EXPECT_FALSE(control.ListDevices(u"PCI", devices));
  // A root that cannot be opened is a failure, not an empty list.
  EXPECT_FALSE(SysfsDeviceControl(dir_.File("none")).ListDevices(u"USB", devices));
}

TEST_F(SysfsTree, ChangesWriteTheAttributes) {
  SysfsDeviceControl control(root_.string());
  std::vector<Device> devices;
  ASSERT_TRUE(control.ListDevices(u"USB", devices));
  // Copied because devices is refilled below. The copy still says enabled after the disable, which
  // does no harm, as Change looks at the instance id alone.
  const Device modem = devices[1];
  ASSERT_TRUE(control.Change(modem, Action::Disable));
  // The bare digit is expected: the write truncates the file and adds no newline.
  EXPECT_EQ(Attribute("1-2:1.2/authorized"), "0");
  ASSERT_TRUE(control.ListDevices(u"USB", devices));
  EXPECT_FALSE(devices[1].enabled);
  ASSERT_TRUE(control.Change(modem, Action::Enable));
  EXPECT_EQ(Attribute("1-2:1.2/authorized"), "1");
  ASSERT_TRUE(control.Change(modem, Action::Remove));
  // What is written is the interface's folder name.
  EXPECT_EQ(velmar::test::ReadFile(dir_.path() / "drivers" / "cdc_acm" / "unbind"), "1-2:1.2");

  // An id that matches no folder fails before anything is written.
  Device gone{u"USB\\VID_0000&PID_0000\\X", {}};
  EXPECT_FALSE(control.Change(gone, Action::Disable));
  // The hub was listed as enabled although it has no authorized file, yet changing it fails.
  EXPECT_FALSE(control.Change(devices[2], Action::Disable)) << "no attribute to write: nothing is made";
  EXPECT_FALSE(fs::exists(root_ / "usb1" / "authorized"));
}

}  // namespace
