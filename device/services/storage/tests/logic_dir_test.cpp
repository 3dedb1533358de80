// Logic directories against the simulated phone: the tree (positions that
// are skipped but count), nested walks, the files of a directory's folders,
// and a phone whose tree never ends.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/tests/storage_test_support.h"

using storage_test::LinkedPhone;
using storage_test::PhoneRecord;
using storage_test::Stamp;

namespace {

std::u16string WideName(const _MEC_FILE_SIZE_SIZE& r) {
  std::u16string out;
  for (size_t i = 0; i + 1 < sizeof r.szName; i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(r.szName[i]) | (static_cast<uint8_t>(r.szName[i + 1]) << 8));
    if (!unit) break;
    out.push_back(unit);
  }
  return out;
}

// The folder list of a record: zero-terminated folders, ended by an empty one.
std::vector<std::string> Folders(const _MEC_FILE_SIZE_SIZE& r) {
  std::vector<std::string> out;
  for (const char* p = r.szFolder; *p && p < r.szFolder + sizeof r.szFolder; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

std::vector<std::string> LogicFiles(CBI_File_Base& files, uint16_t id, _MEC_ERROR& end) {
  std::vector<std::string> out;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  end = files.GetFirstLogicFile(id, &r);
  while (end == MEC_ERROR_SUCCESS) {
    out.push_back(std::string(r.szFolder) + r.szName);
    r = PhoneRecord();
    end = files.GetNextLogicFile(&r);
  }
  return out;
}

// Answers 0x1365 with `answer`(parent path, position): the entry's path, or
// "" to end the level. Records the parent paths asked for.
void AnswerTree(LinkedPhone& phone, std::function<std::string(const std::string&, uint16_t)> answer,
                std::vector<std::string>* asked = nullptr) {
  auto lock = std::make_shared<std::mutex>();
  phone.sim.SetHandler(BK_CMD_LOGIC_DIR, [=](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
    std::string parent(reinterpret_cast<const char*>(f.payload.data() + 6));
    uint16_t position = static_cast<uint16_t>(f.payload[134] | (f.payload[135] << 8));
    std::vector<uint8_t> r(662, 0);
    std::string path = answer(parent, position);
    if (path.empty()) r[4] = 2;
    std::copy(path.begin(), path.end(), r.begin() + 12);
    r[144] = 'D';
    std::lock_guard<std::mutex> g(*lock);
    if (asked) asked->push_back(parent);
    return phonesim::Reply{1, r};
  });
}

}  // namespace

TEST(LogicDirs, TreeSkipsStatus42AndHiddenNamesButTheirPositionsCount) {
  LinkedPhone phone(phonesim::Fixture("logic_dirs.phone"));
  CBI_File_Diag_Base diag;
  CBI_File_Base& files = diag;
  ASSERT_EQ(files.LoadLogicDirTree(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  // Top level: positions 1 (42), 2 Photos, 3 ".", 4 "..", 5 Audio, 6 the end;
  // Photos: 1 Camera, 2 the end; Camera and Audio: 1 the end.
  EXPECT_EQ(phone.Received(BK_CMD_LOGIC_DIR), 10u);

  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  ASSERT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(WideName(r), u"Photos");
  EXPECT_EQ(r.uType, MEC_FILE_KIND_LOGIC_DIR);
  EXPECT_EQ(r.uDirID, 1);
  EXPECT_EQ(r.uParentDirID, 0);
  EXPECT_EQ(r.uIcon, 2u);
  EXPECT_EQ(r.uDirValueA, 11);
  EXPECT_EQ(r.uDirValueC, 13);
  EXPECT_STREQ(r.szDirTextD, "carried text");
  EXPECT_EQ(r.uDirValueE, 15);
  EXPECT_EQ(r.uFileSize, 0u);
  EXPECT_EQ(Folders(r), (std::vector<std::string>{"/photo/album/", "/photo/wallpaper/"}));
  {
    velmar::test::ScopedTimeZone tz("Asia/Shanghai");
    _MEC_FILE_SIZE_SIZE again = PhoneRecord();
    ASSERT_EQ(files.GetFirstLogicDir(1, &again), MEC_ERROR_SUCCESS);
    EXPECT_EQ(Stamp(again.stModifyTime), "1980-01-06 00:00:00");
    EXPECT_EQ(files.GetNextLogicDir(&again), MEC_ERROR_NO_MORE_RECORDS);
  }
  // The caller's size and location stay, so one record serves the walk.
  EXPECT_EQ(r.uSize, 868u);
  EXPECT_EQ(r.eLocation, MEC_LOCATION_PHONE);
  ASSERT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(WideName(r), u"Audio");
  EXPECT_EQ(r.uDirID, 3) << "ids follow the depth-first order: Camera is 2";
  EXPECT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_NO_LISTING);
}

TEST(LogicDirs, NestedWalksFinishInReverseOrder) {
  LinkedPhone phone(phonesim::Fixture("logic_dirs.phone"));
  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  EXPECT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_NO_LISTING) << "no walk yet";
  EXPECT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_NO_MORE_RECORDS) << "no tree loaded";
  files.LoadLogicDirTree(MEC_LOCATION_PHONE);
  EXPECT_EQ(files.GetFirstLogicDir(9, &r), MEC_ERROR_NO_LOGIC_DIRECTORY);

  ASSERT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_SUCCESS);  // Photos
  _MEC_FILE_SIZE_SIZE child = PhoneRecord();
  ASSERT_EQ(files.GetFirstLogicDir(r.uDirID, &child), MEC_ERROR_SUCCESS);
  EXPECT_EQ(WideName(child), u"Camera");
  EXPECT_EQ(child.uParentDirID, 1);
  _MEC_FILE_SIZE_SIZE leaf = PhoneRecord();
  EXPECT_EQ(files.GetFirstLogicDir(child.uDirID, &leaf), MEC_ERROR_NO_MORE_RECORDS) << "a leaf pushes no walk";
  EXPECT_EQ(files.GetNextLogicDir(&child), MEC_ERROR_NO_MORE_RECORDS) << "the inner walk ends";
  ASSERT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_SUCCESS) << "the outer walk goes on";
  EXPECT_EQ(WideName(r), u"Audio");

  // Loading again ends the walks of the old tree.
  files.LoadLogicDirTree(MEC_LOCATION_PHONE);
  EXPECT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_NO_LISTING);
}

