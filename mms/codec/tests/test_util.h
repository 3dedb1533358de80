#pragma once
// Small helpers shared by the codec's tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "tools/testsupport/TestSupport.h"

namespace mmstest {

// "84 1B B3" and the like; blanks are ignored. Quoted runs ("abc") are taken
// as their bytes, so goldens can mix codes and texts.
std::vector<BYTE> Bytes(std::string_view hex);
std::string Hex(const std::vector<BYTE>& bytes);

using velmar::test::RunProgram;
using velmar::test::TempDir;
inline std::vector<BYTE> ReadFile(const std::string& path) { return velmar::test::ReadBytes(path); }

}  // namespace mmstest
