// The file manager's rules without a window: row texts, which phone names
// may become PC names, the PC folder listing and the PC tree's paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/utf.h"
#include "plugins/files/FilesModel.h"
#include "tools/testsupport/TestSupport.h"

using namespace files;

namespace {
std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }
}  // namespace

TEST(FilesModel, SizeAndTypeTexts) {
  // Sizes round up to whole KB: 1025 bytes give 2. The largest value, 4294967295, must give
  // 4194304; adding 1023 to it in 32 bits would wrap and give 0.
  const struct {
    uint32_t bytes;
    const char* text;
  } phone[] = {{0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {0xFFFFFFFFu, "4194304 KB"}};
  for (const auto& c : phone) EXPECT_EQ(U8(FormatPhoneSize(c.bytes, u"KB")), c.text) << c.bytes;

  // The PC side rounds the same way but takes 64 bits: 5 << 30 is 5368709120 bytes, beyond 32
  // bits, and gives 5242880 KB.
  const struct {
    uint64_t bytes;
    const char* text;
  } pc[] = {{0, "0 KB"}, {511, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {5ull << 30, "5242880 KB"}};
  for (const auto& c : pc) EXPECT_EQ(U8(FormatPcSize(c.bytes, u"KB")), c.text) << c.bytes;

  // The type is the text after the last dot in capitals, then the given word. A name with no dot,
  // only a leading dot or nothing after its dot has no ending, which leaves the space in front of
  // the word.
  const struct {
    const char16_t* name;
    const char* type;
  } types[] = {{u"Song.Mp3", "MP3 File"}, {u"README", " File"}, {u".bashrc", " File"},
               {u"a.tar.gz", "GZ File"},  {u"trailing.", " File"}};
  for (const auto& c : types) EXPECT_EQ(U8(FormatPhoneType(c.name, u"File")), c.type) << U8(c.name);

  // Seconds are cut off, not rounded: 08:05:59 stays 08:05.
  EXPECT_EQ(U8(FormatStamp(_MEC_DATE_TIME{2026, 3, 7, 8, 5, 59, 0, 0, 0})), "2026-03-07 08:05");
  EXPECT_EQ(U8(FormatStamp(std::nullopt)), "");
}

TEST(FilesModel, PhoneNamesThatCouldLeaveTheirFolderAreRefused) {
  // Dots are refused only when they are the whole name, so "..hidden" and "a..b" pass. Both kinds
  // of slash, control bytes including 0x7f, and bytes that are not valid UTF-8 are refused
  // wherever they stand.
  const struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"photo.jpg", true},      {"Été à Paris.jpg", true}, {"..hidden", true},   {"a..b", true},
      {"", false},              {".", false},              {"..", false},        {"../x", false},
      {"a/b", false},           {"a\\b", false},           {"/etc", false},      {"bad\x01name", false},
      {"tab\tname", false},     {"del\x7f", false},        {"line\nbreak", false}, {"\xff\xfe.jpg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafePhoneName(c.name), c.safe) << c.name;
}

TEST(FilesModel, PcFolderListsFoldersFirstWithoutHiddenNames) {
  velmar::test::TempDir dir("pc");
  dir.Write("b.txt", std::string(600, 'x'));
  dir.Write("a.txt", "");
  dir.Write(".hidden", "x");
  dir.Write("Zeta/inner.txt", "x");
  dir.Write("alpha/inner.txt", "x");
  dir.Write(".git/config", "x");
  // The link's target is never made, so the listing must leave the link out instead of failing on
  // it.
  std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
  auto entries = ReadPcFolder(dir.path().string() + "/");
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const PcEntry& e : *entries) names.push_back(velmar::Utf16ToUtf8(e.name) + (e.folder ? "/" : ""));
  // Within folders and within files the order goes by character code, so "Zeta" comes before
  // "alpha".
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta/", "alpha/", "a.txt", "b.txt"}));
  EXPECT_EQ((*entries)[3].bytes, 600u);
  // Sixteen characters is the length of a stamp such as "2026-03-07 08:05".
  EXPECT_EQ((*entries)[3].time.size(), 16u);

  // A folder that cannot be read gives no value at all, which callers can tell from an empty list.
  EXPECT_FALSE(ReadPcFolder(dir.File("missing") + "/"));
}

TEST(FilesModel, PcTreePaths) {
  EXPECT_EQ(ParentFolder("/home/u/Music/Live/"), "/home/u/Music/");
  EXPECT_EQ(ParentFolder("/home/"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");

  // The chain runs from the chosen item up to its top folder, so it is joined back to front.
  EXPECT_EQ(PcPathFromChain({u"Live", u"Music", u"/home/u"}), "/home/u/Music/Live/");
  EXPECT_EQ(PcPathFromChain({u"/home/u"}), "/home/u/");
  // A top folder that is itself "/" must not double the slash.
  EXPECT_EQ(PcPathFromChain({u"etc", u"/"}), "/etc/");
  EXPECT_EQ(PcPathFromChain({u"/"}), "/");
  // The root alone, or a chain without a top folder, names no folder.
  EXPECT_EQ(PcPathFromChain({}), "");
  EXPECT_EQ(PcPathFromChain({u"Music", u"Computer"}), "");
  EXPECT_EQ(PcPathFromChain({u"", u"/"}), "");
}

TEST(FilesModel, MediaAndProgramNames) {
  // The media list is matched exactly as written.
  for (const char16_t* name : {u"a.mp3", u"a.MP3", u"a.mid", u"a.MID", u"clip.avi", u"clip.AVI", u"v.mp4"})
    EXPECT_TRUE(IsMediaName(name)) << velmar::Utf16ToUtf8(name);
  // Only the last ending counts, so "a.mp3.txt" is no media file, and "mp3" without a dot has no
  // ending.
  for (const char16_t* name : {u"a.Mp3", u"v.MP4", u"clip.Avi", u"a.mp3.txt", u"mp3", u"a.jpg"})
    EXPECT_FALSE(IsMediaName(name)) << velmar::Utf16ToUtf8(name);

  // Program endings, unlike the media list, match in any case.
  for (const char16_t* name : {u"run.sh", u"Setup.EXE", u"app.desktop", u"Tool.AppImage", u"x.BAT", u"s.py", u"a.jar"})
    EXPECT_TRUE(IsProgramName(name)) << velmar::Utf16ToUtf8(name);
  for (const char16_t* name : {u"photo.jpg", u"notes.txt", u"sh", u"song.mp3"})
    EXPECT_FALSE(IsProgramName(name)) << velmar::Utf16ToUtf8(name);
  EXPECT_TRUE(IsProgramContent("#!/bin/sh\n"));
  // The literal is split because "E" is a hex digit and would be read as part of the \x7f escape.
  EXPECT_TRUE(IsProgramContent(std::string("\x7f" "ELF\x02", 5)));
  EXPECT_FALSE(IsProgramContent("\xff\xd8\xff\xe0"));
  EXPECT_FALSE(IsProgramContent("#"));
}

TEST(FilesModel, PhoneMenuRules) {
  // Starts from one selected file among three rows with a filled clipboard, lets the case change
  // that, and writes each rule as one digit in the order listed below.
  auto menu = [](auto change) {
    PhoneMenuInput in;
    in.onRow = true;
    in.rows = 3;
    in.selected = 1;
    in.clipboardFilled = true;
    in.folderName = u"Photos";
    change(in);
    const PhoneMenu m = PhoneMenuRules(in);
    std::string s;
    for (bool b : {m.preview, m.previewOpens, m.cut, m.copy, m.paste, m.del, m.selectAll, m.unselect, m.up})
      s += b ? '1' : '0';
    return s;
  };
  // preview, opens, cut, copy, paste, del, select all, unselect, up
  EXPECT_EQ(menu([](PhoneMenuInput&) {}), "101111111");
  // A folder can be opened, but cut, copy and delete go off.
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.lastIsFolder = in.folderSelected = true; }), "110010111");
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.mediaSelected = true; }), "100010111");  // clip.AVI
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.selected = 2; }), "001111111");
  // In this folder and in Ringtones only preview, paste and up stay on; the lower-case name below
  // shows that the match is exact.
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.folderName = u"Wallpapers"; }), "100010001");
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.folderName = u"Ringtones"; }), "100010001");
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.folderName = u"wallpapers"; }), "101111111");
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.clipboardFilled = false; }), "101101111");
  // A PC folder on the clipboard turns paste off, just as an empty clipboard does.
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.clipboardHasPcFolder = true; }), "101101111");
  // Off a row, whatever acts on the selection goes off, although selected is still 1.
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.onRow = false; }), "000010111");
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.onRow = false, in.rows = 0; }), "000010001");
  // The root: nothing to paste into, nowhere up.
  EXPECT_EQ(menu([](PhoneMenuInput& in) { in.onRow = false, in.atRoot = true; }), "000000110");
}

