// The file service against the simulated phone over a real socket: plain
// listings of real folders, file and file-system information, deleting, the
// error numbers of the phone, and what is refused before anything is sent.
#include <gtest/gtest.h>
#include <sys/statfs.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/tests/storage_test_support.h"

using storage_test::LinkedPhone;
using storage_test::PhoneRecord;
using storage_test::Stamp;
using velmar::test::ScopedTimeZone;

namespace {

struct Listed {
  std::string name;
  uint32_t kind;
  uint32_t size;
  std::string folder;
  std::string modified;
  bool operator<(const Listed& o) const { return name < o.name; }
  bool operator==(const Listed& o) const {
    return name == o.name && kind == o.kind && size == o.size && folder == o.folder && modified == o.modified;
  }
};
std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << "{" << l.name << ", kind " << l.kind << ", " << l.size << " bytes, in " << l.folder << ", " << l.modified
            << "}";
}

// Lists a folder through the public operations, as the file window does.
_MEC_ERROR ListFolder(CBI_File_Base& files, const char* folder, std::vector<Listed>& out) {
  out.clear();
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  _MEC_ERROR result = files.GetFirstFile(folder, &r);
  while (result == MEC_ERROR_SUCCESS) {
    out.push_back({r.szName, r.uType, r.uFileSize, r.szFolder, Stamp(r.stModifyTime)});
    r = PhoneRecord();
    result = files.GetNextFile(&r);
  }
  return result;
}

std::vector<uint8_t> Reply32(size_t size, std::initializer_list<std::pair<size_t, uint32_t>> fields) {
  std::vector<uint8_t> p(size, 0);
  for (auto [off, v] : fields)
    for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
  return p;
}

}  // namespace

TEST(FileListing, NonAsciiFolderListsAsOnDisk) {
  ScopedTimeZone tz("Asia/Shanghai");
  LinkedPhone phone;
  const time_t kMay2012 = 1336307640;  // 2012-05-06 20:34:00 in Shanghai
  phone.Put("Música/canción ñ.mp3", std::string(1500, 'x'), kMay2012);
  phone.Put("Música/日本語の歌.ogg", "ogg", kMay2012 + 61);
  phone.Put("Música/plain.txt", "", kMay2012);
  phone.Folder("Música/Álbum");
  phone.SetModified("Música/Álbum", kMay2012);

  CBI_File_Diag_Base diag;
  CBI_File_Base& files = diag;
  std::vector<Listed> listed;
  // The folder field gains one "/" only when the folder has none.
  for (const char* folder : {"/Música", "/Música/"}) {
    ASSERT_EQ(ListFolder(files, folder, listed), MEC_ERROR_NO_MORE_RECORDS) << folder;
    std::sort(listed.begin(), listed.end());
    std::vector<Listed> expected = {
        {"canción ñ.mp3", 0, 1500, "/Música/", "2012-05-06 20:34:00"},
        {"plain.txt", 0, 0, "/Música/", "2012-05-06 20:34:00"},
        {"Álbum", 1, 0, "/Música/", "2012-05-06 20:34:00"},
        {"日本語の歌.ogg", 0, 3, "/Música/", "2012-05-06 20:35:01"},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << folder;
  }
  // Every listing gave its directory back to the phone.
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 0u);
  EXPECT_EQ(phone.Received(BK_CMD_DIR_OPEN), phone.Received(BK_CMD_DIR_CLOSE));

  // The directory path went out as the phone's type-8 text, names came back wide.
  auto open = phone.sim.LastCommand(BK_CMD_DIR_OPEN);
  ASSERT_TRUE(open);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(open->payload.data() + 4)), "/Música/");
}

TEST(FileListing, EmptyFolderEndsAtOnceAndIsClosed) {
  LinkedPhone phone;
  phone.Folder("empty");
  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  std::memcpy(r.szName, "kept", 5);
  EXPECT_EQ(files.GetFirstFile("/empty", &r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_STREQ(r.szName, "kept");
  EXPECT_EQ(phone.Received(BK_CMD_DIR_CLOSE), 1u);
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 0u);
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_NO_LISTING);
}

