#pragma once
// CBI_DBOP: the PC store. One object per user of the store; it opens the
// database it needs with OpenDB, runs table operations and closes it with
// CloseDB. Constructing an object makes sure all eight database files exist.
//
// The eight files lie where "App.Config.ini" [APP_SECTION] names them
// (".\Database\user.db" and so on, inside the program folder), keyed with the
// raw key of the store's key file (see LocalStoreKey.h). Every open creates
// the tables that are missing.
//
// Lists are walked with GetFirst/GetNext pairs over a result table that
// belongs to the calling thread. Statements on the message database are
// serialised between processes by the named mutex "CONNDB_UNIQUE".
#include <functional>
#include <string>
#include <vector>

#include "device/store/localstore/StoreStatement.h"
#include "device/types/MecTypes.h"
#include "device/types/MecRecords.h"
#include "platform/core/cstring.h"
#include "platform/recordengine/RecordEngine.h"

namespace localstore {
struct StoreAccess;
class Row;
}

// A contact field's stored text is cut to this many bytes; every other value
// goes in whole or cut to its record field (statements carry their values
// bound, so no statement buffer limits them).
constexpr size_t kMaxStoredFieldBytes = 64 * 1024;

class CBI_DBOP {
 public:
  CBI_DBOP();
  CBI_DBOP(const CBI_DBOP&) = delete;
  CBI_DBOP& operator=(const CBI_DBOP&) = delete;

  // MEC_ERROR_SUCCESS; MEC_ERROR_MISSING_ARGUMENT (no file name configured);
  // MEC_ERROR_DATABASE (cannot open, or a wrong key); MEC_ERROR_NO_MORE_RECORDS
  // (module outside 0-7).
  _MEC_ERROR OpenDB(_MEC_MODULE module);
  void CloseDB(_MEC_MODULE module);
  // Restore from / back up to `fileName` (absolute, or taken inside the
  // program folder). The backup is a keyed database file. The results of
  // OpenDB.
  _MEC_ERROR LoadDB(_MEC_MODULE module, const char* fileName);
  _MEC_ERROR BackUpDB(_MEC_MODULE module, const char* fileName);

  // The current local user of this process; rows of location 2 belong to it.
  static void SetName(CStringA name);
  static CStringA GetName();

  // 14-digit "%04d%02d%02d%02d%02d%02d" of a time stamp into `out` (15 bytes).
  void DateTimeToStr(const _MEC_DATE_TIME* time, char* out);

  // The index after the greatest dial-up record index of a location, over
  // the rows of every user (0 for none); -1 when not open or on an error.
  int GetNextDialRecordIndex(_MEC_LOCATION location);

  // The dial-up record list and its day, week and month totals in one pass
  // each: every row to `each` as it is read, in the order and with the
  // fields of the GetFirst/GetNext walks below, without a result table (years
  // of records cost no copy of them). The location is `location`, the rows
  // the current user's. MEC_ERROR_SUCCESS, also for no rows;
  // MEC_ERROR_MISSING_ARGUMENT when not open; MEC_ERROR_DATABASE (`each` may
  // have had rows before the error).
  enum class DialTotals { Day, Week, Month };
  using DialRecordSink = std::function<void(const _MEC_CALL_ENTRY&)>;
  _MEC_ERROR ListDialRecords(_MEC_LOCATION location, const DialRecordSink& each);
  _MEC_ERROR ListDialTotals(DialTotals period, _MEC_LOCATION location, const DialRecordSink& each);
  // Deletes the current user's records of `location` with these indexes in
  // one transaction: all of them or, on a failure, none (MEC_ERROR_DATABASE);
  // MEC_ERROR_MISSING_ARGUMENT when not open.
  _MEC_ERROR DeleteDialRecords(const std::vector<UINT>& indexes, _MEC_LOCATION location);

  // Deletes the e-mails of one mailbox of a location (0: of every mailbox;
  // a mirror that a load of the phone's e-mails replaces): MEC_ERROR_SUCCESS;
  // MEC_ERROR_MISSING_ARGUMENT when the e-mail database is not open;
  // MEC_ERROR_DATABASE.
  _MEC_ERROR DeleteAllEMails(_MEC_LOCATION location, int mailboxKey = 0);

