// The store object: files, opening with the key, closing, backup and
// restore, the current user and the message database's named mutex.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "device/store/localstore/LocalStoreInternal.h"
#include "device/store/localstore/contacts_rows.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"

namespace fs = std::filesystem;
using namespace localstore;

namespace {

struct ModuleFile {
  const char16_t* key;  // in [APP_SECTION]
  const char* defaultName;
};

const ModuleFile kModuleFiles[MEC_MODULE_COUNT] = {
    {u"APP_USER_DATABASE_FILE", ".\\Database\\user.db"}, {u"APP_SMS_DATABASE_FILE", ".\\Database\\sms.db"},
    {u"APP_PB_DATABASE_FILE", ".\\Database\\pb2.db"},    {u"APP_CAL_DATABASE_FILE", ".\\Database\\cal.db"},
    {u"APP_NET_DATABASE_FILE", ".\\Database\\net.db"},   {u"APP_CL_DATABASE_FILE", ".\\Database\\cl.db"},
    {u"APP_BM_DATABASE_FILE", ".\\Database\\bm.db"},     {u"APP_EMAIL_DATABASE_FILE", ".\\Database\\EMail.db"},
};

bool IsModule(int m) { return m >= 0 && m < MEC_MODULE_COUNT; }

std::mutex g_userMutex;
std::string& UserName() {
  static std::string name;
  return name;
}

// Files whose tables this process has made sure of, with the schema version
// they had then and the statements that ran. Any change of a table (a drop, a
// restore) changes the version, so while version and statements are the same
// nothing can be missing and the statements need not run again.
struct SchemaCheck {
  long long version;
  std::string statements;
};
std::mutex g_schemaGuard;
std::map<std::string, SchemaCheck> g_schemaChecked;

std::string Joined(const std::vector<std::string>& statements) {
  std::string all;
  for (const auto& s : statements) all += s + '\n';
  return all;
}

bool SchemaChecked(const std::string& path, long long version, const std::string& statements) {
  std::lock_guard<std::mutex> lock(g_schemaGuard);
  auto it = g_schemaChecked.find(path);
  return it != g_schemaChecked.end() && it->second.version == version && it->second.statements == statements;
}

void NoteSchemaChecked(const std::string& path, long long version, std::string statements) {
  std::lock_guard<std::mutex> lock(g_schemaGuard);
  g_schemaChecked[path] = SchemaCheck{version, std::move(statements)};
}

std::mutex g_connMutexGuard;
HANDLE g_connMutex = nullptr;  // kept until the process ends

// Opens a file with the store's key; null when it cannot be opened or the
// key does not fit it. `writeAheadLog`: a file of the store; a backup file
// handed in to restore from is only read, and keeps its journal mode.
RecordEngineHandle OpenKeyed(const std::string& path, const std::string& key, bool writeAheadLog) {
  RecordEngineHandle h = RecordEngineOpen(path.c_str());
  if (!h) return nullptr;
  if (RecordEngineKey(h, key.data(), static_cast<int>(key.size())) != 0) {
    RecordEngineClose(h);
    return nullptr;
  }
  if (writeAheadLog) UseWriteAheadLog(h);
  return h;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// A log or journal left beside a file name would be played into the next
// file of that name when it is opened.
void RemoveSideFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

// While any store object lives, the process keeps one idle connection on
// each file it has opened with OpenDB. The log and its index then stay in
// place between one CloseDB and the next OpenDB, so an open maps, creates and
// removes nothing (that costs more than the rest of an open); an idle
// connection holds no lock that keeps another connection or process waiting.
// When the last store object goes they are closed, and the last connection on
// a file writes the log back into it and removes the log.
class IdleConnections {
 public:
  void AddObject() {
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetInherited();
    ++objects_;
  }
  void RemoveObject() {
    std::map<std::string, RecordEngineHandle> closing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ForgetInherited();
      if (objects_ > 0 && --objects_ == 0) closing.swap(handles_);
    }
    for (auto& [path, handle] : closing) RecordEngineClose(handle);
  }
  // Called with a file just opened in log mode.
  void Keep(const std::string& path, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetInherited();
    if (objects_ == 0 || handles_.count(path)) return;
    RecordEngineHandle h = OpenIdle(path, key);
    if (h) handles_.emplace(path, h);
  }

 private:
  static RecordEngineHandle OpenIdle(const std::string& path, const std::string& key);
  // A child made by fork shares its parent's connections: it neither uses
  // nor closes them.
  void ForgetInherited() {
    DWORD me = GetCurrentProcessId();
    if (owner_ == me) return;
    owner_ = me;
    handles_.clear();
  }

  std::mutex mutex_;
  int objects_ = 0;
  DWORD owner_ = 0;
  std::map<std::string, RecordEngineHandle> handles_;
};

IdleConnections& Idle() {
  static auto* idle = new IdleConnections;  // never destroyed: objects may outlive static destruction
  return *idle;
}

RecordEngineHandle IdleConnections::OpenIdle(const std::string& path, const std::string& key) {
  RecordEngineHandle h = OpenKeyed(path, key, true);
  // A read in log mode opens the log and its index, and from then on the
  // connection's shared lock on the file tells every other connection that
  // they are in use.
  if (h && (JournalMode(h) != "wal" ||
            RecordEngineExec(h, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != 0)) {
    RecordEngineClose(h);
    return nullptr;
  }
  return h;
}

int FirstCell(void* arg, int columns, char** cells, char**) {
  if (columns > 0 && cells && cells[0]) *static_cast<std::string*>(arg) = cells[0];
  return 0;
}

}  // namespace

namespace localstore {

std::string JournalMode(RecordEngineHandle db, const char* set) {
  std::string sql = set ? std::string("PRAGMA journal_mode = ") + set + ";" : "PRAGMA journal_mode;";
  std::string mode;
  char* err = nullptr;
  int rc = RecordEngineExec(db, sql.c_str(), FirstCell, &mode, &err);
  RecordEngineFreeText(err);
  if (rc != 0) return {};
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return mode;
}

bool UseWriteAheadLog(RecordEngineHandle db) {
  // The mode is kept in the file: only the first open of a file changes it
  // (waiting, like any writer, for other connections to let go).
  if (JournalMode(db, "WAL") != "wal") return false;
  return RecordEngineExec(db, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr) == 0;
}

}  // namespace localstore

CBI_DBOP::CBI_DBOP() {
  Idle().AddObject();
  for (int m = 0; m < MEC_MODULE_COUNT; ++m) {
    auto module = static_cast<_MEC_MODULE>(m);
    std::string path = DBPath(module);
    if (path.empty() || velmar::FileExists(path)) continue;
    if (OpenDB(module) == MEC_ERROR_SUCCESS) CloseDB(module);
  }
}

CBI_DBOP::~CBI_DBOP() {
  for (int m = 0; m < MEC_MODULE_COUNT; ++m) CloseModule(static_cast<_MEC_MODULE>(m));
  RecordEngineFreeText(m_pszErrMsg);
  Idle().RemoveObject();
}

// ---- names, paths and handles

std::string CBI_DBOP::GetDBName(_MEC_MODULE module) {
  if (!IsModule(module)) return {};
  std::string name = ReadAppConfigString(u"APP_SECTION", kModuleFiles[module].key);
  return name.empty() ? kModuleFiles[module].defaultName : name;
}

std::string CBI_DBOP::DBPath(_MEC_MODULE module) {
  std::string name = GetDBName(module);
  return name.empty() ? std::string() : velmar::ResolveProgramPath(name);
}

RecordEngineHandle* CBI_DBOP::HandleSlot(_MEC_MODULE module) {
  switch (module) {
    case MEC_MODULE_USERS: return &m_hUserDB;
    case MEC_MODULE_MESSAGES: return &m_hSMSDB;
    case MEC_MODULE_CONTACTS: return &m_hPBDB;
    case MEC_MODULE_CALENDAR: return &m_hCalDB;
    case MEC_MODULE_DIALUP: return &m_hNetDB;
    case MEC_MODULE_CALLLOG: return &m_hCLDB;
    case MEC_MODULE_BOOKMARKS: return &m_hBMDB;
    case MEC_MODULE_EMAIL: return &m_hEMAILDB;
    default: return nullptr;
  }
}

RecordEngineHandle CBI_DBOP::Handle(_MEC_MODULE module) const {
  RecordEngineHandle* slot = const_cast<CBI_DBOP*>(this)->HandleSlot(module);
  return slot ? *slot : nullptr;
}

// ---- open and close

_MEC_ERROR CBI_DBOP::OpenModule(_MEC_MODULE module, const char* path) {
  RecordEngineHandle* slot = HandleSlot(module);
  if (!slot) return MEC_ERROR_NO_MORE_RECORDS;
  if (!path || !*path) return MEC_ERROR_MISSING_ARGUMENT;
  CloseModule(module);  // a second open must not leak the first handle
  *slot = RecordEngineOpen(path);
  return *slot ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

void CBI_DBOP::CloseModule(_MEC_MODULE module) {
  RecordEngineHandle* slot = HandleSlot(module);
  if (slot && *slot) {
    // The close rolls back a group of writes left open.
    if (m_writeGroups & (1u << module)) EndWriteGroup(module);
    ForgetFieldMaps(*slot);
    RecordEngineClose(*slot);
    *slot = nullptr;
  }
}

_MEC_ERROR CBI_DBOP::OpenUserDB(const char* path) { return OpenModule(MEC_MODULE_USERS, path); }
_MEC_ERROR CBI_DBOP::OpenSMSDB(const char* path) { return OpenModule(MEC_MODULE_MESSAGES, path); }
_MEC_ERROR CBI_DBOP::OpenPBDB(const char* path) { return OpenModule(MEC_MODULE_CONTACTS, path); }
_MEC_ERROR CBI_DBOP::OpenCalDB(const char* path) { return OpenModule(MEC_MODULE_CALENDAR, path); }
_MEC_ERROR CBI_DBOP::OpenNetDB(const char* path) { return OpenModule(MEC_MODULE_DIALUP, path); }
_MEC_ERROR CBI_DBOP::OpenBMDB(const char* path) { return OpenModule(MEC_MODULE_BOOKMARKS, path); }
_MEC_ERROR CBI_DBOP::OpenCLDB(const char* path) { return OpenModule(MEC_MODULE_CALLLOG, path); }
_MEC_ERROR CBI_DBOP::OpenEMAILDB(const char* path) { return OpenModule(MEC_MODULE_EMAIL, path); }

void CBI_DBOP::CloseUserDB() { CloseModule(MEC_MODULE_USERS); }
void CBI_DBOP::CloseSMSDB() { CloseModule(MEC_MODULE_MESSAGES); }
void CBI_DBOP::ClosePBDB() { CloseModule(MEC_MODULE_CONTACTS); }
void CBI_DBOP::CloseCalDB() { CloseModule(MEC_MODULE_CALENDAR); }
void CBI_DBOP::CloseNetDB() { CloseModule(MEC_MODULE_DIALUP); }
void CBI_DBOP::CloseBMDB() { CloseModule(MEC_MODULE_BOOKMARKS); }
void CBI_DBOP::CloseCLDB() { CloseModule(MEC_MODULE_CALLLOG); }
void CBI_DBOP::CloseEMAILDB() { CloseModule(MEC_MODULE_EMAIL); }

_MEC_ERROR CBI_DBOP::OpenDB(_MEC_MODULE module) {
  if (!IsModule(module)) return MEC_ERROR_NO_MORE_RECORDS;
  std::string path = DBPath(module);
  if (!path.empty()) velmar::MakeDirs(fs::path(path).parent_path().string());
  _MEC_ERROR rc;
  switch (module) {
    case MEC_MODULE_USERS: rc = OpenUserDB(path.c_str()); break;
    case MEC_MODULE_MESSAGES: rc = OpenSMSDB(path.c_str()); break;
    case MEC_MODULE_CONTACTS: rc = OpenPBDB(path.c_str()); break;
    case MEC_MODULE_CALENDAR: rc = OpenCalDB(path.c_str()); break;
    case MEC_MODULE_DIALUP: rc = OpenNetDB(path.c_str()); break;
    case MEC_MODULE_CALLLOG: rc = OpenCLDB(path.c_str()); break;
    case MEC_MODULE_BOOKMARKS: rc = OpenBMDB(path.c_str()); break;
    default: rc = OpenEMAILDB(path.c_str()); break;
  }
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // The cipher only notices a wrong key at the first read, which the key
  // call makes: a file that the key does not open fails here, not later.
  std::string key = DatabaseKey();
  RecordEngineHandle h = Handle(module);
  if (key.empty() || !h || RecordEngineKey(h, key.data(), static_cast<int>(key.size())) != 0) {
    CloseDB(module);
    return MEC_ERROR_DATABASE;
  }
  bool writeAheadLog = UseWriteAheadLog(h);
  // The dial-up records' views read every record of the user at each switch:
  // a cache that holds years of them spares reading and deciphering every
  // page again each time (the engine's default holds some 20,000 records).
  if (module == MEC_MODULE_DIALUP) ExecSql(h, "PRAGMA cache_size = -32768;");
  CreateDatabase(module, path);
  if (writeAheadLog) Idle().Keep(path, key);
  return MEC_ERROR_SUCCESS;
}

void CBI_DBOP::CloseDB(_MEC_MODULE module) {
  switch (module) {
    case MEC_MODULE_USERS: CloseUserDB(); break;
    case MEC_MODULE_MESSAGES: CloseSMSDB(); break;
    case MEC_MODULE_CONTACTS: ClosePBDB(); break;
    case MEC_MODULE_CALENDAR: CloseCalDB(); break;
    case MEC_MODULE_DIALUP: CloseNetDB(); break;
    case MEC_MODULE_CALLLOG: CloseCLDB(); break;
    case MEC_MODULE_BOOKMARKS: CloseBMDB(); break;
    case MEC_MODULE_EMAIL: CloseEMAILDB(); break;
    default: break;
  }
}

void CBI_DBOP::CreateDatabase(_MEC_MODULE module, const std::string& path) {
  RecordEngineHandle h = Handle(module);
  if (!h) return;
  std::vector<std::string> statements = CreateStatements(module);
  std::string all = Joined(statements);
  long long version = -1;
  if (!QueryValue(h, "PRAGMA schema_version;", version) || !SchemaChecked(path, version, all)) {
    // Results are not checked: a broken statement from the settings file
    // shows as failing table operations.
    for (const std::string& statement : statements) ExecSql(h, statement.c_str());
    CompleteSchema(h, module);
    if (QueryValue(h, "PRAGMA schema_version;", version)) NoteSchemaChecked(path, version, std::move(all));
  }
}

// ---- backup and restore

_MEC_ERROR CBI_DBOP::CopyDatabase(_MEC_MODULE module, const char* fileName, int direction) {
  if (!fileName || !*fileName) return MEC_ERROR_MISSING_ARGUMENT;
  std::string dbPath = DBPath(module);
  if (dbPath.empty()) return MEC_ERROR_MISSING_ARGUMENT;
  std::string other = velmar::ResolveProgramPath(fileName);
  if (SameFile(dbPath, other)) return MEC_ERROR_SUCCESS;
  std::string key = DatabaseKey();
  if (key.empty()) return MEC_ERROR_DATABASE;

  // Both sides are keyed connections and the pages move through the engine's
  // online backup, so connections open on the live file stay valid and see
  // the new content; no file is copied under them. What the live file's log
  // holds is part of what the backup reads.
  if (direction == 1) {
    if (!velmar::FileExists(dbPath)) return MEC_ERROR_DATABASE;
    std::string temp = other + ".part";
    std::error_code ec;
    fs::remove(temp, ec);
    RemoveSideFiles(temp);
    RecordEngineHandle from = OpenKeyed(dbPath, key, true);
    RecordEngineHandle to = from ? OpenKeyed(temp, key, true) : nullptr;
    int rc = (from && to) ? RecordEngineBackup(to, from) : 1;
    // A backup is one file: its log is written back and removed before the
    // file gets its name, and it opens without one on any medium.
    if (rc == 0 && JournalMode(to, "DELETE") != "delete") rc = 1;
    RecordEngineClose(to);
    RecordEngineClose(from);
    if (rc == 0) {
      RemoveSideFiles(other);
      fs::rename(temp, other, ec);  // a finished file or none at all
    }
    if (rc != 0 || ec) {
      fs::remove(temp, ec);
      return MEC_ERROR_DATABASE;
    }
    return MEC_ERROR_SUCCESS;
  }

  if (!velmar::FileExists(other)) return MEC_ERROR_DATABASE;
  RecordEngineHandle from = OpenKeyed(other, key, false);
  if (!from) return MEC_ERROR_DATABASE;
  velmar::MakeDirs(fs::path(dbPath).parent_path().string());
  RecordEngineHandle to = OpenKeyed(dbPath, key, true);
  int rc = to ? RecordEngineBackup(to, from) : 1;
  if (module == MEC_MODULE_CONTACTS) {
    NoteContactsChanged();
    ForgetFieldMaps(nullptr);  // the restored file brings its own field map
  }
  if (rc == 0) {
    // A backup made before a table existed gets it back.
    for (const std::string& statement : CreateStatements(module)) ExecSql(to, statement.c_str());
    CompleteSchema(to, module);
  }
  RecordEngineClose(to);
  RecordEngineClose(from);
  return rc == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

_MEC_ERROR CBI_DBOP::LoadOrBackUpUserDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_USERS, f, d); }
_MEC_ERROR CBI_DBOP::LoadOrBackUpSMSDB(const char* f, int d) {
  if (!f || !*f) return MEC_ERROR_MISSING_ARGUMENT;
  ConnMutexLock lock(*this);
  if (!lock.Held()) return MEC_ERROR_DATABASE;
  return CopyDatabase(MEC_MODULE_MESSAGES, f, d);
}
_MEC_ERROR CBI_DBOP::LoadOrBackUpPBDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_CONTACTS, f, d); }
_MEC_ERROR CBI_DBOP::LoadOrBackUpCalDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_CALENDAR, f, d); }
_MEC_ERROR CBI_DBOP::LoadOrBackUpNetDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_DIALUP, f, d); }
_MEC_ERROR CBI_DBOP::LoadOrBackUpBMDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_BOOKMARKS, f, d); }
_MEC_ERROR CBI_DBOP::LoadOrBackUpCLDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_CALLLOG, f, d); }
_MEC_ERROR CBI_DBOP::LoadOrBackUpEMAILDB(const char* f, int d) { return CopyDatabase(MEC_MODULE_EMAIL, f, d); }

