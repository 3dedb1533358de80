#include "platform/core/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <ctime>

#include "platform/core/filechanges.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"

namespace velmar::ini {
namespace {

enum class Kind { Other, Section, Entry };

struct Line {
  std::u16string text;
  Kind kind = Kind::Other;
  std::u16string name;  // lower-cased, trimmed section or key name
};

struct Doc {
  Doc() = default;
  // A copy gets an index of its own: the index points into the lines. A
  // move keeps the lines where they are, so the index stays right.
  Doc(const Doc& other) : utf16(other.utf16), utf8Bom(other.utf8Bom), lines(other.lines) { Index(); }
  Doc(Doc&&) = default;
  Doc& operator=(const Doc&) = delete;

  bool utf16 = false;
  bool utf8Bom = false;
  std::vector<Line> lines;
  // Section, then key (both lower-cased) -> the line a read finds, built once
  // per parse: a file read for many keys (a language file) is not searched
  // per key. The names are views of the lines' own, so the index costs no
  // text of its own; it is built again whenever the lines change.
  std::unordered_map<std::u16string_view, std::unordered_map<std::u16string_view, size_t>> entries;

  // Only the first section of a name counts, and in it the first entry of a
  // key.
  void Index() {
    entries.clear();
    std::unordered_map<std::u16string_view, size_t>* section = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (l.kind == Kind::Section) {
        auto [it, fresh] = entries.try_emplace(l.name);
        section = fresh ? &it->second : nullptr;
      } else if (l.kind == Kind::Entry && section) {
        section->try_emplace(l.name, i);
      }
    }
  }
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string_view TrimView(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::u16string Trim(std::u16string_view s) { return std::u16string(TrimView(s)); }

// The trimmed, lower-cased name, as the index holds names.
std::u16string NameOf(std::u16string_view s) {
  std::u16string name(TrimView(s));
  for (auto& c : name) c = WToLower(c);
  return name;
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s) c = WToLower(c);
  return s;
}

Line Classify(std::u16string text) {
  Line l;
  l.text = std::move(text);
  std::u16string_view t = TrimView(l.text);
  if (!t.empty() && t[0] == u'[') {
    size_t close = t.find(u']');
    l.kind = Kind::Section;
    l.name = NameOf(t.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    return l;
  }
  if (t.empty() || t[0] == u';') return l;
  size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) return l;
  l.kind = Kind::Entry;
  l.name = NameOf(t.substr(0, eq));
  return l;
}

std::u16string EntryValue(const Line& l) {
  size_t eq = l.text.find(u'=');
  std::u16string v = Trim(std::u16string_view(l.text).substr(eq + 1));
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

std::u16string EntryKey(const Line& l) {
  size_t eq = Trim(l.text).find(u'=');
  return Trim(std::u16string_view(Trim(l.text)).substr(0, eq));
}

Doc Parse(const std::string& bytes) {
  Doc d;
  std::u16string text;
  if (HasUtf16LeMark(bytes)) {
    d.utf16 = true;
    text = Utf16LeFileText(bytes);
  } else {
    std::string_view v(bytes);
    if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF") {
      d.utf8Bom = true;
      v.remove_prefix(3);
    }
    text = Utf8ToUtf16(v);
  }
  size_t lines = 1;
  for (char16_t c : text) lines += c == u'\n';
  d.lines.reserve(lines);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find(u'\n', start);
    size_t end = nl == std::u16string::npos ? text.size() : nl;
    size_t e = end;
    if (e > start && text[e - 1] == u'\r') --e;
    d.lines.push_back(Classify(text.substr(start, e - start)));
    if (nl == std::u16string::npos) break;
    start = nl + 1;
  }
  d.Index();
  return d;
}

std::string Serialize(const Doc& d) {
  std::u16string text;
  for (const auto& l : d.lines) {
    text += l.text;
    text += u"\r\n";
  }
  std::string out;
  if (d.utf16) {
    out = Utf16LeFileBytes(text);
  } else {
    if (d.utf8Bom) out = "\xEF\xBB\xBF";
    out += Utf16ToUtf8(text);
  }
  return out;
}

// A kept file's copy is trusted without a look at the disk for this long
// at most, should a change go unreported (a network file system).
constexpr std::chrono::seconds kLookAgainAfter{1};
// A file changed this recently (seconds) by anyone but us is looked at on
// every read: a program that rewrites it in place may not be reported yet.
constexpr time_t kRecentSeconds = 2;

struct Cached {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  std::shared_ptr<const Doc> doc;
  // A kept file: what said nothing changed when the disk was last looked at.
  std::shared_ptr<const std::atomic<bool>> watched;
  changes::Mark mark;
  std::chrono::steady_clock::time_point looked{};
  // The file as our own write left it: its time says nothing of others.
  bool ours = false;
  bool Same(const struct stat& st) const {
    return dev == st.st_dev && ino == st.st_ino && size == st.st_size && mtime.tv_sec == st.st_mtim.tv_sec &&
           mtime.tv_nsec == st.st_mtim.tv_nsec;
  }
};

std::mutex g_cacheLock;
std::map<std::string, Cached> g_cache;
// Files being parsed now: a second reader of the same file waits for that
// parse instead of making one of its own (the logo's thread and the main
// window's read the skin and the texts at the same moment).
std::map<std::string, std::pair<Cached, std::shared_future<std::shared_ptr<const Doc>>>> g_parsing;
// The files kept loaded (KeepLoaded), by the path Load is given.
std::unordered_set<std::string> g_kept;

std::chrono::steady_clock::time_point CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
}

