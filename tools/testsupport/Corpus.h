#pragma once
// The outside sample files some tests read (CorpusDir() of TestSupport.h).
#include <optional>
#include <string>
#include <string_view>

namespace velmar::test {

// Why the tests of the outside sample folder `sub` of CorpusDir() ("mms",
// "vcard") cannot run: a message naming the folder and the VELMAR_CORPUS_DIR
// setting when it holds no file; nothing when they can. A corpus-fed test
// skips with it (GTEST_SKIP), and its CTest shows as not run.
std::optional<std::string> CorpusMissing(std::string_view sub = "");

}  // namespace velmar::test
