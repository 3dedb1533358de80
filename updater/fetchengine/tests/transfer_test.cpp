// What the update agent's transfers allow: the addresses it fetches from.
#include <gtest/gtest.h>

#include "updater/fetchengine/Transfer.h"

namespace {

TEST(AllowedAddress, PlainTextOnlyFromTheLoopbackAddressAsWritten) {
  const struct {
    const char* url;
    bool allowed, explicitTls;
  } rows[] = {
      {"https://updates.example/x", true, false},
      {"ftps://updates.example/x", true, false},
      {"ftp://updates.example/x", true, true},
      {"http://updates.example/x", false, false},
      {"http://127.0.0.1:8080/x", true, false},
      {"http://127.5.6.7/x", true, false},
      {"http://localhost/x", true, false},
      {"http://[::1]:80/x", true, false},
      {"ftp://127.0.0.1/x", true, false},
      // Names that only begin like the loopback address are other hosts.
      {"http://127.0.0.1.nip.io/x", false, false},
      {"http://127.evil.example/x", false, false},
      {"ftp://127.0.0.1.example/x", true, true},
      {"http://localhost.example/x", false, false},
      {"http://[::2]/x", false, false},
      {"file:///etc/passwd", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    bool tls = !row.explicitTls;
    EXPECT_EQ(fetch::AllowedAddress(row.url, &tls), row.allowed);
    if (row.allowed) EXPECT_EQ(tls, row.explicitTls);
  }
}

}  // namespace