bool ChangedLately(const timespec& mtime) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now.tv_sec - mtime.tv_sec <= kRecentSeconds;
}

// A kept file's copy that needs no look at the disk: its folder is watched,
// no process of the suite wrote a file and the system reported nothing since
// the last look, which was lately, at a file not changed just before.
bool StillCurrent(const Cached& c, const changes::Mark& now) {
  return c.doc && c.watched && c.watched->load(std::memory_order_acquire) && c.mark == now &&
         CoarseNow() - c.looked < kLookAgainAfter && (c.ours || !ChangedLately(c.mtime));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What a look at a kept file needs before the look: the folder's watch
// first, then the mark, so a change after the look is always told.
struct Look {
  std::shared_ptr<const std::atomic<bool>> watched;
  changes::Mark mark;
  std::chrono::steady_clock::time_point at;
  void Into(Cached& c) const {
    c.watched = watched;
    c.mark = mark;
    c.looked = at;
  }
};
Look BeginLook(const std::string& path) {
  Look look;
  bool kept;
  {
    std::lock_guard<std::mutex> g(g_cacheLock);
    kept = g_kept.count(path) != 0;
  }
  if (kept) look.watched = changes::WatchFolder(FolderOf(path));
  look.mark = changes::Now();
  look.at = CoarseNow();
  return look;
}

// The path the C library opens for a file name as callers spell it. The few
// names a thread reads over and over (the settings, the skin, the texts) are
// converted once.
std::string NativePath(const std::u16string& file) {
  struct Known {
    std::u16string name;
    std::string path;
  };
  thread_local Known known[4];
  thread_local size_t next = 0;
  for (const Known& k : known)
    if (k.name == file && !k.path.empty()) return k.path;
  Known& k = known[next++ % std::size(known)];
  k.name = file;
  k.path = NormalizePath(Utf16ToUtf8(file));
  return k.path;
}

// Loads the file; nullptr when it does not exist or cannot be read.
// A writer passes `exact`: what it changes must be the file as it is now.
std::shared_ptr<const Doc> Load(const std::string& path, bool exact = false) {
  if (!exact) {
    const changes::Mark now = changes::Now();
    std::lock_guard<std::mutex> g(g_cacheLock);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && StillCurrent(it->second, now)) return it->second.doc;
  }
  const Look look = BeginLook(path);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::promise<std::shared_ptr<const Doc>> parsed;
  {
    std::unique_lock<std::mutex> g(g_cacheLock);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.Same(st)) {
      look.Into(it->second);
      return it->second.doc;
    }
    auto busy = g_parsing.find(path);
    if (busy != g_parsing.end() && busy->second.first.Same(st)) {
      auto waiting = busy->second.second;
      g.unlock();
      return waiting.get();
    }
    g_parsing[path] = {Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, nullptr}, parsed.get_future().share()};
  }
  std::shared_ptr<const Doc> doc;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream ss;
    ss << in.rdbuf();
    doc = std::make_shared<const Doc>(Parse(ss.str()));
  }
  std::lock_guard<std::mutex> g(g_cacheLock);
  if (doc) {
    Cached& c = g_cache[path] = Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, doc};
    look.Into(c);
  }
  g_parsing.erase(path);
  parsed.set_value(doc);
  return doc;
}

