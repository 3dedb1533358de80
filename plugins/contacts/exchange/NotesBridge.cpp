// The exchange with a desktop notes program through its outside bridge
// program (NotesBridge.h).
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/NotesBridge.h"
#include "plugins/contacts/exchange/PbProcessDlg.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/LoadJob.h"

using namespace contacts;

namespace {

namespace fs = std::filesystem;

// The default value of a key of the machine's registry; empty when missing.
std::u16string MachineDefault(const std::u16string& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  WCHAR buffer[260] = {};
  DWORD size = sizeof(buffer) - sizeof(WCHAR);
  DWORD type = 0;
  const LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(buffer);
}

constexpr const char* kBridgeName = "PimBridge";
constexpr const char16_t* kCountSection = u"NameCount";
constexpr const char16_t* kCountKey = u"Count";

// The keys the export writes, in the order it writes them.
enum ExportKey {
  kFirstName, kLastName, kBirthday, kMobilePhone, kWorkPhone, kHomePhone, kWorkFax, kWorkPager, kHomeFax,
  kWorkMobile, kPublicEmail, kPersonalEmail, kStreet, kCity, kProvince, kCountry, kZip, kExportKeys
};
constexpr const char16_t* kExportKeyNames[kExportKeys] = {
    u"firstName", u"lastName", u"birthday",      u"mobilePhone", u"workPhone", u"homePhone",
    u"workFax",   u"workPager", u"homeFax",      u"workMobile",  u"publicEmail", u"personalEmail",
    u"street",    u"city",     u"province",      u"country",     u"zip"};

// The fields whose text goes under a key as it stands.
struct PlainField {
  uint32_t id;
  ExportKey key;
};
constexpr PlainField kPlainFields[] = {
    {FIELD_ID_BDAY, kBirthday},          {FIELD_ID_TEL_CELL, kMobilePhone},     {FIELD_ID_TEL_WORK, kWorkPhone},
    {FIELD_ID_TEL_HOME, kHomePhone},     {FIELD_ID_TEL_FAX_WORK, kWorkFax},     {FIELD_ID_TEL_PAGER_WORK, kWorkPager},
    {FIELD_ID_TEL_FAX_HOME, kHomeFax},   {FIELD_ID_TEL_CELL_WORK, kWorkMobile}, {FIELD_ID_EMAIL_WORK, kPublicEmail},
    {FIELD_ID_EMAIL_HOME, kPersonalEmail},
};

// The keys the import reads beside the names, in order, with the kind and
// type bits of the field each makes.
struct ImportKey {
  const char16_t* name;
  int32_t kind;
  uint32_t typeBits;
};
constexpr ImportKey kImportValueKeys[] = {
    {u"birthday", PBK_KIND_BDAY, 0x20},     {u"mobilePhone", PBK_KIND_TEL, 0x22},
    {u"workPhone", PBK_KIND_TEL, 0x24},     {u"homePhone", PBK_KIND_TEL, 0x21},
    {u"workFax", PBK_KIND_TEL, 0x2C},       {u"WorkPager", PBK_KIND_TEL, 0x224},
    {u"homeFax", PBK_KIND_TEL, 0x29},       {u"workMobile", PBK_KIND_TEL, 0x26},
    {u"cellEmail", PBK_KIND_EMAIL, 0x22},   {u"publicEmail", PBK_KIND_EMAIL, 0x24},
    {u"personalEmail", PBK_KIND_EMAIL, 0x21},
};
// An address's keys: street, city, province, country, zip.
constexpr const char16_t* kHomeAddressKeys[] = {u"street", u"city", u"province", u"country", u"zip"};
constexpr const char16_t* kWorkAddressKeys[] = {u"workStreet", u"workCity", u"workProvince", u"workCountry",
                                                u"workZip"};

// A value of "notesr.ini" holds at most this many characters.
constexpr size_t kMaxValueChars = 259;

// The parts of a structured text ("a;b;c"), a "\;" kept inside its part.
std::vector<std::u16string> SplitParts(const std::u16string& text) {
  std::vector<std::u16string> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u';') {
      parts.back().push_back(text[++i]);
    } else if (text[i] == u';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(text[i]);
    }
  }
  return parts;
}

