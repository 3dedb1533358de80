// The registry over one export-format text file, plus the machine's serial
// ports read from the system at every call (see registry.h).
#include "platform/core/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"

namespace velmar::registry {

namespace {

struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

// One node of the tree. Names match without regard to case but keep the spelling they were first
// made with, and that spelling is what WriteKey saves. Values and subkeys stay in the order they
// were added, which is the order the enumeration calls count in.
struct Key {
  std::u16string name;
  bool fromSystem = false;  // made by the serial-port scan, not by the file
  std::vector<Value> values;
  // Held by pointer so that a Key* stays valid while more subkeys are added to the same parent.
  std::vector<std::unique_ptr<Key>> subkeys;

  Key* Child(std::u16string_view n) {
    for (auto& k : subkeys)
      if (WCompareNoCase(k->name, n) == 0) return k.get();
    return nullptr;
  }
  Key* MakeChild(std::u16string_view n) {
    if (Key* k = Child(n)) return k;
    subkeys.push_back(std::make_unique<Key>());
    subkeys.back()->name = std::u16string(n);
    return subkeys.back().get();
  }
  Value* FindValue(std::u16string_view n) {
    for (auto& v : values)
      if (WCompareNoCase(v.name, n) == 0) return &v;
    return nullptr;
  }
  // A value that already exists is changed in place, so it keeps its position and the spelling of
  // its name.
  void SetValue(Value v) {
    if (Value* old = FindValue(v.name)) {
      old->type = v.type;
      old->data = std::move(v.data);
    } else {
      values.push_back(std::move(v));
    }
  }
};

constexpr int kRootCount = 4;
// The order matters in two more places: PredefinedRoot gets an index by subtracting 0x80000000
// from a handle, and the scans pass 2 to MakeKey to mean HKEY_LOCAL_MACHINE.
const char16_t* const kRootNames[kRootCount] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                                u"HKEY_USERS"};
const char16_t* const kRootShort[kRootCount] = {u"HKCR", u"HKCU", u"HKLM", u"HKU"};

struct Tree {
  Key roots[kRootCount];
};

using Path = std::vector<std::u16string>;

// A key of the file with the values written under it, in file order.
struct Block {
  // Stays -1 for a heading that cannot be used; ApplyBlocks passes such a block over.
  int root = -1;
  Path path;
  std::vector<Value> values;
};

int RootIndex(std::u16string_view name) {
  for (int i = 0; i < kRootCount; ++i)
    if (WCompareNoCase(name, kRootNames[i]) == 0 || WCompareNoCase(name, kRootShort[i]) == 0) return i;
  return -1;
}

// "a\b\c" into its names. A trailing "\" is allowed; an empty name elsewhere
// makes the path invalid.
bool SplitPath(std::u16string_view text, Path& out) {
  // An empty text is valid and gives an empty path, meaning the starting key itself. "a\b\" gives
  // a and b, while "\a" and "a\\b" fail, and out may then hold the names found before the empty
  // one.
  out.clear();
  while (!text.empty() && text.back() == u'\\') text.remove_suffix(1);
  if (text.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t sep = text.find(u'\\', start);
    std::u16string_view part = text.substr(start, sep == std::u16string_view::npos ? std::u16string_view::npos : sep - start);
    if (part.empty()) return false;
    out.emplace_back(part);
    if (sep == std::u16string_view::npos) return true;
    start = sep + 1;
  }
}

std::vector<uint8_t> WideData(std::u16string_view text) {
  const std::string bytes = Utf16LeBytes(text);
  std::vector<uint8_t> d(bytes.begin(), bytes.end());
  d.push_back(0);
  d.push_back(0);
  return d;
}

// Each text carries its own zero unit and one more ends the list, so the single item "A" becomes
// 41 00 00 00 00 00. An empty item in the middle would read as the end of the list.
std::vector<uint8_t> MultiData(const std::vector<std::string>& items) {
  std::vector<uint8_t> d;
  for (const auto& s : items) {
    std::vector<uint8_t> one = WideData(Utf8ToUtf16(s));
    d.insert(d.end(), one.begin(), one.end());
  }
  d.push_back(0);
  d.push_back(0);
  return d;
}

std::vector<uint8_t> DwordData(DWORD v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// ---- reading the file

std::u16string DecodeFile(const std::string& bytes) {
  if (HasUtf16LeMark(bytes)) return Utf16LeFileText(bytes);
  std::string_view s(bytes);
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return Utf8ToUtf16(s);
}

// A quoted text with \\ and \" escapes starting at line[i] (the opening quote);
// i ends after the closing quote.
bool ReadQuoted(std::u16string_view line, size_t& i, std::u16string& out) {
  out.clear();
  if (i >= line.size() || line[i] != u'"') return false;
  for (++i; i < line.size(); ++i) {
    char16_t c = line[i];
    if (c == u'"') {
      ++i;
      return true;
    }
    if (c == u'\\' && i + 1 < line.size()) c = line[++i];
    out.push_back(c);
  }
  return false;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads pairs of digits separated by commas, with blanks allowed around each pair. An empty text
// gives no bytes and is valid, as is a comma at the end; single digits such as "1,2" are not.
bool ReadHexBytes(std::u16string_view text, std::vector<uint8_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i == text.size()) break;
    if (i + 1 >= text.size()) return false;
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    i += 2;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i < text.size()) {
      if (text[i] != u',') return false;
      ++i;
    }
  }
  return true;
}