_MEC_ERROR CBI_DBOP::LoadDB(_MEC_MODULE module, const char* fileName) {
  switch (module) {
    case MEC_MODULE_USERS: return LoadOrBackUpUserDB(fileName, 0);
    case MEC_MODULE_MESSAGES: return LoadOrBackUpSMSDB(fileName, 0);
    case MEC_MODULE_CONTACTS: return LoadOrBackUpPBDB(fileName, 0);
    case MEC_MODULE_CALENDAR: return LoadOrBackUpCalDB(fileName, 0);
    case MEC_MODULE_DIALUP: return LoadOrBackUpNetDB(fileName, 0);
    case MEC_MODULE_CALLLOG: return LoadOrBackUpCLDB(fileName, 0);
    case MEC_MODULE_BOOKMARKS: return LoadOrBackUpBMDB(fileName, 0);
    case MEC_MODULE_EMAIL: return LoadOrBackUpEMAILDB(fileName, 0);
    default: return MEC_ERROR_NO_MORE_RECORDS;
  }
}

_MEC_ERROR CBI_DBOP::BackUpDB(_MEC_MODULE module, const char* fileName) {
  switch (module) {
    case MEC_MODULE_USERS: return LoadOrBackUpUserDB(fileName, 1);
    case MEC_MODULE_MESSAGES: return LoadOrBackUpSMSDB(fileName, 1);
    case MEC_MODULE_CONTACTS: return LoadOrBackUpPBDB(fileName, 1);
    case MEC_MODULE_CALENDAR: return LoadOrBackUpCalDB(fileName, 1);
    case MEC_MODULE_DIALUP: return LoadOrBackUpNetDB(fileName, 1);
    case MEC_MODULE_CALLLOG: return LoadOrBackUpCLDB(fileName, 1);
    case MEC_MODULE_BOOKMARKS: return LoadOrBackUpBMDB(fileName, 1);
    case MEC_MODULE_EMAIL: return LoadOrBackUpEMAILDB(fileName, 1);
    default: return MEC_ERROR_NO_MORE_RECORDS;
  }
}

