#include "plugins/email/Maildir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/quotedprintable.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

namespace email {

namespace {

// ------------------------------------------------------------ header texts

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Line breaks and other control characters become blanks: a value from the
// phone can never end its field and begin another.
std::string OneLine(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  const size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return out.substr(b, out.find_last_not_of(' ') - b + 1);
}

std::string Base64(std::string_view in) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
  }
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// RFC 2047 encoded words of at most 75 characters, split between whole
// characters, folded onto lines of their own.
std::string EncodedWords(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const size_t cut = std::max<size_t>(1, velmar::Utf8CutPoint(text, 45));
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(0, cut)) + "?=";
    text.remove_prefix(std::min(cut, text.size()));
  }
  return out;
}

// Text that a mail reader would take for an encoded word of its own
// ("=?UTF-8?B?...?=" typed into a subject) and decode.
bool LooksEncoded(std::string_view s) { return s.find("=?") != std::string_view::npos; }

// An ASCII text folded before its blanks onto lines of about 78
// characters, the first of which already holds `firstLine` characters (a
// header's name); empty when a word of it is longer than `longest`, which
// no fold can shorten.
std::string FoldAtBlanks(const std::string& text, size_t longest, size_t firstLine = 0) {
  std::string out;
  size_t line = firstLine;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at + 1);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);  // with its blank before
    if (word.size() > longest) return {};
    if (!out.empty() && line + word.size() > 78 && word[0] == ' ') {
      out += "\n";
      line = 0;
    }
    out += word;
    line += word.size();
    at = end;
  }
  return out;
}

// An unstructured value (the subject): as it stands when it is ASCII and
// its words fold onto lines of 78 characters, else encoded words.
std::string Unstructured(const std::string& value, size_t nameLength) {
  if (!IsAscii(value) || LooksEncoded(value)) return EncodedWords(value);
  const std::string folded = FoldAtBlanks(value, 900, nameLength);
  return folded.empty() && !value.empty() ? EncodedWords(value) : folded;
}

// An address list: the phone separates addresses by "," or ";"; each goes
// on as "name <address>" or "address", one address per line. A name
// outside ASCII, one that reads as an encoded word, or one too long for a
// line goes as encoded words, which fold.
std::string AddressList(const std::string& value) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  int angle = 0;
  for (char c : value) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '<') ++angle;
    if (!quoted && c == '>' && angle > 0) --angle;
    if (!quoted && angle == 0 && (c == ',' || c == ';')) {
      items.push_back(OneLine(item));
      item.clear();
      continue;
    }
    item += c;
  }
  items.push_back(OneLine(item));
  std::string out;
  // Room on a line for the field's name and the separator.
  constexpr size_t kLongest = 900;
  for (std::string& a : items) {
    if (a.empty()) continue;
    // A long name of many words folds at its blanks, which every reader
    // joins again as they were.
    if (IsAscii(a) && !LooksEncoded(a) && a.size() > kLongest) {
      const std::string folded = FoldAtBlanks(a, kLongest);
      if (!folded.empty()) {
        if (!out.empty()) out += ",\n ";
        out += folded;
        continue;
      }
    }
    if (!IsAscii(a) || LooksEncoded(a) || a.size() > kLongest) {
      const size_t open = a.rfind('<');
      const std::string spec = open == std::string::npos ? std::string() : a.substr(open);
      if (open != std::string::npos && a.back() == '>' && IsAscii(spec) && !LooksEncoded(spec) &&
          spec.size() <= kLongest) {
        std::string name = OneLine(a.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        a = name.empty() ? spec : EncodedWords(name) + " " + spec;
      } else {
        a = EncodedWords(a);
      }
    }
    if (!out.empty()) out += ",\n ";
    out += a;
  }
  return out;
}

// "2026-12-13 09:41:07" and other forms of year, month, day, hour, minute
// and second in that order, in the desktop's time zone; empty when the text
// holds no such date (a mail keeps no date rather than one made up).
std::string DateField(const std::string& text) {
  int parts[6] = {0, 0, 0, 0, 0, 0};
  int count = 0;
  for (size_t i = 0; i < text.size() && count < 6;) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::string run = text.substr(i, end - i);
    i = end;
    // A long run holds several parts ("20261213T094107"): the year's four
    // digits, then two for each part.
    const bool packed = count == 0 ? run.size() >= 8 : run.size() > 2;
    if (!packed) {
      parts[count++] = std::atoi(run.c_str());
      continue;
    }
    size_t at = 0;
    if (count == 0) {
      parts[count++] = std::atoi(run.substr(0, 4).c_str());
      at = 4;
    }
    for (; at + 2 <= run.size() && count < 6; at += 2) parts[count++] = std::atoi(run.substr(at, 2).c_str());
  }
  if (count < 3 || parts[0] < 1970 || parts[0] > 9999 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 ||
      parts[2] > 31 || parts[3] > 23 || parts[4] > 59 || parts[5] > 60)
    return {};
  std::tm tm{};
  tm.tm_year = parts[0] - 1900;
  tm.tm_mon = parts[1] - 1;
  tm.tm_mday = parts[2];
  tm.tm_hour = parts[3];
  tm.tm_min = parts[4];
  tm.tm_sec = parts[5];
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  if (when == static_cast<std::time_t>(-1)) return {};
  localtime_r(&when, &tm);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long offset = tm.tm_gmtoff / 60;
  char out[64];
  std::snprintf(out, sizeof out, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return out;
}

