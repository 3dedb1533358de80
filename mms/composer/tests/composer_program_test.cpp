// The composer as a program: one instance per user, and the main program's
// quit, which it answers by telling the messages window it closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "platform/core/launch.h"
#include "platform/window/testing.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

using ComposerProgramTest = ComposerWindowTest;

TEST_F(ComposerProgramTest, ASecondComposerEndsAtOnceAndTheQuitClosesTheFirstWithItsNotice) {
  NoticeReceiver receiver;
  const std::string program = (velmar::test::BuildBinDir() / mmslink::kComposerProgram).string();
  // An empty stored message: it opens without a box to answer.
  dir_.Write("old.mms", "");
  const pid_t first = velmar::launch::Start({program, "open", dir_.File("old.mms"), "First", "5550001", "Con"});
  ASSERT_GT(first, 0);
  // A failed step leaves no composer behind.
  struct Stop {
    pid_t pid;
    ~Stop() { velmar::launch::StopChild(pid); }
  } stop{first};
  HWND window = nullptr;
  ASSERT_TRUE(vt::WaitUntil([&] { return (window = FindWindowW(mmslink::kComposerWindowClass, nullptr)) != nullptr; },
                            30000));
  ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 30000));

  const pid_t second = velmar::launch::Start({program, "Discon"});
  ASSERT_GT(second, 0);
  const int status = velmar::launch::WaitForChild(second, 30000);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(FindWindowW(mmslink::kComposerWindowClass, nullptr), window);

  PostMessageW(window, mmslink::kMsgEditorQuit, 0, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }, 30000));
  const int ended = velmar::launch::WaitForChild(first, 30000);
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorClosing}));
  // The first composer's own subject and receivers: the second changed nothing.
  mmslink::MmsEditorNotice notice;
  std::memcpy(&notice, receiver.records[0].data(), sizeof notice);
  EXPECT_STREQ(notice.subject, "First");
  EXPECT_STREQ(notice.receivers, "5550001");
  EXPECT_TRUE(fs::exists(Work() / "Send" / "TempMMS.mms"));
}

}  // namespace
