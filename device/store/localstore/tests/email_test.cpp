// E-mail accounts, mailboxes and e-mails: numbering, the mailbox list of an
// account (bounded by the caller's array), one transaction per account,
// delete scopes, rows seen by every user, texts read back, and failures.
#include <cstring>
#include <string>
#include <vector>

#include "device/store/localstore/tests/store_fixture.h"
#include "platform/core/utf.h"

using localstore::QueryTable;

namespace {

// Starts from a zeroed record, so the slots after the copied ids stay 0, and the first 0 ends the
// mailbox list when the account is saved. The copy has no bounds check: pass no more ids than
// nMailBoxIds holds.
_MEC_EMAIL_ACCOUNT Account(std::u16string_view name, std::vector<int> mailboxes = {}, int id = 0) {
  _MEC_EMAIL_ACCOUNT a{};
  a._id = id;
  SetText(a.displayName, name);
  SetText(a.emailAddress, u"someone@example.org");
  std::copy(mailboxes.begin(), mailboxes.end(), a.nMailBoxIds);
  return a;
}

_MEC_EMAIL_RECORD Mail(int account, int mailbox, std::u16string_view path = u"/mail/1.eml") {
  _MEC_EMAIL_RECORD m{};
  m.accountKey = account;
  m.mailboxKey = mailbox;
  SetText(m.vMailPath, path);
  return m;
}

// Gives each test its own store with the e-mail module open. Tests act through store_ and check
// the stored rows through db_, the engine handle taken from that same store, so db_ is only of use
// while the module stays open.
class EmailTables : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_EMAIL), MEC_ERROR_SUCCESS);
    db_ = store_->Handle(MEC_MODULE_EMAIL);
  }
  void TearDown() override {
    // The store goes before the base fixture is torn down, the reverse of the order in SetUp.
    store_.reset();
    StoreTest::TearDown();
  }

  // Takes the account by value: the save writes the assigned id into this copy, and the return
  // value is how the caller learns it. A failed save is reported but does not stop the test.
  int SaveAccount(_MEC_EMAIL_ACCOUNT a, _MEC_LOCATION location = MEC_LOCATION_PC) {
    EXPECT_EQ(store_->SaveAccountInfo(location, &a), MEC_ERROR_SUCCESS);
    return a._id;
  }

  // Returns only column 0 of each row, which is why the queries join their columns with ||. Rows
  // count from 1 up to and including Rows(), columns from 0.
  std::vector<std::string> Rows(const char* sql) {
    QueryTable t(db_, sql);
    std::vector<std::string> out;
    for (int i = 1; i <= t.Rows(); ++i) out.push_back(t.Text(i, 0));
    return out;
  }

  std::unique_ptr<TestStore> store_;
  RecordEngineHandle db_ = nullptr;
};

TEST_F(EmailTables, AccountsAreNumberedAndTheirMailboxesEndAtTheFirstZero) {
  // The PC save replaces the given id 55 with 1. The 0 in third place ends the list, so mailboxes
  // 3 and 7 are stored and 9 is not.
  _MEC_EMAIL_ACCOUNT first = Account(u"first", {3, 7, 0, 9}, 55);
  ASSERT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PC, &first), MEC_ERROR_SUCCESS);
  EXPECT_EQ(first._id, 1);
  EXPECT_EQ(SaveAccount(Account(u"phone", {4}, 40), MEC_LOCATION_PHONE), 40) << "phone accounts keep their id";
  // The phone's id 40 does not move the PC numbering, which goes on from 1 to 2. All ten ids are
  // stored, as no 0 comes before the last.
  EXPECT_EQ(SaveAccount(Account(u"second", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})), 2);

  // "3/1@2:" reads as mailbox 3 of account 1 at location 2, the PC, with an empty user name. A
  // NULL in any column would make the whole joined text NULL in SQLite, so this also shows that
  // UserName is set.
  EXPECT_EQ(Rows("select _id || '/' || accountKey || '@' || eLocation || ':' || UserName from Mailbox "
                 "where accountKey <> 2 order by rowid;"),
            (std::vector<std::string>{"3/1@2:", "7/1@2:", "4/40@1:"}));
  EXPECT_EQ(Rows("select count(*) from Mailbox where accountKey = 2;"), (std::vector<std::string>{"10"}));
}