// The body with LF line ends; quoted-printable when a line is too long for
// a message line.
void AppendBody(std::string& message, const std::string& body) {
  std::string text;
  text.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      text += '\n';
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      text += body[i];
    }
  }
  bool longLine = false;
  for (size_t at = 0; at <= text.size() && !longLine;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    longLine = end - at > 998;
    at = end + 1;
  }
  message += "Content-Type: text/plain; charset=utf-8\n";
  if (!longLine) {
    message += IsAscii(text) ? "Content-Transfer-Encoding: 7bit\n\n" : "Content-Transfer-Encoding: 8bit\n\n";
    message += text;
  } else {
    message += "Content-Transfer-Encoding: quoted-printable\n\n";
    std::string encoded;
    for (size_t at = 0; at <= text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      velmar::AppendQuotedPrintable(encoded, std::string_view(text).substr(at, end - at), 0);
      if (end < text.size()) encoded += "\r\n";
      at = end + 1;
    }
    for (size_t i = 0; i < encoded.size(); ++i)
      if (!(encoded[i] == '\r' && i + 1 < encoded.size() && encoded[i + 1] == '\n')) message += encoded[i];
  }
  if (message.back() != '\n') message += '\n';
}

// ------------------------------------------------------------ the Maildir

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A Maildir folder with its three parts; false when any is not a folder.
bool MakeMaildir(const std::string& path) {
  for (const char* part : {"tmp", "new", "cur"}) {
    const std::string sub = path + "/" + part;
    if (!velmar::MakeDirs(sub, 0700) && !IsFolder(sub)) return false;
    if (!IsFolder(sub)) return false;
  }
  return true;
}

// A name no other delivery uses: time, process, a counter (and the attempt,
// should the name be taken all the same).
std::string UniqueName(int attempt) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  return std::to_string(us / 1000000) + ".M" + std::to_string(us % 1000000) + "P" +
         std::to_string(GetCurrentProcessId()) + "Q" + std::to_string(++counter) +
         (attempt ? "R" + std::to_string(attempt) : "") + ".velmar";
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The Message-ID of a stored message: its header read up to the first
// blank line (continuation lines joined); empty when it has none.
std::string StoredMessageId(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line, field;
  std::string found;
  auto take = [&] {
    const size_t colon = field.find(':');
    if (colon == 10 && AsciiLower(field.substr(0, colon)) == "message-id") found = OneLine(field.substr(colon + 1));
  };
  size_t read = 0;
  while (found.empty() && std::getline(in, line) && (read += line.size() + 1) < (256u << 10)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      field += line;
      continue;
    }
    take();
    if (line.empty()) break;
    field = line;
  }
  if (found.empty()) take();
  return found;
}

// A folder as its items share it: its path and, once asked for, the
// Message-IDs of the messages in its "cur" and "new".
struct FolderState {
  std::string path;
  std::optional<std::set<std::string>> ids;

  std::set<std::string>& Ids() {
    if (!ids) {
      ids.emplace();
      std::error_code ec;
      for (const char* part : {"cur", "new"}) {
        for (std::filesystem::directory_iterator it(path + "/" + part, ec), end; !ec && it != end; it.increment(ec)) {
          if (it->path().filename().string().front() == '.' || !it->is_regular_file(ec)) continue;
          std::string id = StoredMessageId(it->path());
          if (!id.empty()) ids->insert(std::move(id));
        }
      }
    }
    return *ids;
  }
};

class MaildirItem final : public MailItem {
 public:
  explicit MaildirItem(std::shared_ptr<FolderState> folder) : m_folder(std::move(folder)) {}

  void SetImportance(int importance) override { m_mail.importance = importance; }
  void SetText(MailText which, const std::string& text) override {
    switch (which) {
      case MailText::From: m_mail.from = text; break;
      case MailText::To: m_mail.to = text; break;
      case MailText::CC: m_mail.cc = text; break;
      case MailText::BCC: m_mail.bcc = text; break;
      case MailText::Subject: m_mail.subject = text; break;
      case MailText::Date: m_mail.date = text; break;
      case MailText::Body: m_mail.body = text; break;
      case MailText::MessageId: m_mail.messageId = text; break;
    }
  }
  void SetUnRead(bool unread) override { m_unread = unread; }