// Reads "name"=data or @=data into v. The line must not be empty, which ParseFile sees to before
// the call. On false v may be half filled, so the caller drops it; that happens for any form of
// data not handled below, such as "-".
bool ReadValueLine(std::u16string_view line, Value& v) {
  size_t i = 0;
  if (line[0] == u'@') {
    v.name.clear();
    i = 1;
  } else if (!ReadQuoted(line, i, v.name)) {
    return false;
  }
  if (i >= line.size() || line[i] != u'=') return false;
  std::u16string_view data = line.substr(i + 1);
  if (!data.empty() && data[0] == u'"') {
    size_t j = 0;
    std::u16string text;
    if (!ReadQuoted(data, j, text)) return false;
    v.type = REG_SZ;
    v.data = WideData(text);
    return true;
  }
  if (data.substr(0, 6) == u"dword:") {
    std::u16string_view digits = data.substr(6);
    // At most eight digits keep the sum within 32 bits; fewer are fine, so "dword:1f" gives 31.
    if (digits.empty() || digits.size() > 8) return false;
    DWORD n = 0;
    for (char16_t c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      n = n * 16 + static_cast<DWORD>(d);
    }
    v.type = REG_DWORD;
    v.data = DwordData(n);
    return true;
  }
  if (data.substr(0, 4) == u"hex:") {
    v.type = REG_BINARY;
    return ReadHexBytes(data.substr(4), v.data);
  }
  if (data.substr(0, 4) == u"hex(") {
    size_t close = data.find(u"):");
    // The type is one to eight hexadecimal digits: in "hex(7):" the closing bracket is at 5, so
    // one digit is read from position 4.
    if (close == std::u16string_view::npos || close == 4 || close > 12) return false;
    DWORD type = 0;
    for (char16_t c : data.substr(4, close - 4)) {
      int d = HexDigit(c);
      if (d < 0) return false;
      type = type * 16 + static_cast<DWORD>(d);
    }
    v.type = type;
    return ReadHexBytes(data.substr(close + 2), v.data);
  }
  return false;
}

// Turns the file's bytes into blocks in three steps per line: trim it, join it with the lines it
// continues, then take it as a heading or a value. Lines that fit neither are passed over without
// an error, so they are missing from what a later Save writes.
std::vector<Block> ParseFile(const std::string& bytes) {
  std::vector<Block> blocks;
  std::u16string text = DecodeFile(bytes);
  std::vector<std::u16string> lines;
  std::u16string pending;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find(u'\n', start);
    std::u16string line = text.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
    start = nl == std::u16string::npos ? text.size() + 1 : nl + 1;
    while (!line.empty() && (line.back() == u'\r' || line.back() == u' ' || line.back() == u'\t')) line.pop_back();
    size_t lead = line.find_first_not_of(u" \t");
    line = lead == std::u16string::npos ? std::u16string() : line.substr(lead);
    // Long hex data goes on over several lines, each but the last ending in "\".
    if (!pending.empty() || (!line.empty() && line.back() == u'\\' && line[0] != u'[')) {
      // The trimming above has removed line ends and indentation, so "hex:01,\" followed by "  02"
      // joins to "hex:01,02". A continued line without a closing "\" completes the value.
      bool more = !line.empty() && line.back() == u'\\';
      if (more) line.pop_back();
      pending += line;
      if (more) continue;
      line.swap(pending);
      pending.clear();
    }
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      // The block is added before the heading is checked. If the heading turns out unusable, its
      // root stays -1 and the values below it are dropped instead of landing in the key before it.
      blocks.push_back(Block{});
      if (line.back() != u']' || line.size() < 3 || line[1] == u'-') continue;  // unusable: its values are skipped
      Path path;
      if (!SplitPath(std::u16string_view(line).substr(1, line.size() - 2), path) || path.empty()) continue;
      int root = RootIndex(path[0]);
      if (root < 0) continue;
      blocks.back().root = root;
      blocks.back().path.assign(path.begin() + 1, path.end());
      continue;
    }
    if (blocks.empty() || blocks.back().root < 0) continue;
    Value v;
    if (ReadValueLine(line, v)) blocks.back().values.push_back(std::move(v));
  }
  return blocks;
}

// Walks down from the root and makes what is missing on the way; an empty path gives the root
// itself. Keys made on the way down keep fromSystem false, so a scan marks just the ones it names.
Key* MakeKey(Tree& t, int root, const Path& path) {
  Key* k = &t.roots[root];
  for (const auto& name : path) k = k->MakeChild(name);
  return k;
}