TEST(LogicDirs, FilesOfEachFolderInTurnWithoutFoldersOrProtectedContent) {
  LinkedPhone phone(phonesim::Fixture("logic_dirs.phone"));
  CBI_File_Diag_Base diag;
  CBI_File_Base& files = diag;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  EXPECT_EQ(files.GetNextLogicFile(&r), MEC_ERROR_NO_LISTING);
  EXPECT_EQ(files.GetFirstLogicFile(1, &r), MEC_ERROR_NO_LOGIC_DIRECTORY) << "no tree loaded";
  files.LoadLogicDirTree(MEC_LOCATION_PHONE);

  _MEC_ERROR end;
  // B.DRM, song.dcf and the folder sub/ never show.
  EXPECT_EQ(LogicFiles(files, 1, end), (std::vector<std::string>{"/photo/album/a.jpg", "/photo/wallpaper/w.png"}));
  EXPECT_EQ(end, MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(LogicFiles(files, 3, end), (std::vector<std::string>{"/audio/ring/r.mp3"}));
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 0u);
  EXPECT_EQ(files.GetFirstLogicFile(0, &r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(files.GetFirstLogicFile(99, &r), MEC_ERROR_NO_LOGIC_DIRECTORY);
  EXPECT_EQ(files.GetNextLogicFile(&r), MEC_ERROR_NO_LISTING);

  // A listing left part-way gives its directory back when the next starts;
  // a folder the phone cannot open ends the listing with its error.
  ASSERT_EQ(files.GetFirstLogicFile(1, &r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 1u);
  std::filesystem::remove_all(phone.Memory("audio"));
  EXPECT_EQ(files.GetFirstLogicFile(3, &r), MecFileSystemError(2));
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 0u);
}

// A phone whose children name an ancestor's folder, or ever deeper folders,
// would have the load recurse without end: the load skips what it has seen
// on the way down and stops at a depth of 16.
TEST(LogicDirs, TreeThatNeverEndsStopsAtTheBound) {
  {
    LinkedPhone phone;
    // brew/fm/a has child brew/fm/b, whose child is brew/fm/a again (and
    // brew/fm/b again below brew/fm/b).
    AnswerTree(phone, [](const std::string& parent, uint16_t position) -> std::string {
      if (position > 2) return "";
      if (parent == "brew/fm") return position == 1 ? "brew/fm/a" : "";
      return position == 1 ? (parent == "brew/fm/a" ? "brew/fm/b" : "brew/fm/a") : parent;
    });
    CBI_File_Diag_Base files;
    EXPECT_EQ(files.LoadLogicDirTree(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    _MEC_FILE_SIZE_SIZE r = PhoneRecord();
    ASSERT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_SUCCESS);
    ASSERT_EQ(files.GetFirstLogicDir(r.uDirID, &r), MEC_ERROR_SUCCESS);
    EXPECT_EQ(files.GetFirstLogicDir(r.uDirID, &r), MEC_ERROR_NO_MORE_RECORDS) << "a loops back: not kept";
  }
  {
    LinkedPhone phone;
    std::vector<std::string> asked;
    AnswerTree(phone, [](const std::string& parent, uint16_t position) { return position == 1 ? parent + "/x" : ""; },
               &asked);
    CBI_File_Diag_Base files;
    EXPECT_EQ(files.LoadLogicDirTree(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    uint16_t id = 0;
    int depth = 0;
    _MEC_FILE_SIZE_SIZE r = PhoneRecord();
    while (files.GetFirstLogicDir(id, &r) == MEC_ERROR_SUCCESS) {
      id = r.uDirID;
      ++depth;
    }
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(asked.front(), "brew/fm");
    EXPECT_EQ(asked.size(), 2u * 16);  // two positions asked per level
  }
}

// A skip storm: a phone that answers "nothing usable here" at every position
// past its entries. Each answer counts: the load stops after 100,000 of them
// with 7 and no half tree, where every directory could otherwise cost 65,535
// commands.
TEST(LogicDirs, SkipStormEndsTheLoadWithNoTree) {
  LinkedPhone phone(phonesim::Fixture("logic_dirs.phone"));
  ASSERT_TRUE(phone.sim.PlayEndlessList(BK_CMD_LOGIC_DIR, 300000));
  CBI_File_Diag_Base files;
  EXPECT_EQ(files.LoadLogicDirTree(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(phone.Received(BK_CMD_LOGIC_DIR), 100000u);
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  EXPECT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_NO_MORE_RECORDS);

  // The storm over, the next load reads the tree.
  phone.sim.PlayEndlessList(BK_CMD_LOGIC_DIR, 0);
  EXPECT_EQ(files.LoadLogicDirTree(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(WideName(r), u"Photos");
}
