/*
 * Checks that a velmar::Thread runs its body on another thread, and that joining it or moving from
 * it leaves nothing to join.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/thread.h"

namespace {

TEST(Thread, RunsItsBodyElsewhereAndIsDoneOnceJoined) {
  const velmar::ThreadId here = velmar::CurrentThread();
  velmar::ThreadId there;
  std::atomic<bool> ran{false};
  velmar::Thread thread([&] {
    there = velmar::CurrentThread();
    ran = true;
  });
  EXPECT_TRUE(thread.Joinable());
  // Taken before Join, which resets the id to the default value.
  const velmar::ThreadId started = thread.Id();
  EXPECT_NE(started, here);
  thread.Join();
  EXPECT_TRUE(ran);
  // `there` needs no atomic: Join orders the body's write before this read.
  EXPECT_EQ(there, started);
  EXPECT_FALSE(thread.Joinable());
  EXPECT_EQ(thread.Id(), velmar::ThreadId{});
  EXPECT_EQ(velmar::CurrentThread(), here);
}

TEST(Thread, AMovedThreadIsJoinedByItsNewOwner) {
  std::atomic<int> runs{0};
  velmar::Thread first([&] { ++runs; });
  velmar::Thread second;
  EXPECT_FALSE(second.Joinable());
  second = std::move(first);
  EXPECT_FALSE(first.Joinable());
  ASSERT_TRUE(second.Joinable());
  second.Join();
  EXPECT_EQ(runs, 1);
}

}  // namespace
