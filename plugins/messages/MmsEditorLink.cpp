/*
 * Turns data between the messages window and the MMS composer into the form each side needs.
 * Incoming notices are checked for size and unpacked into wide texts, while outgoing texts become
 * a UTF-8 argument vector. The remaining functions name the copies of composed files and test
 * where a file really lies. No state is kept between calls.
 */
#include "plugins/messages/MmsEditorLink.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/utf.h"
#include "ui/smsshared/SmsText.h"

using namespace sms;

namespace messages {

namespace fs = std::filesystem;

namespace {
std::u16string Field(const char (&text)[256]) {
  // The bound of 255 ends the read even when the composer left no zero byte in the field.
  return velmar::Utf8ToUtf16(std::string(text, strnlen(text, 255)));
}
}  // namespace

std::optional<EditorTexts> ReadEditorNotice(const void* data, size_t size) {
  if (!data || size != sizeof(MmsEditorNotice)) return std::nullopt;
  // Copied out because the received bytes need not be aligned for the record.
  MmsEditorNotice record{};
  std::memcpy(&record, data, sizeof record);
  EditorTexts texts;
  texts.operation = record.operation;
  texts.handOver = record.handOver;
  texts.path = Field(record.path);
  texts.subject = Field(record.subject);
  texts.receivers = Field(record.receivers);
  return texts;
}

std::u16string NormalizeReceivers(const std::u16string& receivers) {
  // The added ";" closes the last item, so counting separators counts items: "<A>1;2" becomes
  // "<A>1;2;" with two.
  const std::u16string all = receivers + u";";
  std::u16string out;
  const int n = CountChar(all, u';');
  for (int i = 0; i < n; ++i) {
    const std::u16string item = EntryAt(all, i);
    const size_t mark = item.find(u'>');
    out += (mark == std::u16string::npos ? item : item.substr(mark + 1)) + u";";
  }
  return out;
}

std::vector<std::string> NewMmsArguments(const std::string& program, bool connected) {
  return {program, connected ? "Con" : "Discon"};
}

std::vector<std::string> OpenMmsArguments(const std::string& program, const std::u16string& path,
                                          const std::u16string& subject, const std::u16string& receivers,
                                          bool connected) {
  // Positions are fixed: an empty subject still takes its place, which keeps the link word last.
  return {program,
          "open",
          velmar::Utf16ToUtf8(path),
          velmar::Utf16ToUtf8(subject),
          velmar::Utf16ToUtf8(NormalizeReceivers(receivers)),
          connected ? "Con" : "Discon"};
}

std::string MmsCopyName(const std::tm& when, int n) {
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give "2024-01".
  std::snprintf(name, sizeof name, "%4d-%02d-%02d-%02d-%02d-%02d-%d.mms", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, n);
  return name;
}

std::string MmsCopyPath(const std::string& folder, const std::tm& when) {
  // Nothing is created here, so the caller must write the file before asking for another name.
  for (int n = 0;; ++n) {
    const std::string path = (fs::path(folder) / MmsCopyName(when, n)).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) return path;
  }
}

bool FileInsideFolder(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path file = fs::canonical(path, ec);
  if (ec || !fs::is_regular_file(file, ec)) return false;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  const fs::path relative = file.lexically_relative(base);
  // Compared by path parts, not by prefix: for folder "/a/M", the file "/a/M2/x" gives "../M2/x"
  // and is refused.
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace messages
