// The account library as the main program meets it: loaded by name, called
// by ordinal, over a real user database in a fresh program folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/accountstore/AccountStore.h"
#include "tools/testsupport/TestSupport.h"

namespace {

// Gives each test its own program folder and its own set of library pointers. The helpers wrap the
// raw calls in values that compare in one line; those that return lists stop at the first nonzero
// result, so a database error looks like a shorter list.
class AccountStoreTest : public ::testing::Test {
 protected:
  AccountStoreTest() {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "AccountStore.so",
                                    program_.path() / "AccountStore.so");
    // The member lib_ was already constructed once before this body ran, when the link did not
    // exist yet. Loading again after the link is made is what fills the pointers for this folder.
    lib_ = AccountStoreLibrary();
  }

  // The zeroed record and the size - 1 limit keep both fields terminated, but also cut longer
  // texts without notice. Tests of texts that do not fit must therefore fill the fields
  // themselves.
  static _MEC_USER_INFO User(const char* name, const char* password, int type = 0) {
    _MEC_USER_INFO user{};
    std::strncpy(user.userName, name, sizeof user.userName - 1);
    std::strncpy(user.password, password, sizeof user.password - 1);
    user.type = type;
    return user;
  }
  int Add(const char* name, const char* password, int type) {
    _MEC_USER_INFO user = User(name, password, type);
    return lib_.AddUser(&user);
  }
  // The login result and the type it wrote (-1 when it wrote none).
  std::pair<int, int> Login(const char* name, const char* password) {
    _MEC_USER_INFO user = User(name, password, 0);
    // The login takes name and password from the record and not the type, so -1 cannot affect the
    // result. It is overwritten on success alone.
    user.type = -1;
    int rc = lib_.CheckLogin(&user);
    return {rc, user.type};
  }
  // Starts a new user walk for this thread, so a call in the middle of another user walk would
  // lose that walk's place.
  std::vector<std::string> Users(int type = 0) {
    std::vector<std::string> names;
    // The library clears the full 32 bytes of the name field before it copies, however short the
    // name is, so a smaller buffer would be overrun.
    char name[32];
    for (int rc = lib_.FirstUser(type, name); rc == 0; rc = lib_.NextUser(name)) names.emplace_back(name);
    return names;
  }
  // Leaves userName empty, since the user travels as a separate argument of RelateDevice.
  static _MEC_IMEI_INFO Phone(const char* imei, const char* device) {
    _MEC_IMEI_INFO phone{};
    std::strncpy(phone.IMEI, imei, sizeof phone.IMEI - 1);
    std::strncpy(phone.deviceName, device, sizeof phone.deviceName - 1);
    return phone;
  }
  // Passes the record's own device name as the argument, never null, so the fallback for a null
  // name needs a test that calls RelateDevice directly.
  int Relate(const char* imei, const char* device, int relate, const char* user) {
    _MEC_IMEI_INFO phone = Phone(imei, device);
    return lib_.RelateDevice(&phone, phone.deviceName, relate, user);
  }
  // Joins each link as IMEI/user/device name, so one comparison checks all three stored fields and
  // their order. It uses the device walk and leaves a user walk alone.
  std::vector<std::string> Phones(const char* user) {
    std::vector<std::string> out;
    _MEC_IMEI_INFO phone{};
    for (int rc = lib_.FirstDevice(user, &phone); rc == 0; rc = lib_.NextDevice(&phone)) {
      out.push_back(std::string(phone.IMEI) + "/" + phone.userName + "/" + phone.deviceName);
      std::memset(&phone, 0, sizeof phone);
    }
    return out;
  }

  // Declared before lib_, so the folder is built before the first load and destroyed after the
  // pointers are gone.
  velmar::test::ProgramFolder program_{{"App.Config.ini"}};
  AccountStoreLibrary lib_;
};

// One missing ordinal leaves a null pointer that the other tests would call through, so a crash
// elsewhere may have its cause shown here.
TEST_F(AccountStoreTest, EveryOrdinalIsThere) { EXPECT_TRUE(lib_.Loaded()); }

