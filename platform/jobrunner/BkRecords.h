#pragma once
// The command record every device service sends to the phone and the reply or
// notice record it gets back. Both cross into the command channel (JobRunner)
// and, field by field, onto the wire, so their sizes and offsets are fixed.
//
// Bytes 16-23 hold one 64-bit correlation token that the transport sets and
// the phone echoes, so a reply can be matched to a waiting sender without ever
// passing a buffer address between threads; the 8 bytes keep the records' sizes.
#include <cstddef>
#include <cstdint>

#include "platform/core/types.h"

// Command kinds (first field of both records).
constexpr uint32_t BK_KIND_AT = 1;       // AT command to the phone's modem port
constexpr uint32_t BK_KIND_DIAG = 2;     // diagnostic command
constexpr uint32_t BK_KIND_ADB = 3;      // adb request
constexpr uint32_t BK_KIND_MESSAGE = 4;  // message-service command

// Byte 4 of every command.
constexpr uint8_t BK_DEST_PHONE = 5;
// Byte 5: 9 for ordinary commands, 8 for the non-volatile item read, 1 for
// the message-service commands (kind 4).
constexpr uint8_t BK_CLASS_COMMAND = 9;
constexpr uint8_t BK_CLASS_NV_ITEM = 8;
constexpr uint8_t BK_CLASS_MESSAGE = 1;

// The notice the command channel delivers itself when a link breaks, with 1
// in byte 8 (a phone's own notice of a closed link carries 0 there): nothing
// more can come. The ids of the commands and of the phone's other notices
// are the device layer's (device/protocol/Commands.h).
constexpr uint16_t BK_NOTICE_LINK_CLOSED = 0x4106;
constexpr uint8_t BK_INFO_LINK_LOST = 1;

// AT commands (kind 1): the ids of docs/phone-protocol.md, which the
// channel itself turns into AT text.
constexpr uint16_t BK_AT_ATTENTION = 1;      // AT
constexpr uint16_t BK_AT_IMSI = 276;         // AT+CIMI
constexpr uint16_t BK_AT_SIM_READY = 769;    // AT+CPIN
constexpr uint16_t BK_AT_PDP_CONTEXT = 771;  // AT+CGDCONT
constexpr uint16_t BK_AT_QOS_3G = 773;       // AT+CGEQREQ
constexpr uint16_t BK_AT_NETWORK_REG = 1303; // AT+CREG

// AT command forms (the argument byte of a kind-1 command).
constexpr uint8_t BK_AT_FORM_ACTION = 1;  // AT+X
constexpr uint8_t BK_AT_FORM_SET = 2;     // AT+X=...
constexpr uint8_t BK_AT_FORM_QUERY = 3;   // AT+X?

constexpr size_t BK_CMD_DATA_MAX = 20960;
constexpr size_t BK_RES_DATA_MAX = 51200;
constexpr size_t BK_HEADER_SIZE = 16;

// Command-set version of a diagnostic-port phone.
enum CMD_Version : int32_t {
  CMD_VERSION_0 = 0,
  CMD_VERSION_1 = 1,
  CMD_VERSION_2 = 2,
};

struct _BK_CMD_T {
  uint32_t uKind;         // BK_KIND_*
  uint8_t byDest;         // 5
  uint8_t byClass;        // 9, 8 for the item read, or what the service gives
  uint16_t uCmdId;        // diagnostic or AT command id, or adb sub-command
  uint8_t byArg;          // command-specific (AT form, adb property number)
  uint8_t byReserved[3];
  uint16_t uDataLen;      // payload bytes
  uint8_t byReserved2[2];
  uint64_t uToken;        // set by the transport; senders leave it zero
  uint8_t byData[BK_CMD_DATA_MAX];
};
static_assert(sizeof(_BK_CMD_T) == 20984);
static_assert(offsetof(_BK_CMD_T, uCmdId) == 6);
static_assert(offsetof(_BK_CMD_T, byArg) == 8);
static_assert(offsetof(_BK_CMD_T, uDataLen) == 12);
static_assert(offsetof(_BK_CMD_T, uToken) == 16);
static_assert(offsetof(_BK_CMD_T, byData) == 24);

struct _BK_RES_T {
  uint32_t uKind;
  uint8_t byDest;
  uint8_t byClass;
  uint16_t uCmdId;        // the answered command's id, or a notice id
  uint8_t byInfo;         // reply-specific
  uint8_t byResult;       // success flag: 1 the phone carried the request out
  uint8_t byReserved[2];
  uint16_t uDataLen;      // payload bytes
  uint8_t byReserved2[2];
  uint64_t uToken;        // the answered command's token; zero in a notice
  uint8_t byData[BK_RES_DATA_MAX];
};
static_assert(sizeof(_BK_RES_T) == 51224);
static_assert(offsetof(_BK_RES_T, byResult) == 9);
static_assert(offsetof(_BK_RES_T, uDataLen) == 12);
static_assert(offsetof(_BK_RES_T, uToken) == 16);
static_assert(offsetof(_BK_RES_T, byData) == 24);

// Where the phone-side server listens, handed through the transport to the
// command channel's socket start.
struct _SOCKET_PARA {
  char szHost[64];            // numeric IPv4 address or host name; empty: "127.0.0.1"
  uint16_t uPort;             // 0: the start forwards a free port the system picks; a direct link 14913
  uint16_t uReserved;
  uint32_t uConnectTimeoutMs; // per attempt; 0: 3000
};
static_assert(sizeof(_SOCKET_PARA) == 72);

constexpr uint16_t BK_PHONE_SERVER_PORT = 14913;
