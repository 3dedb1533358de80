// Messages and message folders (the message database, module 1: tables SMS
// and SMSBox). Several processes write this database; the operations that
// take "CONNDB_UNIQUE" hold it for their own statements only, and answer
// MEC_ERROR_DATABASE (counts -1) without running anything when it cannot be
// had. The others
// rely on the engine's busy time-out, so a writer in another process makes
// them wait rather than fail.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

using namespace localstore;

namespace {

// UTF-8 buffer sizes, terminator included; texts are cut at a character
// boundary to fit. The content has no such buffer: the record carries it on
// the heap, so a long message read whole from the phone is stored whole.
constexpr size_t kTitleBytes = 256;
constexpr size_t kSenderBytes = 650;
constexpr size_t kReceiverBytes = 1000;
constexpr size_t kCentreBytes = 650;
constexpr size_t kFolderNameBytes = 1024;

// Column positions of "select * from SMS".
enum SmsColumn {
  kColIndex = 1,
  kColSender = 2,
  kColReceiver = 3,
  kColSendTime = 5,
  kColContent = 8,
  kColStatus = 9,
  kColCentre = 10,
  kColLocation = 11,
  kColIsConcat = 12,
  kColConcatSum = 14,
  kColBoxId = 16,
  kColTitle = 17,
  kColType = 18,
};

// A fixed wide field of a caller's record as UTF-8: the field need not be
// terminated.
template <size_t N>
std::string FieldUtf8(const WCHAR (&field)[N], size_t bufferBytes) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  std::u16string text(field, n);
  return WideToUtf8(text.c_str(), bufferBytes);
}

// Replaces a record's text buffer by the column's text on the C heap that
// the device libraries share; the size field gets the UTF-8 length.
void ReadTextBuffer(const char* utf8, WCHAR*& buffer, uint32_t& size) {
  std::free(buffer);
  buffer = nullptr;
  size = 0;
  size_t n = std::strlen(utf8);
  if (n == 0) return;
  auto* text = static_cast<WCHAR*>(std::calloc(n + 1, sizeof(WCHAR)));
  if (!text) return;
  TextMapperMultiByteToWide(utf8, text, n + 1);
  buffer = text;
  size = static_cast<uint32_t>(n);
}

void ReadMessage(_MEC_MSG_MESSAGE* m) {
  Row row;
  m->uIndex = row.UInt(kColIndex);
  m->eStatus = row.Int(kColStatus);
  m->eLocation = row.Int(kColLocation);
  m->uIsConcat = row.UInt(kColIsConcat);
  m->uConcatSum = row.UInt(kColConcatSum);
  m->uBoxID = row.UInt(kColBoxId);
  m->eType = row.Int(kColType);
  Utf8ToWide(row.Text(kColSender), m->szFromNumber, std::size(m->szFromNumber));
  Utf8ToWide(row.Text(kColReceiver), m->szToNumber, std::size(m->szToNumber));
  Utf8ToWide(row.Text(kColCentre), m->szScaNumber, std::size(m->szScaNumber));
  ParseDateTimeText(row.Text(kColSendTime), m->time);
  ReadTextBuffer(row.Text(kColTitle), m->pTitle, m->uSizeofMsgTitle);
  ReadTextBuffer(row.Text(kColContent), m->pMsgData, m->uSizeofMsgData);
}

void ReadBox(_MEC_MSG_BOX* box) {
  Row row;
  box->uReserved = 0;
  box->uBoxID = row.UInt(0);
  Utf8ToWide(row.Text(1), box->szName, std::size(box->szName));
  box->eLocation = row.Int(2);
  box->uSupportMsgType = static_cast<uint8_t>(row.Int(3));
  box->uSupportMsgStatus = static_cast<uint8_t>(row.Int(4));
  box->eBoxType = row.Int(5);
  box->nRootBoxID = row.Int(6);
}

// The texts of a message that its insert and update write. The content is
// not bounded by any buffer: it is bound whole.
struct MessageTexts {
  std::string sender, receiver, time, content, centre, title;