TEST_F(AccountStoreTest, UsersAreAddedAndLogInWithTheirType) {
  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), kAccountStoreOk);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), kAccountStoreOk);

  EXPECT_EQ(Login("admin", "Secret1"), std::make_pair(0, 1));
  EXPECT_EQ(Login("bob", "pass12"), std::make_pair(0, 2));
  // Near misses: password in other case, a prefix of it, none at all, the name in other case, an
  // empty name, and an unknown user.
  struct Refused {
    const char* name;
    const char* password;
  } refused[] = {{"bob", "Pass12"}, {"bob", "pass1"}, {"bob", ""}, {"Bob", "pass12"}, {"", "pass12"}, {"eve", "x"}};
  for (const Refused& r : refused) {
    auto [rc, type] = Login(r.name, r.password);
    EXPECT_NE(rc, 0) << r.name << "/" << r.password;
    // A refused login must leave the type alone, or a caller could take up a user type from a
    // failed attempt.
    EXPECT_EQ(type, -1) << r.name << "/" << r.password;
  }
}

TEST_F(AccountStoreTest, AddRefusesTakenNamesEmptyTextsAndOtherTypes) {
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), kAccountStoreOk);
  EXPECT_EQ(Add("bob", "other1", MEC_USER_TYPE_COMMON), kAccountStoreRefused);
  EXPECT_EQ(Add("", "pass12", MEC_USER_TYPE_COMMON), kAccountStoreMissingArgument);
  EXPECT_EQ(Add("carol", "", MEC_USER_TYPE_COMMON), kAccountStoreMissingArgument);
  EXPECT_EQ(Add("guest", "pass12", MEC_USER_TYPE_GUEST), kAccountStoreRefused);
  // Type 0 means every user when listing, but is no type a user can have.
  EXPECT_EQ(Add("any", "pass12", 0), kAccountStoreRefused);
  // The taken name kept its own password.
  EXPECT_EQ(Login("bob", "pass12").first, 0);
  EXPECT_EQ(Login("bob", "other1").first, kAccountStoreRefused);
  // None of the refused names, such as carol or guest, left a row behind.
  EXPECT_EQ(Users(), std::vector<std::string>{"bob"});
}

TEST_F(AccountStoreTest, UserListsEndWith13AndFilterByType) {
  char name[32] = "unchanged";
  EXPECT_EQ(lib_.FirstUser(0, name), kAccountStoreNoMore);
  // With an empty list the call returns before it writes, so the caller's buffer keeps its text.
  EXPECT_STREQ(name, "unchanged");

  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
  ASSERT_EQ(Add("carol", "pass34", MEC_USER_TYPE_COMMON), 0);
  // The names are added in alphabetical order, so insertion order and name order give the same
  // list here.
  EXPECT_EQ(Users(0), (std::vector<std::string>{"admin", "bob", "carol"}));
  EXPECT_EQ(Users(MEC_USER_TYPE_COMMON), (std::vector<std::string>{"bob", "carol"}));
  EXPECT_EQ(Users(MEC_USER_TYPE_SUPER), (std::vector<std::string>{"admin"}));

  // A walk goes on past other calls of its thread.
  ASSERT_EQ(lib_.FirstUser(0, name), 0);
  EXPECT_STREQ(name, "admin");
  EXPECT_EQ(lib_.LookupUser("carol"), 0);
  // This starts a device walk, which has its own list and position; sharing them with the user
  // walk would break the next step.
  EXPECT_EQ(Phones("bob"), std::vector<std::string>{});
  ASSERT_EQ(lib_.NextUser(name), 0);
  EXPECT_STREQ(name, "bob");
  ASSERT_EQ(lib_.NextUser(name), 0);
  EXPECT_EQ(lib_.NextUser(name), kAccountStoreNoMore);
  // The position stays at the end of the list, so asking again gives 13 again and does not start
  // over.
  EXPECT_EQ(lib_.NextUser(name), kAccountStoreNoMore);
}

TEST_F(AccountStoreTest, LookupAndDelete) {
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
  EXPECT_EQ(lib_.LookupUser("bob"), 0);
  _MEC_USER_INFO record = User("bob", "ignored");
  EXPECT_EQ(lib_.LookupUser(record.userName), 0);
  EXPECT_EQ(lib_.LookupUser("bo"), kAccountStoreNoMore);
  // An empty name is simply not found here, while DeleteUser answers 1 for it.
  EXPECT_EQ(lib_.LookupUser(""), kAccountStoreNoMore);

  EXPECT_EQ(lib_.DeleteUser("bob"), 0);
  EXPECT_EQ(lib_.LookupUser("bob"), kAccountStoreNoMore);
  EXPECT_NE(Login("bob", "pass12").first, 0);
  EXPECT_EQ(lib_.DeleteUser("bob"), kAccountStoreNoMore);
}

