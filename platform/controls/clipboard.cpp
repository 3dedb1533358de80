// The per-user clipboard: one file of formats in the runtime folder, written
// whole at CloseClipboard through a rename, and a lock file whose exclusive
// lock is "the clipboard is open".
#include "platform/controls/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"

namespace {

// ---------------------------------------------------------------- global memory

struct Block {
  std::vector<unsigned char> bytes;
  // Raised by GlobalLock and lowered by GlobalUnlock; GlobalFree does not look at it.
  int locks = 0;
};

// Guards the set of blocks and their contents. Where both are needed, StateMutex is taken first
// and this one second; the reverse order could deadlock.
std::mutex& BlockMutex() {
  static std::mutex m;
  return m;
}
// The live handles. Allocated once and not deleted, so it can still be used while static objects
// are destroyed at exit.
std::set<Block*>& Blocks() {
  static auto* s = new std::set<Block*>();
  return *s;
}

// Looks the handle up by its pointer value before anyone dereferences it, so an unknown or freed
// handle gives null. The caller must hold BlockMutex.
Block* FindBlock(HGLOBAL h) {
  auto* b = static_cast<Block*>(h);
  return Blocks().count(b) ? b : nullptr;
}

HGLOBAL NewBlock(const void* data, size_t size) {
  // Allocated before the lock is taken, because GlobalAlloc locks the same non-recursive mutex.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (h && size) {
    std::lock_guard<std::mutex> g(BlockMutex());
    std::memcpy(FindBlock(h)->bytes.data(), data, size);
  }
  return h;
}

// Returns a copy, so the caller can work on the bytes after the mutex is released; an unknown
// handle gives an empty vector.
std::vector<unsigned char> BlockBytes(HGLOBAL h) {
  std::lock_guard<std::mutex> g(BlockMutex());
  Block* b = FindBlock(h);
  return b ? b->bytes : std::vector<unsigned char>();
}

// ---------------------------------------------------------------- the shared content

constexpr char kMagic[4] = {'V', 'C', 'L', 'P'};
constexpr uint32_t kVersion = 1;

struct Content {
  uint32_t owner = 0;
  std::map<UINT, std::vector<unsigned char>> formats;
};

std::string ClipboardFile() { return velmar::RuntimeFolder() + "/clipboard"; }
std::string LockFile() { return velmar::RuntimeFolder() + "/clipboard.lock"; }

// Reads four bytes, lowest first: 0D 00 00 00 gives 13. On a short read it clears ok and leaves
// pos alone; it does not set ok back to true, so several reads can share one check at the end.
uint32_t ReadU32(const std::string& s, size_t& pos, bool& ok) {
  if (pos + 4 > s.size()) {
    ok = false;
    return 0;
  }
  uint32_t v = uint32_t(uint8_t(s[pos])) | uint32_t(uint8_t(s[pos + 1])) << 8 | uint32_t(uint8_t(s[pos + 2])) << 16 |
               uint32_t(uint8_t(s[pos + 3])) << 24;
  pos += 4;
  return v;
}

void WriteU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A damaged or foreign file reads as an empty clipboard.
Content ReadContent() {
  Content c;
  int fd = velmar::OpenOwnFile(ClipboardFile(), O_RDONLY);
  if (fd < 0) return c;
  std::string s;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  close(fd);
  // 16 bytes is the fixed header: the magic, then version, owner and count at four bytes each.
  if (s.size() < 16 || std::memcmp(s.data(), kMagic, 4) != 0) return c;
  size_t pos = 4;
  bool ok = true;
  if (ReadU32(s, pos, ok) != kVersion) return c;
  uint32_t owner = ReadU32(s, pos, ok);
  uint32_t count = ReadU32(s, pos, ok);
  Content out;
  out.owner = owner;
  for (uint32_t i = 0; ok && i < count; ++i) {
    uint32_t format = ReadU32(s, pos, ok);
    uint32_t size = ReadU32(s, pos, ok);
    // Compared with the bytes left rather than as pos + size, so a huge size cannot wrap around.
    // Returning c drops the entries already read, so a cut-off file yields nothing instead of a
    // part.
    if (!ok || size > s.size() - pos) return c;
    out.formats[format].assign(s.begin() + static_cast<long>(pos), s.begin() + static_cast<long>(pos + size));
    pos += size;
  }
  return ok ? out : c;
}