  // ---- several writes as one transaction
  //
  // BeginWrites takes the write lock of an open database (the message
  // database's after "CONNDB_UNIQUE", which it holds until the end) and makes
  // the writes of this object on it, until CommitWrites or RollbackWrites,
  // one transaction: one commit for all of them, and every other connection
  // sees the database as it was before or with all of them (a mirror emptied
  // and refilled is never seen half). A write that fails inside the group
  // fails the group: it takes no more writes, and its commit keeps nothing.
  // One group per database at a time; begin and end on one thread.
  //
  // MEC_ERROR_SUCCESS; MEC_ERROR_MISSING_ARGUMENT (not open, or outside 0-7);
  // MEC_ERROR_BUSY (a group of this object is open on it already);
  // MEC_ERROR_DATABASE (the lock could not be had).
  _MEC_ERROR BeginWrites(_MEC_MODULE module);
  // MEC_ERROR_SUCCESS once committed; MEC_ERROR_DATABASE when a write of the
  // group or the commit failed (then nothing of the group is kept);
  // MEC_ERROR_MISSING_ARGUMENT without an open group.
  _MEC_ERROR CommitWrites(_MEC_MODULE module);
  // Nothing of the group is kept.
  void RollbackWrites(_MEC_MODULE module);

  // ---- the virtual operations, in slot order

 protected:
  virtual _MEC_ERROR OpenUserDB(const char* path);
  virtual _MEC_ERROR OpenSMSDB(const char* path);
  virtual _MEC_ERROR OpenPBDB(const char* path);
  virtual _MEC_ERROR OpenCalDB(const char* path);
  virtual _MEC_ERROR OpenNetDB(const char* path);
  virtual _MEC_ERROR OpenBMDB(const char* path);
  virtual _MEC_ERROR OpenCLDB(const char* path);
  virtual _MEC_ERROR OpenEMAILDB(const char* path);

  virtual void CloseUserDB();
  virtual void CloseSMSDB();
  virtual void ClosePBDB();
  virtual void CloseCalDB();
  virtual void CloseNetDB();
  virtual void CloseBMDB();
  virtual void CloseCLDB();
  virtual void CloseEMAILDB();

  // direction 1 backs the database up into `fileName`, 0 restores from it.
  virtual _MEC_ERROR LoadOrBackUpUserDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpSMSDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpPBDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpCalDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpNetDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpBMDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpCLDB(const char* fileName, int direction);
  virtual _MEC_ERROR LoadOrBackUpEMAILDB(const char* fileName, int direction);

 public:
  // Deletes the location's rows of every table but users, devices and dial-up
  // records; always 1 (a count of tables, not a result code).
  virtual int ClearData(_MEC_LOCATION location);

  // users and device links (dbop_users.cpp)
  virtual _MEC_ERROR AddUserInfo(_MEC_USER_INFO* user);
  virtual _MEC_ERROR DelUserInfo(const char* userName);
  virtual int GetUserCount(_MEC_USER_TYPE type);
  virtual _MEC_ERROR GetFristUser(_MEC_USER_TYPE type, _MEC_USER_INFO* user);
  virtual _MEC_ERROR GetNextUser(_MEC_USER_INFO* user);
  virtual _MEC_ERROR CheckUserPassword(const char* password);
  virtual _MEC_ERROR CheckUserPassword(const char* userName, const char* password, UINT* type);
  virtual _MEC_ERROR ChangePassword(const char* userName, const char* oldPassword, const char* newPassword,
                                    _MEC_USER_TYPE type);
  virtual int CheckUserIsExist(const char* userName);
  virtual _MEC_ERROR AddDeviceInfo(_MEC_IMEI_INFO* device);
  virtual _MEC_ERROR DelDeviceInfo(const char* imei);
  virtual int GetDeviceCount(const char* userName);
  virtual _MEC_ERROR GetFirstDevice(const char* userName, _MEC_IMEI_INFO* device);
  virtual _MEC_ERROR GetNextDevice(_MEC_IMEI_INFO* device);
  // `userName` receives at most 31 bytes and a terminator.
  virtual _MEC_ERROR FindUserNameByIMEI(const char* imei, char* userName);

