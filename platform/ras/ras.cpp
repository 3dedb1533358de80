/*
 * Keeps the parts of the dial-up layer that need no modem: the slot for the process's backend, the
 * texts of the result codes and the phone book stored as an INI file. Api creates the backend on
 * first use and hands out shared ownership, so one that SetApi replaces lives on while a caller
 * still holds it. PhoneBook keeps only its path and works on the file at each call. Its Get and
 * Delete rely on Validate to find an entry, and Set and Get must use the same keys, since one
 * reads what the other wrote.
 */
#include "platform/ras/ras.h"

#include <cstdio>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/ras/ras_pppd.h"

namespace velmar::ras {

namespace {

// Guards the pointer below, not the calls made on the backend it points to.
std::mutex g_apiLock;
std::shared_ptr<RasApi> g_api;

}  // namespace

std::shared_ptr<RasApi> Api() {
  std::lock_guard<std::mutex> g(g_apiLock);
  // Created under the lock, so two threads that come here first still get the same backend.
  if (!g_api) g_api = std::make_shared<PppdRas>();
  return g_api;
}

std::shared_ptr<RasApi> SetApi(std::shared_ptr<RasApi> api) {
  std::lock_guard<std::mutex> g(g_apiLock);
  // The old backend is handed back, so a caller can put it in place again later. After a null, the
  // next Api call makes a new PppdRas rather than reviving an earlier one.
  std::shared_ptr<RasApi> old = std::move(g_api);
  g_api = std::move(api);
  return old;
}

namespace {

// A result code's text in English and German.
struct CodeText {
  DWORD code;
  const char* english;
  const char* german;
};
// Texts are UTF-8 and ErrorText converts them. A new result code needs a row here, or its text
// comes out empty.
constexpr CodeText kCodeTexts[] = {
    {ERROR_INVALID_HANDLE, "The connection does not exist.", "Die Verbindung besteht nicht."},
    {ERROR_INVALID_PARAMETER, "The entry holds a value that cannot be dialled.",
     "Der Eintrag enthält einen Wert, mit dem nicht gewählt werden kann."},
    {ERROR_INVALID_NAME, "The connection name is not valid.", "Der Verbindungsname ist ungültig."},
    {ERROR_ALREADY_EXISTS, "A connection of that name already exists.",
     "Eine Verbindung dieses Namens besteht bereits."},
    {ERROR_PORT_DISCONNECTED, "The line went down before the connection was made.",
     "Die Leitung wurde getrennt, bevor die Verbindung zustande kam."},
    {ERROR_CANNOT_WRITE_PHONEBOOK, "The phone book could not be written.",
     "Das Telefonbuch konnte nicht geschrieben werden."},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "The connection was not found in the phone book.",
     "Die Verbindung wurde im Telefonbuch nicht gefunden."},
    {ERROR_HARDWARE_FAILURE, "The link to the phone has ended: its modem went away.",
     "Die Verbindung zum Telefon ist beendet: sein Modem ist nicht mehr vorhanden."},
    {ERROR_USER_DISCONNECTION, "The connection was ended by the user.",
     "Die Verbindung wurde vom Benutzer beendet."},
    {ERROR_PORT_ALREADY_OPEN, "The modem is already in use.", "Das Modem wird bereits verwendet."},
    {ERROR_LINE_BUSY, "The line is busy.", "Die Leitung ist besetzt."},
    {ERROR_NO_ANSWER, "The remote end did not answer.", "Die Gegenstelle hat nicht geantwortet."},
    {ERROR_NO_CARRIER, "The modem found no carrier.", "Das Modem hat keinen Träger gefunden."},
    {ERROR_NO_DIALTONE, "The modem found no dial tone.", "Das Modem hat kein Freizeichen erkannt."},
    {ERROR_AUTHENTICATION_FAILURE, "The user name or password was not accepted.",
     "Der Benutzername oder das Kennwort wurde nicht angenommen."},
    {ERROR_PORT_OR_DEVICE, "The modem could not be opened.", "Das Modem konnte nicht geöffnet werden."},
    {ERROR_CANNOT_START, "The dialler could not be started.", "Das Wählprogramm konnte nicht gestartet werden."},
    {ERROR_PPP_TIMEOUT, "The PPP negotiation failed.", "Die PPP-Aushandlung ist fehlgeschlagen."},
    {ERROR_DEVICE_DOES_NOT_EXIST, "The modem was not found.", "Das Modem wurde nicht gefunden."},
};
// The primary language alone, without the country part: 0x0407 reduces to 0x07, and so do the
// other German variants.
constexpr WORD kLangGerman = 0x07;

}  // namespace

std::u16string ErrorText(DWORD code, LANGID language) {
  for (const CodeText& t : kCodeTexts)
    if (t.code == code) return Utf8ToUtf16(PRIMARYLANGID(language) == kLangGerman ? t.german : t.english);
  return {};
}

std::string DefaultPhoneBookPath() { return ResolveProgramPath("\\Data\\rasphone.pbk"); }

std::string ToText(const IpAddress& a) {
  char s[20];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", a.a, a.b, a.c, a.d);
  return s;
}

// ---- the phone book

