/*
 * Reads and writes binary files through a C stdio stream, and stores integers through an archive
 * laid over such a file. Open() drops any earlier stream first; while none is open, reads give 0
 * bytes and writes fail. The archive only borrows its file and passes bytes on in the one
 * direction its mode allows.
 */
#include "platform/core/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/paths.h"
#include "platform/core/utf.h"

BOOL CFile::Open(LPCWSTR fileName, UINT flags) {
  Close();
  if (!fileName || !*fileName) return FALSE;
  std::string path = velmar::NormalizePath(velmar::Utf16ToUtf8(fileName));
  if ((flags & 3) == modeRead) {
    file_ = velmar::OpenRegularFileForRead(path);
  } else {
    // Read access is needed even for modeWrite, since the "r+b" stream made below works in both
    // directions.
    int o = O_RDWR | O_CLOEXEC;
    if (flags & modeCreate) o |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
    int fd = ::open(path.c_str(), o, 0644);
    if (fd >= 0 && !(file_ = fdopen(fd, "r+b"))) ::close(fd);
  }
  return file_ ? TRUE : FALSE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (!file_ || !buffer) return 0;
  return static_cast<UINT>(std::fread(buffer, 1, count, file_));
}

BOOL CFile::Write(const void* buffer, UINT count) {
  if (!file_ || (!buffer && count)) return FALSE;
  return std::fwrite(buffer, 1, count, file_) == count ? TRUE : FALSE;
}

void CFile::Flush() {
  if (file_) std::fflush(file_);
}

void CFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

ULONGLONG CFile::GetLength() const {
  struct stat st {};
  // The size comes from the descriptor, so bytes still in the stream's buffer count only after
  // Flush().
  if (!file_ || fstat(fileno(file_), &st) != 0) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

UINT CArchive::Read(void* buffer, UINT count) { return IsLoading() && file_ ? file_->Read(buffer, count) : 0; }

void CArchive::Write(const void* buffer, UINT count) {
  if (IsStoring() && file_) file_->Write(buffer, count);
}

CArchive& CArchive::Put(uint64_t v, int size) {
  unsigned char b[8];
  // Lowest byte first: 0x0102 with size 2 gives 02 01.
  for (int i = 0; i < size; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  Write(b, static_cast<UINT>(size));
  return *this;
}
