#pragma once
// Result codes and small enumerations shared by every library of the device
// layer. They cross library boundaries as plain 32-bit integers and are
// written into caller-owned records, so the numbers are the interface.
#include <cstddef>
#include <cstdint>

#include "platform/core/types.h"

enum _MEC_ERROR : int32_t {
  MEC_ERROR_SUCCESS = 0,
  MEC_ERROR_MISSING_ARGUMENT = 1,
  MEC_ERROR_NOTHING_OBTAINED = 2,
  MEC_ERROR_BUSY = 3,
  MEC_ERROR_REFUSED_WHILE_CONNECTED = 4,
  MEC_ERROR_NOT_SUPPORTED = 5,
  MEC_ERROR_FAILURE = 6,
  MEC_ERROR_COMM_FAILURE = 7,
  MEC_ERROR_DEVICE_NOT_SUPPORTED = 8,
  MEC_ERROR_NOT_STARTED = 9,
  MEC_ERROR_DEVICE_LIST_UNREADABLE = 11,
  MEC_ERROR_DATABASE = 12,
  MEC_ERROR_NO_MORE_RECORDS = 13,
  MEC_ERROR_REGISTRY_MISSING = 14,
  MEC_ERROR_ITEM_READ_REFUSED = 16,
  MEC_ERROR_NO_PORT_NAME = 17,
  MEC_ERROR_ADB_REFUSED = 18,
  MEC_ERROR_RECORD_TOO_SMALL = 22,
  // A send's last request went out to the phone and its answer never came
  // (the link ended, or the time-out passed): whether the phone sent the
  // message is not known.
  MEC_ERROR_SEND_NOT_KNOWN = 23,
  MEC_ERROR_NO_RECIPIENT = 256,
  MEC_ERROR_FILE_OPEN = 772,
  MEC_ERROR_NO_LOGIC_DIRECTORY = 775,
  MEC_ERROR_NO_LISTING = 779,
  MEC_ERROR_WRONG_PASSWORD = 1024,
  MEC_ERROR_PHONE_STATUS_BASE = 4096,
  MEC_ERROR_FS_STATUS_BASE = 12288,
};

// Status n reported by the phone (4096 + n); file-system or modem-settings
// error n (12288 + n).
constexpr int32_t MecPhoneStatus(uint32_t n) { return static_cast<int32_t>(MEC_ERROR_PHONE_STATUS_BASE + n); }
constexpr int32_t MecFileSystemError(uint32_t n) { return static_cast<int32_t>(MEC_ERROR_FS_STATUS_BASE + n); }
// The message service's own phone-side codes.
constexpr int32_t MEC_ERROR_ATTACHMENT_OPEN = MecPhoneStatus(13);  // 4109
constexpr int32_t MEC_ERROR_SEND_FAILED = MecPhoneStatus(14);      // 4110

enum _MEC_LOCATION : int32_t {
  MEC_LOCATION_SIM = 0,
  MEC_LOCATION_PHONE = 1,
  MEC_LOCATION_PC = 2,
  MEC_LOCATION_SIM2 = 4,
};
constexpr bool MecIsValidLocation(int32_t v) { return v == 0 || v == 1 || v == 2 || v == 4; }

enum _MEC_MODULE : int32_t {
  MEC_MODULE_USERS = 0,
  MEC_MODULE_MESSAGES = 1,
  MEC_MODULE_CONTACTS = 2,
  MEC_MODULE_CALENDAR = 3,
  MEC_MODULE_DIALUP = 4,
  MEC_MODULE_CALLLOG = 5,
  MEC_MODULE_BOOKMARKS = 6,
  MEC_MODULE_EMAIL = 7,
  MEC_MODULE_COUNT = 8,
};

enum _MEC_ME_STATE : int32_t {
  MEC_ME_STATE_NOT_STARTED = 0,
  MEC_ME_STATE_CONNECTED = 1,
  MEC_ME_STATE_DISCONNECTED = 2,
};

enum _MEC_STATE_REASON : int32_t {
  MEC_STATE_REASON_PHONE_CLOSED = 1,
};

enum _MEC_CONNECT_TYPE : int32_t {
  MEC_CONNECT_USB = 1,
  MEC_CONNECT_BLUETOOTH = 3,
};

// The main program passes 0; no other value is used.
using _MEC_LANGUAGE = int32_t;

struct _MEC_DATE_TIME {
  uint16_t uYear;
  uint16_t uMonth;
  uint16_t uDay;
  uint16_t uHour;
  uint16_t uMinute;
  uint16_t uSecond;
  uint16_t uMillisecond;  // always written 0
  uint16_t uPadding;
  int32_t nMinutesFromUTC;  // written 0, carried through message backups
};
static_assert(sizeof(_MEC_DATE_TIME) == 20);
static_assert(offsetof(_MEC_DATE_TIME, nMinutesFromUTC) == 16);

// The begin or end of a load or transfer, for the store it concerns.
typedef void (*MEC_LOAD_EVENT_CALLBACK)(_MEC_LOCATION location);
