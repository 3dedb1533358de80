/*
 * Checks that a password hash is salted, is recognised as a hash and matches only the password it
 * was made from, and that malformed hashes match nothing.
 */
#include <gtest/gtest.h>

#include "platform/core/password.h"

TEST(PasswordHash, SaltedHashesCheckOnlyTheirOwnPassword) {
  std::string a = velmar::HashPassword("s3cret");
  std::string b = velmar::HashPassword("s3cret");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[0], '$');
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(velmar::IsPasswordHash(a));
  EXPECT_TRUE(velmar::PasswordMatchesHash(a, "s3cret"));
  EXPECT_TRUE(velmar::PasswordMatchesHash(b, "s3cret"));
  // Near misses: another case, a trailing blank, nothing at all, and a password cut short.
  for (const char* wrong : {"S3cret", "s3cret ", "", "s3cre"}) EXPECT_FALSE(velmar::PasswordMatchesHash(a, wrong)) << wrong;
  EXPECT_FALSE(velmar::PasswordMatchesHash(a, nullptr));
}

TEST(PasswordHash, PlainTextIsNoHash) {
  for (const char* text : {"", "s3cret", "$", "$x$abc"}) EXPECT_FALSE(velmar::IsPasswordHash(text)) << text;
  // A bare method and salt is a setting, not the hash of any password.
  for (const char* text : {"", "s3cret", "$", "$y$", "$6$short"})
    EXPECT_FALSE(velmar::PasswordMatchesHash(text, text)) << text;
  EXPECT_TRUE(velmar::SameTextConstantTime("abc", "abc"));
  EXPECT_FALSE(velmar::SameTextConstantTime("abc", "abd"));
  EXPECT_FALSE(velmar::SameTextConstantTime("abc", "abcd"));
  EXPECT_FALSE(velmar::SameTextConstantTime("abc", nullptr));
  // Null compares as empty text here, whereas PasswordMatchesHash above refuses a null password.
  EXPECT_TRUE(velmar::SameTextConstantTime("", nullptr));
}