std::u16string EscapePart(const std::u16string& part) {
  std::u16string out;
  for (char16_t c : part) {
    if (c == u';') out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

// A value is one line of the file.
std::u16string OneLine(std::u16string value) {
  for (char16_t& c : value)
    if (c == u'\r' || c == u'\n') c = u' ';
  return value;
}

std::array<std::u16string, kExportKeys> ExportValues(const StoredContact& contact) {
  std::array<std::u16string, kExportKeys> values;
  for (const ContactField& field : contact.fields) {
    if (field.id == FIELD_ID_N) {
      std::vector<std::u16string> parts = SplitParts(field.text);
      parts.resize(2);
      values[kFirstName] = parts[0];
      values[kLastName] = parts[1];
      if (values[kLastName].empty()) values[kLastName] = u"noname";
      if (values[kFirstName].empty()) values[kFirstName] = u"noname";
    } else if (field.id == FIELD_ID_ADR || field.id == FIELD_ID_ADR_HOME) {
      // country;province;city;street;post box;postcode;label
      std::vector<std::u16string> parts = SplitParts(field.text);
      parts.resize(7);
      values[kCountry] = parts[0];
      values[kProvince] = parts[1];
      values[kCity] = parts[2];
      values[kStreet] = parts[3];
      values[kZip] = parts[5];
    } else {
      for (const PlainField& plain : kPlainFields)
        if (plain.id == field.id) values[plain.key] = field.text;
    }
  }
  return values;
}

// "notesw.ini" anew with the one contact: nothing of an earlier contact or
// another section is left for the bridge to take.
bool WriteNotesContact(const std::u16string& file, const std::array<std::u16string, kExportKeys>& values) {
  std::error_code error;
  fs::remove(velmar::Utf16ToUtf8(file), error);
  const std::u16string section = u"1";
  for (int key = 0; key < kExportKeys; ++key) {
    const std::u16string name = kExportKeyNames[key];
    const std::u16string value = OneLine(values[key]);
    if (!velmar::ini::Write(file, &section, &name, &value)) return false;
  }
  const std::u16string countSection = kCountSection, countKey = kCountKey, one = u"1";
  return velmar::ini::Write(file, &countSection, &countKey, &one);
}

// A value as the import takes it: at most kMaxValueChars characters, never
// half a surrogate pair.
std::u16string ReadValue(const std::u16string& file, const std::u16string& section, const char16_t* key) {
  std::u16string value = velmar::ini::ReadString(file, section, key);
  if (value.size() > kMaxValueChars) {
    size_t cut = kMaxValueChars;
    if (value[cut - 1] >= 0xD800 && value[cut - 1] <= 0xDBFF) --cut;
    value.resize(cut);
  }
  return value;
}

// country;province;city;street;;zip; (zip where the card formats read the
// postcode); empty when all five values are. `keys`: street, city,
// province, country, zip. The card formats split an address at every ';',
// so one inside a value becomes a ',' rather than move the parts after it.
std::string AddressText(const std::u16string& file, const std::u16string& section, const char16_t* const keys[5]) {
  std::u16string parts[5];
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    parts[i] = ReadValue(file, section, keys[i]);
    std::replace(parts[i].begin(), parts[i].end(), u';', u',');
    any = any || !parts[i].empty();
  }
  if (!any) return {};
  return velmar::Utf16ToUtf8(parts[3] + u";" + parts[2] + u";" + parts[1] + u";" + parts[0] + u";;" + parts[4] + u";");
}

// Fills `entry` with the contact of section `index`; false when the record
// has neither name.
bool ReadNotesContact(const std::u16string& file, int index, TC_PBK_ENTRY& entry) {
  const std::u16string section = velmar::Utf8ToUtf16(std::to_string(index));
  std::u16string first = ReadValue(file, section, u"firstName");
  std::u16string last = ReadValue(file, section, u"lastName");
  for (char16_t& c : first)
    if (c == u'\u2121') c = u' ';
  if (first == u"noname") first.clear();
  if (last == u"noname") last.clear();
  if (first.empty() && last.empty()) return false;

  // Each new field goes to the head of the list: N, made first, ends it.
  AppendField(entry, PBK_KIND_N, 0, velmar::Utf16ToUtf8(EscapePart(first) + u";" + EscapePart(last) + u";;;").c_str());
  for (const ImportKey& key : kImportValueKeys) {
    const std::string value = velmar::Utf16ToUtf8(ReadValue(file, section, key.name));
    if (!value.empty()) AppendField(entry, key.kind, key.typeBits, value.c_str());
  }
  if (const std::string home = AddressText(file, section, kHomeAddressKeys); !home.empty())
    AppendField(entry, PBK_KIND_ADR, 0x21, home.c_str());
  if (const std::string work = AddressText(file, section, kWorkAddressKeys); !work.empty())
    AppendField(entry, PBK_KIND_ADR, 0x24, work.c_str());
  return true;
}

}  // namespace

// ------------------------------------------------------------ the bridge

void NotesBridge::InitPaths() {
  const std::string folder = velmar::ProgramFolder();
  m_writePath = CString(velmar::Utf8ToUtf16((std::filesystem::path(folder) / "notesw.ini").string()).c_str());
  m_readPath = CString(velmar::Utf8ToUtf16((std::filesystem::path(folder) / "notesr.ini").string()).c_str());
}

bool NotesBridge::FindNotesPath() {
  const std::u16string classId = MachineDefault(u"SOFTWARE\\Classes\\Notes.Link\\CLSID");
  if (classId.empty()) return false;
  const std::u16string program = MachineDefault(u"SOFTWARE\\Classes\\CLSID\\" + classId + u"\\LocalServer32");
  if (program.empty()) return false;
  const std::filesystem::path path(velmar::Utf16ToUtf8(program));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  // The folder joins the bridge's PATH, where a ':' would split it in two.
  const std::u16string folder = velmar::Utf8ToUtf16(path.parent_path().string());
  if (folder.empty() || folder.find(u':') != std::u16string::npos) return false;
  m_folder = CString(folder.c_str());
  return true;
}