// After a write of ours: the document written is what the file now holds,
// so the next read takes it without parsing the file again. The writers'
// lock is held, so no other writer changed the file since.
void KeepWritten(const std::string& path, Doc written) {
  const Look look = BeginLook(path);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  written.Index();
  auto doc = std::make_shared<const Doc>(std::move(written));
  std::lock_guard<std::mutex> g(g_cacheLock);
  Cached& c = g_cache[path] = Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, doc};
  look.Into(c);
  c.ours = true;
}

// The file a path names, spelled one way whatever way the caller spelled it
// ("/d/./r.ini", a symbolic link): the writers' lock is named after it, and a
// link stays a link because the write goes to the file it points at. A file
// that does not exist yet is named through its folder; a link to a file that
// does not exist yet names that file.
std::string FileIdentity(const std::string& path, int links = 0) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string out(real);
    std::free(real);
    return out;
  }
  struct stat st {};
  if (links < 40 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0) {
      std::string next(target, static_cast<size_t>(n));
      size_t slash = path.rfind('/');
      if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
      return FileIdentity(next, links + 1);
    }
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return path;
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return path;
  std::string out(real);
  std::free(real);
  return (out == "/" ? "" : out) + "/" + name;
}

// Writers in every process of the user are serialised per file.
FileLock FileWriteLock(const std::string& identity) {
  return FileLock(RuntimeFolder() + "/ini-" + std::to_string(std::hash<std::string>{}(identity)) + ".lock",
                  FileLock::kExclusive, /*wait=*/true, /*create=*/true);
}

std::mutex g_writeLock;

const Line* FindEntry(const Doc& d, const std::u16string& section, const std::u16string& key) {
  auto in = d.entries.find(NameOf(section));
  if (in == d.entries.end()) return nullptr;
  auto it = in->second.find(NameOf(key));
  return it == in->second.end() ? nullptr : &d.lines[it->second];
}


}  // namespace

bool KnownToExist(const std::string& path) {
  const changes::Mark now = changes::Now();
  std::lock_guard<std::mutex> g(g_cacheLock);
  for (const std::string& kept : g_kept) {
    if (kept != path && FolderOf(kept) != path) continue;
    auto it = g_cache.find(kept);
    if (it != g_cache.end() && StillCurrent(it->second, now)) return true;
  }
  return false;
}

void KeepLoaded(const std::u16string& file) {
  std::string path = NativePath(file);
  std::lock_guard<std::mutex> g(g_cacheLock);
  g_kept.insert(std::move(path));
}

std::optional<std::u16string> Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
  auto doc = Load(NativePath(file));
  if (!doc) return std::nullopt;
  const Line* l = FindEntry(*doc, section, key);
  if (!l) return std::nullopt;
  return EntryValue(*l);
}

std::u16string ReadString(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                          const std::u16string& def) {
  auto v = Read(file, section, key);
  return v ? *v : Trim(def);
}

