/*
 * Gathers five texts from the [UPDATE] section of a configuration file and lays them, with two
 * command numbers, into one fixed-size record. ReadUpdaterTexts does the reading and
 * BuildUpdaterCommand the packing, so a caller hands the result of the first to the second.
 * Neither keeps state between calls.
 */
#include "shell/UpdaterCommand.h"

#include <cstring>

#include "platform/core/profile.h"
#include "platform/core/utf.h"

namespace shell {

namespace {

// At most 63 bytes of `text`, never ending inside a UTF-8 sequence.
void PutText(uint8_t* field, const std::string& text) {
  // For a 64-byte text whose last two bytes form one character, n starts at 63; text[63] is a
  // continuation byte, so n drops to 62 and the whole character goes.
  size_t n = std::min(text.size(), kUpdaterTextField - 1);
  while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  memcpy(field, text.data(), n);
  field[n] = 0;
}

void PutInt(uint8_t* at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

UpdaterTexts ReadUpdaterTexts(const std::u16string& configFile) {
  auto read = [&](const char16_t* key) {
    WCHAR value[128] = {};
    GetPrivateProfileStringW(u"UPDATE", key, u"", value, 128, configFile.c_str());
    return velmar::Utf16ToUtf8(value);
  };
  return {read(u"DEVICE"), read(u"SOFTWARE_VERSION"), read(u"FIRMWARE_VERSION"), read(u"IMEI_ID"),
          read(u"CLINT_GROUP")};
}

std::array<uint8_t, kUpdaterCommandSize> BuildUpdaterCommand(int32_t command, int32_t subCommand,
                                                             const UpdaterTexts& texts) {
  // PutText writes no further than its terminator, so the zero fill here is what clears the rest.
  std::array<uint8_t, kUpdaterCommandSize> record{};
  PutInt(record.data(), command);
  PutInt(record.data() + 4, subCommand);
  PutText(record.data() + kUpdaterDeviceOffset, texts.device);
  PutText(record.data() + kUpdaterSoftwareOffset, texts.software);
  PutText(record.data() + kUpdaterFirmwareOffset, texts.firmware);
  PutText(record.data() + kUpdaterImeiOffset, texts.imei);
  PutText(record.data() + kUpdaterGroupOffset, texts.group);
  return record;
}

}  // namespace shell