Key* FindKey(Tree& t, int root, const Path& path) {
  Key* k = &t.roots[root];
  for (const auto& name : path) {
    k = k->Child(name);
    if (!k) return nullptr;
  }
  return k;
}

void ApplyBlocks(Tree& t, const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    if (b.root < 0) continue;
    Key* k = MakeKey(t, b.root, b.path);
    // A key the file names takes its values from the file alone.
    if (k->fromSystem) {
      k->values.clear();
      k->fromSystem = false;
    }
    // A key named by two headings gets the values of both, the later one winning for a name they
    // share, because the first pass has already cleared fromSystem.
    for (const Value& v : b.values) k->SetValue(v);
  }
}

// ---- writing the file

std::string Escape(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s) {
    if (c == u'\\' || c == u'"') out.push_back(u'\\');
    out.push_back(c);
  }
  return Utf16ToUtf8(out);
}

// The text of a REG_SZ value when it can be written as a quoted string.
bool AsPlainText(const Value& v, std::u16string& text) {
  // A text that fails these tests is written by WriteValue as hex(1) data, which keeps its bytes
  // exactly, including a missing terminator.
  if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2) return false;
  size_t units = v.data.size() / 2 - 1;
  if (v.data[2 * units] || v.data[2 * units + 1]) return false;
  text.clear();
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    if (c < 0x20) return false;  // a line break or a terminator inside
    text.push_back(c);
  }
  return true;
}

void WriteValue(std::ostringstream& out, const Value& v) {
  if (v.name.empty()) out << "@=";
  else out << '"' << Escape(v.name) << "\"=";
  std::u16string text;
  if (AsPlainText(v, text)) {
    out << '"' << Escape(text) << "\"\n";
    return;
  }
  char buf[16];
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
    snprintf(buf, sizeof buf, "%08x", n);
    out << "dword:" << buf << "\n";
    return;
  }
  if (v.type == REG_BINARY) {
    out << "hex:";
  } else {
    snprintf(buf, sizeof buf, "%x", v.type);
    out << "hex(" << buf << "):";
  }
  for (size_t i = 0; i < v.data.size(); ++i) {
    snprintf(buf, sizeof buf, "%02x", v.data[i]);
    out << buf;
    // Breaks the line after each 24 bytes and after a comma, in the form ParseFile joins again: 30
    // bytes give 24 on the first line and 6 on the second.
    if (i + 1 < v.data.size()) out << (i % 24 == 23 ? ",\\\n  " : ",");
  }
  out << "\n";
}

// Each key gets a heading even when it holds no values, as the heading is the only trace of an
// empty key in the file. Parents come before their subkeys.
void WriteKey(std::ostringstream& out, const Key& k, const std::string& path) {
  out << "\n[" << path << "]\n";
  for (const auto& v : k.values) WriteValue(out, v);
  for (const auto& sub : k.subkeys) WriteKey(out, *sub, path + "\\" + Utf16ToUtf8(sub->name));
}

// A root is written by itself only if it has values, since it exists without being named. The
// result is UTF-8 without a mark, even if the file was read as UTF-16LE.
std::string Serialize(const Tree& t) {
  std::ostringstream out;
  out << "REGEDIT4\n";
  for (int r = 0; r < kRootCount; ++r) {
    const Key& root = t.roots[r];
    std::string name = Utf16ToUtf8(kRootNames[r]);
    if (!root.values.empty()) {
      out << "\n[" << name << "]\n";
      for (const auto& v : root.values) WriteValue(out, v);
    }
    for (const auto& sub : root.subkeys) WriteKey(out, *sub, name + "\\" + Utf16ToUtf8(sub->name));
  }
  return out.str();
}

// ---- the machine's serial ports

