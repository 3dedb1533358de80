#include "platform/core/password.h"

#include <crypt.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <memory>

// Test programs define this (tools/testsupport) to make new hashes cheap:
// hundreds of users are made and checked in the tests, at the full cost a
// hash takes a tenth of a second each. The suite's own programs do not
// define it, so their hashes always take the library's default cost; the
// check of a stored hash reads the cost from the hash itself either way.
extern "C" unsigned long velmar_password_hash_cost() __attribute__((weak));

namespace velmar {

std::string HashPassword(const char* password) {
  if (!password) return {};
  auto data = std::make_unique<crypt_data>();
  const unsigned long cost = velmar_password_hash_cost ? velmar_password_hash_cost() : 0;
  for (const char* prefix : {"$y$", "$6$"}) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source lets the library draw the salt from the system;
    // cost 0 is the library's default.
    if (!crypt_gensalt_rn(prefix, prefix[1] == 'y' ? cost : (cost ? 1000 : 0), nullptr, 0, setting,
                          sizeof setting))
      continue;
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* hash = crypt_r(password, setting, data.get());
    if (hash && hash[0] == '$') return hash;
  }
  return {};
}

bool IsPasswordHash(const std::string& stored) {
  return !stored.empty() && stored[0] == '$' && crypt_checksalt(stored.c_str()) == CRYPT_SALT_OK;
}

std::string RandomPassword(size_t length) {
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY346789";
  constexpr unsigned kLetters = sizeof kAlphabet - 1;
  // Bytes past the last whole multiple of the alphabet would favour its
  // first letters: they are drawn again.
  constexpr unsigned kFair = 256 - 256 % kLetters;
  std::string password;
  unsigned char bytes[32];
  while (password.size() < length) {
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
      std::fill(password.begin(), password.end(), '\0');
      return {};
    }
    for (unsigned char byte : bytes)
      if (byte < kFair && password.size() < length) password.push_back(kAlphabet[byte % kLetters]);
  }
  std::fill(std::begin(bytes), std::end(bytes), 0);
  return password;
}

bool SameTextConstantTime(const std::string& a, const char* b) {
  size_t n = b ? std::strlen(b) : 0;
  unsigned char diff = a.size() == n ? 0 : 1;
  for (size_t i = 0; i < a.size() && i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool PasswordMatchesHash(const std::string& stored, const char* password) {
  if (!password || !IsPasswordHash(stored)) return false;
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_r(password, stored.c_str(), data.get());
  return hash && hash[0] == '$' && SameTextConstantTime(stored, hash);
}

}  // namespace velmar
