#pragma once
// Libraries load by name and export by name or by ordinal.
// LoadLibrary("Name.dll") loads "Name.so" from the program folder ("UIPlugIn\\Name.dll"
// from its plug-in folder). A library that exports by ordinal defines a table
// from ordinal to function with VELMAR_ORDINAL_TABLE; GetProcAddress with an
// ordinal (a value below 0x10000 in place of the name) reads it.
#include <string>
#include <typeinfo>

#include "platform/core/types.h"

HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryA(LPCSTR name);
#define LoadLibrary LoadLibraryW
void* GetProcAddress(HMODULE module, LPCSTR nameOrOrdinal);
BOOL FreeLibrary(HMODULE module);

// Maps a library name of the suite to the file that the build wrote; an
// absolute path of a file that exists is that file.
std::string MapLibraryName(const std::string& name);
// dlerror() text of the last failed load on this thread.
std::string LastLoadError();
// The folder, with its final "/", of the loaded library or program that holds
// `address` (a function of its own); "" when none does.
std::string LoadedFolderOf(const void* address);

struct VelmarOrdinalEntry {
  unsigned ordinal;
  void* function;
};
struct VelmarOrdinalTable {
  unsigned count;
  const VelmarOrdinalEntry* entries;
};

#define VELMAR_ORDINAL(n, fn) VelmarOrdinalEntry{n, reinterpret_cast<void*>(&fn)}
// Use once per library, at namespace scope:
//   VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(1, Foo), VELMAR_ORDINAL(2, Bar));
// The table has the same name in every library: protected visibility keeps
// each library's table its own when several are linked into one process.
#define VELMAR_ORDINAL_TABLE(...)                                                       \
  namespace {                                                                           \
  const VelmarOrdinalEntry velmar_ordinal_entries_[] = {__VA_ARGS__};                   \
  }                                                                                     \
  extern "C" __attribute__((visibility("protected"))) const VelmarOrdinalTable velmar_ordinal_table = { \
      static_cast<unsigned>(sizeof(velmar_ordinal_entries_) / sizeof(velmar_ordinal_entries_[0])),  \
      velmar_ordinal_entries_}

#define VELMAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmar {
// The C++ name of a type as the source spells it ("CBI_Pb_Droid_Diag"), for
// logs and tests that ask which class an object is.
std::string TypeName(const std::type_info& type);
}  // namespace velmar