int ParseLeadingInt(std::u16string_view t, int def) {
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  if (i == t.size()) return def;
  bool neg = false;
  if (t[i] == u'-' || t[i] == u'+') {
    neg = t[i] == u'-';
    ++i;
  }
  long long v = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    v = v * 10 + (t[i] - u'0');
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
    ++i;
  }
  return static_cast<int>(static_cast<uint32_t>(neg ? -v : v));
}

int ReadInt(const std::u16string& file, const std::u16string& section, const std::u16string& key, int def) {
  auto v = Read(file, section, key);
  if (!v) return def;
  return ParseLeadingInt(*v, def);
}

namespace {
bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

bool Writable(const std::u16string* section, const std::u16string* key, const std::u16string* value) {
  if (!section || HasLineBreak(*section) || section->find(u']') != std::u16string::npos) return false;
  if (key) {
    // A key with "=" would read back as another key; one that starts like a
    // section or a comment would not read back at all.
    std::u16string k = Trim(*key);
    if (HasLineBreak(*key) || k.find(u'=') != std::u16string::npos) return false;
    if (!k.empty() && (k[0] == u'[' || k[0] == u';')) return false;
  }
  return !value || !HasLineBreak(*value);
}
}  // namespace

bool Write(const std::u16string& file, const std::u16string* section, const std::u16string* key,
           const std::u16string* value) {
  // Text that would add lines of its own to the file is refused, not written.
  if (!Writable(section, key, value)) return false;
  std::string path = FileIdentity(NativePath(file));
  std::lock_guard<std::mutex> local(g_writeLock);
  const FileLock lock = FileWriteLock(path);
  auto loaded = Load(path, true);
  Doc d = loaded ? *loaded : Doc{};
  std::u16string s = Lower(Trim(*section));
  // Find the first section of that name and where its entries end.
  size_t secLine = SIZE_MAX, secEnd = d.lines.size();
  for (size_t i = 0; i < d.lines.size(); ++i) {
    if (d.lines[i].kind != Kind::Section) continue;
    if (secLine == SIZE_MAX) {
      if (d.lines[i].name == s) secLine = i;
    } else {
      secEnd = i;
      break;
    }
  }
  if (!key) {  // delete the section
    if (secLine == SIZE_MAX) return true;
    d.lines.erase(d.lines.begin() + static_cast<long>(secLine), d.lines.begin() + static_cast<long>(secEnd));
  } else {
    std::u16string k = Lower(Trim(*key));
    std::u16string newText = value ? Trim(*key) + u"=" + Trim(*value) : std::u16string();
    if (secLine == SIZE_MAX) {
      if (!value) return true;
      if (!d.lines.empty() && !Trim(d.lines.back().text).empty()) d.lines.push_back(Classify(u""));
      d.lines.push_back(Classify(u"[" + Trim(*section) + u"]"));
      d.lines.push_back(Classify(newText));
    } else {
      size_t found = SIZE_MAX, lastEntry = secLine;
      for (size_t i = secLine + 1; i < secEnd; ++i) {
        if (d.lines[i].kind == Kind::Entry) {
          if (found == SIZE_MAX && d.lines[i].name == k) found = i;
        }
        if (!Trim(d.lines[i].text).empty()) lastEntry = i;
      }
      if (found != SIZE_MAX) {
        if (value) d.lines[found] = Classify(newText);
        else d.lines.erase(d.lines.begin() + static_cast<long>(found));
      } else if (value) {
        d.lines.insert(d.lines.begin() + static_cast<long>(lastEntry + 1), Classify(newText));
      } else {
        return true;
      }
    }
  }
  if (!ReplaceFileContents(path, Serialize(d))) return false;
  KeepWritten(path, std::move(d));
  return true;
}

std::vector<std::u16string> SectionNames(const std::u16string& file) {
  std::vector<std::u16string> out;
  auto doc = Load(NativePath(file));
  if (!doc) return out;
  for (const auto& l : doc->lines) {
    if (l.kind != Kind::Section) continue;
    std::u16string t = Trim(l.text);
    size_t close = t.find(u']');
    out.push_back(Trim(t.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1)));
  }
  return out;
}