namespace {

IpAddress ParseAddress(const std::u16string& text) {
  IpAddress a;
  unsigned v[4] = {};
  if (std::sscanf(Utf16ToUtf8(text).c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) == 4 && v[0] < 256 &&
      v[1] < 256 && v[2] < 256 && v[3] < 256)
    a = {static_cast<BYTE>(v[0]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[2]), static_cast<BYTE>(v[3])};
  return a;
}

std::u16string Number(DWORD v) { return Utf8ToUtf16(std::to_string(v)); }

}  // namespace

// The name becomes the section name of an INI file, where brackets delimit the header and a
// control character such as a line break would split it. The length limit counts UTF-16 units.
bool PhoneBook::ValidName(const std::u16string& name) {
  if (name.empty() || name.size() > 256 || name[0] == u'.') return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7f || c == u'[' || c == u']' || c == u'\\' || c == u'/') return false;
  return true;
}

// Compares without regard to case, so "Phone" is taken once "PHONE" exists. Get and Delete read
// ERROR_ALREADY_EXISTS as "the entry is there".
DWORD PhoneBook::Validate(const std::u16string& name) const {
  if (!ValidName(name)) return ERROR_INVALID_NAME;
  for (const std::u16string& s : ini::SectionNames(Utf8ToUtf16(path_)))
    if (WCompareNoCase(s, name) == 0) return ERROR_ALREADY_EXISTS;
  return ERROR_SUCCESS;
}

DWORD PhoneBook::Set(const std::u16string& name, const Entry& e) const {
  if (!ValidName(name)) return ERROR_INVALID_NAME;
  // A path without a slash, or with its only slash at the front, has no folder to create.
  if (size_t slash = path_.find_last_of('/'); slash != std::string::npos && slash > 0) MakeDirs(path_.substr(0, slash));
  const std::u16string file = Utf8ToUtf16(path_);
  // Must be asked before the first write: that write creates the section, and from then on every
  // name check would call the entry existing.
  const bool fresh = Validate(name) == ERROR_SUCCESS;
  const std::pair<const char16_t*, std::u16string> values[] = {
      {u"Type", Number(e.type)},
      {u"DeviceType", e.deviceType},
      {u"Device", e.deviceName},
      {u"PhoneNumber", e.localPhoneNumber},
      {u"Options", Number(e.options)},
      {u"IpAddress", Utf8ToUtf16(ToText(e.ipAddress))},
      {u"IpDnsAddress", Utf8ToUtf16(ToText(e.dns))},
      {u"IpDns2Address", Utf8ToUtf16(ToText(e.dnsAlt))},
      {u"NetProtocols", Number(e.netProtocols)},
      {u"Framing", Number(e.framingProtocol)},
      {u"Apn", e.apn},
      {u"PdpType", e.pdpType},
      {u"ContextId", Number(e.contextId)},
  };
  // Each key is written by its own call. The first failure ends the loop, and the keys before it
  // stay in the file.
  for (const auto& [key, value] : values) {
    std::u16string k = key;
    if (!ini::Write(file, &name, &k, &value)) return ERROR_CANNOT_WRITE_PHONEBOOK;
  }
  if (fresh) {
    const std::u16string one = u"1";
    for (std::u16string k : {std::u16string(u"ms_msclient"), std::u16string(u"ms_server")})
      if (!ini::Write(file, &name, &k, &one)) return ERROR_CANNOT_WRITE_PHONEBOOK;
  }
  return ERROR_SUCCESS;
}

// Any answer but ERROR_ALREADY_EXISTS counts as not found, an unusable name included, and leaves
// `e` untouched. Otherwise `e` is replaced whole.
DWORD PhoneBook::Get(const std::u16string& name, Entry& e) const {
  if (Validate(name) != ERROR_ALREADY_EXISTS) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  const std::u16string file = Utf8ToUtf16(path_);
  auto text = [&](const char16_t* key) { return ini::ReadString(file, name, key); };
  // Numbers stand in the file as decimal text, so options 0x00040010 are stored as 262160. The
  // default applies to a key that the section lacks.
  auto number = [&](const char16_t* key, int def) { return static_cast<DWORD>(ini::ReadInt(file, name, key, def)); };
  e = Entry{};
  e.type = number(u"Type", 0);
  e.deviceType = text(u"DeviceType");
  e.deviceName = text(u"Device");
  e.localPhoneNumber = text(u"PhoneNumber");
  e.options = number(u"Options", 0);
  e.ipAddress = ParseAddress(text(u"IpAddress"));
  e.dns = ParseAddress(text(u"IpDnsAddress"));
  e.dnsAlt = ParseAddress(text(u"IpDns2Address"));
  e.netProtocols = number(u"NetProtocols", 0);
  e.framingProtocol = number(u"Framing", 0);
  e.apn = text(u"Apn");
  e.pdpType = text(u"PdpType");
  // The default is 1, as in Entry itself, so an entry written without this key still names the
  // first context.
  e.contextId = number(u"ContextId", 1);
  return ERROR_SUCCESS;
}

DWORD PhoneBook::Delete(const std::u16string& name) const {
  if (Validate(name) != ERROR_ALREADY_EXISTS) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  // With neither key nor value, the write addresses the section as a whole and removes the entry
  // with everything in it.
  return ini::Write(Utf8ToUtf16(path_), &name, nullptr, nullptr) ? ERROR_SUCCESS : ERROR_CANNOT_WRITE_PHONEBOOK;
}

}  // namespace velmar::ras
