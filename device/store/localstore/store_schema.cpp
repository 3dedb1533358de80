// The tables of the eight databases. The settings file may replace each
// create key's statement; the built-in statements below stand in for a key
// that is missing or empty. Every statement is safe to run on a database that
// already has its tables, so they run at every open and a file that lost a
// table (or was made from a settings file without one) gets it back.
#include <cstring>

#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"

namespace localstore {
namespace {

struct CreateKey {
  const char* key;
  const char* statement;
};

// Column positions matter: the readers take cells by position.
const CreateKey kCreateKeys[] = {
    {"CREATE_USER_DATABASE",
     "CREATE TABLE IF NOT EXISTS userInfo(userName TEXT, password TEXT, type INTEGER); CREATE TABLE IF NOT "
     "EXISTS deviceInfo(IMEI TEXT, userName TEXT, deviceName TEXT);"},
    {"CREATE_SMS_DATABASE",
     "CREATE TABLE IF NOT EXISTS SMS(ID INTEGER PRIMARY KEY, Smsindex INTEGER, Sender TEXT, Receiver TEXT, "
     "Reserved4 TEXT, SendTime TEXT, Reserved6 TEXT, Reserved7 TEXT, Content TEXT, Status INTEGER, "
     "SMSCenter TEXT, Location INTEGER, IsConcat INTEGER, Reserved13 INTEGER, ConcatTotalMount INTEGER, "
     "Reserved15 INTEGER, BoxId INTEGER, Title TEXT, Type INTEGER, UserName TEXT DEFAULT ''); CREATE INDEX "
     "IF NOT EXISTS SMS_Location ON SMS(Location, Smsindex); CREATE TABLE IF NOT EXISTS SMSBox(BoxId "
     "INTEGER, Name TEXT, Location INTEGER, SupportMsgType INTEGER, SupportMsgStatus INTEGER, BoxType "
     "INTEGER, RootBoxId INTEGER);"},
    {"CREATE_PB_DATABASE",
     "CREATE TABLE IF NOT EXISTS raw_contacts(_id INTEGER PRIMARY KEY AUTOINCREMENT, contact_id INTEGER, "
     "Location INTEGER, Username TEXT DEFAULT '', mode_id INTEGER); CREATE INDEX IF NOT EXISTS "
     "raw_contacts_Location ON raw_contacts(Location, contact_id); CREATE TABLE IF NOT EXISTS "
     "PBGroup(GroupID INTEGER, GroupName TEXT, Location INTEGER, Username TEXT DEFAULT '');"},
    {"CREATE_PB_DATABASE_DATA1",
     "CREATE TABLE IF NOT EXISTS data(_id INTEGER PRIMARY KEY, mimetype_id INTEGER, raw_contact_id "
     "INTEGER, data2 TEXT, Type INTEGER, data1 TEXT); CREATE INDEX IF NOT EXISTS data_raw_contact_id ON "
     "data(raw_contact_id);"},
    {"CREATE_PB_DATABASE_DATA2",
     "CREATE TABLE IF NOT EXISTS vcard_contacts_info(vFieldID INTEGER PRIMARY KEY, vFieldName TEXT, kind "
     "INTEGER, typeBits INTEGER, mimetype_id INTEGER, dataType INTEGER, UNIQUE(mimetype_id, dataType)); "
     "INSERT OR IGNORE INTO vcard_contacts_info(vFieldID, vFieldName, kind, typeBits, mimetype_id, "
     "dataType) "
     "VALUES(65281,'N',1,0,6,0),(65285,'TEL',2,0,5,1),(65286,'TEL;CELL',2,2,5,2),(65287,'TEL;WORK',2,4,5,3),"
     "(65288,'TEL;HOME',2,1,5,4),(65289,'TEL;VOICE',2,8192,5,5),(65296,'TEL;VIDEO',2,16,5,6),"
     "(65297,'TEL;FAX',2,8,5,7),(65298,'TEL;PREF',2,256,5,8),(65299,'TEL;PAGER',2,512,5,9),"
     "(65300,'TEL;CELL;WORK',2,6,5,10),(65301,'TEL;CELL;HOME',2,3,5,11),(65302,'TEL;FAX;WORK',2,12,5,12),"
     "(65303,'TEL;FAX;HOME',2,9,5,13),(65304,'TEL;VIDEO;WORK',2,20,5,14),(65305,'TEL;VIDEO;HOME',2,17,5,15),"
     "(65312,'TEL;VIDEO;CELL',2,18,5,16),(65363,'TEL;CAR',2,1024,5,17),(65364,'TEL;OTHER',2,2048,5,18),"
     "(65365,'TEL;ASSISTANT',2,4096,5,19),(65366,'TEL;MAIN;WORK',2,2097156,5,20),"
     "(65367,'TEL;ISDN',2,4194304,5,21),(65368,'TEL;MAIN',2,2097152,5,22),(65369,'TEL;RADIO',2,8388608,5,23),"
     "(65376,'TEL;TELEX',2,16777216,5,24),(65377,'TEL;TTYTDD',2,33554432,5,25),"
     "(65378,'TEL;PAGER;WORK',2,516,5,26),(65379,'TEL;MMS',2,67108864,5,27),(65329,'EMAIL;CELL',3,2,1,1),"
     "(65330,'EMAIL;HOME',3,1,1,2),(65331,'EMAIL;WORK',3,4,1,3),(65332,'EMAIL;INTERNET',3,134217728,1,4),"
     "(65313,'ADR',6,0,2,1),(65314,'ADR;HOME',6,1,2,2),(65315,'ADR;WORK',6,4,2,3),(65334,'ORG',7,0,3,1),"
     "(65284,'BDAY',5,0,4,1),(65337,'URL',4,0,7,1),(65344,'URL;HOME',4,1,7,2),(65345,'URL;WORK',4,4,7,3),"
     "(65346,'IM;YAHOO',11,268435456,8,1),(65347,'IM;QQ',11,16384,8,2),(65348,'IM;MSN',11,32768,8,3),"
     "(65349,'IM;AIM',11,65536,8,4),(65350,'IM;SKYPE',11,131072,8,5),(65351,'IM;GOOGLETALK',11,262144,8,6),"
     "(65352,'IM;ICQ',11,524288,8,7),(65353,'IM;JABBER',11,1048576,8,8),(65362,'NOTE',8,0,9,1),"
     "(65381,'NICKNAME',15,0,10,1);"},
    {"CREATE_CAL_DATABASE",
     "CREATE TABLE IF NOT EXISTS Calendar(ID INTEGER PRIMARY KEY AUTOINCREMENT, CalendarIndex INTEGER, "
     "Subject TEXT, Local TEXT, Description TEXT, StartDate INTEGER, EndDate INTEGER, StartTime INTEGER, "
     "EndTime INTEGER, AllDay INTEGER, AlarmNum INTEGER, AlarmType1 INTEGER, AlarmType2 INTEGER, "
     "AlarmType3 INTEGER, AlarmType4 INTEGER, AlarmType5 INTEGER, RepeatType INTEGER, Location INTEGER, "
     "Username TEXT DEFAULT '');"},
    {"CREATE_NET_DATABASE",
     "CREATE TABLE IF NOT EXISTS net(ID INTEGER PRIMARY KEY, indexID INTEGER, RecordName TEXT, Location "
     "INTEGER, RecordTime TEXT, DurationActive INTEGER, TXBytes INTEGER, RXBytes INTEGER, UserName TEXT "
     "DEFAULT '', Day TEXT, Month TEXT, WeekRange TEXT);"},
    {"CREATE_CL_DATABASE",
     "CREATE TABLE IF NOT EXISTS CL(ID INTEGER PRIMARY KEY, clIndex INTEGER, Number TEXT, DataTime TEXT, "
     "Type INTEGER, Duration INTEGER, Name TEXT, Location INTEGER, UserName TEXT DEFAULT '');"},
    {"CREATE_BM_DATABASE",
     "CREATE TABLE IF NOT EXISTS BM(ID INTEGER PRIMARY KEY, bmIndex INTEGER, Title TEXT, Url TEXT, "
     "AccessTimes INTEGER, LastTime TEXT, CreateTime TEXT, BookMark INTEGER, Location INTEGER, Notes TEXT, "
     "UserName TEXT DEFAULT '');"},
    {"CREATE_EMAIL_DATABASE",
     "CREATE TABLE IF NOT EXISTS Account(_id INTEGER, displayName TEXT, emailAddress TEXT, isDefault "
     "INTEGER, eLocation INTEGER, UserName TEXT DEFAULT ''); CREATE TABLE IF NOT EXISTS Mailbox(_id "
     "INTEGER, accountKey INTEGER, eLocation INTEGER, UserName TEXT DEFAULT ''); CREATE TABLE IF NOT "
     "EXISTS Message(_id INTEGER, Reserved1 TEXT, Reserved2 TEXT, flagRead INTEGER, Reserved4 TEXT, "
     "mailboxKey INTEGER, accountKey INTEGER, Reserved7 TEXT, Reserved8 TEXT, Reserved9 TEXT, Reserved10 "
     "TEXT, vMailsize INTEGER, priority INTEGER, boxType INTEGER, eLocation INTEGER, vMailPath TEXT, "
     "UserName TEXT DEFAULT '');"},
};

// Of several rows of one name, the one that stays is the first, which every
// check by name has met so far, unless another holds the table's first super
// user: that one stays, so the super user's proof keeps its password. Rows
// without a name are left alone.
constexpr const char* kUniqueUserNames =
    "BEGIN IMMEDIATE; "
    "DELETE FROM userInfo WHERE userName IS NOT NULL AND rowid NOT IN ("
    "SELECT CASE WHEN sum(u.rowid = s.first) > 0 THEN s.first ELSE min(u.rowid) END "
    "FROM userInfo u, (SELECT min(rowid) AS first FROM userInfo WHERE type = 1) s "
    "WHERE u.userName IS NOT NULL GROUP BY u.userName); "
    "CREATE UNIQUE INDEX IF NOT EXISTS userInfo_userName ON userInfo(userName); "
    "COMMIT;";

// A step that fails (a table the settings file left out) leaves no
// transaction open; like the create statements, it shows as failing table
// operations.
void Exec(RecordEngineHandle h, const char* sql) {
  if (RecordEngineExec(h, sql, nullptr, nullptr, nullptr) != 0)
    RecordEngineExec(h, "ROLLBACK;", nullptr, nullptr, nullptr);
}

}  // namespace

void CompleteSchema(RecordEngineHandle h, _MEC_MODULE module) {
  if (!h) return;
  if (module == MEC_MODULE_DIALUP) {
    // Each saved connection asks for the highest index of its location:
    // without this index that is a scan of every record, and years of
    // connections make each save slower. Older files gain it at their next open.
    Exec(h, "CREATE INDEX IF NOT EXISTS net_location_index ON net(Location, indexID);");
    return;
  }
  if (module == MEC_MODULE_MESSAGES) {
    // The phone's own stamp of a message the PC sent through it, kept with
    // the PC's copy: a column of its own after the user's, so the readers by
    // position, older suites among them, read every row as before, whatever
    // create statement the settings give. Older files gain it at their next
    // open; their rows keep none.
    if (RecordEngineExec(h, "SELECT PhoneTime FROM SMS LIMIT 0;", nullptr, nullptr, nullptr) != 0)
      Exec(h, "ALTER TABLE SMS ADD COLUMN PhoneTime TEXT;");
    return;
  }
  if (module != MEC_MODULE_USERS) return;
  Exec(h, kUniqueUserNames);
  // The users whose password a super user reset and who have not set their
  // own since; older files gain the table at their next open.
  Exec(h, "CREATE TABLE IF NOT EXISTS passwordDue(userName TEXT PRIMARY KEY);");
}

const char* BuiltInCreateStatement(const char* key) {
  if (!key) return "";
  for (const auto& k : kCreateKeys)
    if (std::strcmp(k.key, key) == 0) return k.statement;
  return "";
}

std::vector<const char*> CreateKeys(_MEC_MODULE module) {
  switch (module) {
    case MEC_MODULE_USERS: return {"CREATE_USER_DATABASE"};
    case MEC_MODULE_MESSAGES: return {"CREATE_SMS_DATABASE"};
    case MEC_MODULE_CONTACTS: return {"CREATE_PB_DATABASE", "CREATE_PB_DATABASE_DATA1", "CREATE_PB_DATABASE_DATA2"};
    case MEC_MODULE_CALENDAR: return {"CREATE_CAL_DATABASE"};
    case MEC_MODULE_DIALUP: return {"CREATE_NET_DATABASE"};
    case MEC_MODULE_CALLLOG: return {"CREATE_CL_DATABASE"};
    case MEC_MODULE_BOOKMARKS: return {"CREATE_BM_DATABASE"};
    case MEC_MODULE_EMAIL: return {"CREATE_EMAIL_DATABASE"};
    default: return {};
  }
}

std::string ReadAppConfigString(const char16_t* section, const char16_t* key) {
  // The thread-safe read names the file with the call: another thread's
  // selection of a settings file cannot redirect it.
  // Most values are short: the buffer grows only for a value that filled it
  // (a read is cut at size - 1), up to 32767 characters.
  std::u16string buffer;
  for (size_t size = 4096;; size *= 2) {
    buffer.resize(size);
    DWORD n = TraceSinkReadConfigStringFrom(u"\\App.Config.ini", section, key, u"", buffer.data(),
                                            static_cast<DWORD>(size));
    if (n + 1 < size || size >= 32768) {
      buffer.resize(n);
      break;
    }
  }
  return velmar::Utf16ToUtf8(buffer);
}

std::vector<std::string> CreateStatements(_MEC_MODULE module) {
  std::vector<std::string> out;
  for (const char* key : CreateKeys(module)) {
    std::string configured = ReadAppConfigString(u"CREATE_DATABASE_SECTION", velmar::Utf8ToUtf16(key).c_str());
    out.push_back(configured.empty() ? BuiltInCreateStatement(key) : configured);
  }
  return out;
}

}  // namespace localstore
