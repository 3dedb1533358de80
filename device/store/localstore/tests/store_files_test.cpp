// Database files, the key, opening, backup and restore, and the message
// database's mutex between processes.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "device/store/localstore/tests/store_fixture.h"
#include "tools/testsupport/TestSupport.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// One expected database file: the module that opens it, its name in the database folder, and
// tables that must be in it. The list need not be complete, because the tests only look for these
// names and accept others.
struct DbFileCase {
  _MEC_MODULE module;
  const char* file;
  std::vector<const char*> tables;
};

// The backup test looks up its file with `kFiles[module]`, so an entry used that way must stand at
// the index equal to its module's enum value. Reordering the list would make that test look at
// another module's log.
const std::vector<DbFileCase> kFiles = {
    {MEC_MODULE_USERS, "user.db", {"userInfo", "deviceInfo"}},
    {MEC_MODULE_MESSAGES, "sms.db", {"SMS", "SMSBox"}},
    {MEC_MODULE_CONTACTS, "pb2.db", {"raw_contacts", "data", "vcard_contacts_info", "PBGroup"}},
    {MEC_MODULE_CALENDAR, "cal.db", {"Calendar"}},
    {MEC_MODULE_DIALUP, "net.db", {"net"}},
    {MEC_MODULE_CALLLOG, "cl.db", {"CL"}},
    {MEC_MODULE_BOOKMARKS, "bm.db", {"BM"}},
    {MEC_MODULE_EMAIL, "EMail.db", {"Account", "Mailbox", "Message"}},
};

// The names of the tables of an open module.
std::vector<std::string> Tables(TestStore& store, _MEC_MODULE module) {
  // The list stays empty when the first query fails, so a caller's comparison fails instead of the
  // helper.
  std::vector<std::string> names;
  // Names starting with sqlite are SQLite's own tables and are left out. The sort gives a fixed
  // order, which lets callers compare the whole list with a literal such as Calendar, Extra.
  if (store.QueryFirst(store.Handle(module), "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name;") ==
      MEC_ERROR_SUCCESS) {
    // QueryFirst already stands on the first row, so the loop reads before it steps. Starting with
    // QueryNext would lose the first name.
    do names.push_back(localstore::Row().Text(0));
    while (store.QueryNext() == MEC_ERROR_SUCCESS);
  }
  return names;
}

std::string FirstText(TestStore& store, _MEC_MODULE module, const char* sql) {
  if (store.QueryFirst(store.Handle(module), sql) != MEC_ERROR_SUCCESS) return "<none>";
  return localstore::Row().Text(0);
}

}  // namespace

TEST_F(StoreTest, EmptyProgramFolderGetsEightKeyedFilesOnce) {
  // Constructing the store is enough to make the files; no module is opened here. The pointer lets
  // the test choose when the object, and with it its hold on the files, ends.
  auto store = std::make_unique<TestStore>();
  // The files are read by hand only with no store object left: closing a
  // descriptor of a file drops every lock the process holds on it.
  store.reset();
  const std::string key = KeyText();
  // Checked before the key is used, so that an empty or cut text stops the test here and not as a
  // confusing tool error further down.
  ASSERT_EQ(key.size(), 67u);
  struct stat st {};
  ASSERT_EQ(stat((program_ / "Database.Key.ini").c_str(), &st), 0);
  // Only the owner may read or write the key file. The mask drops the file type bits that st_mode
  // also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::vector<std::string> before;
  for (const auto& c : kFiles) {
    fs::path file = DbFile(c.file);
    ASSERT_TRUE(fs::exists(file)) << c.file;
    // Whole content, kept for the byte comparison after the second construction below.
    before.push_back(ReadFile(file));
    // The outside command-line tools: with the key the schema is there; plain
    // SQLite sees no database at all.
    std::string schema = RunTool("sqlcipher", file, "PRAGMA key = \"" + key + "\";\n.tables\n");
    for (const char* table : c.tables) EXPECT_NE(schema.find(table), std::string::npos) << c.file << ": " << schema;
    int rc = 0;
    std::string plain = RunTool("sqlite3", file, ".tables\n", &rc);
    EXPECT_NE(plain.find("not a database"), std::string::npos) << c.file << ": " << plain;
  }

  store = std::make_unique<TestStore>();  // a second construction changes nothing
  store.reset();
  // SQLCipher puts a random salt in each new file, so equal bytes show that the file was neither
  // made again nor rewritten, which a look at the tables alone would not.
  for (size_t i = 0; i < kFiles.size(); ++i) EXPECT_EQ(ReadFile(DbFile(kFiles[i].file)), before[i]) << kFiles[i].file;
  // Reading by hand is finished at this point, so a store may hold the files again.
  store = std::make_unique<TestStore>();
  for (const auto& c : kFiles) {
    ASSERT_EQ(store->OpenDB(c.module), MEC_ERROR_SUCCESS) << c.file;
    auto tables = Tables(*store, c.module);
    for (const char* t : c.tables)
      EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << c.file << " lacks " << t;
    // Commits go to the log without a sync of their own.
    EXPECT_EQ(FirstText(*store, c.module, "PRAGMA journal_mode;"), "wal") << c.file;
    EXPECT_EQ(FirstText(*store, c.module, "PRAGMA synchronous;"), "1") << c.file;
    store->CloseDB(c.module);
  }
}