TEST(FileListing, NextWithoutARunningListingGives779) {
  LinkedPhone phone;
  phone.Put("d/a", "1");
  phone.Put("d/b", "2");
  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_NO_LISTING) << "before any first";
  EXPECT_EQ(phone.FileCommands(), 0u);

  // A folder that does not exist: the phone's ENOENT.
  EXPECT_EQ(files.GetFirstFile("/nowhere", &r), MecFileSystemError(2));
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_NO_LISTING);

  // A read that fails ends the listing and closes its directory.
  ASSERT_EQ(files.GetFirstFile("/d", &r), MEC_ERROR_SUCCESS);
  phone.sim.RefuseNext(BK_CMD_DIR_READ, 1);
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_NO_LISTING);
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 0u);

  // A listing left unfinished is closed when the next one starts.
  ASSERT_EQ(files.GetFirstFile("/d", &r), MEC_ERROR_SUCCESS);
  ASSERT_EQ(files.GetFirstFile("/d", &r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 1u);
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(phone.sim.Files().OpenDirectories(), 0u);
}

// A name longer than the record's field is cut at a character boundary and
// marked, since the cut name may be another file's whole name; one that
// fits is whole and unmarked.
TEST(FileListing, LongNamesAreCutAtACharacterBoundaryAndMarked) {
  LinkedPhone phone;
  std::string name;
  for (int i = 0; i < 43; ++i) name += "日";  // 129 bytes
  phone.Put("long/" + name, "x");
  phone.Put("long/" + std::string(127, 'A'), "x");
  CBI_File_Diag_Base files;
  std::vector<std::pair<std::string, uint32_t>> listed;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  r.uFlags = 0xFFFF;  // what the caller left is no answer
  for (_MEC_ERROR e = files.GetFirstFile("/long", &r); e == MEC_ERROR_SUCCESS; e = files.GetNextFile(&r))
    listed.emplace_back(r.szName, r.uFlags);
  std::sort(listed.begin(), listed.end());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], std::make_pair(std::string(127, 'A'), 0u));
  EXPECT_EQ(listed[1].first, name.substr(0, 126)) << "42 whole characters, not 127 bytes ending inside the 43rd";
  EXPECT_EQ(listed[1].second, MEC_FILE_FLAG_NAME_CUT);
}

// The phone reads the directory path of the open command in an encoding the
// field capacities allow; it arrives as the same folder in each.
TEST(FileListing, DirectoryPathInEachEncodingThePhoneTakes) {
  struct Case {
    uint8_t mask;
    phonesim::PhoneText phoneReads;
  };
  for (const Case& c : {Case{MEC_TEXT_MULTIBYTE, phonesim::PhoneText::Utf8}, Case{MEC_TEXT_PLAIN, phonesim::PhoneText::Utf8},
                        Case{MEC_TEXT_WIDE, phonesim::PhoneText::Wide}, Case{MEC_TEXT_ONE_BYTE, phonesim::PhoneText::Latin1}}) {
    LinkedPhone phone(phonesim::Fixture("diag_t62.phone"), c.mask);
    phone.sim.Files().SetDirPathText(c.phoneReads);
    phone.Put("Müsik/a.mp3", "a");
    CBI_File_Diag_Base files;
    std::vector<Listed> listed;
    EXPECT_EQ(ListFolder(files, "/Müsik", listed), MEC_ERROR_NO_MORE_RECORDS) << int(c.mask);
    ASSERT_EQ(listed.size(), 1u) << int(c.mask);
    EXPECT_EQ(listed[0].name, "a.mp3");
  }
}

