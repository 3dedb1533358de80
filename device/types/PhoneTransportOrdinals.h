// The transport library's exports as an importer binds them by ordinal:
// the ordinals and the signatures that need nothing beyond the device
// types. Windows bind these without reaching into the library itself.
#pragma once

#include "device/types/MecTypes.h"
#include "platform/core/types.h"

// Ordinals of the library's exports (13 is unassigned).
enum PhoneTransportOrdinal : unsigned {
  // Each value is written out because an importer looks a function up by this number alone: a
  // wrong number can bind a different export, and the cast to a PFN_ type hides the mismatch from
  // the compiler.
  PT_ORDINAL_SEARCH_DEVICE = 1,
  PT_ORDINAL_POST_CMD = 2,
  PT_ORDINAL_SEND_CMD = 3,
  PT_ORDINAL_SEND_CMD_EX = 4,
  PT_ORDINAL_SEARCH_ADB_DEVICE = 5,
  PT_ORDINAL_DEV_INFO_FROM_PORT = 6,
  PT_ORDINAL_PORT_NAME_FROM_REGISTRY = 7,
  PT_ORDINAL_OPEN_COM_PORT = 8,
  PT_ORDINAL_CLOSE_COM_PORT = 9,
  PT_ORDINAL_OPEN_REG_KEY_COUNT = 10,
  PT_ORDINAL_QUERY_REG_INDEX_VALUE = 11,
  PT_ORDINAL_SET_DEVICE_FOUND = 12,
  // The explicit 14 keeps the gap; counting on from 12 would give 13, which no export has.
  PT_ORDINAL_SET_DIAG_CMD_VERSION = 14,
  PT_ORDINAL_CONVERT_FIELD_TEXT = 15,
  PT_ORDINAL_CONVERT_TEXT_BY_TYPE = 16,
  PT_ORDINAL_SET_ME_STATE_CHANGED = 17,
  PT_ORDINAL_SET_NEW_MESSAGE = 18,
  PT_ORDINAL_SET_NEW_PHONE = 19,
  PT_ORDINAL_SET_FIELD_SIZES = 20,
  PT_ORDINAL_SET_ADB_DEVICE = 21,          // SetGlableDevice
  PT_ORDINAL_START_PCSUITE_SERVER = 22,
  PT_ORDINAL_STOP_PCSUITE_SERVER = 23,
  // Install and uninstall have identical signatures, so swapping 24 and 25 would still compile and
  // run.
  PT_ORDINAL_ADB_INSTALL = 24,
  PT_ORDINAL_ADB_UNINSTALL = 25,
  PT_ORDINAL_ADB_QUERY_RECORDS = 26,
  PT_ORDINAL_ADB_PULL_FILE = 27,
  PT_ORDINAL_ADB_READ_PROPERTY = 28,
  PT_ORDINAL_START_SOCKET_LINK = 29,
  PT_ORDINAL_GET_PHONE_APP_LIST = 30,
  // Ordinals 31 and 32 share the type PFN_SetUsimStatus; the ordinal bound is what selects the
  // card, as no argument does.
  PT_ORDINAL_SET_USIM1_STATUS = 31,
  PT_ORDINAL_SET_USIM2_STATUS = 32,
  PT_ORDINAL_REFRESH_USIM_STATUS = 33,
  PT_ORDINAL_GET_PHONE_UPDATE_INFO = 34,
  // Answers a plain int, not a _MEC_ERROR, so its result must not be tested against
  // MEC_ERROR_SUCCESS; the setter at 36 does answer a _MEC_ERROR.
  PT_ORDINAL_GET_PHONE_CUR_MODEM = 35,
  PT_ORDINAL_SET_PHONE_CUR_MODEM = 36,     // SetPhoneCurMmodem
  // Takes 8-bit text, unlike the install and pull calls, which take wide text.
  PT_ORDINAL_ADB_ENABLE_USB_STORAGE = 37,
};

using PFN_SetGlableDevice = void (*)(const char*);
using PFN_StopPcSuiteServer = _MEC_ERROR (*)();
using PFN_AdbInstallServer = _MEC_ERROR (*)(const WCHAR*);
using PFN_AdbUnInstallServer = _MEC_ERROR (*)(const WCHAR*);
using PFN_AdbQueryRecords = _MEC_ERROR (*)(const WCHAR*, char*, int);
using PFN_AdbPullFile = _MEC_ERROR (*)(const WCHAR*, const WCHAR*);
using PFN_AdbReadProperty = _MEC_ERROR (*)(int, WCHAR*);
using PFN_SetUsimStatus = void (*)(const WCHAR*);
using PFN_RefreshUsimStatus = _MEC_ERROR (*)();
using PFN_GetPhoneUpdateInfo = _MEC_ERROR (*)();
using PFN_GetPhoneCurModem = int (*)();
using PFN_SetPhoneCurMmodem = _MEC_ERROR (*)(int);
using PFN_AdbEnableUsbStorage = _MEC_ERROR (*)(const char*);
