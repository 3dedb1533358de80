/*
 * Offers the Windows library calls on top of the dynamic loader. LoadLibraryW converts its name
 * and goes through LoadLibraryA, which maps it to a file with MapLibraryName and opens that. The
 * module handle is dlopen's own, so GetProcAddress and FreeLibrary pass it straight to the loader.
 */
#include "platform/core/module.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace {
// Written only when dlopen fails, so a later successful load leaves the old text.
thread_local std::string t_loadError;
}

std::string MapLibraryName(const std::string& raw) {
  std::string name = velmar::NormalizePath(raw);
  // A library a package brought under its own name is loaded as it stands.
  if (!name.empty() && name[0] == '/' && velmar::FileExists(name)) return name;
  // Only the name is lowered, so `ext` must be given in lower case; "NAME.DLL" matches ".dll".
  auto endsWith = [&](const char* ext) {
    size_t n = std::char_traits<char>::length(ext);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ext[i]) return false;
    return true;
  };
  // "UIPlugIn\Name.dll" becomes "UIPlugIn/Name.so" and "Name" becomes "Name.so", while "libx.so.2"
  // stays.
  if (endsWith(".dll")) name = name.substr(0, name.size() - 4) + ".so";
  else if (!endsWith(".so") && name.find(".so.") == std::string::npos) name += ".so";
  if (!name.empty() && name[0] == '/' && velmar::FileExists(name)) return name;
  return velmar::ResolveProgramPath(name);
}

std::string LastLoadError() { return t_loadError; }

std::string LoadedFolderOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  const std::string file = info.dli_fname;
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path = MapLibraryName(name);
  // RTLD_NOW makes a missing function fail the load here, not at its first call.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    t_loadError = e ? e : "";
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  return h;
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) return LoadLibraryA(nullptr);
  return LoadLibraryA(velmar::Utf16ToUtf8(name).c_str());
}

void* GetProcAddress(HMODULE module, LPCSTR nameOrOrdinal) {
  if (!module || !nameOrOrdinal) return nullptr;
  // An ordinal is a small number in place of a pointer and must not be read as text.
  if (IS_INTRESOURCE(nameOrOrdinal)) {
    unsigned ordinal = static_cast<unsigned>(reinterpret_cast<uintptr_t>(nameOrOrdinal));
    auto* table = static_cast<const VelmarOrdinalTable*>(dlsym(module, "velmar_ordinal_table"));
    // dlsym also searches the library's dependencies: take only its own table.
    link_map* map = nullptr;
    Dl_info info{};
    // A table whose file starts at another address than `module` came from a dependency and is
    // dropped.
    if (table && dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && dladdr(table, &info) &&
        info.dli_fbase != reinterpret_cast<void*>(map->l_addr) && map->l_addr != 0)
      table = nullptr;
    if (table) {
      // Entries may stand in any order; the first of two equal ordinals wins.
      for (unsigned i = 0; i < table->count; ++i)
        if (table->entries[i].ordinal == ordinal) return table->entries[i].function;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = dlsym(module, nameOrOrdinal);
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return p;
}

// Loads are counted, so the library stays until each load has been matched by a free.
BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0 ? TRUE : FALSE; }

std::string velmar::TypeName(const std::type_info& type) {
  int status = 0;
  char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : type.name();
  // The demangler allocates its result, so it is freed once `name` holds a copy; null is fine
  // here.
  std::free(plain);
  return name;
}
