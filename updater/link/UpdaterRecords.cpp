/*
 * Turns the updater's command and notice records into byte arrays of fixed size and back. Integers
 * go through one pair of helpers that fix their byte order, while the command's text block is
 * copied as it stands. Decoding first brings its input to the full record size, so the field reads
 * after it need no length checks.
 */
#include "updater/link/UpdaterRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/core/utf.h"

namespace updater {

namespace {

void PutInt(uint8_t* at, int32_t value) {
  // Lowest byte first on any machine: 258 is stored as 2, 1, 0, 0. Shifting the unsigned form
  // keeps negative values well defined.
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t TakeInt(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// `size` bytes of `data` in a zeroed buffer of `N`, cut at `N`.
template <size_t N>
std::array<uint8_t, N> Take(const void* data, size_t size) {
  std::array<uint8_t, N> bytes{};
  // Missing bytes read as zero and extra ones are dropped: a notice of 5 bytes keeps its command
  // and takes only the lowest byte of its value.
  if (data) memcpy(bytes.data(), data, std::min(size, N));
  return bytes;
}

}  // namespace

void SetField(TextField& field, std::string_view text) {
  const size_t n = velmar::Utf8CutPoint(text, kTextField - 1);
  // Clearing the whole field leaves no rest of a longer earlier text and ends the new one with a
  // zero. `text` must not point into `field`, as it would be wiped before the copy.
  memset(field, 0, kTextField);
  memcpy(field, text.data(), n);
}

// A decoded field may hold no zero at all, so the search stops at the field's end.
std::string GetField(const TextField& field) { return std::string(field, strnlen(field, kTextField)); }

std::array<uint8_t, kUpdaterCommandSize> EncodeCommand(const _UPDATER_COMMAND& record) {
  std::array<uint8_t, kUpdaterCommandSize> bytes{};
  PutInt(bytes.data(), record.command);
  PutInt(bytes.data() + 4, record.sub);
  memcpy(bytes.data() + offsetof(_UPDATER_COMMAND, block), &record.block, sizeof record.block);
  bytes[offsetof(_UPDATER_COMMAND, flag)] = record.flag;
  return bytes;
}

_UPDATER_COMMAND DecodeCommand(const void* data, size_t size) {
  const auto bytes = Take<kUpdaterCommandSize>(data, size);
  _UPDATER_COMMAND record{};
  record.command = TakeInt(bytes.data());
  record.sub = TakeInt(bytes.data() + 4);
  memcpy(&record.block, bytes.data() + offsetof(_UPDATER_COMMAND, block), sizeof record.block);
  record.flag = bytes[offsetof(_UPDATER_COMMAND, flag)];
  return record;
}

std::array<uint8_t, kUpdaterNoticeSize> EncodeNotice(const _UPDATER_NOTICE& notice) {
  std::array<uint8_t, kUpdaterNoticeSize> bytes{};
  PutInt(bytes.data(), notice.command);
  PutInt(bytes.data() + 4, notice.value);
  return bytes;
}

_UPDATER_NOTICE DecodeNotice(const void* data, size_t size) {
  const auto bytes = Take<kUpdaterNoticeSize>(data, size);
  return {TakeInt(bytes.data()), TakeInt(bytes.data() + 4)};
}

}  // namespace updater
