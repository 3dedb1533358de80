#pragma once
// Password hashes for the local users: salted slow hashes in the crypt(3)
// text form ("$y$..." yescrypt, or "$6$..." SHA-512 crypt where yescrypt is
// missing), so the hash carries its own method and salt.
#include <string>

namespace velmar {

// A new salted hash of `password`; empty when no hash method works.
std::string HashPassword(const char* password);
// Whether `stored` is a hash text that this layer can check.
bool IsPasswordHash(const std::string& stored);
// Whether `password` hashes to `stored` (with the method and salt `stored`
// names). False for anything that is not a hash.
bool PasswordMatchesHash(const std::string& stored, const char* password);
// A new password of `length` letters and digits drawn from the system's
// random source, without look-alikes (0/O, 1/l/I, 5/S, 2/Z kept apart), so it
// can be read out or copied by hand; empty when the source fails.
std::string RandomPassword(size_t length);
// Equal texts without a timing hint on where they first differ.
bool SameTextConstantTime(const std::string& a, const char* b);

}  // namespace velmar
