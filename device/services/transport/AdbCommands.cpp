/*
 * Turns property reads, file reads and other adb requests into command records, sends them over
 * the transport and decodes the replies into UTF-16 text. SendAdbRequest builds and sends each
 * one; the two readers check first the transport's result, then the reply's own result byte, and
 * only then decode. The remaining helpers clean or parse text that came from the phone, and one
 * stores a setting.
 */
#include "device/services/transport/AdbCommands.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>

#include "device/services/transport/TransportState.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRequests.h"
#include "platform/tracesink/TraceSink.h"

namespace phonetransport {

namespace {

// Decodes low byte first (0x41 0x00 gives 'A') up to the first zero unit. The reported length is
// clamped to the buffer before halving, so an oversized length cannot read past byData and an odd
// last byte is ignored.
std::u16string ReplyText(const _BK_RES_T& reply, size_t maxChars) {
  std::u16string text;
  size_t units = std::min<size_t>(reply.uDataLen, BK_RES_DATA_MAX) / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(reply.byData[2 * i] | (reply.byData[2 * i + 1] << 8));
    if (!c) break;
    text.push_back(c);
  }
  text.resize(velmar::Utf16CutPoint(text, maxChars));
  return text;
}

}  // namespace

const char16_t* AdbPropertyName(int number) {
  static const char16_t* const kNames[] = {u"ro.product.manufacturer", u"ro.product.model", u"ro.build.date",
                                           u"ro.build.software_version", u"ro.build.version.sdk", u"gsm.sim.state",
                                           u"gsm.sim.state_2"};
  return number >= 1 && number <= 7 ? kNames[number - 1] : nullptr;
}

_MEC_ERROR SendAdbRequest(uint16_t subCommand, std::u16string_view text, uint8_t arg, _BK_RES_T& reply,
                          int timeoutMs) {
  std::unique_ptr<_BK_CMD_T> cmd(new (std::nothrow) _BK_CMD_T{});
  if (!cmd) return MEC_ERROR_NOTHING_OBTAINED;
  // Checked before the copy loop, which has no bound of its own; the limit is in bytes, two per
  // UTF-16 unit.
  if (text.size() * 2 > BK_CMD_DATA_MAX) return MEC_ERROR_MISSING_ARGUMENT;
  cmd->uKind = BK_KIND_ADB;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_COMMAND;
  cmd->uCmdId = subCommand;
  cmd->byArg = arg;
  for (size_t i = 0; i < text.size(); ++i) {
    cmd->byData[2 * i] = static_cast<uint8_t>(text[i]);
    cmd->byData[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  cmd->uDataLen = static_cast<uint16_t>(text.size() * 2);
  return SendAdbCmdToBack(cmd.get(), &reply, timeoutMs, true);
}

_MEC_ERROR ReadAdbProperty(int number, std::u16string& value) {
  // Cleared first, so every failure leaves it empty; StartPcSuiteServer then parses that as SDK 0.
  value.clear();
  const char16_t* name = AdbPropertyName(number);
  if (!name) return MEC_ERROR_FAILURE;
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendAdbRequest(jobrunner::ADB_READ_PROPERTY, name, static_cast<uint8_t>(number), *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (reply->byResult != 1) return MEC_ERROR_ADB_REFUSED;
  // AdbReadProperty copies these 39 units and adds a terminator, so its caller's buffer needs 40.
  value = ReplyText(*reply, 39);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR ReadAdbFileText(std::u16string_view path, size_t maxChars, std::u16string& text) {
  text.clear();
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendAdbRequest(jobrunner::ADB_READ_FILE, path, 0, *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (reply->byResult != 1) return MEC_ERROR_ADB_REFUSED;
  text = ReplyText(*reply, maxChars);
  return MEC_ERROR_SUCCESS;
}

std::u16string ShownText(std::u16string_view text) {
  std::u16string shown;
  for (char16_t c : text)
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) shown.push_back(c);
  return shown;
}

// Goes through UTF-16 because a C1 control takes two bytes in UTF-8 and a byte-wise filter would
// damage other characters.
std::string ShownText(const std::string& utf8) { return velmar::Utf16ToUtf8(ShownText(velmar::Utf8ToUtf16(utf8))); }

std::u16string DeviceIdLine(std::u16string_view raw) {
  // The line is cut before ShownText, which drops CR and LF and would otherwise join the lines.
  // Without a line break, substr takes the whole text.
  std::u16string id = ShownText(raw.substr(0, raw.find_first_of(u"\r\n")));
  while (!id.empty() && id.back() == u' ') id.pop_back();
  return id;
}

_MEC_ERROR ReadAdbDeviceId(std::u16string& id) {
  std::u16string raw;
  _MEC_ERROR rc = ReadAdbFileText(kDeviceIdFile, kDeviceIdReadChars, raw);
  id = rc == MEC_ERROR_SUCCESS ? DeviceIdLine(raw) : std::u16string();
  return rc;
}

int LeadingNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long n = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + (text[i] - u'0');
    // Stops before n itself can overflow: "2147483648" breaks here and is clamped below to
    // 2147483647, or -2147483647 with a minus sign.
    if (n > INT32_MAX) break;  // no wider than the number it goes into
  }
  n = std::min<long long>(n, INT32_MAX);
  return static_cast<int>(negative ? -n : n);
}

void WriteSetting(const char16_t* section, const char16_t* key, int value) {
  // The file is named with the call, so the process-wide selection of
  // TraceSink's settings reads stays as other code left it.
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", section, key, value);
}

}  // namespace phonetransport