  explicit MessageTexts(const _MEC_MSG_MESSAGE& m)
      : sender(FieldUtf8(m.szFromNumber, kSenderBytes)),
        receiver(FieldUtf8(m.szToNumber, kReceiverBytes)),
        time(DateTimeText(m.time)),
        content(m.pMsgData ? velmar::Utf16ToUtf8(m.pMsgData) : std::string()),
        centre(FieldUtf8(m.szScaNumber, kCentreBytes)),
        title(m.pTitle ? WideToUtf8(m.pTitle, kTitleBytes) : std::string()) {}
};

// A kept stamp as the time it stands for, when it is one a clock shows: a
// day of the calendar from 1970 (the sends stamp none before) and a time of
// that day, written as the fourteen digits the writer writes. Anything else
// (a damaged file, another writer) is no stamp: read field by field, letters
// gave 0-0-0, nines a 99th month, and the copy was taken for one whose twin
// on the phone carries that very stamp, which none does.
std::optional<_MEC_DATE_TIME> ClockTimeOf(const std::string& text) {
  if (text.size() != 14 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  _MEC_DATE_TIME t{};
  ParseDateTimeText(text.c_str(), t);
  const std::chrono::year_month_day day{std::chrono::year{t.uYear}, std::chrono::month{t.uMonth},
                                        std::chrono::day{t.uDay}};
  // A leap second's 60 as the sends take it.
  if (t.uYear < 1970 || !day.ok() || t.uHour > 23 || t.uMinute > 59 || t.uSecond > 60) return std::nullopt;
  return t;
}

bool TimeIsZero(const _MEC_DATE_TIME& t) {
  return t.uYear == 0 && t.uMonth == 0 && t.uDay == 0 && t.uHour == 0 && t.uMinute == 0 && t.uSecond == 0;
}

}  // namespace

int CBI_DBOP::GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                              _MEC_LOCATION location, _MEC_MSG_NUM countKind) {
  if (!m_hSMSDB) return -1;
  SqlStatement sql(countKind != MEC_MSG_NUM_MESSAGES ? "select sum(ConcatTotalMount) from SMS where Location = ? "
                                                     : "select count(*) from SMS where Location = ? ",
                   {location});
  if (boxType != MEC_MSG_BOX_ALL) sql.Add("and BoxId = ? ", {static_cast<int>(boxId)});
  if (type != MEC_MSG_TYPE_ALL) sql.Add("and Type = ? ", {type});
  if (status != MEC_MSG_STATUS_ALL) sql.Add("and Status = ? ", {status});
  if (location == MEC_LOCATION_PC) sql.Add(PcUserClause(location)).Add(";");
  ConnMutexLock lock(*this);
  if (!lock.Held()) return -1;
  return QueryCount(m_hSMSDB, sql);
}

_MEC_ERROR CBI_DBOP::GetFirstMessage(_MEC_MSG_MESSAGE* message) {
  if (!m_hSMSDB || !message) return MEC_ERROR_MISSING_ARGUMENT;
  SqlStatement sql = message->eLocation == MEC_LOCATION_PC
                         ? SqlStatement("select * from SMS where Location = ? and (UserName = ? or UserName = '');",
                                        {message->eLocation, CurrentUser()})
                         : SqlStatement("select * from SMS where Location = ? ", {message->eLocation});
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryFirst(m_hSMSDB, sql);
  if (rc == MEC_ERROR_SUCCESS) ReadMessage(message);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextMessage(_MEC_MSG_MESSAGE* message) {
  if (!m_hSMSDB || !message) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) ReadMessage(message);
  return rc;
}