std::vector<std::pair<std::u16string, std::u16string>> SectionEntries(const std::u16string& file,
                                                                      const std::u16string& section) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  auto doc = Load(NativePath(file));
  if (!doc) return out;
  std::u16string s = Lower(Trim(section));
  bool in = false, seen = false;
  for (const auto& l : doc->lines) {
    if (l.kind == Kind::Section) {
      if (in) break;
      if (!seen && l.name == s) in = seen = true;
    } else if (in && l.kind == Kind::Entry) {
      out.emplace_back(EntryKey(l), EntryValue(l));
    }
  }
  return out;
}

}  // namespace velmar::ini

using namespace velmar;

namespace {
// Copies a list of texts as "a\0b\0\0", cut to the buffer as Windows does.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size < 2) {
    out[0] = 0;
    return 0;
  }
  size_t n = 0;
  for (const auto& it : items) {
    if (n + it.size() + 2 > size) {
      // Cut so that the two closing zeros still fit: when the texts copied so
      // far already fill size - 1 units, the last one's zero becomes the first
      // of the two.
      if (n > size - 2) n = size - 2;
      size_t room = size - 2 - n;
      if (room > it.size()) room = it.size();
      std::memcpy(out + n, it.data(), room * sizeof(WCHAR));
      out[size - 2] = 0;
      out[size - 1] = 0;
      return size - 2;
    }
    std::memcpy(out + n, it.data(), it.size() * sizeof(WCHAR));
    n += it.size();
    out[n++] = 0;
  }
  out[n] = 0;
  return static_cast<DWORD>(n);
}
}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size, LPCWSTR file) {
  if (!file) return 0;
  std::u16string f(file);
  if (!section) return CopyList(ini::SectionNames(f), out, size);
  if (!key) {
    std::vector<std::u16string> keys;
    for (auto& e : ini::SectionEntries(f, section)) keys.push_back(e.first);
    return CopyList(keys, out, size);
  }
  std::u16string v = ini::ReadString(f, section, key, def ? std::u16string(def) : std::u16string());
  if (!out || size == 0) return 0;
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(out, v.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int def, LPCWSTR file) {
  if (!file || !section || !key) return static_cast<UINT>(def);
  return static_cast<UINT>(ini::ReadInt(file, section, key, def));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!file || !section) return FALSE;
  std::u16string s(section), k(key ? key : u""), v(value ? value : u"");
  return ini::Write(file, &s, key ? &k : nullptr, value ? &v : nullptr) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file) {
  if (!file || !section) return 0;
  std::vector<std::u16string> items;
  for (auto& e : ini::SectionEntries(file, section)) items.push_back(e.first + u"=" + e.second);
  return CopyList(items, out, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file) {
  if (!file) return 0;
  return CopyList(ini::SectionNames(file), out, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file) {
  if (!out || size == 0) return 0;
  if (!file || !section || !key) {
    out[0] = 0;
    return 0;
  }
  std::u16string v = ini::ReadString(Utf8ToUtf16(file), Utf8ToUtf16(section), Utf8ToUtf16(key),
                                     Utf8ToUtf16(def ? def : ""));
  return static_cast<DWORD>(Utf16ToUtf8Bounded(v, out, size));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
  if (!file || !section || !key) return static_cast<UINT>(def);
  return static_cast<UINT>(ini::ReadInt(Utf8ToUtf16(file), Utf8ToUtf16(section), Utf8ToUtf16(key), def));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file || !section) return FALSE;
  std::u16string s = Utf8ToUtf16(section), k = Utf8ToUtf16(key ? key : ""), v = Utf8ToUtf16(value ? value : "");
  return ini::Write(Utf8ToUtf16(file), &s, key ? &k : nullptr, value ? &v : nullptr) ? TRUE : FALSE;
}
