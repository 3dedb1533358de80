// The slide model without windows: slides and their order, media slots and
// their timing, regions, the text files and extensions, and the registry.
#include <gtest/gtest.h>

#include <string>

#include "mms/composer/SlideModel.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace {

// The defaulted == compares the three fields at once, so a single EXPECT_EQ checks begin, duration
// and end together, and operator<< prints all three when they differ.
struct Timing {
  int32_t begin, duration, end;
  bool operator==(const Timing&) const = default;
};
Timing Of(const TMediaItem& item) { return {item.begin, item.duration, item.end}; }
std::ostream& operator<<(std::ostream& out, const Timing& t) {
  return out << "{" << t.begin << ", " << t.duration << ", " << t.end << "}";
}

// The slides' durations, in list order, tell the slides apart.
std::vector<int32_t> Durations(const TPresentation& p) {
  std::vector<int32_t> out;
  for (const auto& slide : *p.slides) out.push_back(slide->duration);
  return out;
}

// Durations such as 1, 2 and 3 serve as labels here, not as realistic times. They are written
// straight over the default that AppendEmptySlide gives, with no timing clamp; that does no harm
// while the slides hold no items. A slide appended later by other means stands out by its 1000.
std::unique_ptr<TPresentation> WithSlides(std::initializer_list<int32_t> durations) {
  auto p = CreatePresentation();
  for (int32_t d : durations) {
    AppendEmptySlide(*p);
    SlideAt(p.get(), SlideCount(p.get()) - 1)->duration = d;
  }
  return p;
}

TEST(SlideModel, ANewSlideIsASecondLongAndEmptyAndASoundSpansIt) {
  auto p = CreatePresentation();
  EXPECT_EQ(p->layout->rootWidth, 128);
  EXPECT_EQ(p->layout->rootHeight, 128);
  AppendEmptySlide(*p);
  TSlide* slide = SlideAt(p.get(), 0);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->duration, 1000);
  // Types 0 to 4 are the slots a slide has in these tests; 5 is refused further down. The streamed
  // type tells which slot failed.
  for (int type = 0; type <= 4; ++type) EXPECT_EQ(slide->Item(type), nullptr) << type;
  EXPECT_EQ(SlideAt(p.get(), 1), nullptr);
  EXPECT_EQ(SlideAt(p.get(), -1), nullptr);

  // Media put at an existing index goes into that slide in place, so the `slide` pointer taken
  // earlier is still used afterwards to look at the result.
  ASSERT_EQ(InsertMedia(*p, 0, MEDIA_AUDIO, u"/w/Audio/tune.wav"), 0);
  const TMediaItem* sound = slide->Item(MEDIA_AUDIO);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetType(), MEDIA_AUDIO);
  EXPECT_EQ(dynamic_cast<const TVisualMediaItem*>(sound), nullptr) << "a sound is a plain item";
  EXPECT_EQ(Of(*sound), (Timing{0, 1000, 1000}));
  EXPECT_EQ(GetMediaName(slide, MEDIA_AUDIO), u"/w/Audio/tune.wav");
  // An unknown type gives an empty name, the same answer as for an item without a name, so the
  // name alone cannot tell the two apart.
  EXPECT_EQ(GetMediaName(slide, 7), u"");
  // A plain item is a sound whatever it is told.
  TMediaItem plain(u"x", 0);
  // A refused type returns an error and changes nothing: after asking for MEDIA_IMAGE the item
  // still answers MEDIA_AUDIO.
  EXPECT_EQ(plain.SetType(MEDIA_AUDIO), 0);
  EXPECT_EQ(plain.SetType(MEDIA_IMAGE), kSlideBadItemType);
  EXPECT_EQ(plain.GetType(), MEDIA_AUDIO);
}

