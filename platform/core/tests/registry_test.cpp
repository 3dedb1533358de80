// The registry file and the serial ports read from a device tree of the
// test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using velmar::registry::FilePath;

namespace {

// Holds a registry file and a temporary folder for each test. Tests write the file directly or
// through the registry calls, then check what the calls return.
class RegistryTest : public ::testing::Test {
 protected:
  // Points the device sources at paths that don't exist, so the keys a test sees come from its own
  // registry file until it names a device tree of its own.
  void SetUp() override {
    // No port of the machine running the test gets in.
    velmar::registry::SetSerialPortSource(dir_.File("no-by-id"), dir_.File("no-tty"));
    velmar::registry::SetUsbDriverSource(dir_.File("no-drivers"));
  }
  // The sources are set for the whole process, so they go back to the system's folders here and
  // don't keep pointing into this test's folder once it is removed.
  void TearDown() override {
    velmar::registry::SetSerialPortSource("/dev/serial/by-id", "/sys/class/tty");
    velmar::registry::SetUsbDriverSource("/sys/bus/usb/drivers");
  }
  void WriteRegistry(const std::string& text) { velmar::test::WriteFile(FilePath(), text); }
  // A REG_SZ value as text; "<rc N>" when the read fails.
  static std::u16string Text(HKEY key, const char16_t* name) {
    WCHAR buf[260] = {};
    // The size goes in as bytes, 520 for 260 units, not as a count of characters.
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    if (rc != ERROR_SUCCESS) return u"<rc " + velmar::WFromAscii(std::to_string(rc)) + u">";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return buf;
  }
  velmar::test::ProgramFolder program_;
  velmar::test::TempDir dir_;
};

// Sample with the forms the reader has to handle: escaped backslashes and quotes, the default
// value "@", the short root name HKLM, hex data continued on a second line, a number that can't be
// read, and a root that doesn't exist.
const char kSample[] =
    "REGEDIT4\r\n"
    "; a comment\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\usbser\\Enum]\r\n"
    "\"Count\"=dword:00000002\r\n"
    "\"0\"=\"USB\\\\VID_1782&PID_4D00&MI_02\\\\6&2a1f&0&0002\"\r\n"
    "\"1\"=\"say \\\"hi\\\"\"\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKLM\\SYSTEM\\Blob]\r\n"
    "\"Raw\"=hex:01,02,\\\r\n"
    "  ff\r\n"
    "\"Multi\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
    "\"Broken\"=dword:xyz\r\n"
    "\r\n"
    "[HKEY_NOWHERE\\Skipped]\r\n"
    "\"Lost\"=\"x\"\r\n";

}  // namespace