  // The message goes whole into "new" (unread) or "cur" (read, flag "S"):
  // it is written under a hidden name there, which mail programs pass
  // over, and renamed to its own name without replacing any file.
  void Save() override {
    const std::string message = ComposeMessage(m_mail);
    const std::string folder = m_folder->path + (m_unread ? "/new" : "/cur");
    const char* info = m_unread ? "" : ":2,S";
    const std::string path = velmar::WriteNewFile(
        folder, [info](int attempt) { return UniqueName(attempt) + info; }, message.data(), message.size());
    if (path.empty()) throw MailError(SystemError("The mail could not be written to", folder));
    if (!m_mail.messageId.empty()) m_folder->Ids().insert(OneLine(m_mail.messageId));
  }

 private:
  std::shared_ptr<FolderState> m_folder;
  MailContent m_mail;
  bool m_unread = true;
};

class MaildirItems final : public MailItems {
 public:
  explicit MaildirItems(std::shared_ptr<FolderState> folder) : m_folder(std::move(folder)) {}
  std::unique_ptr<MailItem> Add() override { return std::make_unique<MaildirItem>(m_folder); }

 private:
  std::shared_ptr<FolderState> m_folder;
};

class MaildirFolder final : public MailFolder {
 public:
  explicit MaildirFolder(std::string path) : m_folder(std::make_shared<FolderState>(FolderState{std::move(path), {}})) {}
  std::unique_ptr<MailItems> Items() override { return std::make_unique<MaildirItems>(m_folder); }
  bool Holds(const std::string& messageId) override { return m_folder->Ids().count(OneLine(messageId)) != 0; }

 private:
  std::shared_ptr<FolderState> m_folder;
};

class MaildirSession final : public MailSession {
 public:
  explicit MaildirSession(std::string root) : m_root(std::move(root)) {}

  std::unique_ptr<MailFolder> DefaultFolder(MailFolderKind kind) override {
    static const char* kNames[] = {"", ".Drafts", ".Outbox", ".Sent", ".Deleted"};
    const char* name = kNames[static_cast<int>(kind)];
    if (!MakeMaildir(m_root)) return nullptr;
    if (!*name) return std::make_unique<MaildirFolder>(m_root);
    const std::string path = m_root + "/" + name;
    if (!MakeMaildir(path)) return nullptr;
    // The mark of a Maildir++ subfolder.
    const std::string mark = path + "/maildirfolder";
    if (!velmar::FileExists(mark)) std::ofstream(mark, std::ios::app);
    return std::make_unique<MaildirFolder>(path);
  }

 private:
  std::string m_root;
};

std::mutex g_factoryLock;
MailSessionFactory g_factory;

}  // namespace

std::string ComposeMessage(const MailContent& mail) {
  std::string m;
  if (const std::string date = DateField(OneLine(mail.date)); !date.empty()) m += "Date: " + date + "\n";
  m += "From: " + AddressList(mail.from) + "\n";
  m += "To: " + AddressList(mail.to) + "\n";
  m += "Cc: " + AddressList(mail.cc) + "\n";
  m += "Bcc: " + AddressList(mail.bcc) + "\n";
  m += "Subject: " + Unstructured(OneLine(mail.subject), 9) + "\n";
  if (!OneLine(mail.messageId).empty()) m += "Message-ID: " + OneLine(mail.messageId) + "\n";
  static const char* kPriority[] = {"5 (Lowest)", "3 (Normal)", "1 (Highest)"};
  static const char* kImportance[] = {"low", "normal", "high"};
  const int i = mail.importance < 0 || mail.importance > 2 ? 1 : mail.importance;
  m += std::string("X-Priority: ") + kPriority[i] + "\n";
  m += std::string("Importance: ") + kImportance[i] + "\n";
  m += "MIME-Version: 1.0\n";
  AppendBody(m, mail.body);
  return m;
}

std::string MailFolderSetting() {
  const CString set = GetIniString(u"EMAIL_EXPORT_SECTION", u"MAILDIR_FOLDER", u"");
  std::string folder = velmar::Utf16ToUtf8(std::u16string_view(set.GetString(), set.GetLength()));
  if (!folder.empty()) return folder;
  if (const char* env = std::getenv("MAILDIR"); env && *env) return env;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/Maildir";
  return {};
}

std::unique_ptr<MailSession> OpenMaildir(const std::string& root) {
  if (root.empty()) return nullptr;
  return std::make_unique<MaildirSession>(root);
}

void SetMailSessionFactory(MailSessionFactory factory) {
  std::lock_guard lock(g_factoryLock);
  g_factory = std::move(factory);
}

std::unique_ptr<MailSession> OpenMailSession() {
  MailSessionFactory factory;
  {
    std::lock_guard lock(g_factoryLock);
    factory = g_factory;
  }
  if (factory) return factory();
  return OpenMaildir(MailFolderSetting());
}

}  // namespace email
