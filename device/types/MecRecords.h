#pragma once
// Records and enumerations of the PC store's tables. They cross the device
// facade as caller-allocated, caller-zeroed structures. Records without
// pointers keep their exact sizes and offsets; the message record holds two
// text pointers, so its size is this build's sizeof.
#include <cstddef>
#include <cstdint>

#include "device/types/MecTypes.h"

// ---- local users and device links

enum _MEC_USER_TYPE : int32_t {
  MEC_USER_TYPE_ANY = 0,  // in queries only
  MEC_USER_TYPE_SUPER = 1,
  MEC_USER_TYPE_COMMON = 2,
  MEC_USER_TYPE_GUEST = 3,  // the main program's own guest record
};

struct _MEC_USER_INFO {
  char userName[32];
  char password[64];
  int32_t type;  // _MEC_USER_TYPE
};
static_assert(sizeof(_MEC_USER_INFO) == 100);

struct _MEC_IMEI_INFO {
  char IMEI[32];
  char userName[32];
  char deviceName[64];
};
static_assert(sizeof(_MEC_IMEI_INFO) == 128);

// ---- messages and message folders

enum _MEC_MSG_TYPE : int32_t {
  MEC_MSG_TYPE_ALL = 0,
  MEC_MSG_SMS = 1,
  MEC_MSG_MMS = 2,
  MEC_MSG_PUSH = 4,
  MEC_MSG_VCARD = 5,
  MEC_MSG_VCALENDAR = 6,
};

enum _MEC_MSG_STATUS : int32_t {
  MEC_MSG_STATUS_ALL = 0,
  MEC_MSG_RECEIVED_READ = 1,
  MEC_MSG_RECEIVED_UNREAD = 2,
  MEC_MSG_SENT = 3,
  MEC_MSG_UNSENT = 4,
  MEC_MSG_DRAFT = 5,
  MEC_MSG_PRESET = 6,
};

// Any other value is a named folder of the phone; in counts 6 means every folder.
enum _MEC_MSG_BOX_TYPE : int32_t {
  MEC_MSG_BOX_INBOX = 1,
  MEC_MSG_BOX_OUTBOX = 2,
  MEC_MSG_BOX_DRAFTS = 3,
  MEC_MSG_BOX_SENT = 4,
  MEC_MSG_BOX_ALL = 6,
};

// 0 counts messages, any other value counts segments.
enum _MEC_MSG_NUM : int32_t {
  MEC_MSG_NUM_MESSAGES = 0,
  MEC_MSG_NUM_SEGMENTS = 1,
};

struct _MEC_MSG_MESSAGE {
  uint32_t uSize;
  uint32_t uIndex;  // column Smsindex
  uint32_t uBoxID;  // column BoxId
  int32_t eType;    // _MEC_MSG_TYPE
  int32_t eStatus;  // _MEC_MSG_STATUS
  WCHAR szFromNumber[650];
  WCHAR szToNumber[1000];
  WCHAR szScaNumber[650];
  WCHAR* pTitle;  // C heap; a read frees what the record held
  uint32_t uSizeofMsgTitle;
  _MEC_DATE_TIME time;
  int32_t eLocation;  // _MEC_LOCATION
  uint32_t uIsConcat;
  uint32_t uConcatSum;
  WCHAR* pMsgData;  // C heap; text, or the MMS file path handed to send
  uint32_t uSizeofMsgData;
  uint32_t uMmsOffset;
  int32_t eSendKind;  // 1 first SIM, 2 second SIM, 0 by location
};
static_assert(offsetof(_MEC_MSG_MESSAGE, szFromNumber) == 20);
static_assert(offsetof(_MEC_MSG_MESSAGE, szToNumber) == 1320);
static_assert(offsetof(_MEC_MSG_MESSAGE, szScaNumber) == 3320);

struct _MEC_MSG_BOX {
  uint32_t uReserved;  // 0 when a row is read
  uint32_t uBoxID;
  WCHAR szName[1024];
  uint8_t uSupportMsgType;    // bit set of message types
  uint8_t uSupportMsgStatus;  // bit set of statuses
  uint8_t uPadding[2];
  int32_t eLocation;  // _MEC_LOCATION
  int32_t eBoxType;   // _MEC_MSG_BOX_TYPE
  int32_t nRootBoxID;  // parent folder, -1 at the top level
};
static_assert(sizeof(_MEC_MSG_BOX) == 2072);
static_assert(offsetof(_MEC_MSG_BOX, uSupportMsgType) == 2056);
static_assert(offsetof(_MEC_MSG_BOX, eLocation) == 2060);

// ---- calendar

struct _MEC_CALENDAR {
  uint32_t CalendarIndex;
  int32_t nSaveMode;  // 0 insert, 1 update the row of CalendarIndex
  int32_t Location;   // _MEC_LOCATION
  WCHAR Subject[1001];
  WCHAR Local[1001];
  WCHAR Description[1001];
  uint16_t uPadding1;
  int32_t StartDate;  // year * 10000 + month * 100 + day
  int32_t EndDate;
  uint16_t StartTime;  // hour * 100 + minute
  uint16_t EndTime;
  int32_t AllDay;
  int32_t AlarmType1;
  int32_t AlarmType2;
  int32_t AlarmType3;
  int32_t AlarmType4;
  int32_t AlarmType5;
  uint16_t AlarmNum;
  uint16_t uPadding2;
  int32_t RepeatType;  // 0 none .. 6 yearly
  int32_t nReserved;
  int32_t nEntryKind;  // 0 appointment, 1 event, 2 anniversary; not stored
};
static_assert(sizeof(_MEC_CALENDAR) == 6072);
static_assert(offsetof(_MEC_CALENDAR, Local) == 2014);
static_assert(offsetof(_MEC_CALENDAR, StartDate) == 6020);
static_assert(offsetof(_MEC_CALENDAR, AlarmNum) == 6056);
static_assert(offsetof(_MEC_CALENDAR, nEntryKind) == 6068);