// An item that overruns is first moved back and only shortened if it still does not fit. 2500 +
// 1000 overruns 3000 by 500, so begin drops to 2000 and the duration stays 1000. With 0 + 8000
// there is no room to move, so the duration is cut to 3000.
TEST(SlideModel, DurationsAndTheClampFitEveryItemIntoItsSlide) {
  const struct {
    const char* name;
    int32_t slide;
    int32_t begin, duration;  // the item before
    // 0 marks the rows that run only the clamp, so a call of SetMediaDuration with 0 cannot be
    // expressed in this table. The two paths differ for a duration of 0: the clamp alone leaves it
    // at 0, as in the row that begins at 4000, while setting -1 ends with the slide's full 5000.
    int32_t set;              // SetMediaDuration's argument, or 0 for the clamp alone
    Timing want;
  } cases[] = {
      {"every item spans 5000", 5000, 0, 1000, 5000, {0, 5000, 5000}},
      {"-1 gives 0, then the slide's", 5000, 0, 1000, -1, {0, 5000, 5000}},
      {"8000 on 3000", 3000, 0, 8000, 0, {0, 3000, 3000}},
      {"2500 + 1000 on 3000", 3000, 2500, 1000, 0, {2000, 1000, 3000}},
      {"begins after the end", 3000, 4000, 0, 0, {3000, 0, 3000}},
      {"a slide of 0 s", 0, 0, 0, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    TSlide slide;
    slide.duration = c.slide;
    // Text and image get the same timing, so a row fails if a call adjusts just one of the slots.
    // The end is not set here: the call under test has to bring it into line with begin and
    // duration.
    slide.text = std::make_unique<TVisualMediaItem>(u"t", c.duration);
    slide.text->begin = c.begin;
    slide.image = std::make_unique<TVisualMediaItem>(u"i", c.duration);
    slide.image->begin = c.begin;
    if (c.set) SetMediaDuration(c.set, slide);
    else NormaliseSlideTiming(slide);
    EXPECT_EQ(Of(*slide.text), c.want) << c.name;
    EXPECT_EQ(Of(*slide.image), c.want) << c.name;
  }
}

TEST(SlideModel, SlotsTakeKnownTypesAndASecondPictureReplacesTheFirst) {
  TSlide slide;
  // A refused type must leave the slide as it was, which is why all the slots are read again after
  // the error.
  EXPECT_EQ(SetSlideMedia(5, slide, std::make_unique<TVisualMediaItem>(u"v", 0)), kSlideUnknownType);
  for (int type = 0; type <= 4; ++type) EXPECT_EQ(slide.Item(type), nullptr) << type;
  EXPECT_EQ(SetSlideMedia(MEDIA_IMAGE, slide, std::make_unique<TVisualMediaItem>(u"a.jpg", 0)), 0);
  EXPECT_EQ(SetSlideMedia(MEDIA_IMAGE, slide, std::make_unique<TVisualMediaItem>(u"b.jpg", 0)), 0);
  EXPECT_EQ(GetMediaName(&slide, MEDIA_IMAGE), u"b.jpg");  // the first one was released (LSan)
  // Passing null is the way to clear a slot. It counts as success, not as a missing argument.
  EXPECT_EQ(SetSlideMedia(MEDIA_IMAGE, slide, nullptr), 0);
  EXPECT_EQ(slide.Item(MEDIA_IMAGE), nullptr);
  TMediaItem* item = nullptr;
  EXPECT_EQ(GetName(item), u"");
}

TEST(SlideModel, SlidesGoAfterTheirPositionAndMediaOutsideTheListOnANewFirstSlide) {
  // Insert: after slide p, not before it; negative: after the first.
  const struct {
    // The answer is the position the new slide was put after, except past the end. For 2 the
    // answer is 2 while the slide lands at index 3; for 7 the answer is 3, which is the index it
    // lands on. Code that needs the new slide's index cannot take the answer as it is.
    int position;
    int answer;
    std::vector<int32_t> order;
  } inserts[] = {
      {0, 0, {1, 9, 2, 3}}, {2, 2, {1, 2, 3, 9}}, {3, 3, {1, 2, 3, 9}}, {7, 3, {1, 2, 3, 9}}, {-1, 0, {1, 9, 2, 3}},
  };
  for (const auto& c : inserts) {
    auto p = WithSlides({1, 2, 3});
    auto slide = std::make_unique<TSlide>();
    // None of the prepared slides lasts 9, so this value marks the inserted one in the resulting
    // order.
    slide->duration = 9;
    EXPECT_EQ(InsertSlide(*p, std::move(slide), c.position), c.answer) << c.position;
    EXPECT_EQ(Durations(*p), c.order) << c.position;
  }
  auto empty = CreatePresentation();
  // In an empty list there is no first slide to follow, yet the negative position still succeeds
  // and the slide becomes the only one.
  EXPECT_EQ(InsertSlide(*empty, std::make_unique<TSlide>(), -1), 0);
  EXPECT_EQ(SlideCount(empty.get()), 1);

  // Placing at the count or at -1 makes a new slide at the front.
  for (int index : {3, -1}) {
    // The list is rebuilt for each index because a placement adds a slide; with a shared list, 3
    // would no longer be the count on a later turn.
    auto p = WithSlides({1, 2, 3});
    EXPECT_EQ(PlaceMedia(*p->slides, index, std::make_unique<TMediaItem>(u"s.wav", 0), MEDIA_AUDIO), 0) << index;
    // The leading 1000 is the default duration of the slide that was made for the sound, and the
    // sound then spans it.
    EXPECT_EQ(Durations(*p), (std::vector<int32_t>{1000, 1, 2, 3})) << index;
    EXPECT_EQ(Of(*SlideAt(p.get(), 0)->audio), (Timing{0, 1000, 1000})) << index;
  }

  auto p = WithSlides({1, 2, 3});
  // -1 and 3 are the nearest indexes outside a list of three. Unlike insertion, removal does not
  // pull them into range, and the list has to stay unchanged.
  for (int index : {-1, 3}) EXPECT_EQ(RemoveSlide(*p->slides, index), kSlideOutOfRange) << index;
  EXPECT_EQ(Durations(*p), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(RemoveSlide(*p->slides, 1), 0);
  EXPECT_EQ(Durations(*p), (std::vector<int32_t>{1, 3}));
}

TEST(SlideModel, PicturesAndTextsGetTheirRegionsWhichStayWhenTheItemsGo) {
  auto p = WithSlides({1000});
  // The two failures answer differently: a presentation without the region gives kSlideNoRegion,
  // no presentation at all gives 0. A caller that tests for just one of them misses the other.
  EXPECT_EQ(GetRegionWidth(u"Text", p.get()), kSlideNoRegion);
  EXPECT_EQ(GetRegionWidth(u"Img", nullptr), 0);
  ASSERT_EQ(InsertMedia(*p, 0, MEDIA_IMAGE, u"/w/Image/a.jpg"), 0);
  EXPECT_EQ(GetRegionWidth(u"Img", p.get()), 120);
  EXPECT_EQ(GetRegionHeight(u"Img", p.get()), 120);
  EXPECT_EQ(GetRegionTop(u"Img", p.get()), 0);
  // The margins are equal: 4 + 120 + 4 makes the root width of 128.
  EXPECT_EQ(GetRegionLeft(u"Img", p.get()), 4);
  ASSERT_EQ(InsertMedia(*p, 0, MEDIA_TEXT, u"/w/TXT/t.txt"), 0);
  // The text region starts 3 below the picture region, which ends at 0 + 120. The bottom of 243 is
  // then 123 plus a height of 120.
  EXPECT_EQ(GetRegionTop(u"Text", p.get()), 123);
  EXPECT_EQ(RegionsBottom(*p->layout), 243);
  // The region name belongs to visual items, so the plain item pointer has to be cast before it
  // can be read.
  const auto* text = dynamic_cast<const TVisualMediaItem*>(SlideAt(p.get(), 0)->Item(MEDIA_TEXT));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->region, u"Text");
  EXPECT_EQ(text->GetType(), MEDIA_TEXT);
  // The regions outlive the items and the slide.
  SetSlideMedia(MEDIA_IMAGE, *SlideAt(p.get(), 0), nullptr);
  RemoveSlide(*p->slides, 0);
  EXPECT_EQ(GetRegionWidth(u"Img", p.get()), 120);

  // A tall picture region stops at 305; -1 stands for 128 and 0.
  TLayout layout;
  AddRegion(layout, u"Img", -1, 400, -1);
  // Adding a name a second time does not overwrite the first region. Both stay in the list, the
  // new one at index 0 and the older one at index 1, and a lookup by name finds the new one.
  AddRegion(layout, u"Img", 50, 50, 2);
  EXPECT_EQ(FindRegion(layout, u"Img")->width, 50) << "the newest first";
  EXPECT_EQ(layout.regions.GetAt(1)->width, 128);
  EXPECT_EQ(layout.regions.GetAt(1)->left, 0);
  EXPECT_EQ(layout.regions.GetAt(1)->height, 305);
  // Region names are matched with their case, so "img" does not find "Img".
  EXPECT_EQ(FindRegion(layout, u"img"), nullptr);
}

TEST(SlideModel, TextFilesAndExtensions) {
  velmar::test::TempDir dir("texts");
  const struct {
    const char* name;
    // The bytes need an explicit length because they contain zeros, at which a plain literal would
    // end. They are read low byte first: 41 00 is "A". In odd.txt the lone last byte 42 becomes
    // "B" as if a zero followed, and in zero.txt the character 0 ends the text, so the "C" is
    // dropped.
    std::string bytes;
    // An empty file is a successful read with no text. nullopt is kept for a file that cannot be
    // read, such as a missing one or an empty path.
    std::optional<std::u16string> want;
  } files[] = {
      {"bom.txt", std::string("\xFF\xFE\x41\x00", 4), u"A"},
      {"plain.txt", std::string("\x41\x00\x42\x00", 4), u"AB"},
      {"empty.txt", "", u""},
      {"odd.txt", std::string("\x41\x00\x42", 3), u"AB"},
      {"zero.txt", std::string("\x41\x00\x00\x00\x43\x00", 6), u"A"},
  };
  for (const auto& f : files) {
    dir.Write(f.name, f.bytes);
    EXPECT_EQ(ReadUnicodeTextFile(velmar::Utf8ToUtf16(dir.File(f.name))), f.want) << f.name;
  }
  EXPECT_EQ(ReadUnicodeTextFile(velmar::Utf8ToUtf16(dir.File("missing.txt"))), std::nullopt);
  EXPECT_EQ(ReadUnicodeTextFile(u""), std::nullopt);
  // A path longer than 260 characters opens its own file, not one whose
  // name is its first 260 characters.
  const std::string deep = dir.File(std::string(150, 'd') + "/" + std::string(150, 'e'));
  velmar::test::WriteFile(deep + ".txt", std::string("\x4C\x00", 2));
  // This decoy carries the cut-off name and holds "S". Code that shortened the path would
  // therefore read "S" and fail the comparison, rather than just find no file.
  velmar::test::WriteFile(deep.substr(0, 260), std::string("\x53\x00", 2));
  // Guards the test itself: with a shorter path the check below would pass without proving
  // anything about long ones.
  ASSERT_GT(deep.size() + 4, 260u);
  EXPECT_EQ(ReadUnicodeTextFile(velmar::Utf8ToUtf16(deep + ".txt")), u"L");

  TSlide slide;
  EXPECT_EQ(ReadSlideText(&slide), std::nullopt);
  EXPECT_EQ(ReadSlideText(nullptr), std::nullopt);
  // The item's name is the path of its text file; the text is read from disk, not kept in the
  // item.
  slide.text = std::make_unique<TVisualMediaItem>(velmar::Utf8ToUtf16(dir.File("plain.txt")), 0);
  EXPECT_EQ(ReadSlideText(&slide), u"AB");

  const struct {
    std::u16string path, ext;
  } extensions[] = {{u"/w/Image/README", u"/w/Image/README"}, {u"a.tar.GZ", u"GZ"}, {u"pic.", u""}, {u"x.JPG", u"JPG"}};
  // The part after the last dot is returned with its case kept, so "a.tar.GZ" gives "GZ" and a
  // caller has to compare without regard to case. Without a dot the whole path comes back, not an
  // empty string; empty means that the dot was the last character.
  for (const auto& e : extensions) EXPECT_EQ(GetFileExtension(e.path), e.ext) << velmar::Utf16ToUtf8(e.path);
}

TEST(SlideModel, TheComposersRegistryHasNoListSoRemovingFindsNothing) {
  TMediaRegistry& registry = GetMediaRegistry();
  EXPECT_EQ(&registry, &GetMediaRegistry());
  // Here the name is empty and the list is missing too, so this also fixes the order of the
  // checks: the name comes first. RemoveByName does not pass these codes on and answers
  // kSlideOutOfRange for both.
  EXPECT_EQ(registry.IndexOf(u""), kRegistryEmptyName);
  EXPECT_EQ(registry.IndexOf(u"/w/Image/a.jpg"), kRegistryNoList);
  EXPECT_EQ(registry.RemoveByName(u"/w/Image/a.jpg"), kSlideOutOfRange);
  EXPECT_EQ(registry.RemoveByName(u""), kSlideOutOfRange);

  // A registry of its own gets the list, because GetMediaRegistry hands out one shared object that
  // has to stay without one for the checks above.
  TMediaRegistry own;
  own.list = std::make_unique<std::vector<TMediaRegistry::Entry>>();
  own.list->push_back({std::make_unique<TMediaRegistry::TSharedEntry>(), u"a"});
  EXPECT_EQ(own.IndexOf(u"b"), kRegistryNoMatch);
  // 1 equals the size of the list and is thus the first index past its end; the entry must survive
  // for the removal by name that follows.
  EXPECT_EQ(own.RemoveAt(1), kSlideOutOfRange);
  EXPECT_EQ(own.RemoveByName(u"a"), 0);
  EXPECT_TRUE(own.list->empty());
}

}  // namespace