TEST_F(StoreTest, ACommittedRowSurvivesTheWriterDyingWithTheFileOpen) {
  { TestStore make; }
  // The store that made the files is gone before the fork. SQLite connections must not be carried
  // into a child process, so the child opens its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* store = new TestStore;  // never closed: the process ends holding it
    _MEC_MSG_MESSAGE m{};
    m.eLocation = MEC_LOCATION_PC;
    std::u16string text = u"committed before the crash";
    m.pMsgData = text.data();
    // _exit runs no destructors or exit handlers, so nothing closes the connection and writes the
    // log back. The exit code carries the result, because a failed assertion in the child would
    // not reach the parent's test run.
    _exit(store->OpenDB(MEC_MODULE_MESSAGES) == MEC_ERROR_SUCCESS && store->SaveMessage(&m) == MEC_ERROR_SUCCESS
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The row is in the log only; the next open reads it from there.
  ASSERT_TRUE(fs::exists(DbFile("sms.db-wal")));
  EXPECT_GT(fs::file_size(DbFile("sms.db-wal")), 0u);

  {
    TestStore store;
    ASSERT_EQ(store.OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS);
    // The committed text was never in this process, so reading it here shows that it came from
    // disk.
    EXPECT_EQ(FirstText(store, MEC_MODULE_MESSAGES, "select Content from SMS;"), "committed before the crash");
    EXPECT_EQ(FirstText(store, MEC_MODULE_MESSAGES, "PRAGMA integrity_check;"), "ok");
    store.CloseDB(MEC_MODULE_MESSAGES);
  }
  // With the last store object the last connection goes: it writes the log
  // back into the file and removes it.
  EXPECT_FALSE(fs::exists(DbFile("sms.db-wal")));
  EXPECT_FALSE(fs::exists(DbFile("sms.db-shm")));
}

TEST_F(StoreTest, TheLogAndItsIndexHoldNoTextInTheClear) {
  TestStore store;
  ASSERT_EQ(store.OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS);
  _MEC_MSG_MESSAGE m{};
  m.eLocation = MEC_LOCATION_PC;
  std::u16string text = u"Meet me at Platform 9, secret word HEDGEHOG";
  m.pMsgData = text.data();
  SetText(m.szFromNumber, u"+8613912345678");
  ASSERT_EQ(store.SaveMessage(&m), MEC_ERROR_SUCCESS);
  // The module is still open, so the saved row is in the log. Without this check the searches
  // below could pass on an empty log.
  ASSERT_GT(fs::file_size(DbFile("sms.db-wal")), 0u);
  // Read by another process: a descriptor closed in this one would drop the
  // store's locks.
  for (const char* name : {"sms.db-wal", "sms.db-shm", "sms.db"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(DbFile(name)));
    // Starts at a failing value, so the check below passes only if RunTool has stored an exit code
    // of 0.
    int rc = -1;
    std::string text = RunTool("strings", DbFile(name), "", &rc);
    ASSERT_EQ(rc, 0) << text;
    EXPECT_EQ(text.find("HEDGEHOG"), std::string::npos);
    // Searched without the leading country code, so the number is found whether or not it was
    // stored with the prefix.
    EXPECT_EQ(text.find("13912345678"), std::string::npos);
    // SQLite keeps the text of each create statement in the database itself, so an unencrypted
    // schema page would show these words.
    EXPECT_EQ(text.find("CREATE TABLE"), std::string::npos);
  }
  store.CloseDB(MEC_MODULE_MESSAGES);
}

TEST_F(StoreTest, FieldMapHasOnePairPerRowAndTheNumberAndNameClasses) {
  TestStore store;
  ASSERT_EQ(store.OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  RecordEngineHandle db = store.Handle(MEC_MODULE_CONTACTS);
  long long rows = 0, pairs = 0;
  ASSERT_TRUE(store.QueryValue(db, "select count(*) from vcard_contacts_info;", rows));
  ASSERT_TRUE(store.QueryValue(db, "select count(*) from (select distinct mimetype_id, dataType from vcard_contacts_info);",
                               pairs));
  EXPECT_EQ(rows, 50);
  // Equal counts mean that no pair of class and type occurs twice. If two of the 50 rows shared a
  // pair, the distinct count would be 49.
  EXPECT_EQ(pairs, rows);
  EXPECT_EQ(FirstText(store, MEC_MODULE_CONTACTS, "select mimetype_id from vcard_contacts_info where vFieldID = 65286;"),
            "5");  // "TEL;CELL"
  EXPECT_EQ(FirstText(store, MEC_MODULE_CONTACTS, "select mimetype_id from vcard_contacts_info where vFieldID = 65281;"),
            "6");  // "N"
  // Opening again neither fails nor adds rows.
  store.CloseDB(MEC_MODULE_CONTACTS);
  ASSERT_EQ(store.OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  ASSERT_TRUE(store.QueryValue(store.Handle(MEC_MODULE_CONTACTS), "select count(*) from vcard_contacts_info;", rows));
  EXPECT_EQ(rows, 50);
  store.CloseDB(MEC_MODULE_CONTACTS);
}

TEST_F(StoreTest, SettingsStatementsMatchTheBuiltInOnes) {
  // The shipped settings and the built-in statements must describe one schema.
  const std::u16string file = (program_ / "App.Config.ini").u16string();
  // Walks the statement keys of each module number below the count. A statement changed in only
  // one of the two places fails here, and the message names its key.
  for (int m = 0; m < MEC_MODULE_COUNT; ++m)
    for (const char* key : localstore::CreateKeys(static_cast<_MEC_MODULE>(m)))
      EXPECT_EQ(velmar::Utf16ToUtf8(velmar::ini::ReadString(file, u"CREATE_DATABASE_SECTION", velmar::Utf8ToUtf16(key))),
                localstore::BuiltInCreateStatement(key))
          << key;
}

TEST_F(StoreTest, MissingTablesAreCreatedAtEveryOpen) {
  // No settings file at all: the built-in statements stand in.
  UseProgramFolder(MakeProgramFolder(false));
  // Constructed after the switch of folder, so the store starts out in the one without settings.
  TestStore store;
  ASSERT_EQ(store.OpenDB(MEC_MODULE_CALENDAR), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Tables(store, MEC_MODULE_CALENDAR), std::vector<std::string>{"Calendar"});
  // A table lost from an existing file comes back at the next open.
  ASSERT_EQ(store.ExecSql(store.Handle(MEC_MODULE_CALENDAR), "drop table Calendar;"), 0);
  store.CloseDB(MEC_MODULE_CALENDAR);
  ASSERT_EQ(store.OpenDB(MEC_MODULE_CALENDAR), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Tables(store, MEC_MODULE_CALENDAR), std::vector<std::string>{"Calendar"});
  store.CloseDB(MEC_MODULE_CALENDAR);

  // A settings statement replaces the built-in one.
  std::ofstream(program_ / "App.Config.ini")
      << "[CREATE_DATABASE_SECTION]\nCREATE_CAL_DATABASE=CREATE TABLE IF NOT EXISTS Extra(a TEXT);\n";
  // The same store object is used again, so the new settings must be picked up at open and not
  // only at construction. The temporary stream above is already closed, so the text is on file by
  // now.
  ASSERT_EQ(store.OpenDB(MEC_MODULE_CALENDAR), MEC_ERROR_SUCCESS);
  // Calendar is left from the earlier open; the replacement statement only adds Extra. Existing
  // tables are not dropped when the settings change.
  EXPECT_EQ(Tables(store, MEC_MODULE_CALENDAR), (std::vector<std::string>{"Calendar", "Extra"}));
  store.CloseDB(MEC_MODULE_CALENDAR);
}

TEST_F(StoreTest, OpenRefusesWrongKeysAndModulesOutsideTheEight) {
  // Kept because UseProgramFolder below points program_ at another folder.
  fs::path first = program_;
  { TestStore store; }
  // Another program folder has a key of its own: the first folder's file does
  // not open with it.
  UseProgramFolder(MakeProgramFolder());
  { TestStore store; }
  // Both earlier stores have ended, so no connection holds either file during the copy. The file
  // made with the second folder's key is overwritten by one made with the first's.
  fs::copy_file(first / "Database" / "sms.db", DbFile("sms.db"), fs::copy_options::overwrite_existing);
  TestStore store;
  EXPECT_EQ(store.OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_DATABASE);
  // A failed open must leave no handle behind for a later query to use.
  EXPECT_EQ(store.Handle(MEC_MODULE_MESSAGES), nullptr);
  // The bad message file affects its own module only; the user file beside it still opens with
  // this folder's key.
  EXPECT_EQ(store.OpenDB(MEC_MODULE_USERS), MEC_ERROR_SUCCESS);
  store.CloseDB(MEC_MODULE_USERS);

  // Valid modules are 0 to 7, so 8 and -1 are the nearest values outside on each side.
  EXPECT_EQ(store.OpenDB(static_cast<_MEC_MODULE>(8)), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store.OpenDB(static_cast<_MEC_MODULE>(-1)), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store.LoadDB(static_cast<_MEC_MODULE>(8), "x.db"), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store.BackUpDB(static_cast<_MEC_MODULE>(8), "x.db"), MEC_ERROR_NO_MORE_RECORDS);
  // Gives no result to check; the call just has to return for a number that has no module.
  store.CloseDB(static_cast<_MEC_MODULE>(8));
  // An empty path and a null one count alike as a missing argument, for backup and restore.
  EXPECT_EQ(store.BackUpDB(MEC_MODULE_USERS, ""), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store.LoadDB(MEC_MODULE_MESSAGES, nullptr), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(StoreTest, KeyFileWithoutAValidKeyIsKeptAndOpensFail) {
  // Written before the store is constructed, so the store finds a key file and has no reason to
  // make one.
  std::ofstream(program_ / "Database.Key.ini") << "[DATABASE_KEY]\nRAW_KEY=not-a-key\n";
  TestStore store;
  EXPECT_EQ(store.OpenDB(MEC_MODULE_USERS), MEC_ERROR_DATABASE);
  // Replacing the unreadable key with a new one would leave databases made under the old key
  // impossible to open, so the file must stay byte for byte.
  EXPECT_EQ(ReadFile(program_ / "Database.Key.ini"), "[DATABASE_KEY]\nRAW_KEY=not-a-key\n");
}

TEST_F(StoreTest, BackupChangeRestoreRoundTripWhileAnotherConnectionIsOpen) {
  for (_MEC_MODULE module : {MEC_MODULE_MESSAGES, MEC_MODULE_USERS}) {
    SCOPED_TRACE(module);
    TestStore live;
    ASSERT_EQ(live.OpenDB(module), MEC_ERROR_SUCCESS);
    RecordEngineHandle db = live.Handle(module);
    // The table is emptied first, so exactly one row exists whatever it held before.
    ASSERT_EQ(live.ExecSql(db, "create table if not exists T(a TEXT); delete from T; insert into T values('before');"), 0);
    // The row is still in the live file's log, not yet in the file.
    const std::string wal = DbFile(kFiles[module].file).string() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    ASSERT_GT(fs::file_size(wal), 0u);

    // A second store on the same files. It never calls OpenDB, so backup and restore must work
    // without the module being open in the object that runs them.
    TestStore other;
    // Named by module number, so the two passes of the loop do not share a backup.
    fs::path backup = root_ / "backups" / (std::to_string(module) + ".bak");
    fs::create_directories(backup.parent_path());
    // A log left beside the backup's name by some earlier file must not be
    // played into the new backup.
    fs::copy_file(wal, backup.string() + "-wal", fs::copy_options::overwrite_existing);
    ASSERT_EQ(other.BackUpDB(module, backup.c_str()), MEC_ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(backup.string() + ".part"));
    // The backup is one keyed database file, without a log beside it.
    for (const char* side : {"-wal", "-shm", "-journal", ".part-wal"})
      EXPECT_FALSE(fs::exists(backup.string() + side)) << side;
    // Plain SQLite must fail on the backup, which shows that the copy is encrypted and not
    // exported in the clear.
    EXPECT_NE(RunTool("sqlite3", backup, "select * from T;\n").find("not a database"), std::string::npos);
    // The key has to come first, since SQLCipher needs it before the first read of the file.
    std::string read = RunTool("sqlcipher", backup,
                               "PRAGMA key = \"" + KeyText() + "\";\nPRAGMA journal_mode;\nselect * from T;\n");
    // The row was only in the live log when the backup ran, so a bare copy of the main file would
    // lack it.
    EXPECT_NE(read.find("before"), std::string::npos) << read;
    // This is the journal mode, not a row: with a rollback journal the backup can be read without
    // a log file being made next to it.
    EXPECT_NE(read.find("delete"), std::string::npos) << read;

    // Gives the restore something to undo; otherwise a restore that did nothing would pass.
    ASSERT_EQ(live.ExecSql(db, "update T set a = 'changed';"), 0);
    ASSERT_EQ(other.LoadDB(module, backup.c_str()), MEC_ERROR_SUCCESS);
    // The restore must write into the file that is already open. Swapping in a new file under the
    // same name would leave this connection on the old one, still reading "changed".
    EXPECT_EQ(FirstText(live, module, "select a from T;"), "before");  // seen through the open connection
    EXPECT_EQ(FirstText(live, module, "PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(FirstText(live, module, "PRAGMA integrity_check;"), "ok");
    live.CloseDB(module);
    // The restored file reads the same once the log is written back.
    ASSERT_EQ(live.OpenDB(module), MEC_ERROR_SUCCESS);
    EXPECT_EQ(FirstText(live, module, "select a from T;"), "before");
    live.CloseDB(module);
  }
}

TEST_F(StoreTest, FailedBackupOrRestoreAnswers12AndKeepsTheDatabase) {
  TestStore store;
  ASSERT_EQ(store.OpenDB(MEC_MODULE_USERS), MEC_ERROR_SUCCESS);
  // Marker row, looked up at the end to show that none of the failed calls touched the data.
  ASSERT_EQ(store.ExecSql(store.Handle(MEC_MODULE_USERS), "insert into userInfo values('kept', 'x', 1);"), 0);

  fs::path noFolder = root_ / "missing" / "u.bak";
  EXPECT_EQ(store.BackUpDB(MEC_MODULE_USERS, noFolder.c_str()), MEC_ERROR_DATABASE);
  // Backup reports the missing folder and does not create it.
  EXPECT_FALSE(fs::exists(noFolder.parent_path()));
  EXPECT_EQ(store.LoadDB(MEC_MODULE_USERS, (root_ / "nothing.bak").c_str()), MEC_ERROR_DATABASE);
  // SQLite by default creates a file that it is asked to open, so a restore from a missing path
  // must not leave an empty database there.
  EXPECT_FALSE(fs::exists(root_ / "nothing.bak"));
  std::ofstream(root_ / "text.bak") << "this is not a database, keyed or not\n";
  EXPECT_EQ(store.LoadDB(MEC_MODULE_USERS, (root_ / "text.bak").c_str()), MEC_ERROR_DATABASE);
  // Read through the connection that was open during all the failures, so it must still be usable
  // as well.
  EXPECT_EQ(FirstText(store, MEC_MODULE_USERS, "select userName from userInfo;"), "kept");
  store.CloseDB(MEC_MODULE_USERS);
}

TEST_F(StoreTest, ConnectionMutexSerialisesTwoProcesses) {
  fs::path log = root_ / "lock.log";
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    // A modifiable copy, because argv takes plain char pointers. The strings need to live only
    // until posix_spawn returns.
    std::string logArg = log.string();
    const std::string holder = (velmar::test::BuildTestDir() / "localstore_lock_holder").string();
    char* argv[] = {const_cast<char*>(holder.c_str()), logArg.data(), const_cast<char*>("150"),
                    const_cast<char*>("3"), nullptr};
    pid_t pid = 0;
    // Both processes are started before either is waited for. Waiting inside this loop would run
    // them one after the other, and the mutex would never be contested.
    ASSERT_EQ(posix_spawn(&pid, holder.c_str(), nullptr, nullptr, argv, environ), 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Six enter and leave pairs from two processes, each given the argument 3. Being even, the count
  // also keeps lines[i + 1] below within the list.
  ASSERT_EQ(lines.size(), 12u);
  std::set<std::string> holders;
  for (size_t i = 0; i < lines.size(); i += 2) {
    ASSERT_EQ(lines[i].rfind("enter ", 0), 0u) << i;
    // The 6 skips "enter ". After "enter 41" the next line must be "leave 41"; an "enter 42" there
    // would mean that both were inside at once.
    EXPECT_EQ(lines[i + 1], "leave " + lines[i].substr(6)) << "another process entered while " << lines[i];
    holders.insert(lines[i]);
  }
  // Repeated entries of one process fall together in the set, so two elements mean that both
  // processes got the mutex.
  EXPECT_EQ(holders.size(), 2u);
}

TEST_F(StoreTest, ClearDataAnswersOne) {
  TestStore store;
  // No module has been opened, and the answer is still 1.
  EXPECT_EQ(store.ClearData(MEC_LOCATION_PC), 1);
}

// Clearing a location empties that location of every table it names and
// leaves the other location, the dial-up records and the users alone.
TEST_F(StoreTest, ClearDataEmptiesTheLocationOfEachTable) {
  TestStore store;
  // One table per row, with the column that holds its location, since Account names it
  // differently, and whether ClearData is expected to empty it.
  struct Table {
    _MEC_MODULE module;
    const char* table;
    const char* locationColumn;
    bool cleared;
  } tables[] = {
      {MEC_MODULE_CONTACTS, "raw_contacts", "Location", true}, {MEC_MODULE_CONTACTS, "PBGroup", "Location", true},
      {MEC_MODULE_MESSAGES, "SMS", "Location", true},          {MEC_MODULE_CALENDAR, "Calendar", "Location", true},
      {MEC_MODULE_BOOKMARKS, "BM", "Location", true},          {MEC_MODULE_CALLLOG, "CL", "Location", true},
      {MEC_MODULE_EMAIL, "Account", "eLocation", true},        {MEC_MODULE_DIALUP, "net", "Location", false},
  };
  for (_MEC_MODULE m : {MEC_MODULE_USERS, MEC_MODULE_MESSAGES, MEC_MODULE_CONTACTS, MEC_MODULE_CALENDAR,
                        MEC_MODULE_DIALUP, MEC_MODULE_CALLLOG, MEC_MODULE_BOOKMARKS, MEC_MODULE_EMAIL})
    ASSERT_EQ(store.OpenDB(m), MEC_ERROR_SUCCESS) << m;
  // Table and column names cannot be bound as SQL parameters, so they are joined into the text
  // from the literals above; only the location is bound.
  auto count = [&](const Table& t, int location) {
    return store.QueryCount(store.Handle(t.module), {std::string("select count(*) from ") + t.table + " where " +
                                                         t.locationColumn + " = ?;",
                                                     {location}});
  };
  for (const Table& t : tables) {
    for (int location : {MEC_LOCATION_PHONE, MEC_LOCATION_PC}) {
      // Sets the location alone and leaves the other columns to their defaults. A new required
      // column without a default in one of these tables would make the insert fail.
      const localstore::SqlStatement insert(std::string("insert into ") + t.table + "(" + t.locationColumn +
                                                ") values(?);",
                                            {location});
      // Two rows for each location, so four in each table, and the same statement object is run
      // twice.
      for (int row = 0; row < 2; ++row) ASSERT_EQ(store.ExecSql(store.Handle(t.module), insert), 0) << t.table;
    }
  }
  // One field row for each of the four contacts, two per location, tied to its contact by _id.
  ASSERT_EQ(store.ExecSql(store.Handle(MEC_MODULE_CONTACTS),
                          "insert into data(mimetype_id, raw_contact_id, data1) select 5, _id, '1' from raw_contacts;"),
            0);
  ASSERT_EQ(store.ExecSql(store.Handle(MEC_MODULE_USERS), "insert into userInfo(userName) values('u');"), 0);

  EXPECT_EQ(store.ClearData(MEC_LOCATION_PC), 1);
  for (const Table& t : tables) {
    SCOPED_TRACE(t.table);
    // Only the dial-up table keeps its two rows here; the phone rows below must stay in all the
    // tables.
    EXPECT_EQ(count(t, MEC_LOCATION_PC), t.cleared ? 0 : 2);
    EXPECT_EQ(count(t, MEC_LOCATION_PHONE), 2);
  }
  // The field rows went with their contacts.
  EXPECT_EQ(store.QueryCount(store.Handle(MEC_MODULE_CONTACTS), "select count(*) from data;"), 2);
  EXPECT_EQ(store.QueryCount(store.Handle(MEC_MODULE_USERS), "select count(*) from userInfo;"), 1);
  for (_MEC_MODULE m : {MEC_MODULE_USERS, MEC_MODULE_MESSAGES, MEC_MODULE_CONTACTS, MEC_MODULE_CALENDAR,
                        MEC_MODULE_DIALUP, MEC_MODULE_CALLLOG, MEC_MODULE_BOOKMARKS, MEC_MODULE_EMAIL})
    store.CloseDB(m);
}
