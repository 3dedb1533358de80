// The facade's binder: every function of the ordinal list bound by its
// ordinal from the library loaded by name is the function of that name, no
// other ordinal is exported, and a library that is not there yet is looked
// for again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "device/services/facade/DeviceFacade.h"
#include "platform/core/module.h"
#include "tools/testsupport/TestSupport.h"

namespace {

TEST(FacadeBinder, EveryFunctionOfTheListIsItsOrdinalsExportAndNothingElseIsExported) {
  velmar::test::BuildProgramFolder folder;
  HMODULE library = LoadLibraryW(u"DeviceFacade.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  facade::Binder binder;
  std::set<unsigned> listed;
#define CHECK_FUNCTION(ordinal, function)                                                          \
  {                                                                                                \
    SCOPED_TRACE(#function);                                                                       \
    constexpr DeviceFacadeOrdinal o = DeviceFacadeOrdinal::function;                               \
    static_assert(static_cast<unsigned>(o) == ordinal);                                            \
    listed.insert(ordinal);                                                                        \
    void* bound = reinterpret_cast<void*>(binder.Function<o>());                                   \
    EXPECT_NE(bound, nullptr);                                                                     \
    EXPECT_EQ(bound, GetProcAddress(library, #function));                                          \
    EXPECT_EQ(bound, reinterpret_cast<void*>(&function));                                          \
    EXPECT_STREQ(DeviceFacadeFunctionOf<o>::name, #function);                                      \
  }
  DEVICE_FACADE_FUNCTIONS(CHECK_FUNCTION)
#undef CHECK_FUNCTION
  // No ordinal listed twice; the last one is the highest listed.
  EXPECT_EQ(listed.size(), kDeviceFacadeFunctionCount);
  EXPECT_EQ(*listed.rbegin(), kDeviceFacadeLastOrdinal);
  for (unsigned ordinal = 1; ordinal <= kDeviceFacadeLastOrdinal + 1; ++ordinal) {
    if (listed.count(ordinal)) continue;
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  }
}

TEST(FacadeBinder, AMissingLibraryAnswersMissingAndIsFoundOnceItIsThere) {
  velmar::test::ProgramFolder folder;
  facade::Binder binder;
  using O = DeviceFacadeOrdinal;
  EXPECT_EQ(binder.Function<O::MEC_GetMeCurrentLan>(), nullptr);
  EXPECT_EQ(binder.Call<O::MEC_GetMeCurrentLan>(-7), -7);
  EXPECT_EQ(binder.Call<O::MEC_Disconnect>(MEC_ERROR_NOT_STARTED), MEC_ERROR_NOT_STARTED);
  EXPECT_FALSE((binder.Binds<O::MEC_Disconnect, O::MEC_GetMeCurrentLan>()));

  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  folder.path() / "DeviceFacade.so");
  EXPECT_TRUE((binder.Binds<O::MEC_Disconnect, O::MEC_GetMeCurrentLan>()));
  // No device object: the facade's own answers, not the binder's.
  EXPECT_EQ(binder.Call<O::MEC_GetMeCurrentLan>(-7), -1);
  EXPECT_EQ(binder.Call<O::MEC_Disconnect>(MEC_ERROR_FAILURE), MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(binder.Function<O::MEC_Disconnect>(), &MEC_Disconnect);
}

}  // namespace
