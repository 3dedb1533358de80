// The path helpers, the path length check, the preset folders and the
// phone's clock: no phone needed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/tests/storage_test_support.h"

using storage_test::Stamp;
using velmar::test::ScopedTimeZone;

// FormatMEFilePath copies the source and appends a "/" unless it already ends in one. The result
// is 1 on success and 0 for a null source, an empty one, or one whose formatted text and
// terminator don't fit the buffer.
TEST(FilePathText, FormatAddsOneSlashOnlyWhenMissing) {
  CBI_File_Base files;
  struct Case {
    const char* source;
    int result;
    const char* formatted;
  };
  for (const Case& c : {Case{"/photo", 1, "/photo/"}, Case{"/photo/", 1, "/photo/"}, Case{"/", 1, "/"},
                        Case{"fm", 1, "fm/"}, Case{"", 0, ""}}) {
    // Zeroed for each case, so the empty source, whose result is 0, still leaves terminated text
    // to compare.
    char out[MEC_FILE_FOLDER_SIZE] = {};
    EXPECT_EQ(files.FormatMEFilePath(c.source, out), c.result) << c.source;
    EXPECT_STREQ(out, c.formatted) << c.source;
  }
  char out[8] = {};
  EXPECT_EQ(files.FormatMEFilePath(nullptr, out), 0);
  EXPECT_EQ(files.FormatMEFilePath("/abcdef", out, sizeof out), 0) << "\"/abcdef/\" and its terminator need 9 bytes";
  // The exact fit: seven characters and the terminator fill all 8 bytes.
  EXPECT_EQ(files.FormatMEFilePath("/abcde", out, sizeof out), 1);
  EXPECT_STREQ(out, "/abcde/");
}

TEST(FilePathText, SplitAndCombineFolderLists) {
  CBI_File_Base files;
  // Starts filled, to show that SplitString replaces the vector's contents instead of appending to
  // them.
  std::vector<std::string> pieces{"stale"};
  // Zero-terminated folders ended by an empty one; what follows is not read.
  const char list[] = "/photo/album\0/photo/wallpaper/\0\0/ignored\0";
  ASSERT_TRUE(files.SplitString(pieces, list, '\0', sizeof list));
  EXPECT_EQ(pieces, (std::vector<std::string>{"/photo/album", "/photo/wallpaper/"}));
  // A last piece without a separator after it is dropped.
  files.SplitString(pieces, "a;b;c", ';', 5);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
  // The length bounds the text: 3 covers only "a;b", so "b" has no separator within reach and is
  // dropped.
  files.SplitString(pieces, "a;b;c", ';', 3);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a"}));
  files.SplitString(pieces, nullptr, ';', 3);
  EXPECT_TRUE(pieces.empty());

  char out[MEC_FILE_FOLDER_SIZE] = {};
  // The first folder gains its missing slash and the second keeps its own: 13 + 1 and 17 + 1 bytes
  // make the 32 compared below. The comparison needs an explicit length because a plain string
  // comparison would stop at the first zero.
  ASSERT_TRUE(files.CombString({"/photo/album", "/photo/wallpaper/"}, out));
  EXPECT_EQ(std::string(out, 32), std::string("/photo/album/\0/photo/wallpaper/\0", 32));
  EXPECT_EQ(out[32], 0) << "the list ends with an empty text";
  char small[16] = {};
  // "/a/" takes 4 bytes and "/photo/album/" another 14, more than the 16 available. The call
  // fails, but the piece that fitted stays readable.
  EXPECT_FALSE(files.CombString({"/a", "/photo/album"}, small, sizeof small));
  EXPECT_STREQ(small, "/a/");
}

TEST(FilePathText, ExtensionOfTheFileName) {
  CBI_File_Base files;
  std::string ext = "stale";
  struct Case {
    const char* path;
    const char* ext;
  };
  // The extension runs from the last dot of the file name, with its case kept. A dot in a folder
  // name doesn't count, and "\\" separates folders as "/" does. Having no extension is still a
  // success with an empty text; only a null path fails.
  for (const Case& c : {Case{"/audio/song.MP3", ".MP3"}, Case{"/a.b/noext", ""}, Case{"pic.tar.gz", ".gz"},
                        Case{"C:\\x\\file.dcf", ".dcf"}, Case{"", ""}}) {
    EXPECT_TRUE(files.ExtractFileExt(c.path, ext));
    EXPECT_EQ(ext, c.ext) << c.path;
  }
  EXPECT_FALSE(files.ExtractFileExt(nullptr, ext));
}