_MEC_ERROR CBI_DBOP::DeleteMessage(_MEC_MSG_TYPE type, UINT index, _MEC_LOCATION location) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  return ExecSql(m_hSMSDB, {"delete from SMS where Type = ? and Smsindex = ? and Location = ?;",
                            {type, static_cast<int>(index), location}}) == 0
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_DBOP::DeleteAllMessages(_MEC_LOCATION location, _MEC_MSG_TYPE type) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  SqlStatement sql("delete from SMS where Location = ? ", {location});
  if (type != MEC_MSG_TYPE_ALL) sql.Add("and Type = ? ", {type});
  if (location == MEC_LOCATION_PC) sql.Add(PcUserClause(location)).Add(";");
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  return ExecSql(m_hSMSDB, sql) == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_DBOP::DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  SqlStatement sql("delete from SMS where BoxId = ? and Location = ?", {static_cast<int>(boxId), location});
  if (type != MEC_MSG_TYPE_ALL) sql.Add("  and Type = ?", {type});
  if (location == MEC_LOCATION_PC) sql.Add(" ").Add(PcUserClause(location)).Add(";");
  return ExecSql(m_hSMSDB, sql) == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_DBOP::SetMessageStatus(_MEC_MSG_TYPE type, UINT boxId, UINT index, int readFlag,
                                      _MEC_LOCATION location) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  int status = readFlag != 0 ? MEC_MSG_RECEIVED_READ : MEC_MSG_RECEIVED_UNREAD;
  return ExecSql(m_hSMSDB, {"update SMS set Status=?  where Type =  ? and BoxId = ? and Smsindex = ? and Location = ?;",
                            {status, type, static_cast<int>(boxId), static_cast<int>(index), location}}) == 0
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_DBOP::SaveMessage(_MEC_MSG_MESSAGE* message) { return SaveSentMessage(message, nullptr); }