TEST_F(AccountStoreTest, PasswordsChangeOnlyWithTheRightAuthorisation) {
  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), 0);

  // A common user proves himself with his own password, not the super user's.
  EXPECT_EQ(lib_.SetPassword("bob", "wrong1", "newpass", MEC_USER_TYPE_COMMON), kAccountStoreRefused);
  // The super user's password is right in itself; type 2 makes it the wrong proof.
  EXPECT_EQ(lib_.SetPassword("bob", "Secret1", "newpass", MEC_USER_TYPE_COMMON), kAccountStoreRefused);
  EXPECT_EQ(Login("bob", "pass12").first, 0);
  EXPECT_EQ(lib_.SetPassword("bob", "pass12", "newpass", MEC_USER_TYPE_COMMON), 0);
  EXPECT_NE(Login("bob", "pass12").first, 0);
  EXPECT_EQ(Login("bob", "newpass").first, 0);

  // A reset is authorised by the super user's password only.
  EXPECT_EQ(lib_.SetPassword("bob", "newpass", "730582", MEC_USER_TYPE_SUPER), kAccountStoreRefused);
  EXPECT_EQ(lib_.SetPassword("bob", "Secret1", "730582", MEC_USER_TYPE_SUPER), 0);
  EXPECT_EQ(Login("bob", "730582").first, 0);

  // The super user's own change, and the new password authorises the next.
  EXPECT_EQ(lib_.SetPassword("admin", "Secret1", "Secret2", MEC_USER_TYPE_SUPER), 0);
  // Secret1 was replaced one step earlier, so the old password must stop authorising at once.
  EXPECT_EQ(lib_.SetPassword("bob", "Secret1", "again1", MEC_USER_TYPE_SUPER), kAccountStoreRefused);
  EXPECT_EQ(lib_.SetPassword("bob", "Secret2", "again1", MEC_USER_TYPE_SUPER), 0);

  // The authorising password is correct, so 13 can come from the unknown name alone.
  EXPECT_EQ(lib_.SetPassword("nobody", "Secret2", "again1", MEC_USER_TYPE_SUPER), kAccountStoreNoMore);
  // The empty new password is caught before the database is opened, so the initial result, 1,
  // stands.
  EXPECT_EQ(lib_.SetPassword("bob", "Secret2", "", MEC_USER_TYPE_SUPER), kAccountStoreMissingArgument);
  EXPECT_EQ(Login("bob", "again1").first, 0);
}

TEST_F(AccountStoreTest, AResetGivesARandomPasswordForOneLoginUntilTheUserSetsHisOwn) {
  ASSERT_EQ(Add("admin", "Secret1", MEC_USER_TYPE_SUPER), 0);
  ASSERT_EQ(Add("bob", "pass12", MEC_USER_TYPE_COMMON), 0);
  char given[64];
  // Filled without a terminator, so the empty string expected after the refusal proves that the
  // call clears the buffer before it checks anything.
  std::memset(given, 'x', sizeof given);

  // Only the super user's password authorises it; a refusal changes nothing.
  EXPECT_EQ(lib_.ResetPassword("bob", "pass12", given), kAccountStoreRefused);
  EXPECT_STREQ(given, "");
  EXPECT_EQ(lib_.ResetPassword("nobody", "Secret1", given), kAccountStoreNoMore);
  // The refused reset must not mark bob, or he would be told to replace a password that never
  // changed.
  EXPECT_EQ(lib_.PasswordChangeDue("bob"), kAccountStoreNoMore);
  EXPECT_EQ(Login("bob", "pass12").first, 0);

  ASSERT_EQ(lib_.ResetPassword("bob", "Secret1", given), 0);
  // Kept as a copy because the next reset overwrites the buffer.
  const std::string first = given;
  EXPECT_EQ(first.size(), 10u);
  EXPECT_NE(Login("bob", "pass12").first, 0);
  // A reset changes the password and leaves the user's type as it was.
  EXPECT_EQ(Login("bob", first.c_str()), std::make_pair(0, int(MEC_USER_TYPE_COMMON)));
  EXPECT_EQ(lib_.PasswordChangeDue("bob"), 0);
  EXPECT_EQ(lib_.PasswordChangeDue("admin"), kAccountStoreNoMore);

  // Each reset makes a password of its own.
  ASSERT_EQ(lib_.ResetPassword("bob", "Secret1", given), 0);
  EXPECT_NE(std::string(given), first);
  EXPECT_NE(Login("bob", first.c_str()).first, 0);

  // His own password ends the mark.
  EXPECT_EQ(lib_.SetPassword("bob", given, "mine12", MEC_USER_TYPE_COMMON), 0);
  EXPECT_EQ(lib_.PasswordChangeDue("bob"), kAccountStoreNoMore);
  EXPECT_EQ(Login("bob", "mine12").first, 0);

  // A later user of the same name does not inherit a reset.
  ASSERT_EQ(lib_.ResetPassword("bob", "Secret1", given), 0);
  ASSERT_EQ(lib_.DeleteUser("bob"), 0);
  ASSERT_EQ(Add("bob", "fresh1", MEC_USER_TYPE_COMMON), 0);
  // The new bob shares the name of the deleted one, so a mark that outlived the deletion would
  // show here.
  EXPECT_EQ(lib_.PasswordChangeDue("bob"), kAccountStoreNoMore);
}

