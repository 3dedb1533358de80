// What an outside reader (the sqlcipher command-line tool) finds in the store
// files after every kind of write the store makes: each row with the type and
// the exact bytes of each value. Files older than this build and peers that
// read them rely on these rows staying as they are.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/types/ContactEntry.h"
#include "device/store/localstore/tests/store_fixture.h"

namespace {

// Each test gets one store with every module open, writes through it, and then reads the files
// back with a separate process, which sees only what has been committed. Peer runs a script on one
// file and Rows builds the script that dumps one table, so the results can be compared as plain
// text.
class PeerRowsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    // A failed open is fatal here, so the test body does not run against a partly opened store.
    for (int m = 0; m < MEC_MODULE_COUNT; ++m)
      ASSERT_EQ(store_->OpenDB(static_cast<_MEC_MODULE>(m)), MEC_ERROR_SUCCESS) << m;
  }
  void TearDown() override {
    // The store is destroyed before the base fixture tears down, the reverse of the order in
    // SetUp.
    store_.reset();
    StoreTest::TearDown();
  }

  // The tool's answer to `select` on one file, one line per row; each table
  // given by name is printed as the insert statements that would make its rows.
  std::string Peer(const char* file, const std::string& script) const {
    return RunTool("sqlcipher", DbFile(file), "PRAGMA key = \"" + KeyText() + "\";\n" + script);
  }
  std::string Rows(const char* file, const char* table, const char* select = "*") const {
    // Insert mode shows the type as well as the value: text is quoted with inner quotes doubled,
    // while integers and NULL stand bare. Ordering by rowid keeps the dump the same from run to
    // run.
    return Peer(file, std::string(".mode insert ") + table + "\nselect " + select + " from " + table +
                          " order by rowid;\n");
  }

  std::unique_ptr<TestStore> store_;
};

// A wide record field written through a record's own bytes: `text` may hold a
// NUL, and whatever follows the first one is not part of the field.
template <size_t N>
void SetRaw(WCHAR (&field)[N], std::u16string_view text) {
  // The array reference gives N, so the copy stays inside the field. A text of N or more
  // characters fills it completely and leaves no terminating NUL.
  std::fill(field, field + N, u'\0');
  std::copy(text.begin(), text.begin() + std::min(text.size(), N), field);
}
template <size_t N>
void SetRaw(char (&field)[N], std::string_view text) {
  // Records are reused, so the old text has to be wiped first. Writing "352" over "35'1" without
  // this would leave "3521".
  std::fill(field, field + N, '\0');
  std::copy(text.begin(), text.begin() + std::min(text.size(), N), field);
}

// Returns a copy that the caller must release with std::free. calloc zeroes the extra element,
// which becomes the terminator.
WCHAR* HeapText(std::u16string_view s) {
  auto* p = static_cast<WCHAR*>(std::calloc(s.size() + 1, sizeof(WCHAR)));
  std::copy(s.begin(), s.end(), p);
  return p;
}

// A message record that owns its title and text. Copying is deleted because two copies would free
// the same pointers. The base is zeroed first, so freeing texts that were never set is harmless.
struct Message : _MEC_MSG_MESSAGE {
  Message() : _MEC_MSG_MESSAGE{} {
    // The size is that of the plain record, not of this derived type. The time below is what
    // appears as '20240309080706' in both SMS rows.
    uSize = sizeof(_MEC_MSG_MESSAGE);
    time = {2024, 3, 9, 8, 7, 6, 0, 0, 0};
  }
  Message(const Message&) = delete;
  ~Message() {
    std::free(pTitle);
    std::free(pMsgData);
  }
  // Replaces both texts. An empty one becomes a null pointer with length 0, and lengths count
  // WCHARs without the terminator. The old texts are freed first, so the arguments must not point
  // into them.
  void Set(std::u16string_view title, std::u16string_view data) {
    std::free(pTitle);
    std::free(pMsgData);
    pTitle = title.empty() ? nullptr : HeapText(title);
    pMsgData = data.empty() ? nullptr : HeapText(data);
    uSizeofMsgTitle = static_cast<uint32_t>(title.size());
    uSizeofMsgData = static_cast<uint32_t>(data.size());
  }
};

}  // namespace

