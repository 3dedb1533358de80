#pragma once
// The registry: keys with values and subkeys under the predefined roots, kept
// in one text file of the program folder, "Data\Registry.reg", in the
// registry editor's export format:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\usbser\Enum]
//   "Count"=dword:00000001
//   "0"="USB\\VID_1782&PID_4D00&MI_02\\6&2a1f&0&0002"
//   @="the key's default value"
//   "Raw"=hex:01,02,03
//   "Typed"=hex(7):41,00,00,00,00,00     (any type as its bytes)
//
// Names of keys and values match without regard to case and keep the case
// they were written with. REG_SZ data is UTF-16LE with its terminator, as the
// calls below hand it out. A line that cannot be read is skipped.
//
// Beside the file, the serial ports of the machine are read afresh at every
// call (USB serial devices found under /dev/serial/by-id, described by
// /sys/class/tty), as the device keys a USB serial driver makes:
//
//   HKLM\SYSTEM\CurrentControlSet\Enum\<instance>          FriendlyName, Service, HardwareID
//   HKLM\SYSTEM\CurrentControlSet\Enum\<instance>\Device Parameters   PortName ("/dev/ttyACM0")
//   HKLM\SYSTEM\CurrentControlSet\Services\<driver>\Enum   Count, "0".."n-1" (instance paths)
//
// where <instance> is "USB\VID_xxxx&PID_xxxx&MI_nn\<serial number or USB
// port>" and <driver> the kernel driver of the interface (cdc_acm, option,
// qcserial...). A key the file names as well takes its values from the file.
// These keys are never written to the file. The machine's USB drivers
// (/sys/bus/usb/drivers) show as their service keys, and the USB storage
// driver's devices as the storage driver's list:
//
//   HKLM\SYSTEM\CurrentControlSet\Services\<usb driver>
//   HKLM\SYSTEM\CurrentControlSet\Services\USBSTOR\Enum   Count, "0".."n-1"
//                                                   ("USB\VID_xxxx&PID_xxxx\<serial>")
//
// RegNotifyChangeKeyValue watches the file with inotify and looks at the
// machine's devices again every second (sysfs sends no file events).
//
// Writers of all processes are serialised on the file; each write replaces it
// whole (a temporary file renamed over it).
#include <string>
#include <vector>

#include "platform/core/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018
#endif

// Results are ERROR_* codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key
// or value), ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (the handle was not
// opened for this, or a key with subkeys was to be deleted), ERROR_MORE_DATA
// (the buffer is too small; its size is set to what is needed),
// ERROR_NO_MORE_ITEMS, ERROR_INVALID_PARAMETER, ERROR_CANTWRITE (the file
// could not be written).
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     void* security, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key that has no subkeys.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// nameSize: characters of `name` on the way in; characters written (without
// the terminator) on the way out.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWrite);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);

#define REG_NOTIFY_CHANGE_NAME 0x1
#define REG_NOTIFY_CHANGE_ATTRIBUTES 0x2
#define REG_NOTIFY_CHANGE_LAST_SET 0x4
#define REG_NOTIFY_CHANGE_SECURITY 0x8
// Signals `event` once, at the first change of the key (with `watchSubtree`
// of its subkeys too) after this call: subkeys made or deleted
// (REG_NOTIFY_CHANGE_NAME), values set or deleted (REG_NOTIFY_CHANGE_LAST_SET);
// the key's own deletion counts as a change. Closing the key signals the
// event as well and ends the watch. Only the asynchronous form (an event and
// `asynchronous` true) is offered: ERROR_INVALID_PARAMETER otherwise.
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous);

namespace velmar::registry {

// The registry file of this program folder.
std::string FilePath();

// One USB serial port of the machine, as the registry shows it.
struct SerialPort {
  std::string portName;      // "/dev/ttyACM0"
  std::string driver;        // kernel driver of the USB interface
  std::string instancePath;  // "USB\VID_1782&PID_4D00&MI_02\0123456789ABCDEF"
  std::string friendlyName;  // "<product> (ttyACM0)"
  std::vector<std::string> hardwareIds;
};
// The ports linked from `byIdDir` (/dev/serial/by-id), described by the
// device folders under `sysClassTty` (/sys/class/tty), in the order of their
// tty names.
std::vector<SerialPort> ScanSerialPorts(const std::string& byIdDir, const std::string& sysClassTty);
// Where the calls above look for the machine's ports (the system's folders
// unless set): for tests, and for machines whose device folders lie elsewhere.
void SetSerialPortSource(const std::string& byIdDir, const std::string& sysClassTty);

// One device the USB storage driver serves.
struct UsbStorageDevice {
  std::string instancePath;  // "USB\VID_1209&PID_0003\<serial or USB port>"
  std::string vid, pid;      // four hexadecimal digits, upper case
  std::vector<std::string> blockDevices;  // "/dev/sdb", its disks
};
// The devices whose interfaces `usbDrivers` ("/sys/bus/usb/drivers") lists
// under "usb-storage", in the order of their interface names.
std::vector<UsbStorageDevice> ScanUsbStorage(const std::string& usbDrivers);
// The same from where the registry looks (the system's folder unless set).
std::vector<UsbStorageDevice> UsbStorageDevices();
// Where the registry looks for the machine's USB drivers: for tests.
void SetUsbDriverSource(const std::string& usbDrivers);

}  // namespace velmar::registry