// A directory path that cannot take the phone's encoding is refused with
// the conversion's result: sent as an empty path, it would list the root.
TEST(FileListing, PathThatCannotBeConvertedIsNotSent) {
  LinkedPhone phone(phonesim::Fixture("diag_t62.phone"), MEC_TEXT_ONE_BYTE);
  phone.Put("top.txt", "root file");
  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  EXPECT_EQ(files.GetFirstFile("/日本", &r), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(files.OpenMeDir("/日本"), -MEC_ERROR_NOT_SUPPORTED);
  SetCallBackFieldSizes(nullptr, 1);
  EXPECT_EQ(files.GetFirstFile("/plain", &r), MEC_ERROR_NOT_SUPPORTED) << "no field capacities known";
  EXPECT_EQ(phone.FileCommands(), 0u);
  EXPECT_EQ(r.szName[0], 0);
}

// A path longer than the 255 bytes of the path field is refused before
// anything goes out: cut, it would name another file (delete the wrong one).
TEST(FilePaths, OverLongPathsAreRefusedBeforeAnyFrame) {
  LinkedPhone phone;
  std::string dir = "/" + std::string(200, 'd');
  std::string fits = dir + "/" + std::string(254 - dir.size(), 'f');  // 255 bytes
  std::string longer = fits + "x";                                    // 256 bytes
  ASSERT_EQ(fits.size(), 255u);
  // The last byte would have been cut off: a file of that shorter name exists.
  phone.Put(fits.substr(1), "must survive");

  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  _MEC_FILE_SYSTEM_ATTRIBUTE fs{sizeof fs, 0, 0, 0, 0, 0, 0, 0, 0, MEC_LOCATION_PHONE};
  EXPECT_EQ(files.DeleteMEFile(longer.c_str()), MEC_ERROR_FAILURE);
  EXPECT_EQ(files.OpenMEFile(longer.c_str(), 0, 0), -MEC_ERROR_FAILURE);
  EXPECT_EQ(files.GetFileInfo(longer.c_str(), &r), MEC_ERROR_FAILURE);
  EXPECT_EQ(files.GetFileSystemInfo(longer.c_str(), &fs), MEC_ERROR_FAILURE);
  EXPECT_EQ(files.GetFirstFile((longer + "/").c_str(), &r), MEC_ERROR_FAILURE);
  EXPECT_EQ(phone.FileCommands(), 0u);
  EXPECT_EQ(velmar::test::ReadFile(phone.Memory(fits.substr(1))), "must survive");

  // 255 bytes still go.
  EXPECT_EQ(files.GetFileInfo(fits.c_str(), &r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.uFileSize, 12u);
}

TEST(FileInfo, SizeTimesAndFileSystemFigures) {
  ScopedTimeZone tz("UTC");
  LinkedPhone phone;
  phone.Put("photo/album/pic.jpg", std::string(70000, 'p'), 1336307640);
  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  std::memcpy(r.szName, "caller's", 9);
  r.uType = 7;
  ASSERT_EQ(files.GetFileInfo("/photo/album/pic.jpg", &r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.uFileSize, 70000u);
  EXPECT_EQ(Stamp(r.stModifyTime), "2012-05-06 12:34:00");
  EXPECT_EQ(r.stModifyTime.uMillisecond, 0);
  EXPECT_STREQ(r.szName, "caller's") << "name and kind stay as the caller set them";
  EXPECT_EQ(r.uType, 7u);
  EXPECT_EQ(files.GetFileInfo("/photo/album/none.jpg", &r), MecFileSystemError(2));

  _MEC_FILE_SYSTEM_ATTRIBUTE fs{};
  fs.uSize = sizeof fs;
  fs.eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(files.GetFileSystemInfo("/photo", &fs), MEC_ERROR_SUCCESS);
  struct statfs disk {};
  ASSERT_EQ(statfs(phone.Memory().c_str(), &disk), 0);
  EXPECT_EQ(fs.uBlockSize, static_cast<uint32_t>(disk.f_bsize));
  EXPECT_EQ(fs.uNameMax, static_cast<uint32_t>(disk.f_namelen));
  EXPECT_GT(fs.uTotalBlocks, 0u);
  EXPECT_EQ(fs.eLocation, MEC_LOCATION_PHONE);
}

TEST(FileDelete, OpensClosesThenDeletes) {
  LinkedPhone phone;
  phone.Put("audio/ring/old.mp3", "ring");
  CBI_File_Diag_Base files;
  EXPECT_EQ(files.DeleteMEFile("/audio/ring/old.mp3"), MEC_ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(phone.Memory("audio/ring/old.mp3")));
  EXPECT_EQ(phone.Received(BK_CMD_FILE_OPEN), 1u);
  EXPECT_EQ(phone.Received(BK_CMD_FILE_CLOSE), 1u);
  EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);

  // Gone already: the open fails, the delete is still asked and fails.
  EXPECT_EQ(files.DeleteMEFile("/audio/ring/old.mp3"), MecFileSystemError(2));
  EXPECT_EQ(phone.Received(BK_CMD_FILE_DELETE), 2u);
  EXPECT_EQ(phone.Received(BK_CMD_FILE_CLOSE), 1u);
}

// The phone's answers as results: error numbers n as 0x3000 + n (negated
// from the open operations), 0x40000005 on opening a file as 772, a refusal
// or a short reply as 7.
TEST(FileErrors, PhoneAnswersBecomeResults) {
  LinkedPhone phone;
  phone.Put("a.txt", "a");
  CBI_File_Diag_Base files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  struct Case {
    uint16_t id;
    phonesim::Reply reply;
    int expected;
  };
  const Case cases[] = {
      {BK_CMD_FILE_OPEN, {1, Reply32(12, {{8, 0x40000005}})}, -MEC_ERROR_FILE_OPEN},
      {BK_CMD_FILE_OPEN, {1, Reply32(12, {{8, 5}})}, -MecFileSystemError(5)},
      {BK_CMD_FILE_OPEN, {0, {}}, -MEC_ERROR_COMM_FAILURE},
      {BK_CMD_FILE_OPEN, {1, Reply32(8, {})}, -MEC_ERROR_COMM_FAILURE},
      {BK_CMD_FILE_OPEN, {1, Reply32(12, {{4, 0x80000000u}})}, -MEC_ERROR_COMM_FAILURE},
      {BK_CMD_DIR_OPEN, {1, Reply32(12, {{8, 0x40000005}})}, -MecFileSystemError(0x40000005)},
      {BK_CMD_DIR_OPEN, {1, Reply32(12, {{8, 20}})}, -MecFileSystemError(20)},
      {BK_CMD_FILE_CLOSE, {1, Reply32(8, {{4, 9}})}, MecFileSystemError(9)},
      {BK_CMD_DIR_CLOSE, {0, {}}, MEC_ERROR_COMM_FAILURE},
      {BK_CMD_FILE_INFO, {1, Reply32(32, {{4, 13}})}, MecFileSystemError(13)},
      {BK_CMD_FILE_INFO, {1, Reply32(31, {})}, MEC_ERROR_COMM_FAILURE},
      {BK_CMD_FILE_SYSTEM_INFO, {1, Reply32(48, {{4, 0xFFFFFFFFu}})}, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    phone.sim.SetCannedReply(c.id, c.reply);
    _MEC_FILE_SYSTEM_ATTRIBUTE fs{sizeof fs, 0, 0, 0, 0, 0, 0, 0, 0, MEC_LOCATION_PHONE};
    int got = 0;
    switch (c.id) {
      case BK_CMD_FILE_OPEN: got = files.OpenMEFile("/a.txt", 0, 0); break;
      case BK_CMD_DIR_OPEN: got = files.OpenMeDir("/"); break;
      case BK_CMD_FILE_CLOSE: got = files.CloseMEFile(1); break;
      case BK_CMD_DIR_CLOSE: got = files.CloseMeDir(1); break;
      case BK_CMD_FILE_INFO: got = files.GetFileInfo("/a.txt", &r); break;
      case BK_CMD_FILE_SYSTEM_INFO: got = files.GetFileSystemInfo("/", &fs); break;
    }
    EXPECT_EQ(got, c.expected) << std::hex << "command 0x" << c.id;
    phone.sim.ClearBehaviour();
  }
  // A read of a directory entry the phone cannot give.
  int dir = files.OpenMeDir("/");
  ASSERT_GE(dir, 0);
  phone.sim.SetCannedReply(BK_CMD_DIR_READ, {1, Reply32(40, {{12, 5}})});
  EXPECT_EQ(files.ReadMeDir(dir, 1, &r), MecFileSystemError(5));
  phone.sim.ClearBehaviour();
  EXPECT_EQ(files.CloseMeDir(dir), MEC_ERROR_SUCCESS);
  EXPECT_EQ(files.CloseMeDir(dir), MecFileSystemError(9)) << "EBADF for a handle closed already";

  // No channel at all: the transport's 9.
  CloseComPort();
  EXPECT_EQ(files.GetFileInfo("/a.txt", &r), MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(files.OpenMEFile("/a.txt", 0, 0), -MEC_ERROR_NOT_STARTED);
}

// Only the phone memory has files: any other location is refused before a
// frame is sent, and the interface class answers 5 to everything.
TEST(FileLocations, OnlyThePhoneMemory) {
  LinkedPhone phone;
  phone.Put("a.txt", "a");
  CBI_File_Diag_Base diag;
  CBI_File_Base& files = diag;
  for (int32_t location : {0, 2, 4, 3}) {
    _MEC_FILE_SIZE_SIZE r = PhoneRecord(location);
    _MEC_FILE_SYSTEM_ATTRIBUTE fs{sizeof fs, 0, 0, 0, 0, 0, 0, 0, 0, location};
    EXPECT_EQ(files.GetFirstFile("/", &r), MEC_ERROR_NOT_SUPPORTED) << location;
    EXPECT_EQ(files.GetNextFile(&r), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.GetFileInfo("/a.txt", &r), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.GetFileSystemInfo("/", &fs), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.GetFirstLogicDir(0, &r), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.GetNextLogicDir(&r), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.GetFirstLogicFile(1, &r), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.GetNextLogicFile(&r), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.LoadLogicDirTree(static_cast<_MEC_LOCATION>(location)), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.UpLoadFile("local", "/a.txt", static_cast<_MEC_LOCATION>(location)), MEC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(files.DownLoadFile("/a.txt", "local", static_cast<_MEC_LOCATION>(location), 0), MEC_ERROR_NOT_SUPPORTED);
  }
  EXPECT_EQ(files.GetFirstFile("/", nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(files.GetFileInfo("/a.txt", nullptr), MEC_ERROR_MISSING_ARGUMENT);
  // Moving through the public operation is not offered.
  EXPECT_EQ(files.MoveMEFileToME("/a.txt", "/b.txt"), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(phone.FileCommands(), 0u);
  EXPECT_TRUE(std::filesystem::exists(phone.Memory("a.txt")));

  // The interface itself does nothing.
  CBI_File_Base base;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  _MEC_FILE_SYSTEM_ATTRIBUTE fs{sizeof fs, 0, 0, 0, 0, 0, 0, 0, 0, MEC_LOCATION_PHONE};
  EXPECT_EQ(base.GetFirstFile("/", &r), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.GetFileSystemInfo("/", &fs), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.LoadLogicDirTree(MEC_LOCATION_PHONE), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.UpLoadFile("a", "b", MEC_LOCATION_PHONE), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.DeleteMEFile("/a.txt"), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.CopyMEFileToME("/a.txt", "/b"), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(base.BackupOrRestoreNV(NV_OP_BACKUP), MEC_ERROR_NOT_SUPPORTED);
  char root[256] = {};
  EXPECT_EQ(diag.GetMERootDir(root), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(diag.RenameMEFile("/a.txt", "/b.txt"), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(phone.FileCommands(), 0u);
  EXPECT_EQ(base.m_pfnUploading, nullptr);
  EXPECT_EQ(base.m_pfnCopyEnd, nullptr);
}
