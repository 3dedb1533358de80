#pragma once
// The ids of the commands the device layer sends to a phone and of the
// notices a phone sends on its own, one table for the device services and
// the simulated phone. The record header they travel in (kinds, destination,
// classes), the notice the command channel makes itself when a link breaks,
// and the AT command ids the channel turns into AT text stay with the
// channel (platform/jobrunner/BkRecords.h). The payload of each command is
// laid out in MessageWire.h, RecordWire.h, FileWire.h and DiagWire.h beside
// this file; docs/phone-protocol.md describes them in prose.
#include <cstdint>

// Diagnostic commands (kind 2, class 9; the item read class 8).
constexpr uint16_t BK_CMD_MODEL_QUERY = 0x4103;
constexpr uint16_t BK_CMD_NV_ITEM_READ = 38;
// The phone-side server's device id (4 zero bytes; reply: u32 status, 0 read
// or 2 none, then the id's first line, zero-terminated): the start checks
// that the server it reached belongs to the phone it chose.
constexpr uint16_t BK_CMD_DEVICE_ID_QUERY = 0x4101;
constexpr uint32_t BK_DEVICE_ID_NONE = 2;
// The phone's clock (4 zero bytes; reply: u32 status, 0 read, then its local
// date and time as six u16): the link's start measures how far the phone's
// clock stands from the PC's, the distance between the two stamps of one
// message sent from the PC. A phone that does not answer it leaves the
// distance unknown.
constexpr uint16_t BK_CMD_CLOCK_QUERY = 0x4102;
// The phone's modem-settings block, read and written by the dial-up side.
constexpr uint16_t BK_CMD_MODEM_SETTINGS_READ = 0x1369;
constexpr uint16_t BK_CMD_MODEM_SETTINGS_WRITE = 0x136A;

// The phone's file system, driven by the file service (kind 2, class 9).
constexpr uint16_t BK_CMD_FILE_OPEN = 0x1302;
constexpr uint16_t BK_CMD_FILE_CLOSE = 0x1303;
constexpr uint16_t BK_CMD_FILE_READ = 0x1304;
constexpr uint16_t BK_CMD_FILE_WRITE = 0x1305;
constexpr uint16_t BK_CMD_FILE_DELETE = 0x1308;
constexpr uint16_t BK_CMD_DIR_OPEN = 0x130B;
constexpr uint16_t BK_CMD_DIR_READ = 0x130C;
constexpr uint16_t BK_CMD_DIR_CLOSE = 0x130D;
constexpr uint16_t BK_CMD_FILE_INFO = 0x130F;
constexpr uint16_t BK_CMD_FILE_SYSTEM_INFO = 0x1313;
constexpr uint16_t BK_CMD_LOGIC_DIR = 0x1365;

// The message service (kind 4, class 1).
constexpr uint16_t BK_CMD_MSG_BOX_LIST = 0x0E20;
constexpr uint16_t BK_CMD_MSG_LIST = 0x0E21;
constexpr uint16_t BK_CMD_MSG_READ = 0x0E23;
constexpr uint16_t BK_CMD_MSG_WRITE = 0x0E24;
constexpr uint16_t BK_CMD_MSG_STATUS = 0x0E25;
constexpr uint16_t BK_CMD_MSG_DELETE = 0x0E26;
constexpr uint16_t BK_CMD_MSG_DELETE_BOX = 0x0E27;

// Notices from the phone (reply id, token zero; kind 2, class 9).
constexpr uint16_t BK_NOTICE_NEW_MESSAGE = 0x0E28;
constexpr uint16_t BK_NOTICE_INCOMING_CALL = 0x4108;

namespace recwire {

// The record stores (kind 2, class 9).
constexpr uint16_t kCmdCapacity = 0x2A01;
constexpr uint16_t kCmdList = 0x2A02;
constexpr uint16_t kCmdRead = 0x2A03;
constexpr uint16_t kCmdWrite = 0x2A04;
constexpr uint16_t kCmdDelete = 0x2A05;
constexpr uint16_t kCmdFieldSizes = 0x2A06;

}  // namespace recwire
