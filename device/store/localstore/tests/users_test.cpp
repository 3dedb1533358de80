// Local users, password checks and the links of phones to users.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/store/localstore/tests/store_fixture.h"

using localstore::Row;

namespace {

// Tests against an open user database, which holds the users and the phone links. Add, Link and
// Check go through the store's own calls and return its code, so a test can expect a refusal;
// StoredPassword reads the table directly.
class UsersTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_USERS), MEC_ERROR_SUCCESS);
    db_ = store_->Handle(MEC_MODULE_USERS);
  }
  void TearDown() override {
    // The store is destroyed while the program folder override is still in force, the reverse of
    // the order in SetUp.
    store_.reset();
    StoreTest::TearDown();
  }

  _MEC_ERROR Add(const char* name, const char* password, _MEC_USER_TYPE type) {
    // The record starts zeroed and at most width - 1 bytes are copied, so each text is terminated
    // and a longer one is cut. A test of a completely filled field therefore has to fill the
    // record itself.
    _MEC_USER_INFO user{};
    std::strncpy(user.userName, name, sizeof user.userName - 1);
    std::strncpy(user.password, password, sizeof user.password - 1);
    user.type = type;
    return store_->AddUserInfo(&user);
  }
  _MEC_ERROR Link(const char* imei, const char* user, const char* device) {
    _MEC_IMEI_INFO info{};
    std::strncpy(info.IMEI, imei, sizeof info.IMEI - 1);
    std::strncpy(info.userName, user, sizeof info.userName - 1);
    std::strncpy(info.deviceName, device, sizeof info.deviceName - 1);
    return store_->AddDeviceInfo(&info);
  }
  // The raw password column of a user's first row.
  std::string StoredPassword(const std::string& name) {
    return store_->QueryFirst(db_, {"select password from userInfo where userName = ?;", {name}}) == MEC_ERROR_SUCCESS
               ? Row().Text(0)
               : "<none>";
  }
  _MEC_ERROR Check(const char* name, const char* password, UINT* type = nullptr) {
    UINT ignored = 0;
    // A caller that does not care about the type gets a local one filled, so the store is never
    // handed a null pointer from here.
    return store_->CheckUserPassword(name, password, type ? type : &ignored);
  }

  std::unique_ptr<TestStore> store_;
  RecordEngineHandle db_ = nullptr;
};

}  // namespace