// The composer's model: one slide carries its record and its time.
TEST(ComposerSlideModel, SlidesRecordsAndTimesMoveTogether) {
  composer::SlideModel model;
  // The model starts without slides, so kMaxSlides appends all succeed and the next one is the
  // first to be refused.
  for (int i = 0; i < composer::kMaxSlides; ++i) ASSERT_EQ(model.Append(), 0) << i;
  EXPECT_EQ(model.Append(), composer::kTooManySlides);
  EXPECT_EQ(model.Count(), 20);
  // Held to 0..60, into the record, the seconds and the slide.
  const struct {
    int asked, kept;
  } seconds[] = {{7, 7}, {61, 60}, {-5, 0}};
  for (const auto& s : seconds) {
    // The return value is what was kept, not an error code: asking for 61 returns 60 and stores
    // 60000 ms in both the record and the slide.
    EXPECT_EQ(model.SetSeconds(1, s.asked), s.kept) << s.asked;
    EXPECT_EQ(model.Seconds(1), s.kept);
    EXPECT_EQ(model.Record(1)->duration, s.kept * 1000);
    EXPECT_EQ(model.Slide(1)->duration, s.kept * 1000);
  }
  // A stored page's time stays exact; only the shown seconds are whole.
  model.SetLoadedTime(2, 2500);
  // 2500 ms shows as 2 seconds, cut off and not rounded up.
  EXPECT_EQ(model.Seconds(2), 2);
  EXPECT_EQ(model.Slide(2)->duration, 2500);
  EXPECT_EQ(model.Record(2)->duration, 2500);
  model.SetSeconds(3, 9);
  // Deleting slide 2 moves the later times down and the last back to 1 s.
  ASSERT_TRUE(model.Remove(2));
  // With 19 slides left the last index is 18, so the index that was valid before the first removal
  // is now refused.
  EXPECT_FALSE(model.Remove(19));
  EXPECT_EQ(model.Count(), 19);
  EXPECT_EQ(model.Seconds(2), 9);
  EXPECT_EQ(model.Record(2)->duration, 9000);
  // The times cover all twenty positions, not only the slides present, so position 19 still
  // answers with the default second while Record(19) has nothing to give.
  EXPECT_EQ(model.Seconds(19), 1);
  EXPECT_EQ(model.TimesMs()[2], 9000);
  EXPECT_EQ(model.Record(19), std::nullopt);
  EXPECT_EQ(model.Slide(-1), nullptr);
  // Media: a path is used while a slide holds it.
  ASSERT_EQ(model.SetMedia(0, MEDIA_IMAGE, u"/w/a.png"), 0);
  EXPECT_TRUE(model.IsMediaUsed(u"/w/a.png"));
  EXPECT_EQ(model.Record(0)->picture, u"/w/a.png");
  // The path goes out of use because its slide is removed; no separate call clears the picture
  // first.
  ASSERT_TRUE(model.Remove(0));
  EXPECT_FALSE(model.IsMediaUsed(u"/w/a.png"));
}
