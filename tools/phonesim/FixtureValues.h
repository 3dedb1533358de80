// The value forms the fixture's sections and the control lines share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "device/protocol/MessageWire.h"

namespace phonesim {

// A whole number in any C base, at most max; anything left over refuses it.
inline bool ParseNumber(const std::string& s, unsigned long long max, unsigned long long& out) {
  try {
    size_t used = 0;
    unsigned long long v = std::stoull(s, &used, 0);
    if (used != s.size() || v > max) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

// A whole number in any C base, from lo to hi; anything left over refuses it.
inline bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  try {
    size_t used = 0;
    long long v = std::stoll(s, &used, 0);
    if (used != s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

// "phone", "sim" or "sim2": the memory code both stores answer for.
inline bool ParseMemory(const std::string& s, uint32_t& out) {
  if (s == "phone") out = msgwire::kMemoryPhone;
  else if (s == "sim") out = msgwire::kMemorySim;
  else if (s == "sim2") out = msgwire::kMemorySim2;
  else return false;
  return true;
}

// "YYYY-MM-DD hh:mm:ss" into the six 16-bit fields of a phone time.
inline bool ParseTime(const std::string& s, uint16_t t[6]) {
  int v[6] = {};
  char tail = 0;
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6) return false;
  for (int i = 0; i < 6; ++i) {
    if (v[i] < 0 || v[i] > 0xFFFF) return false;
    t[i] = static_cast<uint16_t>(v[i]);
  }
  return true;
}

}  // namespace phonesim