TEST(FilesModel, PcMenuRules) {
  auto menu = [](auto change) {
    PcMenuInput in;
    in.onRow = true;
    in.rows = 2;
    in.selected = 1;
    in.clipboardFilled = true;
    change(in);
    const PcMenu m = PcMenuRules(in);
    std::string s;
    for (bool b : {m.del, m.rename, m.copy, m.paste, m.cut, m.selectAll, m.unselect, m.preview, m.previewOpens, m.up})
      s += b ? '1' : '0';
    return s;
  };
  // delete, rename, copy, paste, cut, select all, unselect, preview, opens, up
  EXPECT_EQ(menu([](PcMenuInput&) {}), "1111111101");
  EXPECT_EQ(menu([](PcMenuInput& in) { in.singleIsFolder = true; }), "1111111111");
  // Two selected rows lose only the preview; rename stays on, unlike what one might expect.
  EXPECT_EQ(menu([](PcMenuInput& in) { in.selected = 2; }), "1111111001");
  EXPECT_EQ(menu([](PcMenuInput& in) { in.clipboardFilled = false; }), "1110111101");
  EXPECT_EQ(menu([](PcMenuInput& in) { in.onRow = false; }), "0001011001");
  EXPECT_EQ(menu([](PcMenuInput& in) { in.onRow = false, in.rows = 0, in.clipboardFilled = false; }), "0000000001");
  // The clipboard is still filled here, yet at the root paste is off along with up.
  EXPECT_EQ(menu([](PcMenuInput& in) { in.onRow = false, in.rows = 0, in.atRoot = true; }), "0000000000");
}
