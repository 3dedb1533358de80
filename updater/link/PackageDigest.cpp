/*
 * Decides whether a package's name, announced size and content are acceptable. The functions share
 * no state and tell a refusal by their result alone: an empty digest, false or 0. The digest
 * comparison builds on the file digest and the package name test on the plain name test, so a
 * changed rule in the lower one changes the upper one too.
 */
#include "updater/link/PackageDigest.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace updater {

std::string Md5OfFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(velmar::OpenRegularFileForRead(path), &std::fclose);
  if (!file) return {};
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
  // Reading in pieces of 1 MiB keeps memory use the same for a package of any size.
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (n > 0 && EVP_DigestUpdate(context.get(), buffer.data(), n) != 1) return {};
    // A short read is the end or an error, told apart below. A file of exactly 1 MiB takes a
    // second read, of 0 bytes.
    if (n < buffer.size()) break;
  }
  // Without this test a failed read would give the digest of only the part that was read.
  if (std::ferror(file.get())) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

bool Md5Matches(const std::string& path, std::string_view md5) {
  while (!md5.empty() && std::isspace(static_cast<unsigned char>(md5.front()))) md5.remove_prefix(1);
  while (!md5.empty() && std::isspace(static_cast<unsigned char>(md5.back()))) md5.remove_suffix(1);
  // Asking for 32 digits also keeps the empty text Md5OfFile gives on failure from ever matching.
  if (md5.size() != 32) return false;
  std::string wanted;
  for (char c : md5) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    wanted += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return Md5OfFile(path) == wanted;
}

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
  // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each make 300 and
  // are refused at 243.
  return velmar::Utf16ToUtf8(name).size() <= kMostFileNameBytes;
}

bool IsPackageFileName(std::u16string_view name) {
  return IsPlainFileName(name) && velmar::WCompareNoCase(name, kUnpackFolderName) != 0 &&
         velmar::WCompareNoCase(name, kPackageVersionFile) != 0;
}

long long PackageSize(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  if (text.empty()) return 0;
  long long size = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    const int digit = c - u'0';
    // Tested before multiplying, since signed overflow is undefined. With 922337203685477580 read
    // so far, a 7 still fits and gives the largest count; an 8 lowers the bound to
    // 922337203685477579 and the result is 0.
    if (size > (std::numeric_limits<long long>::max() - digit) / 10) return 0;
    size = size * 10 + digit;
  }
  return size;
}

}  // namespace updater