bool WriteContent(const Content& c) {
  std::string s(kMagic, 4);
  WriteU32(s, kVersion);
  WriteU32(s, c.owner);
  WriteU32(s, static_cast<uint32_t>(c.formats.size()));
  for (const auto& [format, bytes] : c.formats) {
    WriteU32(s, format);
    WriteU32(s, static_cast<uint32_t>(bytes.size()));
    s.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // In the same folder as the target, so the rename stays within one file system and replaces the
  // file in one step. The process id keeps two processes from writing the same temporary file.
  std::string tmp = ClipboardFile() + ".tmp" + std::to_string(getpid());
  int fd = velmar::OpenOwnFile(tmp, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  // A short write counts as a failure. The data is flushed before the rename, so the final name
  // does not come to stand for content still unwritten.
  bool ok = write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()) && fsync(fd) == 0;
  close(fd);
  if (!ok || rename(tmp.c_str(), ClipboardFile().c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- this process's open state

struct OpenState {
  bool open = false;
  HWND window = nullptr;
  int lockFd = -1;
  // Set by EmptyClipboard and SetClipboardData; without it CloseClipboard leaves the file
  // untouched.
  bool dirty = false;
  uint32_t owner = 0;
  std::map<UINT, HGLOBAL> blocks;  // owned by the clipboard while open
  std::set<UINT> setNow;           // formats set since it was opened
};

std::mutex& StateMutex() {
  static std::mutex m;
  return m;
}
OpenState& State() {
  static auto* s = new OpenState();
  return *s;
}

void FreeBlocks(OpenState& st) {
  for (auto& [format, h] : st.blocks) GlobalFree(h);
  st.blocks.clear();
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT; }

// Text formats made from each other, as Windows does.
HGLOBAL Synthesize(OpenState& st, UINT format) {
  if (format == CF_UNICODETEXT) {
    // CF_TEXT is tried first, so it wins when both byte formats are present.
    for (UINT src : {UINT(CF_TEXT), UINT(CF_OEMTEXT)}) {
      auto it = st.blocks.find(src);
      if (it == st.blocks.end()) continue;
      auto bytes = BlockBytes(it->second);
      // The text ends at its first zero byte, or at the end of the block if there is none.
      std::string text(reinterpret_cast<const char*>(bytes.data()), strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      std::u16string w = velmar::Utf8ToUtf16(text);
      // The terminator is part of the block: "Hi" becomes three units, six bytes.
      w.push_back(0);
      return NewBlock(w.data(), w.size() * sizeof(char16_t));
    }
  } else if (IsText(format)) {
    auto it = st.blocks.find(CF_UNICODETEXT);
    if (it != st.blocks.end()) {
      auto bytes = BlockBytes(it->second);
      // An odd last byte is dropped: 7 bytes give 3 units.
      size_t n = bytes.size() / 2;
      std::u16string w(n, u'\0');
      std::memcpy(w.data(), bytes.data(), n * 2);
      w.resize(std::char_traits<char16_t>::length(w.c_str()));
      std::string text = velmar::Utf16ToUtf8(w);
      return NewBlock(text.c_str(), text.size() + 1);
    }
  }
  return nullptr;
}

// Must accept the same conversions as Synthesize, or a format reported as available could not be
// fetched.
bool Available(const std::set<UINT>& formats, UINT format) {
  if (formats.count(format)) return true;
  if (format == CF_UNICODETEXT) return formats.count(CF_TEXT) || formats.count(CF_OEMTEXT);
  if (IsText(format)) return formats.count(CF_UNICODETEXT) > 0;
  return false;
}

std::mutex& BridgeMutex() {
  static std::mutex m;
  return m;
}
velmar::ClipboardBridge& Bridge() {
  static auto* b = new velmar::ClipboardBridge();
  return *b;
}

// Text another program put on the screen's clipboard, if any.
std::optional<std::string> OutsideText() {
  std::function<std::optional<std::string>()> ask;
  {
    std::lock_guard<std::mutex> g(BridgeMutex());
    // Copied under the lock and called after it is released, so the callback may itself replace
    // the bridge without deadlocking.
    ask = Bridge().outsideText;
  }
  return ask ? ask() : std::nullopt;
}

// While this process has the clipboard open, its blocks are the answer, including changes not yet
// written. Otherwise outside text hides the stored file, and the file counts only when there is
// none.
std::set<UINT> CurrentFormats() {
  auto outside = OutsideText();
  std::lock_guard<std::mutex> g(StateMutex());
  if (outside && !State().open) return {CF_TEXT};
  std::set<UINT> out;
  if (State().open) {
    for (auto& [f, h] : State().blocks) out.insert(f);
    return out;
  }
  for (auto& [f, bytes] : ReadContent().formats) out.insert(f);
  return out;
}

}  // namespace

// A size of 0 still gives a valid handle, though GlobalLock returns null for it.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto* b = new Block();
  b->bytes.assign(bytes, 0);  // always zeroed, GMEM_ZEROINIT or not
  (void)flags;
  std::lock_guard<std::mutex> g(BlockMutex());
  Blocks().insert(b);
  return b;
}

// The pointer stays good until the block is freed, since the bytes are not resized after
// allocation.
LPVOID GlobalLock(HGLOBAL h) {
  std::lock_guard<std::mutex> g(BlockMutex());
  Block* b = FindBlock(h);
  if (!b || b->bytes.empty()) return nullptr;
  ++b->locks;
  return b->bytes.data();
}

// TRUE means still locked: after two locks the first unlock returns TRUE and the second FALSE. An
// unknown or unlocked block also gives FALSE.
BOOL GlobalUnlock(HGLOBAL h) {
  std::lock_guard<std::mutex> g(BlockMutex());
  Block* b = FindBlock(h);
  if (!b || b->locks == 0) return FALSE;
  return --b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL h) {
  std::lock_guard<std::mutex> g(BlockMutex());
  Block* b = FindBlock(h);
  return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  std::lock_guard<std::mutex> g(BlockMutex());
  Block* b = FindBlock(h);
  if (!b) return h;
  Blocks().erase(b);
  delete b;
  return nullptr;
}

// Opening again with the same non-null window succeeds but is not counted, so a single
// CloseClipboard ends it.
BOOL OpenClipboard(HWND owner) {
  {
    std::lock_guard<std::mutex> g(StateMutex());
    if (State().open) return State().window == owner && owner != nullptr;
  }
  auto outside = OutsideText();
  std::lock_guard<std::mutex> g(StateMutex());
  OpenState& st = State();
  // Checked again because the mutex was free while the outside text was fetched, and another
  // thread may have opened the clipboard meanwhile.
  if (st.open) return st.window == owner && owner != nullptr;
  int fd = velmar::OpenOwnFile(LockFile(), O_RDWR | O_CREAT);
  if (fd < 0) return FALSE;
  // Fails at once instead of waiting when another process holds the lock. The descriptor is kept
  // in the state, as the lock lasts until it is released in CloseClipboard.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return FALSE;
  }
  Content c = ReadContent();
  if (outside) {
    // Another program copied text after the suite last did.
    c = Content{};
    c.formats[CF_TEXT].assign(outside->begin(), outside->end());
    c.formats[CF_TEXT].push_back(0);
  }
  st.open = true;
  st.window = owner;
  st.lockFd = fd;
  st.dirty = false;
  st.owner = c.owner;
  // These formats are not entered in setNow, which marks them as older content that
  // SetClipboardData may drop.
  for (auto& [format, bytes] : c.formats) st.blocks[format] = NewBlock(bytes.data(), bytes.size());
  return TRUE;
}

BOOL CloseClipboard() {
  std::unique_lock<std::mutex> g(StateMutex());
  OpenState& st = State();
  if (!st.open) return FALSE;
  BOOL ok = TRUE;
  // Remembered here because the state is reset before the bridge is told.
  bool changed = st.dirty;
  if (st.dirty) {
    Content c;
    c.owner = st.owner;
    for (auto& [format, h] : st.blocks) {
      auto bytes = BlockBytes(h);
      c.formats[format] = std::move(bytes);
    }
    // Written while the lock file is still held, so the next process to open the clipboard reads
    // the new content. The blocks are freed even if this fails.
    ok = WriteContent(c) ? TRUE : FALSE;
  }
  FreeBlocks(st);
  flock(st.lockFd, LOCK_UN);
  close(st.lockFd);
  st = OpenState{};
  // Released before the callback runs, so it can call clipboard functions that take this mutex.
  g.unlock();
  if (changed && ok) {
    std::function<void()> tell;
    {
      std::lock_guard<std::mutex> b(BridgeMutex());
      tell = Bridge().changed;
    }
    if (tell) tell();
  }
  return ok;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> g(StateMutex());
  OpenState& st = State();
  if (!st.open) return FALSE;
  FreeBlocks(st);
  // Marks the emptying itself as a change, so closing without setting any data stores an empty
  // clipboard.
  st.dirty = true;
  st.owner = velmar::HwndValue(st.window);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::mutex> g(StateMutex());
  OpenState& st = State();
  if (!st.open || !data || format == 0) return nullptr;
  {
    // This inner scope must end before GlobalFree below, which takes the same mutex. On a null
    // return the block still belongs to the caller.
    std::lock_guard<std::mutex> b(BlockMutex());
    if (!FindBlock(data)) return nullptr;
  }
  auto it = st.blocks.find(format);
  // Setting the same handle again must not free it.
  if (it != st.blocks.end() && it->second != data) GlobalFree(it->second);
  st.blocks[format] = data;
  st.setNow.insert(format);
  // Text in one format set now makes older text in the other formats stale.
  if (format == CF_UNICODETEXT || IsText(format)) {
    for (UINT other : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), UINT(CF_OEMTEXT)}) {
      auto o = st.blocks.find(other);
      // Formats set since opening survive, so a program can offer its own CF_TEXT and
      // CF_UNICODETEXT together. If only CF_TEXT is set over stored Unicode text, the old Unicode
      // block goes and a later request converts the new text.
      if (o == st.blocks.end() || st.setNow.count(other)) continue;
      GlobalFree(o->second);
      st.blocks.erase(o);
    }
  }
  st.dirty = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> g(StateMutex());
  OpenState& st = State();
  if (!st.open) return nullptr;
  auto it = st.blocks.find(format);
  if (it != st.blocks.end()) return it->second;
  // Once kept, the made block is returned again on the next request and freed at close.
  HGLOBAL made = Synthesize(st, format);
  if (made) st.blocks[format] = made;  // kept with the others, written only if something changed
  return made;
}