TEST_F(RegistryTest, ReadsKeysAndValuesOfTheFile) {
  WriteRegistry(kSample);
  HKEY key = nullptr;
  // Names match without regard to case; a trailing "\" is allowed.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\CurrentControlSet\\Services\\USBSER\\Enum\\", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD count = 0, size = sizeof count, type = 0;
  // Value names match without regard to case too: the file has "Count".
  EXPECT_EQ(RegQueryValueExW(key, u"count", nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Text(key, u"0"), u"USB\\VID_1782&PID_4D00&MI_02\\6&2a1f&0&0002");
  EXPECT_EQ(Text(key, u"1"), u"say \"hi\"");
  // A null name asks for the key's default value, the "@" line.
  EXPECT_EQ(Text(key, nullptr), u"default");
  EXPECT_EQ(Text(key, u"2"), u"<rc 2>");

  // The size rules: a null buffer asks for the size; a short one gets it too.
  size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"1", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: say "hi" has 8 characters, so (8 + 1) * 2 =
  // 18.
  EXPECT_EQ(size, 2u * 9) << "eight characters and the terminator";
  BYTE small[4];
  size = sizeof small;
  // Four bytes are too few for 18, so the call fails, yet it still reports the size the caller has
  // to provide.
  EXPECT_EQ(RegQueryValueExW(key, u"1", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle is recognised as such: closing it again or reading through it returns an error
  // code.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(key, u"1", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);

  // The file writes this key under "HKLM", and it opens through the same root as the long name.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Blob", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[32] = {};
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, u"Raw", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // The trailing backslash joins the two hex lines, so the value has three bytes.
  EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{1, 2, 0xff})) << "continued line";
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, u"Multi", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(RegQueryValueExW(key, u"Broken", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
      << "a line that cannot be read is skipped";
  RegCloseKey(key);

  // The sample does have "Skipped", but under an unknown root, so it isn't found here. A doubled
  // or a leading backslash isn't smoothed over, unlike the single trailing one accepted above.
  for (const char16_t* missing : {u"SYSTEM\\Nope", u"Skipped", u"SYSTEM\\\\Blob", u"\\SYSTEM"})
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, missing, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << velmar::Utf16ToUtf8(missing);
  // Before the loop the variable still held the closed handle of the Blob key; a failed open
  // replaces it with null.
  EXPECT_EQ(key, nullptr);
}

// No registry file is written in this test. A named key is then not found, but the root can be
// opened and lists no subkeys.
TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS) << "the root itself";
  DWORD n = 64;
  WCHAR name[64];
  // The root is empty also because SetUp pointed the device sources at absent folders; devices
  // found there would add keys of their own.
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, WritesGoToTheFileAndReadBack) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Creates the missing levels of the path in one call and reports through the disposition whether
  // the key is new.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmar\\Run", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // The text mixes backslashes, quotes and a character outside ASCII, each of which needs its own
  // treatment when the file is written.
  std::u16string text = u"C:\\Program \"Files\"\\Velmar.exe \u4e2d";
  ASSERT_EQ(RegSetValueExW(key, u"Velmar", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  std::u16string twoLines = u"line one\nline two";
  ASSERT_EQ(RegSetValueExW(key, u"Lines", 0, REG_SZ, reinterpret_cast<const BYTE*>(twoLines.c_str()),
                           static_cast<DWORD>((twoLines.size() + 1) * 2)),
            ERROR_SUCCESS);
  DWORD seven = 7;
  ASSERT_EQ(RegSetValueExW(key, u"Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_SUCCESS);
  RegCloseKey(key);

  // The file is read directly here, so the check covers the stored form and not just what the
  // calls give back.
  std::string file = velmar::test::ReadFile(FilePath());
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Velmar\\Run]"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Seven\"=dword:00000007"), std::string::npos) << file;
  // In the file, backslashes and quotes are escaped with a backslash, and U+4E2D is stored as
  // UTF-8.
  EXPECT_NE(file.find("\"Velmar\"=\"C:\\\\Program \\\"Files\\\"\\\\Velmar.exe \xE4\xB8\xAD\""), std::string::npos)
      << file;
  EXPECT_NE(file.find("\"Lines\"=hex(1):"), std::string::npos) << "a line break cannot stand in a quoted text";

  // The same path in lower case finds the existing key. It is opened for reading, which the
  // refusals further down depend on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\velmar\\run", 0, nullptr, 0, KEY_READ, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(Text(key, u"VELMAR"), text);
  EXPECT_EQ(Text(key, u"Lines"), twoLines);
  // Values in file order.
  WCHAR name[16];
  DWORD n = 16, type = 0;
  std::vector<std::u16string> names;
  // The call overwrites n with the length of the name it returns, so the comma expression sets it
  // back to the full 16 units before each call. Otherwise a short name would leave too little room
  // for the next one.
  for (DWORD i = 0; (n = 16, RegEnumValueW(key, i, name, &n, nullptr, &type, nullptr, nullptr)) == ERROR_SUCCESS; ++i)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Velmar", u"Lines", u"Seven"}));
  n = 3;
  // "Velmar" needs 6 units and a terminator, so a buffer of 3 is refused.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Opened for reading only.
  EXPECT_EQ(RegSetValueExW(key, u"Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_ACCESS_DENIED);
  // The rights belong to the handle: the same value can be deleted below, once the key is opened
  // with KEY_ALL_ACCESS.
  EXPECT_EQ(RegDeleteValueW(key, u"Seven"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmar\\Run", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"seven"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"seven"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  // A key with subkeys can't be deleted, so a tree has to be taken down from its leaves, as the
  // next call does.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Velmar"), ERROR_ACCESS_DENIED) << "it has a subkey";
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Velmar\\Run"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmar\\Run", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  n = 16;
  // Deleting "Run" leaves its parent in place, so "Velmar" is still listed although it has no
  // subkeys left.
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Velmar");
  // For a name, the returned length counts characters without the terminator, unlike the byte
  // sizes of values.
  EXPECT_EQ(n, 6u);
  RegCloseKey(key);
}

// Four threads each store ten values under a key of their own, all in the same registry file. A
// thread that saved an outdated copy would drop another's values, and the counts at the end would
// show it.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        HKEY key = nullptr;
        std::u16string sub = u"Software\\W" + velmar::WFromAscii(std::to_string(t));
        // The key is opened and closed for every value, so the threads keep mixing opens, writes
        // and closes. ASSERT inside the lambda ends that thread's function, not the whole test.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD v = static_cast<DWORD>(i);
        std::u16string name = velmar::WFromAscii(std::to_string(i));
        EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
        RegCloseKey(key);
      }
    });
  for (auto& w : writers) w.join();
  for (int t = 0; t < 4; ++t) {
    HKEY key = nullptr;
    std::u16string sub = u"Software\\W" + velmar::WFromAscii(std::to_string(t));
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD n = 0;
    WCHAR name[8];
    // The length is set back to 8 after each step, since the call replaces it with the length of
    // the name found.
    for (DWORD len = 8; RegEnumValueW(key, n, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; len = 8) ++n;
    EXPECT_EQ(n, 10u);
    RegCloseKey(key);
  }
}

// A device tree as the kernel lays it out for one CDC ACM phone port and one
// port of a USB serial driver, and a by-id link whose tty has gone.
TEST_F(RegistryTest, SerialPortsOfTheMachineShowAsDeviceKeys) {
  // The first device is a phone with an ACM interface, the second a modem whose driver places its
  // tty directly below the interface.
  fs::path sys = dir_.path() / "sys", dev = dir_.path() / "dev", byId = dir_.path() / "by-id", tty = dir_.path() / "class-tty";
  fs::path phone = sys / "usb1" / "1-2", acmIf = phone / "1-2:1.2";
  fs::path modem = sys / "usb1" / "1-3", optIf = modem / "1-3:1.0";
  for (const fs::path& p : {acmIf / "tty" / "ttyACM0", optIf / "ttyUSB0", sys / "drivers" / "cdc_acm",
                            sys / "drivers" / "option", dev, byId, tty})
    fs::create_directories(p);
  // Writes one attribute file with a line end after the value, so the scan has to strip it.
  auto put = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text << "\n"; };
  put(phone / "idVendor", "1782");
  put(phone / "idProduct", "4d00");
  // The serial number contains a backslash, which would read as one more level in a registry path.
  put(phone / "serial", "AB\\12");
  put(phone / "product", "Phone Diag");
  put(acmIf / "bInterfaceNumber", "02");
  // The driver's name is taken from this link's target, so the link has to end in the driver's
  // folder.
  fs::create_directory_symlink(sys / "drivers" / "cdc_acm", acmIf / "driver");
  put(modem / "idVendor", "19d2");
  put(modem / "idProduct", "0016");
  put(optIf / "bInterfaceNumber", "00");
  fs::create_directory_symlink(sys / "drivers" / "option", optIf / "driver");
  for (const char* t : {"ttyACM0", "ttyUSB0", "ttyACM9"}) put(dev / t, "");
  fs::create_directories(tty / "ttyACM0");
  fs::create_directory_symlink(acmIf, tty / "ttyACM0" / "device");
  fs::create_directories(tty / "ttyUSB0");
  // For this port the "device" link leads to the ttyUSB0 folder, one level below the interface,
  // while the ACM port's link leads to the interface itself. The scan has to find the interface
  // from either.
  fs::create_directory_symlink(optIf / "ttyUSB0", tty / "ttyUSB0" / "device");
  fs::create_symlink(dev / "ttyACM0", byId / "usb-Maker_Phone_Diag_AB12-if02");
  fs::create_symlink(dev / "ttyUSB0", byId / "usb-Modem-if00-port0");
  // ttyACM9 has a device file and a by-id link but no entry under class-tty, so the scan leaves it
  // out and finds two ports.
  fs::create_symlink(dev / "ttyACM9", byId / "usb-Gone-if00");

  auto ports = velmar::registry::ScanSerialPorts(byId.string(), tty.string());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].portName, "/dev/ttyACM0");
  EXPECT_EQ(ports[0].driver, "cdc_acm");
  // The ids are written in upper case, 4d00 as 4D00, the interface number becomes "MI_02", and the
  // backslash in the serial number turns into "_".
  EXPECT_EQ(ports[0].instancePath, "USB\\VID_1782&PID_4D00&MI_02\\AB_12") << "no \"\\\" from the device";
  EXPECT_EQ(ports[0].friendlyName, "Phone Diag (ttyACM0)");
  // The ids run from the specific to the general: first with the interface, then for the device as
  // a whole.
  EXPECT_EQ(ports[0].hardwareIds, (std::vector<std::string>{"USB\\VID_1782&PID_4D00&MI_02", "USB\\VID_1782&PID_4D00"}));
  EXPECT_EQ(ports[1].portName, "/dev/ttyUSB0");
  EXPECT_EQ(ports[1].driver, "option");
  EXPECT_EQ(ports[1].instancePath, "USB\\VID_19D2&PID_0016&MI_00\\1-3") << "no serial number: the USB port";
  // The modem has no product text, so the name of its by-id link is used instead.
  EXPECT_EQ(ports[1].friendlyName, "usb-Modem-if00-port0 (ttyUSB0)");

  // Through the registry calls, as a driver-service list and device keys; a
  // key the file names takes the file's values.
  velmar::registry::SetSerialPortSource(byId.string(), tty.string());
  // The file names the "option" service with a count of 0, while the scan finds one port for that
  // driver, so the two sources disagree on purpose.
  WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\option\\Enum]\n\"Count\"=dword:0\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\cdc_acm\\Enum", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD count = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, reinterpret_cast<LPBYTE>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(count, 1u);
  std::u16string instance = Text(key, u"0");
  EXPECT_EQ(instance, u"USB\\VID_1782&PID_4D00&MI_02\\AB_12");
  RegCloseKey(key);
  // The instance path read from the service's list is used as it stands to build the device key's
  // path, so both parts must spell it alike.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SYSTEM\\CurrentControlSet\\Enum\\" + instance + u"\\Device Parameters").c_str(),
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(Text(key, u"PortName"), u"/dev/ttyACM0");
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\option\\Enum", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, reinterpret_cast<LPBYTE>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(count, 0u);
  // The file's key replaces the scanned one as a whole: the count is the file's 0, and the scanned
  // entry "0" isn't mixed in.
  EXPECT_EQ(Text(key, u"0"), u"<rc 2>");
  RegCloseKey(key);
  EXPECT_EQ(velmar::test::ReadFile(FilePath()).find("cdc_acm"), std::string::npos) << "the machine's ports are never written";
}