// Records are filled, saved, changed and deleted one area at a time, then every table is dumped
// and compared with literal rows. The order of the writes matters, because row ids and the numbers
// the store assigns show up in the expected text. Records saved and then deleted must leave no
// trace.
TEST_F(PeerRowsTest, EveryWriteLeavesTheRowsAnOutsideReaderExpects) {
  // Set before the first write, because the message, calendar, contact, dial-up, bookmark and call
  // rows all carry this name. Its apostrophe shows up doubled in the dump.
  CBI_DBOP::SetName("O'Brien");
  using namespace std::string_view_literals;

  // ---- users and device links: 8-bit texts as they come, a NUL ends a field
  _MEC_USER_INFO root{};
  SetRaw(root.userName, "root");
  SetRaw(root.password, "pw0");
  root.type = MEC_USER_TYPE_SUPER;
  ASSERT_EQ(store_->AddUserInfo(&root), MEC_ERROR_SUCCESS);
  _MEC_USER_INFO ann{};
  // The sv suffix keeps the length past the NUL; a plain literal would already end there. The row
  // must hold only Ann'e "A".
  SetRaw(ann.userName, "Ann'e \"A\"\0hidden"sv);
  SetRaw(ann.password, "it's");
  ann.type = MEC_USER_TYPE_COMMON;
  ASSERT_EQ(store_->AddUserInfo(&ann), MEC_ERROR_SUCCESS);
  // The password given is root's "pw0", passed with the super type, and not Ann's own "it's".
  ASSERT_EQ(store_->ChangePassword("Ann'e \"A\"", "pw0", "new'one", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  _MEC_IMEI_INFO phone{};
  SetRaw(phone.IMEI, "35'1");
  SetRaw(phone.userName, "Ann'e \"A\"");
  SetRaw(phone.deviceName, "\xe6\x89\x8b\xe6\x9c\xba 'x'");
  ASSERT_EQ(store_->AddDeviceInfo(&phone), MEC_ERROR_SUCCESS);
  SetRaw(phone.IMEI, "352");
  ASSERT_EQ(store_->AddDeviceInfo(&phone), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->DelDeviceInfo("352"), MEC_ERROR_SUCCESS);

  // ---- messages and folders
  Message pc;
  pc.eLocation = MEC_LOCATION_PC;
  pc.eType = MEC_MSG_SMS;
  pc.eStatus = MEC_MSG_SENT;
  pc.uBoxID = 4;
  SetRaw(pc.szFromNumber, u"+1'2\0hidden"sv);
  SetRaw(pc.szToNumber, u"a;b'c");
  SetRaw(pc.szScaNumber, u"+86");
  pc.Set(u"T'", u"It's \"quoted\" \u4e2d\u6587");
  // Sent through the phone: its stamp of the send kept in a column of its own.
  const _MEC_DATE_TIME phoneTime{2024, 3, 9, 8, 8, 1, 0, 0, 0};
  ASSERT_EQ(store_->SaveSentMessage(&pc, &phoneTime), MEC_ERROR_SUCCESS);
  pc.Set(u"", u"changed 'text'");
  pc.eStatus = MEC_MSG_DRAFT;
  // The row is found by the index that the save put into pc. The phone's stamp is not passed
  // again, yet the row must still end with '20240309080801'.
  ASSERT_EQ(store_->SetMessage(&pc), MEC_ERROR_SUCCESS);
  Message onPhone;
  onPhone.eLocation = MEC_LOCATION_PHONE;
  onPhone.eType = MEC_MSG_MMS;
  onPhone.eStatus = MEC_MSG_RECEIVED_UNREAD;
  // SMS rows hold these two numbers as signed 32-bit values: 0xFFFFFFF0 reads back as -16 and the
  // box 0x80000001 as -2147483647. The calendar, contact and call tables keep large indexes
  // unsigned instead.
  onPhone.uIndex = 0xFFFFFFF0u;  // a phone's index beyond 31 bits
  onPhone.uBoxID = 0x80000001u;
  onPhone.uIsConcat = 1;
  onPhone.uConcatSum = 3;
  SetRaw(onPhone.szFromNumber, std::u16string(700, u'\u4e2d'));  // beyond its 650-byte buffer
  ASSERT_EQ(store_->SaveMessage(&onPhone), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->SetMessageStatus(MEC_MSG_MMS, 0x80000001u, 0xFFFFFFF0u, 1, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  Message gone;
  gone.eLocation = MEC_LOCATION_PC;
  gone.eType = MEC_MSG_SMS;
  ASSERT_EQ(store_->SaveMessage(&gone), MEC_ERROR_SUCCESS);
  // Relies on the save having written the assigned number into gone.uIndex.
  ASSERT_EQ(store_->DeleteMessage(MEC_MSG_SMS, gone.uIndex, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  _MEC_MSG_BOX box{};
  box.eLocation = MEC_LOCATION_PC;
  SetRaw(box.szName, u"Box'1");
  box.uSupportMsgType = 0xFF;
  box.uSupportMsgStatus = 7;
  box.eBoxType = 9;
  box.nRootBoxID = -1;
  ASSERT_EQ(store_->SaveMessageBox(&box), MEC_ERROR_SUCCESS);
  SetRaw(box.szName, u"Box \"one\"");
  box.eBoxType = 10;
  ASSERT_EQ(store_->SetMessageBox(&box), MEC_ERROR_SUCCESS);

  // ---- calendar
  auto entry = std::make_unique<_MEC_CALENDAR>();
  entry->Location = MEC_LOCATION_PC;
  SetRaw(entry->Subject, u"Lunch at O'Hara's");
  SetRaw(entry->Description, u"before\0after"sv);
  entry->StartDate = 20240309;
  entry->EndDate = 20240310;
  entry->StartTime = 1230;
  entry->EndTime = 1400;
  entry->AlarmNum = 2;
  entry->AlarmType1 = 15;
  entry->AlarmType5 = -1;
  entry->RepeatType = 3;
  ASSERT_EQ(store_->SaveCalendarToDataBase(entry.get()), MEC_ERROR_SUCCESS);
  auto phoneEntry = std::make_unique<_MEC_CALENDAR>();
  phoneEntry->Location = MEC_LOCATION_PHONE;
  // A phone entry brings its own index, kept as 4294967294, while the PC entry above left it at
  // zero and was numbered 1 by the store.
  phoneEntry->CalendarIndex = 0xFFFFFFFEu;
  SetRaw(phoneEntry->Local, u"Room '7'");
  ASSERT_EQ(store_->SaveCalendarToDataBase(phoneEntry.get()), MEC_ERROR_SUCCESS);
  // With this mode the next save changes the row that has the same index. The table must end with
  // one phone entry, holding the new subject and still "Room '7'".
  phoneEntry->nSaveMode = 1;
  phoneEntry->AllDay = 1;
  SetRaw(phoneEntry->Subject, u"moved 'here'");
  ASSERT_EQ(store_->SaveCalendarToDataBase(phoneEntry.get()), MEC_ERROR_SUCCESS);

  // ---- contacts and groups
  PbkEntryHolder person(MEC_LOCATION_PC);
  ASSERT_TRUE(person.Append(PBK_KIND_N, 0, "O'Neil;Ann;;;"));
  ASSERT_TRUE(person.Append(PBK_KIND_TEL, PBK_TYPE_CELL, "+1'555"));
  ASSERT_TRUE(person.Append(PBK_KIND_NOTE, 0, "likes \"tea\" 'n' \xe4\xb8\xad"));
  ASSERT_EQ(store_->NewContact(&person.entry), MEC_ERROR_SUCCESS);
  PbkEntryHolder phoneContact(MEC_LOCATION_PHONE);
  phoneContact.entry.uContactId = 4000000000u;
  phoneContact.entry.nModeId = -5;
  ASSERT_TRUE(phoneContact.Append(PBK_KIND_N, 0, "Lee;Bo;;;"));
  ASSERT_EQ(store_->NewContact(&phoneContact.entry), MEC_ERROR_SUCCESS);
  // SetContact takes the complete new list, so the old name is cleared first. In the data table,
  // ids 4 and 5 are then the new name and the e-mail, with nothing left of "Lee;Bo".
  phoneContact.Clear();
  ASSERT_TRUE(phoneContact.Append(PBK_KIND_N, 0, "Lee;Bo 'B';;;"));
  ASSERT_TRUE(phoneContact.Append(PBK_KIND_EMAIL, PBK_TYPE_HOME, "bo@x.y"));
  ASSERT_EQ(store_->SetContact(4000000000u, &phoneContact.entry), MEC_ERROR_SUCCESS);
  PbkEntryHolder dropped(MEC_LOCATION_PC);
  ASSERT_TRUE(dropped.Append(PBK_KIND_N, 0, "Gone;;;;"));
  ASSERT_EQ(store_->NewContact(&dropped.entry), MEC_ERROR_SUCCESS);
  // Both the contact and its data rows have to go: raw_contacts ends at row 2 and data at row 5.
  ASSERT_EQ(store_->DeleteContact(dropped.entry.uContactId, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  _MEC_GROUP group{};
  // The caller chooses group ids, and this one is above the signed 32-bit range to show that it is
  // stored unsigned.
  group.uGroupId = 3000000000u;
  group.eLocation = MEC_LOCATION_PC;
  SetRaw(group.szGroupName, "Fam'ily\0x"sv);
  ASSERT_EQ(store_->SaveGroup(&group), MEC_ERROR_SUCCESS);
  SetRaw(group.szGroupName, "Fam \"ily\"");
  ASSERT_EQ(store_->SetGroup(&group), MEC_ERROR_SUCCESS);
  group.uGroupId = 8;
  ASSERT_EQ(store_->SaveGroup(&group), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->DeleteGroup(8, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);

  // ---- dial-up records
  _MEC_CALL_ENTRY dial{};
  dial.indexID = 4000000001u;
  dial.eLocation = MEC_LOCATION_PC;
  SetRaw(dial.RecordName, u"Dial 'up'");
  dial.DurationActive = 4000000000u;
  dial.TXBytes = 2147483648u;
  dial.RXBytes = 12;
  // The last member is appended to the usual fourteen digits, giving '2024030923595848'. The row
  // also holds the day '20240309' and the month '202403' taken from this time.
  dial.RecordTime = {2024, 3, 9, 23, 59, 58, 0, 0, 48};
  SetRaw(dial.WeekRange, "2024/03/04-2024/03/10 'w'");
  ASSERT_EQ(store_->SaveDialRecord(&dial), MEC_ERROR_SUCCESS);

  // ---- bookmarks and call log
  _MEC_BOOKMARK_RECORD mark{};
  mark.eLocation = MEC_LOCATION_PC;
  SetRaw(mark.Title, u"It's \u4e2d");
  SetRaw(mark.Url, u"http://x.y/?a='1'");
  mark.AccessTimes = 3000000000u;
  // This time does not appear in the final BM row, which has '00000000000000' just before the
  // creation time '20231231235959'.
  mark.LastTime = {2024, 1, 2, 3, 4, 5, 0, 0, 0};
  mark.CreateTime = {2023, 12, 31, 23, 59, 59, 0, 0, 0};
  mark.BookMark = 1;
  SetRaw(mark.Notes, u"n\"o'te");
  ASSERT_EQ(store_->SaveBookMark(&mark), MEC_ERROR_SUCCESS);
  SetRaw(mark.Title, u"Title 'two'");
  ASSERT_EQ(store_->SetBookMark(&mark), MEC_ERROR_SUCCESS);
  _MEC_CALLLOG_RECORD call{};
  call.eLocation = MEC_LOCATION_PC;
  SetRaw(call.Number, u"+1'2");
  call.DataTime = {2024, 3, 9, 1, 2, 3, 0, 0, 0};
  call.Type = MEC_CALLLOG_MISSED_INCOMING;
  call.Duration = 3000000000u;
  SetRaw(call.Name, u"O'Brien \u4e2d");
  ASSERT_EQ(store_->SaveCallLog(&call), MEC_ERROR_SUCCESS);
  call.eLocation = MEC_LOCATION_PHONE;
  // The same record is now saved as a phone call, whose index is kept as given: 4294967295.
  call.clIndex = 0xFFFFFFFFu;
  ASSERT_EQ(store_->SaveCallLog(&call), MEC_ERROR_SUCCESS);
  call.clIndex = 5;
  ASSERT_EQ(store_->SaveCallLog(&call), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->DeleteCallLog(5, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);

  // ---- e-mail
  _MEC_EMAIL_ACCOUNT account{};
  SetRaw(account.displayName, u"Ann 'A'");
  SetRaw(account.emailAddress, u"ann@x.y");
  account.isDefault = 1;
  // Each id set here becomes a Mailbox row tied to the account; ids left at zero add none.
  account.nMailBoxIds[0] = 5;
  account.nMailBoxIds[1] = -6;
  ASSERT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PC, &account), MEC_ERROR_SUCCESS);
  _MEC_EMAIL_RECORD mail{};
  // The account has to be saved first, since that is what fills in its _id.
  mail.accountKey = account._id;
  mail.mailboxKey = 5;
  mail.boxType = 1;
  mail.priority = -1;
  mail.flagRead = 1;
  mail.vMailsize = 2048;
  SetRaw(mail.vMailPath, u"C:\\mail\\it's.eml");
  ASSERT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, &mail), MEC_ERROR_SUCCESS);

  // The 700 characters given as the sender would need 2100 bytes in UTF-8. The cut falls between
  // characters, never inside one.
  std::string sender;
  for (int i = 0; i < 216; ++i) sender += "\xe4\xb8\xad";  // 648 bytes: the whole characters of 650 - 1
  // Passwords are compared by type only, so the userInfo rows do not pin their stored bytes.
  const struct {
    const char* file;
    const char* table;
    const char* select;
    std::string rows;
  } expected[] = {
      {"user.db", "userInfo", "userName, typeof(password), type",
       "INSERT INTO userInfo VALUES('root','text',1);\n"
       "INSERT INTO userInfo VALUES('Ann''e \"A\"','text',2);\n"},
      {"user.db", "deviceInfo", "*",
       "INSERT INTO deviceInfo VALUES('35''1','Ann''e \"A\"','\xe6\x89\x8b\xe6\x9c\xba ''x''');\n"},
      {"sms.db", "SMS", "*",
       "INSERT INTO SMS VALUES(1,1,'+1''2','a;b''c',NULL,'20240309080706',NULL,NULL,'changed ''text''',5,'+86',2,0,"
       "NULL,0,NULL,4,'',1,'O''Brien','20240309080801');\n"
       "INSERT INTO SMS VALUES(2,-16,'" +
           sender +
           "','',NULL,'20240309080706',NULL,NULL,'',1,'',1,1,NULL,3,NULL,-2147483647,'',2,'O''Brien',NULL);\n"},
      {"sms.db", "SMSBox", "*", "INSERT INTO SMSBox VALUES(1,'Box \"one\"',2,255,7,10,-1);\n"},
      {"cal.db", "Calendar", "*",
       "INSERT INTO Calendar VALUES(1,1,'Lunch at O''Hara''s','','before',20240309,20240310,1230,1400,0,2,15,0,0,0,"
       "-1,3,2,'O''Brien');\n"
       "INSERT INTO Calendar VALUES(2,4294967294,'moved ''here''','Room ''7''','',0,0,0,0,1,0,0,0,0,0,0,0,1,"
       "'O''Brien');\n"},
      {"pb2.db", "raw_contacts", "*",
       "INSERT INTO raw_contacts VALUES(1,1,2,'O''Brien',0);\n"
       "INSERT INTO raw_contacts VALUES(2,4000000000,1,'O''Brien',-5);\n"},
      {"pb2.db", "data", "*",
       "INSERT INTO data VALUES(1,6,1,NULL,0,'O''Neil;Ann;;;');\n"
       "INSERT INTO data VALUES(2,5,1,NULL,2,'+1''555');\n"
       "INSERT INTO data VALUES(3,9,1,NULL,1,'likes \"tea\" ''n'' \xe4\xb8\xad');\n"
       "INSERT INTO data VALUES(4,6,2,NULL,0,'Lee;Bo ''B'';;;');\n"
       "INSERT INTO data VALUES(5,1,2,NULL,2,'bo@x.y');\n"},
      {"pb2.db", "PBGroup", "*", "INSERT INTO PBGroup VALUES(3000000000,'Fam \"ily\"',2,'');\n"},
      {"net.db", "net", "*",
       "INSERT INTO net VALUES(1,4000000001,'Dial ''up''',2,'2024030923595848',4000000000,2147483648,12,'O''Brien',"
       "'20240309','202403','2024/03/04-2024/03/10 ''w''');\n"},
      {"bm.db", "BM", "*",
       "INSERT INTO BM VALUES(1,1,'Title ''two''','http://x.y/?a=''1''',3000000000,'00000000000000',"
       "'20231231235959',1,2,'n\"o''te','O''Brien');\n"},
      {"cl.db", "CL", "*",
       "INSERT INTO CL VALUES(1,1,'+1''2','20240309010203',3,3000000000,'O''Brien \xe4\xb8\xad',2,'O''Brien');\n"
       "INSERT INTO CL VALUES(2,4294967295,'+1''2','20240309010203',3,3000000000,'O''Brien \xe4\xb8\xad',1,"
       "'O''Brien');\n"},
      {"EMail.db", "Account", "*", "INSERT INTO Account VALUES(1,'Ann ''A''','ann@x.y',1,2,'');\n"},
      {"EMail.db", "Mailbox", "*",
       "INSERT INTO Mailbox VALUES(5,1,2,'');\n"
       "INSERT INTO Mailbox VALUES(-6,1,2,'');\n"},
      {"EMail.db", "Message", "*",
       "INSERT INTO Message VALUES(1,NULL,NULL,1,NULL,5,1,NULL,NULL,NULL,NULL,2048,-1,1,2,'C:\\mail\\it''s.eml',"
       "'');\n"},
  };
  for (const auto& e : expected) EXPECT_EQ(Rows(e.file, e.table, e.select), e.rows) << e.file << " " << e.table;
}

namespace {

// Upper-case digits match what SQLite's hex() prints. The loop variable is unsigned so that a byte
// such as 0xE4 gives the indexes 14 and 4, not a negative one.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Copies by length, so bytes after a NUL are kept. A cell that is not text leaves the string as it
// was, which the caller then sees as a wrong size.
int KeepText(void* arg, int columns, const RecordEngineValue* cells) {
  if (columns > 0 && cells[0].type == RECORDENGINE_TEXT)
    static_cast<std::string*>(arg)->assign(static_cast<const char*>(cells[0].bytes), cells[0].length);
  return 0;
}

const struct {
  _MEC_MODULE module;
  const char* file;
} kModules[] = {{MEC_MODULE_USERS, "user.db"},   {MEC_MODULE_MESSAGES, "sms.db"}, {MEC_MODULE_CONTACTS, "pb2.db"},
                {MEC_MODULE_CALENDAR, "cal.db"}, {MEC_MODULE_DIALUP, "net.db"},   {MEC_MODULE_CALLLOG, "cl.db"},
                {MEC_MODULE_BOOKMARKS, "bm.db"}, {MEC_MODULE_EMAIL, "EMail.db"}};

}  // namespace

// A value of quotes, 64 KB of text and a NUL goes into every text column of
// every store table as a bound value: through the engine it is kept whole,
// NUL and all; through the store's statements it ends at the NUL, as a
// record's text does. The store's reads and the outside tool find the bytes
// that went in.
TEST_F(PeerRowsTest, EveryTextColumnOfEveryTableTakesAnyValueBound) {
  // Starts with quotes, a statement and a comment mark that would break out of SQL built by
  // pasting. It grows by whole 16-byte pieces, so no multibyte character is split at the end.
  std::string head = "'); drop table SMS; --\" '' \xe4\xb8\xad";
  while (head.size() < 64 * 1024) head += " O'Brien \"q\" \xe4\xb8\xad";
  const std::string value = head + std::string(1, '\0') + "after the NUL '";
  // Points into value without copying it, so value must stay alive and unchanged while this is in
  // use.
  const RecordEngineValue whole{RECORDENGINE_TEXT, static_cast<int32_t>(value.size()), 0, value.data()};

  int columns = 0;
  for (const auto& m : kModules) {
    RecordEngineHandle db = store_->Handle(m.module);
    std::string peerScript, peerWant;
    localstore::QueryTable tables(db, "select name from sqlite_master where type = 'table' and name not like 'sqlite_%';");
    ASSERT_TRUE(tables.Ok()) << m.file;
    for (int t = 1; t <= tables.Rows(); ++t) {
      const std::string table = tables.Text(t, 0);
      localstore::QueryTable info(db, ("pragma table_info(" + table + ");").c_str());
      for (int c = 1; c <= info.Rows(); ++c) {
        if (std::string(info.Text(c, 2)) != "TEXT") continue;
        const std::string column = info.Text(c, 1), at = table + "." + column;
        ++columns;
        const std::string insert = "insert into " + table + "(" + column + ") values(?);";
        const std::string select = "select " + column + " from " + table + " where rowid = ?;";

        ASSERT_EQ(RecordEngineExecValues(db, insert.c_str(), &whole, 1, nullptr, nullptr, nullptr), 0) << at;
        // Read straight after the insert, because the next one replaces it.
        const long long engineRow = RecordEngineLastInsertId(db);
        ASSERT_EQ(store_->ExecSql(db, {insert, {value}}), 0) << at;
        const long long storeRow = RecordEngineLastInsertId(db);

        // The row bound through the engine must come back with the NUL and its tail, the store's
        // row only up to the NUL.
        for (const auto& [row, want] : {std::pair{engineRow, value}, std::pair{storeRow, head}}) {
          std::string read;
          RecordEngineValue key{RECORDENGINE_INTEGER, 0, row, nullptr};
          ASSERT_EQ(RecordEngineQueryValues(db, select.c_str(), &key, 1, KeepText, &read, nullptr), 0) << at;
          EXPECT_EQ(read.size(), want.size()) << at;
          // Compared as a plain condition so that a failure does not print 64 KB of text.
          EXPECT_TRUE(read == want) << at;
          ASSERT_EQ(store_->QueryFirst(db, {select, {row}}), MEC_ERROR_SUCCESS) << at;
          // The store's read ends at the NUL for both rows, so even the engine's row is expected
          // to give head.
          EXPECT_EQ(std::string(localstore::Row().Text(0)), head) << at;
          // Hex carries the NUL through the tool's text output. The queries are collected so that
          // the tool runs once per file.
          peerScript += "select hex(" + column + ") from " + table + " where rowid = " + std::to_string(row) + ";\n";
          peerWant += Hex(want) + "\n";
        }
      }
    }
    EXPECT_TRUE(Peer(m.file, peerScript) == peerWant) << m.file;
  }
  // Without a lower bound, a schema query that found nothing would let the loops pass with no
  // value checked.
  EXPECT_GE(columns, 40);  // every table's text columns were found
}
