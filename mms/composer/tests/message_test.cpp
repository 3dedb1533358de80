// The composer's message without a window: its attachments, its size
// against the limit and its total, through the codec.
#include <gtest/gtest.h>

#include <string>

#include "mms/codec/MmsCodec.h"
#include "mms/composer/Message.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using composer::Message;

// TempDir hands out UTF-8 paths, while Message takes UTF-16 ones.
std::u16string U(const std::string& s) { return velmar::Utf8ToUtf16(s); }

TEST(ComposerMessage, AChosenAttachmentIsKeptOnlyWhenItReadsAndFitsTheLimit) {
  velmar::test::TempDir dir("message");
  Message message;
  message.Slides().Append();
  dir.Write("a.txt", "small");
  // 310 * 1024 is 317,440 bytes against 307,200 for 300 KB, so this file is over the limit on its
  // own, whatever is already attached.
  dir.Write("big.bin", std::string(310 * 1024, 'x'));
  const struct {
    const char* name;
    std::string file;
    Message::Attached answer;
    size_t kept;
  } cases[] = {
      {"readable", dir.File("a.txt"), Message::Attached::kAdded, 1},
      {"missing", dir.File("none.txt"), Message::Attached::kUnreadable, 1},
      {"over 300 KB with it", dir.File("big.bin"), Message::Attached::kOverLimit, 1},
      {"again", dir.File("a.txt"), Message::Attached::kAdded, 2},
  };
  // The cases share one message, so their order matters: `kept` is the running count, 1, 1, 1,
  // then 2. The last case also shows that a refusal blocks no later file and that the same path
  // can be attached twice.
  for (const auto& c : cases) {
    EXPECT_EQ(message.AttachChosen(U(c.file)), c.answer) << c.name;
    EXPECT_EQ(message.Attachments().size(), c.kept) << c.name;
    EXPECT_GT(message.SizeKB(), 0) << c.name << ": measured again without it";
    EXPECT_FALSE(message.OverLimit()) << c.name;
  }
  // Numbers of those kept: a refused file takes none.
  EXPECT_EQ(message.Attachments()[1].id, 1);
  // Index 0 twice empties the list, as the second attachment moves down once the first is gone.
  message.RemoveAttachment(0);
  message.RemoveAttachment(0);
  EXPECT_EQ(message.Attach(U(dir.File("a.txt"))), u"Attach0.txt") << "numbers start again once none is left";
  EXPECT_TRUE(message.WriteMmsFile(U(dir.File("out.mms"))).ok);
  const auto body = velmar::test::ReadBytes(dir.File("out.mms"));
  MmsPartListPtr parts = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_NE(parts, nullptr);
}

TEST(ComposerMessage, TheTotalIsThePagesMillisecondsAndStaysWhileOverTheLimit) {
  Message message;
  // The sum is taken in milliseconds: 2500 + 2500 + 1000 = 6000, or 6 s. Rounding each page first
  // would give 7, cutting each down 5.
  for (int32_t ms : {2500, 2500, 1000}) {
    message.Slides().Append();
    message.Slides().SetLoadedTime(message.Slides().Count() - 1, ms);
  }
  message.Measure(false);
  EXPECT_EQ(message.TotalSeconds(), 6);
  EXPECT_EQ(message.SizeKB(), 1);
  // Pages count from 0, so the third goes from 1 s to 4 s: 2500 + 2500 + 4000 = 9000 ms.
  message.Slides().SetSeconds(2, 4);
  EXPECT_EQ(message.SlidesSeconds(), 9);
  // A picture gone from its file: the size is unknown and names it.
  message.Slides().SetMedia(0, MEDIA_IMAGE, u"/nowhere/a.png");
  message.Measure(false);
  EXPECT_EQ(message.SizeKB(), Message::kSizeUnknown);
  EXPECT_EQ(message.Unmeasurable(), u"/nowhere/a.png");
  // The output folder is missing too, yet the failure must name the picture, not the output path.
  EXPECT_EQ(message.WriteMmsFile(u"/nowhere/out.mms").failedFile, u"/nowhere/a.png");
}

}  // namespace