std::string ReadAttribute(const std::string& dir, const char* name) {
  std::ifstream in(dir + "/" + name);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string CanonicalPath(const std::string& p) {
  char* real = realpath(p.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  free(real);
  return out;
}

std::string BaseName(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Parent(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : p.substr(0, slash);
}

// Instance names use "\" as separator: nothing from the device may bring one in.
std::string InstanceName(std::string s) {
  for (char& c : s)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return s;
}

// Guards the three paths below. The scans copy them out and work without the lock.
std::mutex g_sourceLock;
std::string g_byIdDir = "/dev/serial/by-id";
std::string g_sysClassTty = "/sys/class/tty";
std::string g_usbDrivers = "/sys/bus/usb/drivers";

std::string UsbDriverSource() {
  std::lock_guard<std::mutex> g(g_sourceLock);
  return g_usbDrivers;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  // readdir gives no fixed order; sorted names keep the numbering of devices in the Enum keys the
  // same from one call to the next while the devices stay the same.
  std::sort(names.begin(), names.end());
  return names;
}

// The machine's USB drivers as service keys, and the storage driver's devices.
void AddUsbDrivers(Tree& t) {
  const std::string drivers = UsbDriverSource();
  for (const std::string& name : FolderNames(drivers)) {
    struct stat st {};
    if (stat((drivers + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::string service = name == "usb-storage" ? "USBSTOR" : InstanceName(name);
    Path path;
    if (!SplitPath(Utf8ToUtf16("SYSTEM\\CurrentControlSet\\Services\\" + service), path)) continue;
    MakeKey(t, 2, path)->fromSystem = true;
  }
  const std::vector<UsbStorageDevice> disks = ScanUsbStorage(drivers);
  if (disks.empty()) return;
  Key* list = MakeKey(t, 2, {u"SYSTEM", u"CurrentControlSet", u"Services", u"USBSTOR", u"Enum"});
  list->fromSystem = true;
  for (size_t i = 0; i < disks.size(); ++i)
    list->SetValue({Utf8ToUtf16(std::to_string(i)), REG_SZ, WideData(Utf8ToUtf16(disks[i].instancePath))});
  list->SetValue({u"Count", REG_DWORD, DwordData(static_cast<DWORD>(disks.size()))});
  list->SetValue({u"NextInstance", REG_DWORD, DwordData(static_cast<DWORD>(disks.size()))});
}

void AddSystemPorts(Tree& t) {
  std::string byId, sysTty;
  {
    std::lock_guard<std::mutex> g(g_sourceLock);
    byId = g_byIdDir;
    sysTty = g_sysClassTty;
  }
  for (const SerialPort& p : ScanSerialPorts(byId, sysTty)) {
    Path instance;
    if (!SplitPath(Utf8ToUtf16("SYSTEM\\CurrentControlSet\\Enum\\" + p.instancePath), instance)) continue;
    Key* dev = MakeKey(t, 2, instance);
    dev->fromSystem = true;
    dev->SetValue({u"FriendlyName", REG_SZ, WideData(Utf8ToUtf16(p.friendlyName))});
    dev->SetValue({u"Service", REG_SZ, WideData(Utf8ToUtf16(p.driver))});
    dev->SetValue({u"HardwareID", REG_MULTI_SZ, MultiData(p.hardwareIds)});
    Key* params = dev->MakeChild(u"Device Parameters");
    params->fromSystem = true;
    params->SetValue({u"PortName", REG_SZ, WideData(Utf8ToUtf16(p.portName))});

    Path service;
    if (!SplitPath(Utf8ToUtf16("SYSTEM\\CurrentControlSet\\Services\\" + p.driver + "\\Enum"), service)) continue;
    Key* list = MakeKey(t, 2, service);
    list->fromSystem = true;
    DWORD n = 0;
    // Ports sharing a driver add to one list. The first finds no Count, is stored as "0" and sets
    // Count to 1; the second reads 1, is stored as "1" and sets 2.
    if (Value* count = list->FindValue(u"Count"); count && count->data.size() == 4)
      n = count->data[0] | (count->data[1] << 8) | (count->data[2] << 16) | (static_cast<DWORD>(count->data[3]) << 24);
    list->SetValue({Utf8ToUtf16(std::to_string(n)), REG_SZ, WideData(Utf8ToUtf16(p.instancePath))});
    list->SetValue({u"Count", REG_DWORD, DwordData(n + 1)});
    list->SetValue({u"NextInstance", REG_DWORD, DwordData(n + 1)});
  }
}

// ---- the file, cached while it does not change

struct Cached {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  std::shared_ptr<const std::vector<Block>> blocks;
};
// Guards the one cached parse and its path. The blocks are shared and constant, so a reader keeps
// its list even when another thread puts a newer one in the cache.
std::mutex g_cacheLock;
Cached g_cache;
std::string g_cachePath;

std::string ReadFileBytes(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream ss;
  if (ok) ss << in.rdbuf();
  return ss.str();
}

std::shared_ptr<const std::vector<Block>> FileBlocks(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::make_shared<std::vector<Block>>();
  {
    std::lock_guard<std::mutex> g(g_cacheLock);
    if (g_cachePath == path && g_cache.dev == st.st_dev && g_cache.ino == st.st_ino && g_cache.size == st.st_size &&
        g_cache.mtime.tv_sec == st.st_mtim.tv_sec && g_cache.mtime.tv_nsec == st.st_mtim.tv_nsec)
      return g_cache.blocks;
  }
  // The parse runs outside the lock and is stored under the stat values taken before the read. A
  // file replaced in between has other values at the next call and is parsed again.
  bool ok = false;
  std::string bytes = ReadFileBytes(path, ok);
  auto blocks = std::make_shared<const std::vector<Block>>(ParseFile(bytes));
  std::lock_guard<std::mutex> g(g_cacheLock);
  g_cachePath = path;
  g_cache = Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, blocks};
  return blocks;
}

// What the calls read: the system's ports, then the file over them.
std::unique_ptr<Tree> LoadView() {
  // The tree is built anew for each call, so plugging in a device or a write by another process
  // shows at once. The order is needed: ApplyBlocks must find the scans' keys in place to clear
  // their values where the file names the same key.
  auto t = std::make_unique<Tree>();
  AddSystemPorts(*t);
  AddUsbDrivers(*t);
  ApplyBlocks(*t, *FileBlocks(FilePath()));
  return t;
}

// Writers of all processes take a lock file beside the registry file.
class WriteSession {
 public:
  // The member local_ is declared first, so the threads of this process are already in turn before
  // the body runs; flock then does the same among processes. The mutex is not recursive: a thread
  // must not open a second session while it holds one.
  WriteSession() : path_(FilePath()) {
    MakeDirs(Parent(path_), 0755);
    fd_ = OpenOwnFile(path_ + ".lock", O_RDWR | O_CREAT, 0644);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
    bool ok = false;
    // Read only once the lock is held, and past the cache, so another writer's changes are not
    // lost. The scans are left out, which keeps device keys from being written to the file.
    std::string bytes = ReadFileBytes(path_, ok);
    ApplyBlocks(tree_, ParseFile(bytes));
  }
  ~WriteSession() {
    // Closing the descriptor releases the flock; the members go after this body, local_ last.
    if (fd_ >= 0) close(fd_);
  }
  Tree& tree() { return tree_; }
  // Without the lock file nothing is written, and the caller reports ERROR_CANTWRITE.
  bool Save() { return fd_ >= 0 && ReplaceFileContents(path_, Serialize(tree_)); }

 private:
  std::lock_guard<std::mutex> local_{localLock_};
  std::string path_;
  int fd_ = -1;
  Tree tree_;
  static inline std::mutex localLock_;
};

}  // namespace

std::string FilePath() { return ProgramFolder() + "/Data/Registry.reg"; }

void SetSerialPortSource(const std::string& byIdDir, const std::string& sysClassTty) {
  std::lock_guard<std::mutex> g(g_sourceLock);
  g_byIdDir = byIdDir;
  g_sysClassTty = sysClassTty;
}

void SetUsbDriverSource(const std::string& usbDrivers) {
  std::lock_guard<std::mutex> g(g_sourceLock);
  g_usbDrivers = usbDrivers;
}

std::vector<UsbStorageDevice> UsbStorageDevices() { return ScanUsbStorage(UsbDriverSource()); }

std::vector<UsbStorageDevice> ScanUsbStorage(const std::string& usbDrivers) {
  std::vector<UsbStorageDevice> out;
  std::set<std::string> seen;  // USB devices, by their folder
  const std::string driver = usbDrivers + "/usb-storage";
  for (const std::string& entry : FolderNames(driver)) {
    if (entry.find(':') == std::string::npos) continue;  // interfaces only ("1-2:1.0")
    const std::string iface = CanonicalPath(driver + "/" + entry);
    if (iface.empty()) continue;
    const std::string usb = Parent(iface);
    UsbStorageDevice d;
    d.vid = Upper(ReadAttribute(usb, "idVendor"));
    d.pid = Upper(ReadAttribute(usb, "idProduct"));
    // The attributes are tested before the insert, so a device counts as seen only once it is
    // accepted; its further interfaces are then passed over.
    if (d.vid.empty() || d.pid.empty() || !seen.insert(usb).second) continue;
    const std::string serial = ReadAttribute(usb, "serial");
    d.instancePath = "USB\\VID_" + d.vid + "&PID_" + d.pid + "\\" + InstanceName(serial.empty() ? BaseName(usb) : serial);
    // The disks below the interface: host*/target*/<h:c:t:l>/block/<name>.
    std::vector<std::pair<std::string, int>> folders{{iface, 0}};
    while (!folders.empty()) {
      // Goes through the folders with a stack instead of recursion. The interface has depth 0, a
      // host folder 1, and "block" sits in a folder of depth 3; nothing below depth 4 is opened.
      auto [folder, depth] = folders.back();
      folders.pop_back();
      for (const std::string& name : FolderNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // links are not followed
        if (name == "block") {
          for (const std::string& disk : FolderNames(path)) d.blockDevices.push_back("/dev/" + disk);
        } else if (depth < 4) {
          folders.push_back({path, depth + 1});
        }
      }
    }
    std::sort(d.blockDevices.begin(), d.blockDevices.end());
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<SerialPort> ScanSerialPorts(const std::string& byIdDir, const std::string& sysClassTty) {
  std::map<std::string, SerialPort> ports;  // by tty name
  DIR* dir = opendir(byIdDir.c_str());
  if (!dir) return {};
  std::vector<std::string> links;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') links.push_back(e->d_name);
  closedir(dir);
  std::sort(links.begin(), links.end());
  for (const std::string& link : links) {
    std::string target = CanonicalPath(byIdDir + "/" + link);
    if (target.empty()) continue;
    std::string tty = BaseName(target);
    // Several links can lead to one tty; the first in sorted order is kept.
    if (ports.count(tty)) continue;
    std::string device = CanonicalPath(sysClassTty + "/" + tty + "/device");
    if (device.empty()) continue;
    // Up from the tty's device to its USB interface, then to the USB device.
    std::string iface = device;
    while (iface != "/" && !FileExists(iface + "/bInterfaceNumber")) iface = Parent(iface);
    if (iface == "/") continue;
    std::string usb = Parent(iface);
    std::string vid = Upper(ReadAttribute(usb, "idVendor")), pid = Upper(ReadAttribute(usb, "idProduct"));
    if (vid.empty() || pid.empty()) continue;
    std::string mi = Upper(ReadAttribute(iface, "bInterfaceNumber"));
    std::string driver = BaseName(CanonicalPath(iface + "/driver"));
    if (driver.empty()) continue;
    std::string serial = ReadAttribute(usb, "serial");
    std::string product = ReadAttribute(usb, "product");

    SerialPort p;
    p.portName = "/dev/" + tty;
    p.driver = InstanceName(driver);
    std::string hw = "USB\\VID_" + vid + "&PID_" + pid;
    p.hardwareIds = {hw + "&MI_" + mi, hw};
    // For example USB\VID_1A2B&PID_3C4D&MI_00\SER1. Without a serial number the USB device's
    // folder name takes its place, so the last part is not empty.
    p.instancePath = hw + "&MI_" + mi + "\\" + InstanceName(serial.empty() ? BaseName(usb) : serial);
    p.friendlyName = (product.empty() ? link : product) + " (" + tty + ")";
    ports.emplace(tty, std::move(p));
  }
  std::vector<SerialPort> out;
  // In order of tty name as text, so ttyUSB10 comes before ttyUSB2.
  for (auto& [tty, p] : ports) out.push_back(std::move(p));
  return out;
}

}  // namespace velmar::registry

// ---- the Windows calls

using namespace velmar;
using namespace velmar::registry;

// What an open handle points to: names, not a Key, because each call builds a tree of its own and
// drops it at the end. The key may therefore be gone by the next call.
struct HKEY__ {
  int root;
  Path path;
  REGSAM access;
};

namespace {

std::mutex g_handleLock;
std::set<HKEY> g_handles;

int PredefinedRoot(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  // 0x80000002 gives 2, HKEY_LOCAL_MACHINE; a value outside the four gives -1 and is taken as a
  // handle from NewHandle.
  return v >= 0x80000000u && v < 0x80000000u + kRootCount ? static_cast<int>(v - 0x80000000u) : -1;
}

// The root and path a handle names, and what it was opened for.
LONG Resolve(HKEY key, int& root, Path& path, REGSAM& access) {
  if (int r = PredefinedRoot(key); r >= 0) {
    root = r;
    path.clear();
    access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> g(g_handleLock);
  // Looked up before it is dereferenced, so a closed handle gives an error. The fields are copied
  // under the lock because RegCloseKey may delete the object right after.
  if (!key || !g_handles.count(key)) return ERROR_INVALID_HANDLE;
  root = key->root;
  path = key->path;
  access = key->access;
  return ERROR_SUCCESS;
}

// Handle + subkey text into one path.
LONG Target(HKEY key, LPCWSTR subKey, int& root, Path& path, REGSAM& access) {
  LONG rc = Resolve(key, root, path, access);
  if (rc != ERROR_SUCCESS) return rc;
  Path more;
  // A null or empty subkey text leaves the handle's own path. A text with an empty name in it
  // cannot match a key, hence the "not found" result.
  if (subKey && !SplitPath(std::u16string_view(subKey, WLen(subKey)), more)) return ERROR_FILE_NOT_FOUND;
  path.insert(path.end(), more.begin(), more.end());
  return ERROR_SUCCESS;
}

// The key a handle names, in a fresh view, when the handle was opened for
// `need`; null with the reason in `rc`.
Key* KeyToRead(HKEY key, REGSAM need, std::unique_ptr<Tree>& view, LONG& rc) {
  int root;
  Path path;
  REGSAM access;
  if ((rc = Resolve(key, root, path, access)) != ERROR_SUCCESS) return nullptr;
  if (!(access & need)) {
    rc = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  // The returned key lives inside view, so the caller has to keep view for as long as it uses the
  // key.
  view = LoadView();
  Key* k = FindKey(*view, root, path);
  rc = k ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  return k;
}

// The root and path a handle names, when it was opened for setting values.
LONG KeyToWrite(HKEY key, int& root, Path& path) {
  REGSAM access;
  if (LONG rc = Resolve(key, root, path, access); rc != ERROR_SUCCESS) return rc;
  return access & KEY_SET_VALUE ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

HKEY NewHandle(int root, Path path, REGSAM access) {
  HKEY h = new HKEY__{root, std::move(path), access};
  std::lock_guard<std::mutex> g(g_handleLock);
  g_handles.insert(h);
  return h;
}

// A null name and an empty one both mean the key's default value, which the file writes as "@".
std::u16string ValueName(LPCWSTR name) { return name ? std::u16string(name, WLen(name)) : std::u16string(); }

// Copies `data` out by the calls' buffer rules.
LONG CopyData(const std::vector<uint8_t>& data, LPBYTE out, LPDWORD size) {
  if (!size) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(data.size());
  if (!out) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // Nothing is copied when the buffer is too small; the caller gets the size needed and can call
  // again.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::copy(data.begin(), data.end(), out);
  *size = need;
  return ERROR_SUCCESS;
}

LONG CopyName(const std::u16string& name, LPWSTR out, LPDWORD size) {
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  // The size counts the closing zero on the way in but not on the way out: "Enum" needs at least 5
  // and returns 4. If it is too small, it is left unchanged.
  if (*size < name.size() + 1) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int root;
  Path path;
  REGSAM parentAccess;
  if (LONG rc = Target(key, subKey, root, path, parentAccess); rc != ERROR_SUCCESS) return rc;
  auto view = LoadView();
  if (!FindKey(*view, root, path)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(root, std::move(path), access);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) { return RegOpenKeyExW(key, subKey, 0, KEY_ALL_ACCESS, result); }

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, PHKEY result,
                     LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int root;
  Path path;
  REGSAM parentAccess;
  if (LONG rc = Target(key, subKey, root, path, parentAccess); rc != ERROR_SUCCESS) return rc;
  auto view = LoadView();
  // A key the scans made counts as existing, so creating it writes nothing to the file. Otherwise
  // MakeKey also makes missing parents, and it finds the key if another writer made it in the
  // meantime.
  bool existed = FindKey(*view, root, path) != nullptr;
  if (!existed) {
    if (!(parentAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    WriteSession s;
    MakeKey(s.tree(), root, path);
    if (!s.Save()) return ERROR_CANTWRITE;
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandle(root, std::move(path), access);
  return ERROR_SUCCESS;
}

namespace {

// What a watch compares: the key's values and subkeys as text ("" when the
// key is gone).
std::string Snapshot(int root, const Path& path, bool subtree, DWORD filter) {
  auto view = LoadView();
  const Key* k = FindKey(*view, root, path);
  if (!k) return {};
  // The text begins with a fixed line so that a key with neither values nor subkeys differs from
  // one that is gone.
  std::string out = "key\n";
  std::vector<std::pair<const Key*, std::string>> keys{{k, ""}};
  while (!keys.empty()) {
    auto [key, prefix] = keys.back();
    keys.pop_back();
    if (filter & REG_NOTIFY_CHANGE_LAST_SET)
      for (const Value& v : key->values) {
        out += prefix + "=" + Utf16ToUtf8(v.name) + ":" + std::to_string(v.type) + ":";
        out.append(v.data.begin(), v.data.end());
        out += "\n";
      }
    for (const auto& sub : key->subkeys) {
      const std::string name = prefix + "\\" + Utf16ToUtf8(sub->name);
      if (filter & REG_NOTIFY_CHANGE_NAME) out += "[" + name + "]\n";
      if (subtree) keys.push_back({sub.get(), name});
    }
  }
  return out;
}

struct Watch {
  int cancel = -1;  // an eventfd: the key was closed
  std::thread thread;
};
std::mutex g_watchLock;
// Never destroyed: a watch still running when the process ends is ended with it.
auto& g_watches = *new std::multimap<HKEY, std::unique_ptr<Watch>>();

// Runs on a thread of its own and reports once: it ends at the first difference from before or
// when cancel is written. It works on copies of the root and path, so it does not touch the
// handle.
void WatchLoop(int root, Path path, bool subtree, DWORD filter, HANDLE event, int cancel, std::string before) {
  const std::string folder = Parent(FilePath());
  // Should inotify not be available, the one-second timeout below still finds changes in the file.
  const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify >= 0)
    inotify_add_watch(notify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE);
  while (true) {
    pollfd fds[2] = {{cancel, POLLIN, 0}, {notify, POLLIN, 0}};
    // The machine's devices are looked at again each second.
    const int n = poll(fds, notify >= 0 ? 2 : 1, 1000);
    if (n > 0 && (fds[0].revents & POLLIN)) break;
    if (n > 0 && (fds[1].revents & POLLIN)) {
      // The reports are read just to empty the queue, or poll would return at once every time.
      // Whether anything changed is decided by the snapshot, as other files in the folder cause
      // reports too.
      alignas(inotify_event) char buffer[4096];
      while (read(notify, buffer, sizeof buffer) > 0) {
      }
    }
    // Also reached on the timeout, which catches a change made between the first snapshot and the
    // start of the folder's watch.
    if (Snapshot(root, path, subtree, filter) != before) break;
  }
  if (notify >= 0) close(notify);
  // Set on both ways out, a change or the closing of the key, so the event has to stay open until
  // RegCloseKey returns.
  SetEvent(event);
}

}  // namespace

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous) {
  // RegCloseKey does nothing for a predefined root, so a watch on one would never be ended.
  if (!event || !asynchronous || PredefinedRoot(key) >= 0) return ERROR_INVALID_PARAMETER;
  int root;
  Path path;
  REGSAM access;
  if (LONG rc = Resolve(key, root, path, access); rc != ERROR_SUCCESS) return rc;
  if (!(access & KEY_NOTIFY)) return ERROR_ACCESS_DENIED;
  auto view = LoadView();
  if (!FindKey(*view, root, path)) return ERROR_KEY_DELETED;
  // The folder is watched, so the file's first writing is seen too.
  MakeDirs(Parent(FilePath()), 0755);
  const bool subtree = watchSubtree != FALSE;
  // With neither supported bit set, Snapshot would notice only whether the key exists; watching
  // the values is the fallback.
  if (!(filter & (REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET))) filter |= REG_NOTIFY_CHANGE_LAST_SET;
  // Taken now: a change made before this call is not reported.
  std::string before = Snapshot(root, path, subtree, filter);
  auto watch = std::make_unique<Watch>();
  watch->cancel = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watch->cancel < 0) return ERROR_NOT_ENOUGH_MEMORY;
  watch->thread = std::thread(WatchLoop, root, path, subtree, filter, event, watch->cancel, std::move(before));
  std::lock_guard<std::mutex> g(g_watchLock);
  g_watches.emplace(key, std::move(watch));
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (PredefinedRoot(key) >= 0) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> g(g_handleLock);
    if (!key || !g_handles.erase(key)) return ERROR_INVALID_HANDLE;
  }
  std::vector<std::unique_ptr<Watch>> ended;
  {
    std::lock_guard<std::mutex> g(g_watchLock);
    auto [from, to] = g_watches.equal_range(key);
    // Moved out under the lock and joined after it, so other keys' watches are not held up while a
    // thread finishes.
    for (auto it = from; it != to; ++it) ended.push_back(std::move(it->second));
    g_watches.erase(from, to);
  }
  for (auto& watch : ended) {
    const uint64_t one = 1;
    // The counter stays above zero because no one reads it, so the thread sees the request even if
    // it was not waiting in poll at this moment.
    if (write(watch->cancel, &one, sizeof one) < 0) {
    }
    watch->thread.join();
    close(watch->cancel);
  }
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  std::unique_ptr<Tree> view;
  LONG rc;
  Key* k = KeyToRead(key, KEY_QUERY_VALUE, view, rc);
  if (!k) return rc;
  Value* v = k->FindValue(ValueName(valueName));
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  return CopyData(v->data, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  int root;
  Path path;
  if (LONG rc = KeyToWrite(key, root, path); rc != ERROR_SUCCESS) return rc;
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  WriteSession s;
  Value v{ValueName(valueName), type, data ? std::vector<uint8_t>(data, data + dataSize) : std::vector<uint8_t>()};
  // MakeKey brings the key back if it was deleted since the handle was opened. For a key known
  // only from the scans it starts a block in the file, and ApplyBlocks then shows that key with
  // the file's values alone.
  MakeKey(s.tree(), root, path)->SetValue(std::move(v));
  return s.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  int root;
  Path path;
  if (LONG rc = KeyToWrite(key, root, path); rc != ERROR_SUCCESS) return rc;
  WriteSession s;
  // Looks in the file's tree without the scans, so a value that comes from a device is not found.
  Key* k = FindKey(s.tree(), root, path);
  std::u16string name = ValueName(valueName);
  if (!k || !k->FindValue(name)) return ERROR_FILE_NOT_FOUND;
  k->values.erase(std::find_if(k->values.begin(), k->values.end(),
                               [&](const auto& v) { return WCompareNoCase(v.name, name) == 0; }));
  return s.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  int root;
  Path path;
  REGSAM access;
  if (LONG rc = Target(key, subKey, root, path, access); rc != ERROR_SUCCESS) return rc;
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root stays
  WriteSession s;
  Path parentPath(path.begin(), path.end() - 1);
  Key* parent = FindKey(s.tree(), root, parentPath);
  Key* k = parent ? parent->Child(path.back()) : nullptr;
  if (!k) return ERROR_FILE_NOT_FOUND;
  // Only a key without subkeys can be removed; the caller has to delete from the bottom up.
  if (!k->subkeys.empty()) return ERROR_ACCESS_DENIED;
  parent->subkeys.erase(std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                                     [&](const auto& c) { return c.get() == k; }));
  return s.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR keyClass, LPDWORD classSize,
                   FILETIME* lastWrite) {
  std::unique_ptr<Tree> view;
  LONG rc;
  Key* k = KeyToRead(key, KEY_ENUMERATE_SUB_KEYS, view, rc);
  if (!k) return rc;
  // The index counts in a tree built for this call. If a key is removed between two calls, those
  // after it move down by one, so a loop that deletes should not step its index.
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  if (keyClass && classSize && *classSize) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return CopyName(k->subkeys[index]->name, name, nameSize);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  std::unique_ptr<Tree> view;
  LONG rc;
  Key* k = KeyToRead(key, KEY_QUERY_VALUE, view, rc);
  if (!k) return rc;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[index];
  if ((rc = CopyName(v.name, name, nameSize)) != ERROR_SUCCESS) return rc;
  if (type) *type = v.type;
  return CopyData(v.data, data, dataSize);
}