NotesBridge::Run NotesBridge::RunBridge(bool write) {
  // Without the notes program the bridge has nothing to talk to.
  if (!FindNotesPath()) {
    m_host.Notice(GetString(u"PB_MSG_NOTES_NOT_FOUND"), 1, 0, 1);
    return Run::NotesNotFound;
  }
  const std::string folder = velmar::ProgramFolder();
  // Only the bridge of the program folder, never one found elsewhere.
  const std::string bridge = (fs::path(folder) / kBridgeName).string();
  const std::vector<std::string> argv = {kBridgeName, write ? "-write" : "-read"};
  const pid_t pid = velmar::launch::StartWithEnvironment(
      bridge, argv, velmar::launch::EnvironmentWithPathFolder(velmar::Utf16ToUtf8(m_folder.str())), folder,
      velmar::launch::Output::Discarded);
  if (pid <= 0) {
    const int error = errno;
    m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_NOTES_BRIDGE_NOT_STARTED"), {error}), 1, 0, 1);
    return Run::NotStarted;
  }

  // The wait window keeps the contacts window drawn and holds off input
  // while the bridge runs; a job waits for the bridge, and its end (on this
  // thread) closes the wait window.
  std::atomic<int> status{-1};
  const int waitMs = timeoutMs;
  toolkit::Job waiter;
  bool waiting = false;
  CUIPbProcessDlg wait(m_host.DialogOwner());
  const CString label = GetString(write ? u"PB_MSG_NOTES_WRITING" : u"PB_MSG_NOTES_READING");
  wait.m_onShown = [&] {
    const HWND window = wait.GetSafeHwnd();
    ::SendMessageW(window, toolkit::kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()), 0);
    waiter.OnEnd([window](const toolkit::JobResult&) { ::PostMessageW(window, WM_CLOSE, 0, 0); });
    waiting = waiter.Start([&status, pid, waitMs](toolkit::JobContext&) {
      status = velmar::launch::WaitForChild(pid, waitMs);
      return MEC_ERROR_SUCCESS;
    });
  };
  wait.DoModal();
  if (waiting)
    waiter.Wait();
  else
    status = velmar::launch::WaitForChild(pid, waitMs);  // the window could not be shown
  const bool ended = status != -1;
  if (!ended) {
    velmar::launch::EndProcess(pid, bridge);
    m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_NOTES_BRIDGE_TIMEOUT"), {(waitMs + 999) / 1000}), 1, 0, 1);
    return Run::TimedOut;
  }
  // A bridge that reports a failure did not do its part: what it left is not
  // taken, and no success is claimed.
  if (const int code = velmar::launch::ExitCodeOf(status); code != 0) {
    m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_NOTES_BRIDGE_FAILED"), {code}), 1, 0, 1);
    return Run::Failed;
  }
  return Run::Done;
}

// ------------------------------------------------------------ export

void NotesBridge::Export(const std::vector<ContactRef>& contacts) {
  for (const ContactRef& contact : contacts) {
    if (!WriteNotesContact(m_writePath.str(), ExportValues(*contact))) {
      m_host.Notice(GetString(u"PB_MSG_NOTES_FILE_NOT_WRITTEN"), 1, 0, 1);
      return;
    }
    // A bridge that could not run or finish would fail the same way for
    // every further contact: the export stops, and claims no success.
    if (RunBridge(true) != Run::Done) return;
  }
  if (!contacts.empty()) m_host.Notice(GetString(u"PB_LAB_EXPORT_SUCCESS"), 1, 0, 1);
}

// ------------------------------------------------------------ import

void NotesBridge::Import() {
  const std::u16string file = m_readPath.str();
  // Only what this run of the bridge leaves is read, never an earlier run's
  // contacts a second time.
  std::error_code error;
  fs::remove(velmar::Utf16ToUtf8(file), error);
  if (RunBridge(false) != Run::Done) return;
  // A run that left no answer imports nothing, and says so.
  if (!fs::exists(velmar::Utf16ToUtf8(file), error)) {
    m_host.Notice(GetString(u"PB_MSG_NOTES_NO_ANSWER"), 1, 0, 1);
    return;
  }
  const int total = velmar::ini::ReadInt(file, kCountSection, kCountKey, 1);
  if (total <= 0) return;

  const ExchangeHost::Target target = m_host.ImportTarget();
  const int location = target.location;
  const bool box = total > 1 && (location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE);
  int next = 1;
  // A record with neither name ends the import there; the box closes and
  // the result tells what was stored before it.
  auto nextContact = [&](TC_PBK_ENTRY& entry) { return next <= total && ReadNotesContact(file, next++, entry); };
  if (!m_rows.Run(u"PB_MSG_ImportFromNotes_STR", location, total, nextContact, true, box).linkLost)
    m_host.ShowStore(location, target.node);
}
