// The preview's model without a window: loading a message file, the slide
// show's steps and ticks, the title as shown, the attachments' save.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "mms/preview/PreviewModel.h"
#include "mms/preview/tests/PreviewFixture.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using namespace preview;
using namespace preview::test;
namespace fs = std::filesystem;

// Builds one page for each duration, each with a single text part and nothing else, so a test
// picks the slide count and times by the list alone: {1000, 0} gives two pages holding t0.txt and
// t1.txt.
std::vector<TestPage> TextPages(const std::vector<int>& durations) {
  std::vector<TestPage> pages;
  for (size_t i = 0; i < durations.size(); ++i)
    pages.push_back(TestPage{durations[i], {}, {TextPart("t" + std::to_string(i) + ".txt", u"slide")}, {}});
  return pages;
}

class PreviewModelTest : public ::testing::Test {
 protected:
  // Writes the message into the test folder and loads it.
  DecodedMessage::Read Load(const std::string& message, const std::u16string& title = u"Holiday") {
    // The running number gives each load in a test its own file, so a second Load does not
    // overwrite the first message.
    const std::string name = "m" + std::to_string(files_++) + ".mms";
    dir_.Write(name, message);
    return model_.Load(title, dir_.File(name));
  }

  // Must stay declared before model_: members are made in this order, and model_ calls dir_.File
  // while it is made.
  velmar::test::TempDir dir_{"preview-model"};
  PreviewModel model_{dir_.File("program")};
  int files_ = 0;
};

TEST_F(PreviewModelTest, PlaysThroughOnceAndAStepEndsTheAdvance) {
  ASSERT_EQ(Load(EncodeMessage(TextPages({2000, 2000, 2000, 2000, 2000}))), DecodedMessage::Read::Decoded);
  EXPECT_EQ(model_.Start(), 0);
  EXPECT_EQ(model_.Indicator(), u"1/5");
  EXPECT_EQ(model_.Tick(), 1);
  EXPECT_EQ(model_.Tick(), 2);
  // The step goes on from where the ticks had come, slide 2 to slide 3, so both move the same
  // position.
  EXPECT_EQ(model_.Next(), 3);
  EXPECT_EQ(model_.Indicator(), u"4/5");
  EXPECT_EQ(model_.Tick(), std::nullopt) << "nothing advances after a step";
  EXPECT_TRUE(model_.PlayingThrough()) << "the flag stays as it was";
  EXPECT_EQ(model_.Next(), 4);
  EXPECT_EQ(model_.Next(), 4) << "next on the last stays";
  // Four steps would do to get from slide 4 to slide 0; the extra ones check that the position is
  // held there.
  for (int i = 0; i < 6; ++i) model_.Previous();
  EXPECT_EQ(model_.Previous(), 0) << "previous on the first stays";
  // The show begins again when the window opens again.
  EXPECT_EQ(model_.Start(), 0);
  // The tick moves on again, so the stop a step causes lasts only until the next Start.
  EXPECT_EQ(model_.Tick(), 1);
}

TEST_F(PreviewModelTest, UntouchedTheShowEndsAfterTheLastSlideAndNoSlidesShowNothing) {
  Load(EncodeMessage(TextPages({1000, 0})));
  EXPECT_EQ(model_.Start(), 0);
  EXPECT_EQ(model_.Tick(), 1);
  EXPECT_EQ(model_.DurationMs(1), 1u) << "a page of 0 ms still moves on";
  EXPECT_TRUE(model_.PlayingThrough());
  // The tick on the last slide is what ends the show: it gives no index and drops the flag, while
  // the position stays, so the indicator still reads 2/2.
  EXPECT_EQ(model_.Tick(), std::nullopt);
  EXPECT_FALSE(model_.PlayingThrough());
  EXPECT_EQ(model_.Tick(), std::nullopt);
  EXPECT_EQ(model_.Indicator(), u"2/2");

  // With no slides Start, the steps and Tick give nullopt, but Current still gives 0, so a Current
  // of 0 does not prove that there is a slide.
  Load(EncodeMessage({}));
  EXPECT_EQ(model_.Start(), std::nullopt);
  EXPECT_EQ(model_.Indicator(), u"0/0");
  EXPECT_EQ(model_.Next(), std::nullopt);
  EXPECT_EQ(model_.Previous(), std::nullopt);
  EXPECT_EQ(model_.Tick(), std::nullopt);
  EXPECT_EQ(model_.Current(), 0);
}

TEST_F(PreviewModelTest, AFileNotOpenedKeepsTheTitleAndSlidesAndOneNotDecodedShowsNone) {
  ASSERT_EQ(Load(EncodeMessage(TextPages({1000, 1000}), {{"a.txt", "text/plain", "x"}}), u"First"),
            DecodedMessage::Read::Decoded);
  EXPECT_EQ(model_.AttachmentCount(), 1);
  // Calls the model directly, since the fixture's Load would write the file first.
  EXPECT_EQ(model_.Load(u"Second", dir_.File("missing.mms")), DecodedMessage::Read::NotOpened);
  EXPECT_EQ(model_.Title(), u"First");
  EXPECT_EQ(model_.Slides().size(), 2u);
  EXPECT_EQ(model_.AttachmentCount(), 0) << "no attachments offered for a file not read";
  EXPECT_EQ(Load("junk", u"Third"), DecodedMessage::Read::NotDecoded);
  EXPECT_EQ(model_.Title(), u"Third");
  EXPECT_TRUE(model_.Slides().empty());
}

TEST_F(PreviewModelTest, TheTitleShowsFifteenCharactersWhole) {
  // Fifteen characters pass unchanged; sixteen become the first fifteen plus three dots, and an
  // empty title gets no dots.
  const struct {
    std::u16string title, shown;
  } cases[] = {{u"123456789012345", u"123456789012345"}, {u"1234567890123456", u"123456789012345..."}, {u"", u""}};
  for (const auto& c : cases) {
    Load(EncodeMessage(TextPages({1000})), c.title);
    EXPECT_EQ(model_.ShownTitle(), c.shown);
  }
}

// The slides go when the show ends; the decoded message stays, so its
// attachments can still be saved.
TEST_F(PreviewModelTest, AttachmentsAreSavedFromTheMessageAfterTheShowEnds) {
  // The first name points above the chosen folder and is cut to "x"; the second is empty and
  // becomes "Attach1.jpg", from its index 1 and its content type.
  Load(EncodeMessage(TextPages({1000}), {{"../x", "text/plain", "1"}, {"", "image/jpeg", "2"}}));
  model_.Start();
  model_.Clear();
  EXPECT_TRUE(model_.Slides().empty());
  const fs::path chosen = dir_.path() / "chosen";
  fs::create_directories(chosen);
  const SaveCount saved = model_.SaveAttachments(chosen.string());
  EXPECT_EQ(saved.written, 2);
  EXPECT_EQ(saved.failed, 0);
  EXPECT_EQ(model_.LastSave().written, 2);
  EXPECT_EQ(velmar::test::ReadFile(chosen / "x"), "1");
  EXPECT_EQ(velmar::test::ReadFile(chosen / "Attach1.jpg"), "2");
  // This is where "../x" would have landed if the name had been used as it came.
  EXPECT_FALSE(fs::exists(dir_.path() / "x"));
}

}  // namespace