TEST_F(AccountStoreTest, PhonesAreRelatedToTheLoggedInUserAndUnrelatedOnlyByHim) {
  ASSERT_EQ(Add("alice", "pass12", MEC_USER_TYPE_COMMON), 0);
  ASSERT_EQ(Add("bob", "pass34", MEC_USER_TYPE_COMMON), 0);

  _MEC_IMEI_INFO nothing{};
  EXPECT_EQ(lib_.FirstDevice("alice", &nothing), kAccountStoreNoMore);

  EXPECT_EQ(Relate("356938035643809", "serial-1", 1, "alice"), 0);
  // One user may hold several phones; the limit is one holder for each phone.
  EXPECT_EQ(Relate("356938035643817", "serial-2", 1, "alice"), 0);
  EXPECT_EQ(Phones("alice"), (std::vector<std::string>{"356938035643809/alice/serial-1",
                                                       "356938035643817/alice/serial-2"}));
  // A held phone goes to nobody else, and nobody else lets it go.
  EXPECT_EQ(Relate("356938035643809", "serial-1", 1, "bob"), kAccountStoreRefused);
  EXPECT_EQ(Relate("356938035643809", "serial-1", 0, "bob"), kAccountStoreRefused);
  EXPECT_EQ(Phones("bob"), std::vector<std::string>{});
  // No user, an unknown user or an empty IMEI relates nothing.
  EXPECT_EQ(Relate("490154203237518", "serial-3", 1, ""), kAccountStoreMissingArgument);
  // An unknown user is refused with 6 here, not answered with 13 as in the lookup, delete and
  // password calls.
  EXPECT_EQ(Relate("490154203237518", "serial-3", 1, "mallory"), kAccountStoreRefused);
  EXPECT_EQ(Relate("", "serial-3", 1, "bob"), kAccountStoreMissingArgument);

  EXPECT_EQ(Relate("356938035643809", "serial-1", 0, "alice"), 0);
  EXPECT_EQ(Phones("alice"), std::vector<std::string>{"356938035643817/alice/serial-2"});
  // The phone has no holder now, so even its former holder is refused.
  EXPECT_EQ(Relate("356938035643809", "serial-1", 0, "alice"), kAccountStoreRefused);
  // Let go, it can be taken by another.
  EXPECT_EQ(Relate("356938035643809", "serial-1", 1, "bob"), 0);
  EXPECT_EQ(Phones("bob"), std::vector<std::string>{"356938035643809/bob/serial-1"});
}

