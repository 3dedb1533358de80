/*
 * Turns the tests' readable hex notation into bytes and back, so that expected output can be
 * written and compared as text.
 */
#include "mms/codec/tests/test_util.h"

#include <cstdio>
#include <stdexcept>

namespace mmstest {

std::vector<BYTE> Bytes(std::string_view hex) {
  std::vector<BYTE> out;
  for (size_t i = 0; i < hex.size();) {
    const char c = hex[i];
    if (c == ' ' || c == '\n') {
      ++i;
    } else if (c == '"') {
      const size_t end = hex.find('"', i + 1);
      if (end == std::string_view::npos) throw std::invalid_argument("unterminated quote");
      out.insert(out.end(), hex.begin() + static_cast<long>(i) + 1, hex.begin() + static_cast<long>(end));
      i = end + 1;
    } else {
      // Two digits make one byte, so 1B gives 27; stoi throws if the first is no hex digit.
      out.push_back(static_cast<BYTE>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string out;
  char buf[4];
  for (BYTE b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  // Drops the blank after the last byte.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace mmstest
