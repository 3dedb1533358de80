/*
 * Loads a small test library under its Windows file name and calls its exports, then checks how
 * such names become paths and how failures are reported. VELMAR_PROGRAM_DIR decides which folder a
 * name is looked up in, so the first two tests set it for themselves.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/module.h"
#include "tools/testsupport/TestSupport.h"

namespace {
const std::string kModules = velmar::test::BuildTestDir().string() + "/modules";
}

TEST(Module, LoadsByProgramFolderNameAndExportsByNameAndOrdinal) {
  HMODULE h = nullptr;
  {
    // Needed only while loading: the variable is restored at the end of the block, and the handle
    // goes on working.
    velmar::test::ScopedEnv modules("VELMAR_PROGRAM_DIR", kModules);
    h = LoadLibraryW(u"TestModule.dll");
  }
  ASSERT_NE(h, nullptr) << LastLoadError();
  auto byName = reinterpret_cast<int (*)(int)>(GetProcAddress(h, "TestModuleByName"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName(1), 101);
  // MAKEINTRESOURCEA passes an ordinal where a name is expected. The two functions give different
  // results for 5, which shows that each ordinal reaches its own export.
  auto one = reinterpret_cast<int (*)(int)>(GetProcAddress(h, MAKEINTRESOURCEA(1)));
  auto seven = reinterpret_cast<int (*)(int)>(GetProcAddress(h, MAKEINTRESOURCEA(7)));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(one(5), 7);
  EXPECT_EQ(seven(5), 15);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(2)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(h, "Missing"), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Module, NameMapping) {
  velmar::test::ScopedEnv folder("VELMAR_PROGRAM_DIR", "/opt/velmar");
  // The program folder goes in front, ".dll" in any case becomes ".so", backslashes become
  // slashes, and a leading ".\" is dropped.
  EXPECT_EQ(MapLibraryName("LocalStore.dll"), "/opt/velmar/LocalStore.so");
  EXPECT_EQ(MapLibraryName("UIPlugIn\\MessagesPane.DLL"), "/opt/velmar/UIPlugIn/MessagesPane.so");
  EXPECT_EQ(MapLibraryName(".\\ThemeLoader.dll"), "/opt/velmar/ThemeLoader.so");
}

TEST(Module, MissingLibraryFails) {
  EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}