TEST_F(EmailTables, MailboxIdsFillOnlyTheCallersArray) {
  SaveAccount(Account(u"a", {3, 7}));
  SaveAccount(Account(u"empty"));
  // Account 9 exists only as the key of these twelve rows, more than a saved account is given
  // here. With room for 20 the call still returns just 11 to 20, leaving out 21 and 22.
  ASSERT_EQ(store_->ExecSql(db_, "insert into Mailbox(_id, accountKey) values (11,9),(12,9),(13,9),(14,9),(15,9),"
                                 "(16,9),(17,9),(18,9),(19,9),(20,9),(21,9),(22,9);"),
            0);

  struct Case {
    int account, capacity;
    _MEC_ERROR rc;
    std::vector<int> ids;  // the array after the call, 20 slots preset to -1
  } cases[] = {
      {1, 20, MEC_ERROR_SUCCESS, {3, 7}},
      {1, 1, MEC_ERROR_SUCCESS, {3}},
      {2, 20, MEC_ERROR_SUCCESS, {}},
      {9, 20, MEC_ERROR_SUCCESS, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},  // never more than ten
      {0, 20, MEC_ERROR_MISSING_ARGUMENT, {}},
      {1, 0, MEC_ERROR_MISSING_ARGUMENT, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> ids(20, -1);
    EXPECT_EQ(store_->GetMailBoxId(c.account, ids.data(), c.capacity), c.rc) << c.account << "/" << c.capacity;
    // Pads the expected ids with the preset -1: {3, 7} becomes 3, 7 and eighteen times -1. A write
    // past the capacity or past the last id found would therefore show.
    std::vector<int> expected = c.ids;
    expected.resize(20, -1);
    EXPECT_EQ(ids, expected) << c.account << "/" << c.capacity;
  }
  EXPECT_EQ(store_->GetMailBoxId(1, nullptr, 10), MEC_ERROR_MISSING_ARGUMENT);

  // The mailbox query ends an account walk.
  _MEC_EMAIL_ACCOUNT a{};
  a.eLocation = MEC_LOCATION_PC;
  // Two accounts are stored, so the walk would have a second one to give. The mailbox query in
  // between replaces its result, and GetNextAccount finds nothing more. Code that needs both must
  // finish the walk before asking for mailboxes.
  ASSERT_EQ(store_->GetFirstAccount(&a), MEC_ERROR_SUCCESS);
  int ids[10] = {};
  ASSERT_EQ(store_->GetMailBoxId(a._id, ids, 10), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetNextAccount(&a), MEC_ERROR_NO_MORE_RECORDS);
}

TEST_F(EmailTables, AFailingMailboxLeavesNoHalfAccount) {
  SaveAccount(Account(u"kept", {1}));
  // Lets mailbox 3 in and refuses 7, so the save fails halfway through its list. ABORT undoes only
  // the failing statement; the account row and mailbox 3 disappear only if the save rolls back its
  // whole transaction.
  ASSERT_EQ(store_->ExecSql(db_, "CREATE TRIGGER refuse BEFORE INSERT ON Mailbox WHEN NEW._id = 7 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);
  _MEC_EMAIL_ACCOUNT a = Account(u"broken", {3, 7, 8});
  EXPECT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PC, &a), MEC_ERROR_DATABASE);
  EXPECT_EQ(Rows("select displayName from Account;"), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(Rows("select _id from Mailbox;"), (std::vector<std::string>{"1"}));

  // The store is usable after the rollback.
  EXPECT_EQ(SaveAccount(Account(u"next", {4})), 2);
}

TEST_F(EmailTables, DeletingAccountsKeepsMailboxesAndMailsDeletingMailboxesFindsThem) {
  SaveAccount(Account(u"a", {3, 7}));
  SaveAccount(Account(u"b", {5}));
  // Has the same account id and mailbox id as the first PC account, so only the location tells the
  // two apart in the deletes below.
  SaveAccount(Account(u"phone", {3}, 1), MEC_LOCATION_PHONE);
  _MEC_EMAIL_RECORD m = Mail(1, 3);
  ASSERT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, &m), MEC_ERROR_SUCCESS);

  EXPECT_EQ(store_->DeleteAllAccounts(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetAccountCount(MEC_LOCATION_PC), 0);
  EXPECT_EQ(store_->GetAccountCount(MEC_LOCATION_PHONE), 1);
  // Mailbox 0 counts the mails of every mailbox at the location.
  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PC, 0), 1);
  // Mailboxes 3, 7 and 5 of the PC and 3 of the phone are all still there.
  EXPECT_EQ(Rows("select count(*) from Mailbox;"), (std::vector<std::string>{"4"}));

  // The rows were saved before this name was set; that the delete still finds them shows it does
  // not filter by user.
  CBI_DBOP::SetName("alice");
  EXPECT_EQ(store_->DeleteAllMailBox(MEC_LOCATION_PC, 1), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows("select _id || '/' || accountKey || '@' || eLocation from Mailbox order by rowid;"),
            (std::vector<std::string>{"5/2@2", "3/1@1"}));
}