// ---- clearing a location

int CBI_DBOP::ClearData(_MEC_LOCATION location) {
  DeleteAllContact(location);
  DeleteAllGroup(location);
  DeleteAllMessages(location, MEC_MSG_TYPE_ALL);
  DeleteALLCalendar(location);
  DeleteAllBookMark(location);
  DeleteAllCallLog(MEC_CALLLOG_ALL, location);
  DeleteAllAccounts(location);
  return 1;
}

// ---- the current user

void CBI_DBOP::SetName(CStringA name) {
  std::lock_guard<std::mutex> lock(g_userMutex);
  UserName() = name.str();
}

CStringA CBI_DBOP::GetName() {
  std::lock_guard<std::mutex> lock(g_userMutex);
  return CStringA(UserName());
}

// ---- the message database's mutex

int CBI_DBOP::CreateConnMutex() {
  HANDLE mutex;
  {
    std::lock_guard<std::mutex> lock(g_connMutexGuard);
    if (!g_connMutex) g_connMutex = CreateMutexW(nullptr, FALSE, u"CONNDB_UNIQUE");
    mutex = g_connMutex;
  }
  if (!mutex) return 0;
  DWORD w = WaitForSingleObject(mutex, INFINITE);
  // An abandoned mutex (its holder died) is held all the same.
  return (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ? 1 : 0;
}

void CBI_DBOP::ReleaseConnMutex() {
  std::lock_guard<std::mutex> lock(g_connMutexGuard);
  if (g_connMutex) ReleaseMutex(g_connMutex);
}
