#pragma once
// CFile and CArchive: binary files and the framework's archive over them, as
// objects save and load their state (CObject::Serialize). Integers are
// written little-endian at their own width.
#include <cstdio>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,
    shareExclusive = 0x0010,
    typeBinary = 0x8000,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
  };

  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // "\" in the name is taken as "/". Reading opens regular files only.
  BOOL Open(LPCWSTR fileName, UINT flags);
  // Bytes read; fewer at the end of the file.
  UINT Read(void* buffer, UINT count);
  BOOL Write(const void* buffer, UINT count);
  void Flush();
  void Close();
  ULONGLONG GetLength() const;
  BOOL IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode) : file_(file), mode_(mode) {}
  BOOL IsLoading() const { return (mode_ & load) != 0; }
  BOOL IsStoring() const { return !IsLoading(); }
  CFile* GetFile() const { return file_; }

  // Bytes read; fewer at the end of the file (a reader checks them).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  void Flush() {
    if (file_) file_->Flush();
  }
  void Close() { Flush(); }

  CArchive& operator<<(BYTE v) { return Put(v, 1); }
  CArchive& operator<<(WORD v) { return Put(v, 2); }
  CArchive& operator<<(int v) { return Put(static_cast<uint32_t>(v), 4); }
  CArchive& operator<<(DWORD v) { return Put(v, 4); }
  // Reading past the end gives 0.
  CArchive& operator>>(BYTE& v) { return Get(v); }
  CArchive& operator>>(WORD& v) { return Get(v); }
  CArchive& operator>>(int& v) { return Get(v); }
  CArchive& operator>>(DWORD& v) { return Get(v); }

 private:
  CArchive& Put(uint64_t v, int size);
  template <class T>
  CArchive& Get(T& v) {
    unsigned char b[sizeof(T)] = {};
    uint64_t x = 0;
    if (Read(b, sizeof(T)) == sizeof(T))
      for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) x = x << 8 | b[i];
    v = static_cast<T>(x);
    return *this;
  }
  CFile* file_;
  UINT mode_;
};