// ---- contacts and groups (the contact entry itself belongs to the card formats)

struct TC_PBK_ENTRY;

struct _MEC_GROUP {
  uint32_t uSize;
  uint32_t uGroupId;
  char szGroupName[1024];
  int32_t eLocation;  // _MEC_LOCATION
};
static_assert(sizeof(_MEC_GROUP) == 1036);

// What a SIM card's phone book holds, filled by a contact load of that card.
struct _MEC_SIM_TYPE {
  int32_t eLocation;   // the card it describes: 0 or 4
  int32_t bHasEmail;   // non-zero: the card keeps an e-mail address ("EMAIL;CELL")
};
static_assert(sizeof(_MEC_SIM_TYPE) == 8);

// ---- dial-up connection records

struct _MEC_CALL_ENTRY {
  uint32_t uSize;
  uint32_t indexID;
  WCHAR RecordName[34];
  uint32_t DurationActive;
  uint32_t TXBytes;
  uint32_t RXBytes;
  _MEC_DATE_TIME RecordTime;
  char WeekRange[128];
  int32_t eLocation;  // _MEC_LOCATION
};
static_assert(sizeof(_MEC_CALL_ENTRY) == 240);
static_assert(offsetof(_MEC_CALL_ENTRY, DurationActive) == 76);
static_assert(offsetof(_MEC_CALL_ENTRY, RecordTime) == 88);
static_assert(offsetof(_MEC_CALL_ENTRY, WeekRange) == 108);
static_assert(offsetof(_MEC_CALL_ENTRY, eLocation) == 236);

struct _MEC_CONNECT_TOTAL {
  uint32_t uRecordCount;
  uint32_t DurationActive;
  uint32_t TXBytes;
  uint32_t RXBytes;
  _MEC_DATE_TIME FromTime;
  _MEC_DATE_TIME ToTime;
  uint8_t bAll;  // not 0: every record of the location
  uint8_t uPadding[3];
};
static_assert(sizeof(_MEC_CONNECT_TOTAL) == 60);
static_assert(offsetof(_MEC_CONNECT_TOTAL, bAll) == 56);

// ---- bookmarks and call log

struct _MEC_BOOKMARK_RECORD {
  uint32_t uSize;
  int32_t eLocation;  // _MEC_LOCATION
  uint32_t bmIndex;
  WCHAR Title[301];
  WCHAR Url[301];
  uint32_t AccessTimes;
  _MEC_DATE_TIME LastTime;
  _MEC_DATE_TIME CreateTime;
  int32_t BookMark;
  WCHAR Notes[501];
  uint16_t uPadding;
};
static_assert(sizeof(_MEC_BOOKMARK_RECORD) == 2268);
static_assert(offsetof(_MEC_BOOKMARK_RECORD, Url) == 614);
static_assert(offsetof(_MEC_BOOKMARK_RECORD, AccessTimes) == 1216);
static_assert(offsetof(_MEC_BOOKMARK_RECORD, Notes) == 1264);

enum _MEC_CALLLOG_TYPE : int32_t {
  MEC_CALLLOG_ALL = 0,  // a filter value only
  MEC_CALLLOG_INCOMING = 1,
  MEC_CALLLOG_OUTGOING = 2,
  MEC_CALLLOG_MISSED_INCOMING = 3,
  MEC_CALLLOG_MISSED_OUTGOING = 4,
};

struct _MEC_CALLLOG_RECORD {
  uint32_t uSize;
  int32_t eLocation;  // _MEC_LOCATION
  uint32_t clIndex;
  WCHAR Number[121];
  uint16_t uPadding1;
  _MEC_DATE_TIME DataTime;
  int32_t Type;  // _MEC_CALLLOG_TYPE
  uint32_t Duration;
  WCHAR Name[129];
  uint16_t uPadding2;
};
static_assert(sizeof(_MEC_CALLLOG_RECORD) == 544);
static_assert(offsetof(_MEC_CALLLOG_RECORD, DataTime) == 256);
static_assert(offsetof(_MEC_CALLLOG_RECORD, Name) == 284);

// ---- e-mail

struct _MEC_EMAIL_ACCOUNT {
  uint32_t uSize;
  int32_t eLocation;  // _MEC_LOCATION
  int32_t _id;
  int32_t isDefault;
  WCHAR displayName[240];
  WCHAR emailAddress[520];
  int32_t nMailBoxIds[10];  // ends at the first 0
};
static_assert(sizeof(_MEC_EMAIL_ACCOUNT) == 1576);
static_assert(offsetof(_MEC_EMAIL_ACCOUNT, emailAddress) == 496);
static_assert(offsetof(_MEC_EMAIL_ACCOUNT, nMailBoxIds) == 1536);

struct _MEC_EMAIL_RECORD {
  uint32_t uSize;
  int32_t eLocation;  // _MEC_LOCATION
  int32_t accountKey;
  int32_t mailboxKey;
  int32_t boxType;
  int32_t _id;
  int32_t priority;
  int32_t flagRead;
  int32_t vMailsize;
  WCHAR vMailPath[260];
};
static_assert(sizeof(_MEC_EMAIL_RECORD) == 556);