_MEC_ERROR CBI_DBOP::SaveSentMessage(_MEC_MSG_MESSAGE* message, const _MEC_DATE_TIME* phoneTime) {
  if (!m_hSMSDB || !message) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  // The next PC number is taken under the mutex, so two processes saving at
  // once never get the same one. Other locations keep the phone's index.
  if (message->eLocation == MEC_LOCATION_PC) {
    UINT next = 0;
    if (NextNumber(m_hSMSDB, {"select max(Smsindex) from SMS where Location = ?;", {message->eLocation}}, next) !=
        MEC_ERROR_SUCCESS)
      return MEC_ERROR_DATABASE;
    message->uIndex = next;
  }
  if (TimeIsZero(message->time)) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    message->time.uYear = now.wYear;
    message->time.uMonth = now.wMonth;
    message->time.uDay = now.wDay;
    message->time.uHour = now.wHour;
    message->time.uMinute = now.wMinute;
    message->time.uSecond = now.wSecond;
  }
  MessageTexts t(*message);
  SqlStatement sql("insert into SMS(\t\t\t\t\t Smsindex,Sender,Receiver,SendTime,Content,Status,SMSCenter,Location,"
                   "\t\t\t\t\t IsConcat,ConcatTotalMount,BoxId,Type,Title,UserName) \t\t\t\t\t "
                   "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                   {static_cast<int>(message->uIndex), t.sender, t.receiver, t.time, t.content, message->eStatus,
                    t.centre, message->eLocation, static_cast<int>(message->uIsConcat),
                    static_cast<int>(message->uConcatSum), static_cast<int>(message->uBoxID), message->eType, t.title,
                    CurrentUser()});
  if (ExecSql(m_hSMSDB, sql) != 0) return MEC_ERROR_DATABASE;
  // The message is stored whatever becomes of its phone's stamp: without
  // one it is told from its phone copy as the messages stored before are.
  if (phoneTime && message->eLocation == MEC_LOCATION_PC)
    ExecSql(m_hSMSDB, {"update SMS set PhoneTime = ? where Location = ? and Smsindex = ? and Type = ?;",
                       {DateTimeText(*phoneTime), message->eLocation, static_cast<int>(message->uIndex),
                        message->eType}});
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::GetMessagePhoneTime(_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index,
                                         _MEC_DATE_TIME* phoneTime) {
  if (!m_hSMSDB || !phoneTime) return MEC_ERROR_MISSING_ARGUMENT;
  // A statement of its own: a walk of the messages may be under way. An SMS
  // and an MMS may share an index: each keeps its own stamp.
  std::string text;
  SqlStatement sql(
      "select PhoneTime from SMS where Location = ? and Type = ? and Smsindex = ? and PhoneTime is not null ",
      {location, type, static_cast<int>(index)});
  sql.Add(PcUserClause(location)).Add(";");
  if (QueryEach(m_hSMSDB, sql, [&](const Row& row) { text = row.Text(0); }) != 0) return MEC_ERROR_DATABASE;
  const std::optional<_MEC_DATE_TIME> stamp = ClockTimeOf(text);
  if (!stamp) return MEC_ERROR_NO_MORE_RECORDS;
  *phoneTime = *stamp;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::MarkLoadBegin(_MEC_LOCATION location, long long& mark) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  // The table numbers a new row one above its highest: a number is taken
  // again only after the highest row went, and the mark stays the highest
  // of those the load began with.
  if (ExecSql(m_hSMSDB, {"insert into SMS(Smsindex, Location, Type) values(?, ?, ?);",
                         {0, StagedMessages(location), 0}}) != 0)
    return MEC_ERROR_DATABASE;
  long long row = 0;
  if (!QueryValue(m_hSMSDB, "select last_insert_rowid();", row) || row <= 0) return MEC_ERROR_DATABASE;
  mark = row;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::PutStagedMessages(_MEC_LOCATION location, long long mark) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  const int staged = StagedMessages(location);
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  StoreTransaction transaction(*this, m_hSMSDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  long long marks = 0;
  if (!QueryValue(m_hSMSDB, {"select count(*) from SMS where rowid = ? and Location = ?;", {mark, staged}}, marks) ||
      marks != 1)
    return MEC_ERROR_DATABASE;
  if (ExecSql(m_hSMSDB, {"delete from SMS where rowid = ?;", {mark}}) != 0 ||
      ExecSql(m_hSMSDB, {"delete from SMS where Location = ? and rowid < ?;", {location, mark}}) != 0 ||
      ExecSql(m_hSMSDB, {"delete from SMS where Location = ? and exists (select 1 from SMS s where s.Location = ? "
                         "and s.Type = SMS.Type and s.Smsindex = SMS.Smsindex);",
                         {location, staged}}) != 0 ||
      ExecSql(m_hSMSDB, {"update SMS set Location = ? where Location = ?;", {location, staged}}) != 0)
    return MEC_ERROR_DATABASE;
  return transaction.Commit() ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

std::u16string CBI_DBOP::LoadLockName(_MEC_LOCATION location) {
  // The file's path goes in as a number: a name stays short whatever the
  // path, and the same in every process that opens the file by it.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : DBPath(MEC_MODULE_MESSAGES)) hash = (hash ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "VelmarMessageLoad-%d-%016llx", static_cast<int>(location),
                static_cast<unsigned long long>(hash));
  return velmar::Utf8ToUtf16(name);
}

_MEC_ERROR CBI_DBOP::SetMessage(_MEC_MSG_MESSAGE* message) {
  if (!m_hSMSDB || !message) return MEC_ERROR_MISSING_ARGUMENT;
  MessageTexts t(*message);
  SqlStatement sql("UPDATE SMS SET Sender = ?, Receiver = ?, SendTime = ?, Content = ?, \t\t\t\t     "
                   "Status = ?, SMSCenter = ?, IsConcat = ?, ConcatTotalMount = ?, \t\t\t\t     "
                   "BoxId = ?, Type = ?, Title = ?, UserName = ? \t\t\t\t     "
                   "WHERE  Smsindex = ?  AND Location = ? AND Type = ?;",
                   {t.sender, t.receiver, t.time, t.content, message->eStatus, t.centre,
                    static_cast<int>(message->uIsConcat), static_cast<int>(message->uConcatSum),
                    static_cast<int>(message->uBoxID), message->eType, t.title, CurrentUser(),
                    static_cast<int>(message->uIndex), message->eLocation, message->eType});
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  return ExecSql(m_hSMSDB, sql) == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

_MEC_ERROR CBI_DBOP::GetFirstMessageBox(_MEC_MSG_BOX* box) {
  if (!m_hSMSDB || !box) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryFirst(m_hSMSDB, {"select * from SMSBox where Location = ?;", {box->eLocation}});
  if (rc == MEC_ERROR_SUCCESS) ReadBox(box);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextMessageBox(_MEC_MSG_BOX* box) {
  if (!m_hSMSDB || !box) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) ReadBox(box);
  return rc;
}

_MEC_ERROR CBI_DBOP::SaveMessageBox(_MEC_MSG_BOX* box) {
  if (!m_hSMSDB || !box) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  if (box->eLocation == MEC_LOCATION_PC) {
    UINT next = 0;
    if (NextNumber(m_hSMSDB, {"select max(BoxId) from SMSBox where Location = ?;", {box->eLocation}}, next) !=
        MEC_ERROR_SUCCESS)
      return MEC_ERROR_DATABASE;
    box->uBoxID = next;
  }
  return ExecSql(m_hSMSDB,
                 {"insert into SMSBox(BoxId,Name,Location,SupportMsgType,\t\t\t\t SupportMsgStatus,BoxType,RootBoxId) "
                  "values(?,?,?,?,?,?,?);",
                  {static_cast<int>(box->uBoxID), FieldUtf8(box->szName, kFolderNameBytes), box->eLocation,
                   box->uSupportMsgType, box->uSupportMsgStatus, box->eBoxType, box->nRootBoxID}}) == 0
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_DATABASE;
}

_MEC_ERROR CBI_DBOP::KeepMessageBox(const _MEC_MSG_BOX& box) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  return ExecSql(m_hSMSDB,
                 {"insert into SMSBox(BoxId,Name,Location,SupportMsgType,SupportMsgStatus,BoxType,RootBoxId) "
                  "select ?,?,?,?,?,?,? where not exists (select 1 from SMSBox where BoxId = ? and Location = ?);",
                  {static_cast<int>(box.uBoxID), FieldUtf8(box.szName, kFolderNameBytes), box.eLocation,
                   box.uSupportMsgType, box.uSupportMsgStatus, box.eBoxType, box.nRootBoxID,
                   static_cast<int>(box.uBoxID), box.eLocation}}) == 0
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_DATABASE;
}

// The folder's messages stay.
_MEC_ERROR CBI_DBOP::DeleteMessageBox(UINT boxId, _MEC_LOCATION location) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  SqlStatement sql("delete from SMSBox where BoxId = ? and Location = ?;", {static_cast<int>(boxId), location});
  return ExecSql(m_hSMSDB, sql) == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_DBOP::DeleteAllMessageBox(_MEC_LOCATION location) {
  if (!m_hSMSDB) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  return ExecSql(m_hSMSDB, {"delete from SMSBox where Location = ?;", {location}}) == 0 ? MEC_ERROR_SUCCESS
                                                                                       : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_DBOP::SetMessageBox(_MEC_MSG_BOX* box) {
  if (!m_hSMSDB || !box) return MEC_ERROR_MISSING_ARGUMENT;
  SqlStatement sql("UPDATE SMSBox SET Name = ?, SupportMsgType = ?, \t\t\t\t SupportMsgStatus = ?, BoxType = ?, "
                   "RootBoxId = ? \t\t\t\t WHERE BoxId = ? AND Location = ?;",
                   {FieldUtf8(box->szName, kFolderNameBytes), box->uSupportMsgType, box->uSupportMsgStatus,
                    box->eBoxType, box->nRootBoxID, static_cast<int>(box->uBoxID), box->eLocation});
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  return ExecSql(m_hSMSDB, sql) == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}