TEST_F(EmailTables, RowsWrittenWhileAUserIsLoggedInAreSeenByEveryUser) {
  CBI_DBOP::SetName("alice");
  _MEC_EMAIL_ACCOUNT a = Account(u"O'Neil \"work\" \u00e9", {3});
  a.isDefault = 1;
  // Each of these characters takes three bytes in UTF-8, 1557 in all, so a limit counted in bytes
  // would cut the text and fail the comparison below.
  SetText(a.emailAddress, std::u16string(519, u'\u4e2d'));
  ASSERT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PC, &a), MEC_ERROR_SUCCESS);
  _MEC_EMAIL_RECORD m = Mail(a._id, 3, u"C:\\Mail\\o'neil\\" + std::u16string(240, u'\u6587') + u".eml");
  m.boxType = 2;
  m.priority = 3;
  m.flagRead = 1;
  m.vMailsize = 4096;
  ASSERT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, &m), MEC_ERROR_SUCCESS);
  EXPECT_EQ(m._id, 1);

  for (const char* user : {"bob", ""}) {
    CBI_DBOP::SetName(user);
    EXPECT_EQ(store_->GetAccountCount(MEC_LOCATION_PC), 1) << user;
    _MEC_EMAIL_ACCOUNT r{};
    // A marker value: reading must leave uSize as the caller set it.
    r.uSize = 9;
    r.eLocation = MEC_LOCATION_PC;
    r.nMailBoxIds[0] = 42;  // the reader leaves what the row does not hold
    ASSERT_EQ(store_->GetFirstAccount(&r), MEC_ERROR_SUCCESS) << user;
    _MEC_EMAIL_ACCOUNT expected = a;
    expected.uSize = 9;
    expected.eLocation = MEC_LOCATION_PC;
    // An account read does not fill in the mailbox ids, so the saved 3 is not expected back;
    // GetMailBoxId is the call that fetches them.
    std::fill(std::begin(expected.nMailBoxIds), std::end(expected.nMailBoxIds), 0);
    expected.nMailBoxIds[0] = 42;
    EXPECT_EQ(std::u16string(r.displayName), u"O'Neil \"work\" \u00e9");
    // Compares the whole record, so a changed field or leftover text behind a terminator fails as
    // well.
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0) << user;
    EXPECT_EQ(store_->GetNextAccount(&r), MEC_ERROR_NO_MORE_RECORDS);

    _MEC_EMAIL_RECORD rm{};
    rm.eLocation = MEC_LOCATION_PC;
    ASSERT_EQ(store_->GetFirstEMail(&rm), MEC_ERROR_SUCCESS) << user;
    _MEC_EMAIL_RECORD expectedMail = m;
    expectedMail.eLocation = MEC_LOCATION_PC;
    EXPECT_EQ(std::memcmp(&rm, &expectedMail, sizeof rm), 0) << user << ": the whole path is kept";
  }
}

