// PC records that the store numbers itself, saved by two processes at once:
// each process takes its number and writes its row in one write transaction,
// so no two rows share a number (a later delete by number would remove both).
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>

#include "device/store/localstore/tests/store_fixture.h"

namespace {

struct Kind {
  const char* what;
  _MEC_MODULE module;
  int perProcess;
  std::function<_MEC_ERROR(CBI_DBOP&)> save;
  const char* numbers;  // every number of location 2
};

const Kind kKinds[] = {
    {"calendar", MEC_MODULE_CALENDAR, 200,
     [](CBI_DBOP& s) {
       _MEC_CALENDAR e{};
       e.Location = MEC_LOCATION_PC;
       e.Subject[0] = u'x';
       return s.SaveCalendarToDataBase(&e);
     },
     "select CalendarIndex from Calendar where Location = 2;"},
    {"bookmarks", MEC_MODULE_BOOKMARKS, 60,
     [](CBI_DBOP& s) {
       _MEC_BOOKMARK_RECORD r{};
       r.eLocation = MEC_LOCATION_PC;
       return s.SaveBookMark(&r);
     },
     "select bmIndex from BM where Location = 2;"},
    {"call log", MEC_MODULE_CALLLOG, 60,
     [](CBI_DBOP& s) {
       _MEC_CALLLOG_RECORD r{};
       r.eLocation = MEC_LOCATION_PC;
       return s.SaveCallLog(&r);
     },
     "select clIndex from CL where Location = 2;"},
    {"e-mails", MEC_MODULE_EMAIL, 60,
     [](CBI_DBOP& s) {
       _MEC_EMAIL_RECORD r{};
       return s.SaveEMailInfo(MEC_LOCATION_PC, &r);
     },
     "select _id from Message where eLocation = 2;"},
    {"e-mail accounts", MEC_MODULE_EMAIL, 60,
     [](CBI_DBOP& s) {
       _MEC_EMAIL_ACCOUNT a{};
       a.nMailBoxIds[0] = 1;
       return s.SaveAccountInfo(MEC_LOCATION_PC, &a);
     },
     "select _id from Account where eLocation = 2;"},
};

// Saves `count` records on a store of its own, starting when `start` can be
// read, so both processes save at the same time; the number of failed saves.
int SaveMany(const Kind& kind, int count, int start) {
  auto store = std::make_unique<TestStore>();
  if (store->OpenDB(kind.module) != MEC_ERROR_SUCCESS) return count;
  char go = 0;
  if (read(start, &go, 1) != 1) return count;
  int failed = 0;
  for (int i = 0; i < count; ++i)
    if (kind.save(*store) != MEC_ERROR_SUCCESS) ++failed;
  store->CloseDB(kind.module);
  return failed;
}

}  // namespace

TEST_F(StoreTest, TwoProcessesSavingAtOnceGetDistinctNumbers) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(SaveMany(kind, kind.perProcess, start[0]) == 0 ? 0 : 1);
    ASSERT_EQ(write(start[1], "gg", 2), 2);  // one byte for each process
    EXPECT_EQ(SaveMany(kind, kind.perProcess, start[0]), 0);
    close(start[0]);
    close(start[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    TestStore store;
    ASSERT_EQ(store.OpenDB(kind.module), MEC_ERROR_SUCCESS);
    std::multiset<long long> numbers;
    if (store.QueryFirst(store.Handle(kind.module), kind.numbers) == MEC_ERROR_SUCCESS) {
      do numbers.insert(localstore::Row().Int64(0));
      while (store.QueryNext() == MEC_ERROR_SUCCESS);
    }
    EXPECT_EQ(numbers.size(), 2u * kind.perProcess);
    EXPECT_EQ(std::set<long long>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number was shared";
    store.CloseDB(kind.module);
  }
}