  // messages and message folders (dbop_messages.cpp)
  virtual int GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                              _MEC_LOCATION location, _MEC_MSG_NUM countKind);
  virtual _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR DeleteMessage(_MEC_MSG_TYPE type, UINT index, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location, _MEC_MSG_TYPE type);
  virtual _MEC_ERROR DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type);
  virtual _MEC_ERROR SetMessageStatus(_MEC_MSG_TYPE type, UINT boxId, UINT index, int readFlag,
                                      _MEC_LOCATION location);
  virtual _MEC_ERROR SaveMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SetMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SaveMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR DeleteMessageBox(UINT boxId, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllMessageBox(_MEC_LOCATION location);
  virtual _MEC_ERROR SetMessageBox(_MEC_MSG_BOX* box);
  // As SaveMessage; a PC message the PC sent through the phone also keeps
  // the phone's own stamp of that send (`phoneTime`, by the phone's clock),
  // beside its own time, which it shows and sorts by.
  _MEC_ERROR SaveSentMessage(_MEC_MSG_MESSAGE* message, const _MEC_DATE_TIME* phoneTime);
  // The phone's stamp kept with the message of `type` and `index` at
  // `location`: MEC_ERROR_NO_MORE_RECORDS when it keeps none (stored before
  // stamps were kept, or the phone gave none) or what it keeps is no time a
  // clock shows; MEC_ERROR_DATABASE on an engine error. Runs beside a walk
  // of the messages without ending it.
  _MEC_ERROR GetMessagePhoneTime(_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index, _MEC_DATE_TIME* phoneTime);
  // Adds the folder under its own id (also at the PC) unless the location
  // has a folder of that id already: the standard folders a store shows.
  _MEC_ERROR KeepMessageBox(const _MEC_MSG_BOX& box);
  // A load's new copy of a location's messages is written under the
  // location's staging place, which no reader asks for, and takes the
  // location's place in one step (PutStagedMessages) only once it is whole:
  // a load that breaks off leaves the location's rows as they were.
  static _MEC_LOCATION StagedMessages(_MEC_LOCATION location) {
    return static_cast<_MEC_LOCATION>(kStagedMessages + location);
  }
  // Marks where a load of `location` begins: a row of its staging place
  // (no message: PutStagedMessages takes it away) whose number `mark` is
  // above every row's there now. While the mark stays, every row written
  // later is numbered above it, whatever rows are deleted meanwhile (the
  // table reuses the number of a newest row that was deleted), so the rows
  // below it are those the load began with.
  _MEC_ERROR MarkLoadBegin(_MEC_LOCATION location, long long& mark);
  // The staged rows take `location`'s place: its rows the load began with
  // (numbered below `mark`) go, and so does a later one (written while the
  // load ran: a message the phone reported meanwhile) of the type and index
  // of a staged row; a later one the staged copy does not hold stays. With
  // the mark gone (the staging place emptied meanwhile), which rows the
  // load began with is not known: MEC_ERROR_DATABASE, nothing changed. One
  // transaction, or the group of writes it runs in.
  _MEC_ERROR PutStagedMessages(_MEC_LOCATION location, long long mark);
  // The name of the named mutex (every process of the user) that gives a
  // location's staging place to one load at a time: one per message
  // database file and location.
  std::u16string LoadLockName(_MEC_LOCATION location);
  static constexpr int kStagedMessages = 0x100;

  // calendar (dbop_calendar.cpp)
  virtual _MEC_ERROR GetCalendarCount(_MEC_LOCATION location, int& count);
  virtual _MEC_ERROR GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry);
  virtual _MEC_ERROR GetNextCalendar(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR SaveCalendarToDataBase(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR DeleteCalendar(_MEC_LOCATION location, UINT index);
  virtual _MEC_ERROR DeleteALLCalendar(_MEC_LOCATION location);

  // contacts and groups (dbop_contacts.cpp)
  virtual int GetContactCount(_MEC_LOCATION location);
  virtual _MEC_ERROR GetFirstContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetNextContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR DeleteContact(UINT contactId, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllContact(_MEC_LOCATION location);
  virtual _MEC_ERROR NewContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetContact(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR SetContact(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetGroup(UINT groupId, _MEC_GROUP* group);
  virtual _MEC_ERROR SaveGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR SetGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR DeleteGroup(UINT groupId, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllGroup(_MEC_LOCATION location);
  virtual int GetGroupCount(_MEC_LOCATION location);
  virtual _MEC_ERROR GetFirstGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR GetNextGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName);
  virtual _MEC_ERROR FindContactByName(const char* name, TC_PBK_ENTRY* entry);

  // dial-up connection records (dbop_dialup.cpp)
  virtual int GetDialRecordCount(_MEC_LOCATION location);
  virtual _MEC_ERROR GetFirstDialRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR GetNextDialRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ClearDialRecord(_MEC_LOCATION location);
  virtual _MEC_ERROR DeleteDialRecord(UINT index, _MEC_LOCATION location);
  virtual _MEC_ERROR SaveDialRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ListFirstDayRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ListNextDayRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ListFirstMonthRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ListNextMonthRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ListFirstWeekRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR ListNextWeekRecord(_MEC_CALL_ENTRY* record);
  virtual _MEC_ERROR GetDataConnectRecordsTotal(_MEC_CONNECT_TOTAL* total, _MEC_LOCATION location);

  // bookmarks (dbop_bookmarks_calllog.cpp)
  virtual int GetBookMarkCount(_MEC_LOCATION location);
  virtual _MEC_ERROR GetFirstBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR GetNextBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllBookMark(_MEC_LOCATION location);
  virtual _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD* record);

  // call log (dbop_bookmarks_calllog.cpp)
  virtual int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
  virtual _MEC_ERROR GetFirstCallLog(_MEC_CALLLOG_RECORD* record);
  virtual _MEC_ERROR GetNextCallLog(_MEC_CALLLOG_RECORD* record);
  virtual _MEC_ERROR DeleteCallLog(UINT index, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
  virtual _MEC_ERROR SaveCallLog(_MEC_CALLLOG_RECORD* record);
  virtual int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);

  // e-mail (dbop_email.cpp)
  virtual int GetAccountCount(_MEC_LOCATION location);
  virtual int GetEMailCount(_MEC_LOCATION location, int mailboxKey);
  virtual _MEC_ERROR GetFirstAccount(_MEC_EMAIL_ACCOUNT* account);
  virtual _MEC_ERROR GetNextAccount(_MEC_EMAIL_ACCOUNT* account);
  // Writes at most `capacity` (and at most 10) ids.
  virtual _MEC_ERROR GetMailBoxId(int accountKey, int* mailBoxIds, int capacity);
  virtual _MEC_ERROR GetFirstEMail(_MEC_EMAIL_RECORD* record);
  virtual _MEC_ERROR GetNextEMail(_MEC_EMAIL_RECORD* record);
  virtual _MEC_ERROR DeleteAllAccounts(_MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllMailBox(_MEC_LOCATION location, int accountKey);
  virtual _MEC_ERROR SaveAccountInfo(_MEC_LOCATION location, _MEC_EMAIL_ACCOUNT* account);
  virtual _MEC_ERROR SaveEMailInfo(_MEC_LOCATION location, _MEC_EMAIL_RECORD* record);

  // Closes what the caller left open and frees the last error text. Declared
  // after the operations so their slots keep their places; virtual, so a
  // derived store is destroyed whole through a CBI_DBOP pointer.
  virtual ~CBI_DBOP();

  // Not virtual, so the slots above stay where callers built apart expect
  // them.
  //
  // Sets a password the super user gives (his password the proof) that the
  // user must replace at his next login; ChangePassword clears that mark.
  _MEC_ERROR ResetPassword(const char* userName, const char* superPassword, const char* newPassword);
  // 1 when the user's password was reset and not replaced since, 0 when not,
  // -1 on an error.
  int IsPasswordChangeDue(const char* userName);

 protected:
  // ---- shared plumbing of the table operations

  // The module's handle, null when closed or outside 0-7.
  RecordEngineHandle Handle(_MEC_MODULE module) const;
  // Every operation below runs a statement: one with values is a single
  // statement with its values bound, kept prepared on the connection; one
  // without values runs as text (every statement in it).
  //
  // Runs the statement; the engine's result (0 success). Keeps the error text.
  int ExecSql(RecordEngineHandle db, const localstore::SqlStatement& statement);
  // A new result table of the calling thread: MEC_ERROR_DATABASE on an engine
  // error, MEC_ERROR_NO_MORE_RECORDS without a row, MEC_ERROR_SUCCESS with the
  // first row current.
  _MEC_ERROR QueryFirst(RecordEngineHandle db, const localstore::SqlStatement& statement);
  // The next row of the calling thread's table: MEC_ERROR_NO_MORE_RECORDS
  // after the last row or without a table.
  _MEC_ERROR QueryNext();
  // The last result row's first column through _int_result_callback (0 for
  // NULL or no row); false on an engine error or a closed database.
  bool QueryValue(RecordEngineHandle db, const localstore::SqlStatement& statement, long long& value);
  // Every result row to `each` as it is read, without a result table (the
  // calling thread's stays as it was): 0, or the engine's error.
  int QueryEach(RecordEngineHandle db, const localstore::SqlStatement& statement,
                const std::function<void(const localstore::Row&)>& each);
  // count(*) statements: the count, -1 on failure.
  int QueryCount(RecordEngineHandle db, const localstore::SqlStatement& statement);
  // The next number of a location: the maximum from the statement plus 1, or
  // 1. MEC_ERROR_DATABASE on an engine error.
  _MEC_ERROR NextNumber(RecordEngineHandle db, const localstore::SqlStatement& statement, UINT& number);
  // Takes "CONNDB_UNIQUE" (created on first use, kept for the process): 1
  // held, 0 when the mutex could not be had. Release with ReleaseConnMutex.
  int CreateConnMutex();
  void ReleaseConnMutex();

  RecordEngineHandle m_hUserDB = nullptr;
  RecordEngineHandle m_hSMSDB = nullptr;
  RecordEngineHandle m_hPBDB = nullptr;
  RecordEngineHandle m_hCalDB = nullptr;
  RecordEngineHandle m_hNetDB = nullptr;
  RecordEngineHandle m_hBMDB = nullptr;
  RecordEngineHandle m_hCLDB = nullptr;
  RecordEngineHandle m_hEMAILDB = nullptr;
  char* m_pszErrMsg = nullptr;  // the engine's last error text (freed on replace)

 private:
  friend struct localstore::StoreAccess;

  // The configured file name of a module (empty outside 0-7).
  std::string GetDBName(_MEC_MODULE module);
  // Full path of a module's file.
  std::string DBPath(_MEC_MODULE module);
  // Creates the module's missing tables on its open handle.
  void CreateDatabase(_MEC_MODULE module, const std::string& path);
  RecordEngineHandle* HandleSlot(_MEC_MODULE module);
  _MEC_ERROR OpenModule(_MEC_MODULE module, const char* path);
  void CloseModule(_MEC_MODULE module);
  _MEC_ERROR CopyDatabase(_MEC_MODULE module, const char* fileName, int direction);
  void KeepError(char* text);
  // The module whose group of writes `db` is in; -1 for none.
  int WriteGroupOf(RecordEngineHandle db) const;
  // Marks the group `db` is in as failed (no more writes, nothing kept).
  void FailWriteGroup(RecordEngineHandle db);
  // Ends a group: its transaction is over (committed or rolled back).
  void EndWriteGroup(_MEC_MODULE module);
  // Stores the hash of `newPassword` and sets or clears the user's mark of a
  // reset, in one transaction.
  _MEC_ERROR StorePassword(const char* userName, const char* newPassword, bool changeDue);

  unsigned m_writeGroups = 0;   // bit n: a group of writes is open on module n
  unsigned m_failedGroups = 0;  // bit n: a write of that group failed
};

// A group of writes (CBI_DBOP::BeginWrites) for a scope: rolled back unless
// committed.
class StoreWrites {
 public:
  StoreWrites(CBI_DBOP& store, _MEC_MODULE module)
      : store_(store), module_(module), begun_(store.BeginWrites(module) == MEC_ERROR_SUCCESS) {}
  ~StoreWrites() {
    if (begun_) store_.RollbackWrites(module_);
  }
  StoreWrites(const StoreWrites&) = delete;
  StoreWrites& operator=(const StoreWrites&) = delete;
  bool Begun() const { return begun_; }
  // CommitWrites' result; MEC_ERROR_DATABASE when the group never began.
  _MEC_ERROR Commit() {
    if (!begun_) return MEC_ERROR_DATABASE;
    begun_ = false;
    return store_.CommitWrites(module_);
  }

 private:
  CBI_DBOP& store_;
  _MEC_MODULE module_;
  bool begun_;
};