TEST_F(EmailTables, MailCountsAndNumbersPerLocationAndMailbox) {
  for (int box : {3, 3, 7}) {
    _MEC_EMAIL_RECORD m = Mail(1, box);
    // Replaced on a PC save: the three mails become 1, 2 and 3, while the phone mail below keeps
    // its 500.
    m._id = 99;
    ASSERT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, &m), MEC_ERROR_SUCCESS);
  }
  _MEC_EMAIL_RECORD phone = Mail(1, 3);
  phone._id = 500;
  ASSERT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PHONE, &phone), MEC_ERROR_SUCCESS);
  SaveAccount(Account(u"a"));

  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PC, 0), 3);
  // The phone also has a mail in mailbox 3; it is not counted, as location and mailbox must both
  // match.
  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PC, 3), 2);
  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PC, 8), 0);
  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PHONE, 0), 1);
  EXPECT_EQ(Rows("select _id || '@' || eLocation from Message order by rowid;"),
            (std::vector<std::string>{"1@2", "2@2", "3@2", "500@1"}));
  std::vector<int> walked;
  _MEC_EMAIL_RECORD r{};
  r.eLocation = MEC_LOCATION_PC;
  for (_MEC_ERROR rc = store_->GetFirstEMail(&r); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextEMail(&r))
    walked.push_back(r.mailboxKey);
  EXPECT_EQ(walked, (std::vector<int>{3, 3, 7}));
}

TEST_F(EmailTables, ClosedDatabaseAndEngineErrors) {
  _MEC_EMAIL_ACCOUNT a = Account(u"a", {3});
  _MEC_EMAIL_RECORD m = Mail(1, 3);
  a.eLocation = m.eLocation = MEC_LOCATION_PC;
  int ids[10];
  // Empty tables are not an error: the first read answers just as a walk does at its end.
  EXPECT_EQ(store_->GetFirstAccount(&a), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->GetFirstEMail(&m), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->GetFirstAccount(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, nullptr), MEC_ERROR_MISSING_ARGUMENT);

  // The connection stays open but every statement on these tables now fails. Counts answer -1,
  // reads and saves MEC_ERROR_DATABASE, deletes MEC_ERROR_NOT_SUPPORTED.
  ASSERT_EQ(store_->ExecSql(db_, "drop table Account; drop table Mailbox; drop table Message;"), 0);
  EXPECT_EQ(store_->GetAccountCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PC, 0), -1);
  EXPECT_EQ(store_->GetFirstAccount(&a), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetFirstEMail(&m), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetMailBoxId(1, ids, 10), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PC, &a), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PHONE, &a), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, &m), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PHONE, &m), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->DeleteAllAccounts(MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllMailBox(MEC_LOCATION_PC, 1), MEC_ERROR_NOT_SUPPORTED);

  // With the module closed the same calls report a missing argument instead of an engine error.
  // Counts answer -1 in both states, so a count alone does not tell them apart.
  store_->CloseDB(MEC_MODULE_EMAIL);
  EXPECT_EQ(store_->GetAccountCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetEMailCount(MEC_LOCATION_PC, 0), -1);
  EXPECT_EQ(store_->GetFirstAccount(&a), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstEMail(&m), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetMailBoxId(1, ids, 10), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveAccountInfo(MEC_LOCATION_PC, &a), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveEMailInfo(MEC_LOCATION_PC, &m), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllAccounts(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllMailBox(MEC_LOCATION_PC, 1), MEC_ERROR_MISSING_ARGUMENT);
}

}  // namespace