TEST_F(UsersTest, PasswordsAreStoredAsSaltedHashesAndCheckedExactly) {
  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add("carol", "pass12", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);

  std::string bob = StoredPassword("bob"), carol = StoredPassword("carol");
  // rfind with position 0 is a test for the start of the text. "$y$" and "$6$" are the crypt
  // prefixes of yescrypt and SHA-512.
  EXPECT_TRUE(bob.rfind("$y$", 0) == 0 || bob.rfind("$6$", 0) == 0) << bob;
  EXPECT_EQ(bob.find("pass12"), std::string::npos);
  EXPECT_NE(bob, carol);  // a salt of its own per row

  struct Case {
    const char* name;
    const char* password;
    _MEC_ERROR expected;
    UINT type;
  };
  // "pass1" and "pass123" are one character shorter and longer than the password, which catches a
  // comparison that stops early. An unknown name is told apart from a wrong password by its code.
  const Case cases[] = {
      {"admin", "Secret1", MEC_ERROR_SUCCESS, 1},
      {"bob", "pass12", MEC_ERROR_SUCCESS, 2},
      {"bob", "PASS12", MEC_ERROR_WRONG_PASSWORD, 0},  // letter case counts
      {"bob", "pass1", MEC_ERROR_WRONG_PASSWORD, 0},
      {"bob", "pass123", MEC_ERROR_WRONG_PASSWORD, 0},
      {"bob", "", MEC_ERROR_WRONG_PASSWORD, 0},
      {"nobody", "pass12", MEC_ERROR_NO_MORE_RECORDS, 0},
  };
  for (const Case& c : cases) {
    // Starts at 0 in each round, so a type left over from the case before cannot satisfy the
    // check, and a refused login has to show 0.
    UINT type = 0;
    EXPECT_EQ(Check(c.name, c.password, &type), c.expected) << c.name << "/" << c.password;
    EXPECT_EQ(type, c.type) << c.name << "/" << c.password;
  }

  // The super user's proof.
  EXPECT_EQ(store_->CheckUserPassword("Secret1"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->CheckUserPassword("secret1"), MEC_ERROR_WRONG_PASSWORD);
  // The password is right for bob and carol, but the form without a name accepts only a super
  // user's.
  EXPECT_EQ(store_->CheckUserPassword("pass12"), MEC_ERROR_WRONG_PASSWORD);

  // A walk hands back the hash (cut to the field), never the password.
  _MEC_USER_INFO user{};
  ASSERT_EQ(store_->GetFristUser(MEC_USER_TYPE_SUPER, &user), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(user.userName, "admin");
  EXPECT_EQ(std::string(user.password), StoredPassword("admin").substr(0, sizeof user.password - 1));
}

TEST_F(UsersTest, WithoutSuperUserNothingProvesTheSuperUser) {
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->CheckUserPassword("pass12"), MEC_ERROR_NO_MORE_RECORDS);
  // With the super type the proof is the super user's password, so bob's own does not help. The
  // missing super user, NO_MORE_RECORDS in the check above, comes back here as a wrong password.
  EXPECT_EQ(store_->ChangePassword("bob", "pass12", "new123", MEC_USER_TYPE_SUPER), MEC_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(Check("bob", "pass12"), MEC_ERROR_SUCCESS);
}

// The last argument of ChangePassword chooses whose password is the proof: the named user's own
// for the common type, the super user's for the super type, whoever is named.
TEST_F(UsersTest, ChangePasswordNeedsTheRightProof) {
  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add("carol", "carol1", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);

  // A common user with a wrong old password, or with another user's password.
  const std::string before = StoredPassword("bob");
  EXPECT_EQ(store_->ChangePassword("bob", "PASS12", "new123", MEC_USER_TYPE_COMMON), MEC_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(store_->ChangePassword("bob", "carol1", "new123", MEC_USER_TYPE_COMMON), MEC_ERROR_WRONG_PASSWORD);
  // Even the super user's password is no proof while the call is made with the common type.
  EXPECT_EQ(store_->ChangePassword("bob", "Secret1", "new123", MEC_USER_TYPE_COMMON), MEC_ERROR_WRONG_PASSWORD);
  // The raw column shows more than a login would: a rewrite of the same password under a new salt
  // would change this text too.
  EXPECT_EQ(StoredPassword("bob"), before);

  // His own old password.
  EXPECT_EQ(store_->ChangePassword("bob", "pass12", "new123", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Check("bob", "new123"), MEC_ERROR_SUCCESS);
  // Both checks are needed: the new password works, and the old one no longer does.
  EXPECT_EQ(Check("bob", "pass12"), MEC_ERROR_WRONG_PASSWORD);

  // The super user resets another user's password with his own.
  EXPECT_EQ(store_->ChangePassword("carol", "carol1", "730582", MEC_USER_TYPE_SUPER), MEC_ERROR_WRONG_PASSWORD);
  // Carol's own password was refused just above; the same call passes once the proof is the super
  // user's.
  EXPECT_EQ(store_->ChangePassword("carol", "Secret1", "730582", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Check("carol", "730582"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Check("bob", "new123"), MEC_ERROR_SUCCESS);  // only the named user changed
  // And his own.
  EXPECT_EQ(store_->ChangePassword("admin", "Secret1", "Secret2", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->CheckUserPassword("Secret2"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->CheckUserPassword("Secret1"), MEC_ERROR_WRONG_PASSWORD);
}

TEST_F(UsersTest, CountsAndWalksByType) {
  // An empty table counts 0; -1 is kept for a count that failed.
  EXPECT_EQ(store_->GetUserCount(MEC_USER_TYPE_ANY), 0);
  _MEC_USER_INFO user{};
  EXPECT_EQ(store_->GetFristUser(MEC_USER_TYPE_ANY, &user), MEC_ERROR_NO_MORE_RECORDS);

  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add("carol", "carol1", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);

  struct Case {
    _MEC_USER_TYPE type;
    int count;
    const char* names;
  };
  // The expected names stand in the order in which the users were added, each followed by the
  // blank that the loop appends.
  const Case cases[] = {
      {MEC_USER_TYPE_ANY, 3, "admin bob carol "},
      {MEC_USER_TYPE_SUPER, 1, "admin "},
      {MEC_USER_TYPE_COMMON, 2, "bob carol "},
      {MEC_USER_TYPE_GUEST, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_->GetUserCount(c.type), c.count) << c.type;
    std::string names;
    _MEC_USER_INFO u{};
    // GetNextUser takes no type: it goes on with the walk that GetFristUser began, so the filter
    // chosen there holds to the end.
    for (_MEC_ERROR rc = store_->GetFristUser(c.type, &u); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextUser(&u)) {
      names += std::string(u.userName) + " ";
      // For the ANY walk this compares the type with itself; only the filtered walks really test
      // it.
      EXPECT_EQ(u.type, c.type == MEC_USER_TYPE_ANY ? u.type : c.type);
    }
    EXPECT_EQ(names, c.names) << c.type;
  }
  // After the last row the record stays as it was.
  _MEC_USER_INFO last{};
  // The last walk above has run out, so the next call has no row to give and the marker must
  // survive it.
  std::strcpy(last.userName, "kept");
  EXPECT_EQ(store_->GetNextUser(&last), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_STREQ(last.userName, "kept");
}

TEST_F(UsersTest, NamesWithQuotesAndDuplicateNames) {
  ASSERT_EQ(Add("O'Neil", "it's1", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->CheckUserIsExist("O'Neil"), 1);
  EXPECT_EQ(store_->CheckUserIsExist("ONeil"), 0);
  UINT type = 0;
  EXPECT_EQ(Check("O'Neil", "it's1", &type), MEC_ERROR_SUCCESS);
  EXPECT_EQ(type, 2u);
  // A name that tries to close the literal matches nobody and harms nothing.
  EXPECT_EQ(Check("x' or '1'='1", "it's1"), MEC_ERROR_NO_MORE_RECORDS);
  // The quotes in the old and the new password must come through the change unaltered, as the
  // login below shows.
  EXPECT_EQ(store_->ChangePassword("O'Neil", "it's1", "new'1", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Check("O'Neil", "new'1"), MEC_ERROR_SUCCESS);

  // A name is unique: a second row of it is refused by the engine.
  EXPECT_EQ(Add("O'Neil", "second", MEC_USER_TYPE_SUPER), MEC_ERROR_DATABASE);
  // The refused add must leave the first row alone: still one user, the old password valid and the
  // new one not.
  EXPECT_EQ(store_->GetUserCount(MEC_USER_TYPE_ANY), 1);
  EXPECT_EQ(Check("O'Neil", "new'1"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Check("O'Neil", "second"), MEC_ERROR_WRONG_PASSWORD);

  EXPECT_EQ(store_->DelUserInfo("O'Neil"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->CheckUserIsExist("O'Neil"), 0);
  EXPECT_EQ(store_->DelUserInfo("O'Neil"), MEC_ERROR_SUCCESS);  // nothing left to delete is no error
}

TEST_F(UsersTest, RowsWithoutHashFromOlderFilesStillLogIn) {
  // Written straight into the table, as AddUserInfo would store a hash. The values are name,
  // password and type, so 'old' is a super user (1) and 'x' a common one (2).
  ASSERT_EQ(store_->ExecSql(db_, "insert into userInfo values('old', 'plain1', 1), ('x', 'abcdefgh', 2);"), 0);
  EXPECT_EQ(Check("old", "plain1"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Check("old", "Plain1"), MEC_ERROR_WRONG_PASSWORD);
  // 'old' has the super type, so its plain text also serves as the super user's proof.
  EXPECT_EQ(store_->CheckUserPassword("plain1"), MEC_ERROR_SUCCESS);
  // A plain text that a hash method could read as a setting is still plain text.
  EXPECT_EQ(Check("x", "abcdefgh"), MEC_ERROR_SUCCESS);
  // The first characters of the stored text are not enough; the whole text has to match.
  EXPECT_EQ(Check("x", "ab"), MEC_ERROR_WRONG_PASSWORD);
  // A change stores a hash.
  ASSERT_EQ(store_->ChangePassword("old", "plain1", "fresh1", MEC_USER_TYPE_SUPER), MEC_ERROR_SUCCESS);
  EXPECT_EQ(StoredPassword("old").front(), '$');
  EXPECT_EQ(Check("old", "fresh1"), MEC_ERROR_SUCCESS);
}

TEST_F(UsersTest, DeviceLinksWithQuotedImeiAndDeletedUser) {
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Link("3528'01", "bob", "Bob's phone"), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Link("352802", "bob", "second"), MEC_ERROR_SUCCESS);
  // No user "eve" was added: a link does not need a row in the user table. If the text in the IMEI
  // ran as a statement, bob's count below would not be 2.
  ASSERT_EQ(Link("9'); delete from deviceInfo;--", "eve", "e"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetDeviceCount("bob"), 2);
  EXPECT_EQ(store_->GetDeviceCount("eve"), 1);
  EXPECT_EQ(store_->GetDeviceCount("nobody"), 0);

  char owner[32];
  // Filled with 'x', so an answer without its terminator would show in the comparison.
  std::memset(owner, 'x', sizeof owner);
  ASSERT_EQ(store_->FindUserNameByIMEI("3528'01", owner), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(owner, "bob");
  ASSERT_EQ(store_->FindUserNameByIMEI("9'); delete from deviceInfo;--", owner), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(owner, "eve");
  EXPECT_EQ(store_->FindUserNameByIMEI("000", owner), MEC_ERROR_NO_MORE_RECORDS);

  std::vector<std::string> seen;
  _MEC_IMEI_INFO info{};
  // The walk gives the links in the order they were added. GetNextDevice takes no name and
  // continues the walk begun for "bob".
  for (_MEC_ERROR rc = store_->GetFirstDevice("bob", &info); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextDevice(&info))
    seen.push_back(std::string(info.IMEI) + "|" + info.userName + "|" + info.deviceName);
  EXPECT_EQ(seen, (std::vector<std::string>{"3528'01|bob|Bob's phone", "352802|bob|second"}));
  EXPECT_EQ(store_->GetFirstDevice("nobody", &info), MEC_ERROR_NO_MORE_RECORDS);

  // Deleting the user keeps his links: the phone still names him.
  ASSERT_EQ(store_->DelUserInfo("bob"), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->FindUserNameByIMEI("352802", owner), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(owner, "bob");

  EXPECT_EQ(store_->DelDeviceInfo("3528'01"), MEC_ERROR_SUCCESS);
  // Deletion goes by IMEI, so bob's other phone stays linked.
  EXPECT_EQ(store_->GetDeviceCount("bob"), 1);
  EXPECT_EQ(store_->FindUserNameByIMEI("3528'01", owner), MEC_ERROR_NO_MORE_RECORDS);
}

TEST_F(UsersTest, LongStoredTextsAreCutToTheirFields) {
  // Each text is longer than its record field, 40 against 31 usable bytes and 80 or 90 against 63.
  // They go in by direct SQL, since Add would cut them before they reached the table.
  const std::string longName(40, 'n'), longPassword(80, 'p'), longDevice(90, 'd');
  std::string sql = "insert into userInfo values('" + longName + "', '" + longPassword + "', 2);" +
                    "insert into deviceInfo values('" + std::string(40, '1') + "', '" + longName + "', '" +
                    longDevice + "');";
  ASSERT_EQ(store_->ExecSql(db_, sql.c_str()), 0);

  // The canary lies right behind the record, so a copy running past the record's end would change
  // its 'C' bytes.
  struct {
    _MEC_USER_INFO user;
    char canary[8];
  } u{};
  std::memset(u.canary, 'C', sizeof u.canary);
  ASSERT_EQ(store_->GetFristUser(MEC_USER_TYPE_ANY, &u.user), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(u.user.userName), longName.substr(0, 31));
  EXPECT_EQ(std::string(u.user.password), longPassword.substr(0, 63));
  EXPECT_EQ(std::string(u.canary, 8), "CCCCCCCC");

  _MEC_IMEI_INFO d{};
  // The search uses the full stored name of 40 characters; only the texts handed back are cut.
  ASSERT_EQ(store_->GetFirstDevice(longName.c_str(), &d), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(d.IMEI), std::string(31, '1'));
  EXPECT_EQ(std::string(d.deviceName), longDevice.substr(0, 63));

  // FindUserNameByIMEI is given no buffer size, so the caller must provide 32 bytes: up to 31 of
  // text and the terminator. The canary shows a write beyond them.
  struct {
    char name[32];
    char canary[8];
  } owner{};
  std::memset(owner.canary, 'C', sizeof owner.canary);
  ASSERT_EQ(store_->FindUserNameByIMEI(std::string(40, '1').c_str(), owner.name), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(owner.name), longName.substr(0, 31));
  EXPECT_EQ(std::string(owner.canary, 8), "CCCCCCCC");

}

// A record field holds its width - 1 bytes and the terminator, as the
// readers keep it: an add whose field fills the whole width is refused, so
// no row holds a name that no reader gives back; one byte less is stored
// and found whole.
TEST_F(UsersTest, AddsRefuseFieldsFilledToTheirLastByte) {
  // Here name and password are numbers of bytes to fill, not texts.
  struct Case {
    const char* what;
    size_t name, password;
    _MEC_ERROR expected;
  } users[] = {
      {"name", 32, 10, MEC_ERROR_FAILURE},
      {"password", 10, 64, MEC_ERROR_FAILURE},
      {"both fit", 31, 63, MEC_ERROR_SUCCESS},
  };
  for (const Case& c : users) {
    _MEC_USER_INFO user{};
    // In the zeroed record 32 bytes leave the name without a terminator, while 31 keep the last
    // zero.
    std::memset(user.userName, 'u', c.name);
    std::memset(user.password, 'p', c.password);
    user.type = MEC_USER_TYPE_COMMON;
    EXPECT_EQ(store_->AddUserInfo(&user), c.expected) << c.what;
  }
  // Only the third record was accepted, so a refused add leaves no row behind.
  EXPECT_EQ(store_->GetUserCount(MEC_USER_TYPE_ANY), 1);
  _MEC_USER_INFO read{};
  ASSERT_EQ(store_->GetFristUser(MEC_USER_TYPE_ANY, &read), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(read.userName), std::string(31, 'u'));
  // All 63 characters are given, to show that the longest password that fits is stored and
  // checked.
  EXPECT_EQ(Check(read.userName, std::string(63, 'p').c_str()), MEC_ERROR_SUCCESS);

  // Taken from the record itself, so the loop below follows a change of the field sizes; the
  // literal lengths after it do not.
  const size_t widths[] = {sizeof(_MEC_IMEI_INFO::IMEI), sizeof(_MEC_IMEI_INFO::userName),
                           sizeof(_MEC_IMEI_INFO::deviceName)};
  for (int full = 0; full < 3; ++full) {
    _MEC_IMEI_INFO link{};
    char* fields[] = {link.IMEI, link.userName, link.deviceName};
    // One field per round is filled completely and the other two just fit, so the refusal can only
    // come from that field. In round 1 the user name gets its full width of 'b', and the IMEI and
    // device name one byte less than theirs.
    for (int f = 0; f < 3; ++f) std::memset(fields[f], 'a' + f, f == full ? widths[f] : widths[f] - 1);
    EXPECT_EQ(store_->AddDeviceInfo(&link), MEC_ERROR_FAILURE) << full;
  }
  EXPECT_EQ(Link(std::string(31, '1').c_str(), std::string(31, 'u').c_str(), std::string(63, 'd').c_str()),
            MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetDeviceCount(std::string(31, 'u').c_str()), 1);
}

// A user database made before names were unique opens with one row per name
// and keeps the index from then on; the users' phone links stay.
TEST_F(UsersTest, AFileWithRepeatedNamesIsMergedWhenOpened) {
  // Without the unique index the file is like one from before the rule; with it the engine would
  // refuse the repeated names below.
  ASSERT_EQ(store_->ExecSql(db_, "drop index userInfo_userName;"), 0);
  ASSERT_EQ(store_->ExecSql(db_,
                            "insert into userInfo values"
                            "('ann', 'first1', 2), ('ann', 'second', 2),"  // the first stays
                            "('root', 'common', 2), ('boss', 'boss12', 2),"
                            "('root', 'super1', 1), ('root', 'super2', 1),"  // the super user's proof stays
                            "('solo', 'solo12', 2);"
                            "insert into deviceInfo values('356938035643809', 'ann', 'phone');"),
            0);
  // The merge happens on opening, so the store is replaced by a new one. The handle came from the
  // old store and is fetched again below.
  store_.reset();
  store_ = std::make_unique<TestStore>();
  ASSERT_EQ(store_->OpenDB(MEC_MODULE_USERS), MEC_ERROR_SUCCESS);
  db_ = store_->Handle(MEC_MODULE_USERS);

  // Seven rows carry four names: ann twice, root three times, boss and solo once each.
  EXPECT_EQ(store_->GetUserCount(MEC_USER_TYPE_ANY), 4);
  struct Case {
    const char* name;
    const char* password;
    _MEC_ERROR expected;
    UINT type;
  } cases[] = {
      {"ann", "first1", MEC_ERROR_SUCCESS, 2}, {"ann", "second", MEC_ERROR_WRONG_PASSWORD, 0},
      {"root", "super1", MEC_ERROR_SUCCESS, 1}, {"root", "common", MEC_ERROR_WRONG_PASSWORD, 0},
      {"boss", "boss12", MEC_ERROR_SUCCESS, 2}, {"solo", "solo12", MEC_ERROR_SUCCESS, 2},
  };
  // A super user's row wins over a common one even if it came later, and among equals the first
  // row wins. So root keeps 'super1', although 'common' was inserted before it, and ann keeps
  // 'first1'. The type shows which row survived.
  for (const Case& c : cases) {
    UINT type = 0;
    EXPECT_EQ(Check(c.name, c.password, &type), c.expected) << c.name << "/" << c.password;
    EXPECT_EQ(type, c.type) << c.name << "/" << c.password;
  }
  EXPECT_EQ(store_->CheckUserPassword("super1"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetDeviceCount("ann"), 1);
  // The index was dropped at the start of this test, so this refusal proves that opening the file
  // created it again.
  EXPECT_EQ(Add("solo", "again1", MEC_USER_TYPE_COMMON), MEC_ERROR_DATABASE);
}

TEST_F(UsersTest, ClosedDatabaseAndMissingArguments) {
  _MEC_USER_INFO user{};
  _MEC_IMEI_INFO device{};
  char name[32] = {};
  UINT type = 0;
  // The database is open for this first group, so the missing argument alone causes each refusal.
  // GetDeviceCount returns a number, not a code, and answers -1.
  EXPECT_EQ(store_->AddUserInfo(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DelUserInfo(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->CheckUserPassword(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->CheckUserPassword("a", nullptr, &type), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->ChangePassword("a", "b", nullptr, MEC_USER_TYPE_SUPER), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->AddDeviceInfo(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DelDeviceInfo(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetDeviceCount(nullptr), -1);
  EXPECT_EQ(store_->FindUserNameByIMEI("1", nullptr), MEC_ERROR_MISSING_ARGUMENT);

  // From here on the arguments are present and the closed database is the cause. It gives the same
  // code as a missing argument, so a caller cannot tell the two apart; counts and the existence
  // check give -1.
  store_->CloseDB(MEC_MODULE_USERS);
  EXPECT_EQ(store_->AddUserInfo(&user), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetUserCount(MEC_USER_TYPE_ANY), -1);
  EXPECT_EQ(store_->GetFristUser(MEC_USER_TYPE_ANY, &user), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->CheckUserPassword("x"), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->CheckUserIsExist("x"), -1);
  EXPECT_EQ(store_->AddDeviceInfo(&device), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstDevice("x", &device), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->FindUserNameByIMEI("1", name), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(UsersTest, BrokenTableGivesDatabaseErrors) {
  // The database stays open but its tables are gone, so the calls get as far as the engine and
  // their statements fail there.
  ASSERT_EQ(store_->ExecSql(db_, "drop table userInfo; drop table deviceInfo;"), 0);
  _MEC_USER_INFO user{};
  std::strcpy(user.userName, "a");
  UINT type = 0;
  EXPECT_EQ(store_->AddUserInfo(&user), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetUserCount(MEC_USER_TYPE_ANY), -1);
  EXPECT_EQ(store_->CheckUserPassword("x"), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->CheckUserPassword("a", "x", &type), MEC_ERROR_DATABASE);
  // A proof that cannot be read counts as a wrong one, so the database error seen in the checks
  // above does not reach the caller here.
  EXPECT_EQ(store_->ChangePassword("a", "x", "y", MEC_USER_TYPE_COMMON), MEC_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(store_->CheckUserIsExist("a"), -1);
  // A failed delete of a link is reported with a different code from the failed user calls above.
  EXPECT_EQ(store_->DelDeviceInfo("1"), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->GetDeviceCount("a"), -1);
}