TEST_F(AccountStoreTest, TheDeviceNameArgumentNamesTheLink) {
  ASSERT_EQ(Add("alice", "pass12", MEC_USER_TYPE_COMMON), 0);
  _MEC_IMEI_INFO phone = Phone("356938035643809", "from-record");
  ASSERT_EQ(lib_.RelateDevice(&phone, "from-argument", 1, "alice"), 0);
  // A second IMEI is needed, because the first phone is now held and would be refused whatever its
  // name.
  phone = Phone("356938035643817", "from-record");
  ASSERT_EQ(lib_.RelateDevice(&phone, nullptr, 1, "alice"), 0);
  EXPECT_EQ(Phones("alice"), (std::vector<std::string>{"356938035643809/alice/from-argument",
                                                       "356938035643817/alice/from-record"}));
}

// A text field holds its width - 1 bytes and the terminator: a record filled
// to its last byte is refused, not stored as a name nobody can log in with;
// one byte less is stored whole, logs in and is taken only once.
TEST_F(AccountStoreTest, TextsThatDoNotFitTheirFieldsAreRefused) {
  _MEC_USER_INFO full{};
  // All 32 bytes are filled, leaving no terminator: the measured length is 32, which is not below
  // the width of 32. The 10-byte password fits, so the name alone causes the refusal.
  std::memset(full.userName, 'n', sizeof full.userName);
  std::memset(full.password, 'p', 10);
  full.type = MEC_USER_TYPE_COMMON;
  EXPECT_EQ(lib_.AddUser(&full), kAccountStoreRefused);
  // Now the name is 31 bytes and fits, so the next refusal is due to the 64-byte password.
  full.userName[31] = 0;
  std::memset(full.password, 'p', sizeof full.password);
  EXPECT_EQ(lib_.AddUser(&full), kAccountStoreRefused);
  EXPECT_EQ(Users(), std::vector<std::string>{});

  const std::string name(31, 'n'), password(63, 'p');
  ASSERT_EQ(Add(name.c_str(), password.c_str(), MEC_USER_TYPE_COMMON), kAccountStoreOk);
  EXPECT_EQ(Add(name.c_str(), "other1", MEC_USER_TYPE_COMMON), kAccountStoreRefused);
  EXPECT_EQ(Users(), std::vector<std::string>{name});
  EXPECT_EQ(Login(name.c_str(), password.c_str()), std::make_pair(0, 2));
  // A new password that would not fit the record the login reads.
  EXPECT_EQ(lib_.SetPassword(name.c_str(), password.c_str(), std::string(64, 'q').c_str(), MEC_USER_TYPE_COMMON),
            kAccountStoreRefused);
  EXPECT_EQ(Login(name.c_str(), password.c_str()).first, 0);
  // Cut to 31 bytes, this 32-byte name would match the stored user; 13 shows that it is not cut.
  EXPECT_EQ(lib_.LookupUser((name + "n").c_str()), kAccountStoreNoMore);
}

// Two processes adding the same names at once: each name is stored once, and
// every add is either stored or refused as taken.
TEST_F(AccountStoreTest, TwoProcessesAddingTheSameNamesStoreEachOnce) {
  // Must stay below 100: a child's exit status is its count of stored names, while a failure exits
  // with 100 plus the result, so 112 stands for result 12.
  constexpr int kNames = 24;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  auto start = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      // The start signal is the end of the pipe, not a byte. A child that kept its own write end
      // open would wait for itself forever.
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // both begin when the parent lets go
      int stored = 0;
      for (int i = 0; i < kNames; ++i) {
        // The library's lock covers one process, so the two children really race. If the other
        // takes the name between the check and the insert, the add looks again and answers 6.
        int rc = Add(("user" + std::to_string(i)).c_str(), "pass12", MEC_USER_TYPE_COMMON);
        if (rc == kAccountStoreOk) ++stored;
        else if (rc != kAccountStoreRefused) _exit(100 + rc);
      }
      // Leaves without running destructors or the rest of the test, so the fixture is torn down in
      // the parent alone.
      _exit(stored);
    }
    return pid;
  };
  pid_t children[] = {start(), start()};
  close(go[0]);
  // Closes the last write end and so releases both children together. It has to come after both
  // forks.
  close(go[1]);
  int stored = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_LE(WEXITSTATUS(status), kNames) << "an add failed with " << WEXITSTATUS(status) - 100;
    stored += WEXITSTATUS(status);
  }
  // A split such as 10 and 14 adds up to 24; a name stored by both children or by neither would
  // change the sum.
  EXPECT_EQ(stored, kNames);
  EXPECT_EQ(Users().size(), static_cast<size_t>(kNames));
}

}  // namespace