TEST(FilePathText, PathLengthCountsCharacters) {
  CBI_File_Diag_Base files;
  std::string eAcute;
  for (int i = 0; i < 127; ++i) eAcute += "é";
  struct Case {
    std::string path;
    int excess;
  };
  // The limit is 127 characters, not bytes: 127 "é" take 254 bytes in UTF-8 and have no excess,
  // while 300 "a" exceed it by 300 - 127 = 173.
  for (const Case& c : {Case{std::string(127, 'a'), 0}, Case{std::string(128, 'a'), 1}, Case{std::string(300, 'a'), 173},
                        Case{eAcute, 0}, Case{eAcute + "é", 1}, Case{"", 0}}) {
    // Preset to -1, so a call that never writes the excess can't pass for a result of 0.
    int excess = -1;
    EXPECT_EQ(files.CheckMEFilePathLength(c.path.c_str(), excess), MEC_ERROR_SUCCESS);
    EXPECT_EQ(excess, c.excess) << c.path.size() << " bytes";
  }
}

TEST(FilePathText, PresetFolders) {
  struct Case {
    const char* base;
    const char* path;
    bool preset;
  };
  // A match needs the base followed by exactly one preset folder, ignoring case. A trailing slash,
  // a repeated folder or a different base prevents it.
  for (const Case& c : {Case{"fm", "FM/Photo/Album", true}, Case{"fm", "fm/audio/ring", true},
                        Case{"fm", "fm/video/record", true}, Case{"fm", "fm/photo/wallpaper", true},
                        Case{"fm", "fm/audio/record", true}, Case{"fm", "fm/photo/album/photo/album", false},
                        Case{"fm", "fm/photo/album/", false}, Case{"fm", "fm/photo", false},
                        Case{"brew/fm", "fm/photo/album", false}, Case{"", "/photo/album", true}}) {
    EXPECT_EQ(CBI_File_Diag_Base::IsMEPresetFolder(c.base, c.path), c.preset) << c.base << " " << c.path;
  }
  // A null base is no match, unlike the empty base above.
  EXPECT_FALSE(CBI_File_Diag_Base::IsMEPresetFolder(nullptr, "/photo/album"));
}

// Phone time counts seconds from 1980-01-06 00:00:00 local time.
TEST(FilePhoneTime, SecondsFromTheEpochInLocalTime) {
  struct Case {
    const char* zone;
    uint32_t seconds;
    const char* stamp;
  };
  // 315964800 seconds are 3657 days, which lead to 1990-01-10 in both zones because the zone's
  // offset must not shift the clock. The largest value shows that seconds are unsigned: read as
  // signed, it would fall before 1980.
  for (const Case& c : {Case{"UTC", 0, "1980-01-06 00:00:00"}, Case{"Asia/Shanghai", 0, "1980-01-06 00:00:00"},
                        Case{"America/New_York", 0, "1980-01-06 00:00:00"}, Case{"UTC", 86399, "1980-01-06 23:59:59"},
                        Case{"UTC", 315964800, "1990-01-10 00:00:00"},
                        Case{"Asia/Shanghai", 315964800, "1990-01-10 00:00:00"},
                        Case{"UTC", 0xFFFFFFFFu, "2116-02-12 06:28:15"}}) {
    ScopedTimeZone tz(c.zone);
    _MEC_DATE_TIME t{};
    // Nonzero on purpose: the conversion must clear the milliseconds but leave the UTC offset
    // alone.
    t.uMillisecond = 999;
    t.nMinutesFromUTC = 480;
    CBI_File_Diag_Base::DiagTimeToMecTime(c.seconds, t);
    EXPECT_EQ(Stamp(t), c.stamp) << c.zone << " " << c.seconds;
    EXPECT_EQ(t.uMillisecond, 0);
    EXPECT_EQ(t.nMinutesFromUTC, 480) << "fields other than the date and clock stay";
  }
}