BOOL IsClipboardFormatAvailable(UINT format) { return Available(CurrentFormats(), format); }

int CountClipboardFormats() { return static_cast<int>(CurrentFormats().size()); }

UINT RegisterClipboardFormatW(LPCWSTR name) { return RegisterWindowMessageW(name); }

HWND GetClipboardOwner() {
  {
    std::lock_guard<std::mutex> g(StateMutex());
    // The owner in memory may be newer than the file, as EmptyClipboard changes it before anything
    // is written.
    if (State().open) return velmar::HwndFromValue(State().owner);
  }
  return velmar::HwndFromValue(ReadContent().owner);
}

HWND GetOpenClipboardWindow() {
  std::lock_guard<std::mutex> g(StateMutex());
  return State().open ? State().window : nullptr;
}

void velmar::SetClipboardBridge(ClipboardBridge bridge) {
  std::lock_guard<std::mutex> g(BridgeMutex());
  Bridge() = std::move(bridge);
}

// Reads the file without the lock; the rename in WriteContent means it sees the old or the new
// content whole. Changes in a clipboard still open are not included.
std::optional<std::string> velmar::ClipboardTextForScreen() {
  Content c = ReadContent();
  auto w = c.formats.find(CF_UNICODETEXT);
  if (w != c.formats.end()) {
    std::u16string text(w->second.size() / 2, u'\0');
    std::memcpy(text.data(), w->second.data(), text.size() * 2);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return velmar::Utf16ToUtf8(text);
  }
  for (UINT f : {UINT(CF_TEXT), UINT(CF_OEMTEXT)}) {
    auto t = c.formats.find(f);
    if (t == c.formats.end()) continue;
    const char* p = reinterpret_cast<const char*>(t->second.data());
    return std::string(p, strnlen(p, t->second.size()));
  }
  // No text format is stored; a stored but empty text gives an empty string instead.
  return std::nullopt;
}
