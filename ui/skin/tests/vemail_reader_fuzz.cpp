// libFuzzer target for the vEmail reader: any bytes as an e-mail file. Seeds:
// the fixture files in ui/skin/tests/vemail/.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/utf.h"
#include "ui/skin/VEmailReader.h"

namespace {

const std::u16string& InputPath() {
  static const std::u16string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return velmar::Utf8ToUtf16(std::string(tmp && *tmp ? tmp : "/tmp") + "/vemail-fuzz-" +
                               std::to_string(getpid()) + ".vemail");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string& path = InputPath();
  std::FILE* file = std::fopen(velmar::Utf16ToUtf8(path).c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  VEmailRecord record{};
  int result = notice::ReadVEmailFile(path.c_str(), &record);
  if (result < -1 || result > 1) std::abort();
  // Every text is terminated and released as the e-mail window releases it;
  // a duplicate the reader did not release shows as a leak.
  for (char* text : {record.pFromList, record.pToList, record.pCcList, record.pBccList, record.pSubject,
                     record.pDateTime, record.pBody, record.pAttachment}) {
    if (text) (void)std::strlen(text);
    delete[] text;
  }
  return 0;
}