// A phone's installer disk as the kernel lays it out: the USB storage
// driver's interface link, the USB device with its ids, and the disk below
// the interface's SCSI host.
TEST_F(RegistryTest, UsbStorageDevicesShowUnderTheStorageDriver) {
  const fs::path sys = dir_.path() / "sys", drivers = sys / "bus" / "drivers";
  const fs::path phone = sys / "usb1" / "1-4", iface = phone / "1-4:1.0";
  // The disk's name, sdc, is the folder below "block", several levels under the interface; the
  // scan turns it into /dev/sdc.
  fs::create_directories(iface / "host3" / "target3:0:0" / "3:0:0:0" / "block" / "sdc");
  fs::create_directories(drivers / "usb-storage");
  fs::create_directories(drivers / "cdc_acm");
  std::ofstream(phone / "idVendor") << "1782\n";
  std::ofstream(phone / "idProduct") << "4d01\n";
  std::ofstream(phone / "serial") << "VS1\n";
  fs::create_directory_symlink(iface, drivers / "usb-storage" / "1-4:1.0");
  fs::create_directory_symlink(drivers / "usb-storage", drivers / "usb-storage" / "module");  // not an interface

  const auto disks = velmar::registry::ScanUsbStorage(drivers.string());
  ASSERT_EQ(disks.size(), 1u);
  // This path has no "MI_" part; the test tree gives the interface no number.
  EXPECT_EQ(disks[0].instancePath, "USB\\VID_1782&PID_4D01\\VS1");
  EXPECT_EQ(disks[0].blockDevices, std::vector<std::string>{"/dev/sdc"});

  velmar::registry::SetUsbDriverSource(drivers.string());
  HKEY key = nullptr;
  // The driver's folder is called usb-storage, but its service key goes by the name USBSTOR.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\USBSTOR\\Enum", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(Text(key, u"0"), u"USB\\VID_1782&PID_4D01\\VS1");
  RegCloseKey(key);
  // Every driver of the machine has its service key, with a device or not.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\cdc_acm", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The disk goes: the list goes with it.
  fs::remove(drivers / "usb-storage" / "1-4:1.0");
  // The source isn't set again before this open, so the devices are looked up afresh rather than
  // kept from the first scan.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\USBSTOR\\Enum", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

// The change notification: a subkey another process writes into the file,
// a device of the machine that comes, and the key's closing each signal the
// event once.
TEST_F(RegistryTest, ChangeNotificationsSignalTheirEvent) {
  WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Svc]\n\"Start\"=dword:3\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Svc", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The event resets itself after a successful wait, so each later wait needs a new signal and
  // can't pass on an old one.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Just the asynchronous form with an event is accepted: a missing event and a synchronous
  // request are both refused.
  EXPECT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, TRUE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, event, FALSE), ERROR_INVALID_PARAMETER);

  // Another process replaces the file (as every writer does: a new file
  // renamed over the old one) with a subkey and its values.
  ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE), ERROR_SUCCESS);
  // The key's own value stays the same and the change is a new subkey, so the signal depends on
  // the watch covering the tree below the key.
  const std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Svc]\n\"Start\"=dword:3\n\n"
                           "[HKEY_LOCAL_MACHINE\\SYSTEM\\Svc\\Enum]\n\"Count\"=dword:1\n";
  velmar::test::WriteFile(dir_.File("new.reg"), text);
  std::string output;
  // A separate process moves the finished file over the old one, so the change doesn't pass
  // through this process's own registry calls.
  ASSERT_EQ(velmar::test::RunProgram({"mv", dir_.File("new.reg"), FilePath()}, output), 0);
  EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);

  // A storage device of the machine comes: seen at the next look.
  const fs::path drivers = dir_.path() / "drivers", usb = dir_.path() / "1-1", iface = usb / "1-1:1.0";
  // The driver's folder exists before any device does, which is enough for the USBSTOR key to
  // open; it has no device list yet.
  fs::create_directories(drivers / "usb-storage");
  fs::create_directories(iface);
  std::ofstream(usb / "idVendor") << "1782\n";
  std::ofstream(usb / "idProduct") << "4d01\n";
  velmar::registry::SetUsbDriverSource(drivers.string());
  HKEY services = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\USBSTOR", 0, KEY_READ, &services),
            ERROR_SUCCESS);
  // The watch set on the first key has already fired, so this is a new registration, on another
  // key, with the same event.
  ASSERT_EQ(RegNotifyChangeKeyValue(services, TRUE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE), ERROR_SUCCESS);
  // The link is added after the registration, so it counts as a change and not as part of the
  // starting state.
  fs::create_directory_symlink(iface, drivers / "usb-storage" / "1-1:1.0");
  EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);

  // Closing a key ends its watch and signals it.
  ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE), ERROR_SUCCESS);
  RegCloseKey(key);
  // Nothing has changed in the registry since this last registration, so the signal comes from
  // closing the key.
  EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
  RegCloseKey(services);
  // The event is closed after both keys, because closing a watched key may still signal it.
  CloseHandle(event);
}
