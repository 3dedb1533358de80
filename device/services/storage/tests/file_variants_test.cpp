// The model variants side by side against phones that speak as each model
// does, and the variants on the links their phones use: an Android phone
// through the real adb client and its phone-side server, a serial-port
// phone on a pseudo-terminal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/tests/storage_test_support.h"
#include "platform/core/module.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using storage_test::LinkedPhone;
using storage_test::PhoneRecord;
using storage_test::Stamp;
using velmar::test::ScopedTimeZone;
using velmar::test::TempDir;

namespace {

struct Variant {
  const char* name;
  std::function<std::unique_ptr<CBI_File_Diag_Base>()> make;
  phonesim::PhoneText names;     // how its phone sends entry names
  const char* top;               // the first logic directory request's parent
  const char* modifyTime;        // file information's second time 315964800
};

const Variant kVariants[] = {
    {"base", [] { return std::make_unique<CBI_File_Diag_Base>(); }, phonesim::PhoneText::Wide, "brew/fm",
     "1990-01-10 00:00:00"},
    {"T62K", [] { return std::make_unique<CBI_File_Diag_T62K>(); }, phonesim::PhoneText::Wide, "fm",
     "1980-01-06 00:00:00"},
    {"T62L", [] { return std::make_unique<CBI_File_Diag_T62L>(); }, phonesim::PhoneText::Utf8, "fm",
     "1980-01-06 00:00:00"},
    {"T63", [] { return std::make_unique<CBI_File_Diag_T63>(); }, phonesim::PhoneText::Utf8, "fm",
     "1980-01-06 00:00:00"},
};

std::vector<uint8_t> InfoReply(uint32_t modified) {
  std::vector<uint8_t> p(32, 0);
  for (int i = 0; i < 4; ++i) p[24 + i] = static_cast<uint8_t>(modified >> (8 * i));
  return p;
}

std::string PathField(const phonesim::PhoneSim& sim, uint16_t id, size_t offset) {
  auto f = sim.LastCommand(id);
  return f ? std::string(reinterpret_cast<const char*>(f->payload.data() + offset)) : "(not sent)";
}

}  // namespace

TEST(FileVariants, EachModelAgainstItsPhone) {
  ScopedTimeZone tz("Asia/Shanghai");
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    LinkedPhone phone;
    phone.sim.Files().SetNameText(v.names);
    phone.Put("fm/Música/canción.mp3", "song");
    phone.Put("fm/Música/photo.jpg", "jpg");
    auto files = v.make();
    CBI_File_Base& base = *files;

    // Listing with the model's path and name encodings.
    _MEC_FILE_SIZE_SIZE r = PhoneRecord();
    ASSERT_EQ(base.GetFirstFile("/fm/Música", &r), MEC_ERROR_SUCCESS);
    EXPECT_STREQ(r.szName, "canción.mp3");
    EXPECT_STREQ(r.szFolder, "/fm/Música/");
    EXPECT_EQ(PathField(phone.sim, BK_CMD_DIR_OPEN, 4), "/fm/Música");
    ASSERT_EQ(base.GetNextFile(&r), MEC_ERROR_SUCCESS);
    EXPECT_STREQ(r.szName, "photo.jpg");
    EXPECT_EQ(base.GetNextFile(&r), MEC_ERROR_NO_MORE_RECORDS);

    // The second time of file information: a phone time for the base class,
    // a Unix time for the models.
    phone.sim.SetCannedReply(BK_CMD_FILE_INFO, {1, InfoReply(315964800)});
    ASSERT_EQ(base.GetFileInfo("/fm/Música/photo.jpg", &r), MEC_ERROR_SUCCESS);
    EXPECT_EQ(Stamp(r.stModifyTime), v.modifyTime);
    EXPECT_EQ(PathField(phone.sim, BK_CMD_FILE_INFO, 4), "/fm/Música/photo.jpg");
    phone.sim.ClearBehaviour();

    // The top of the logic directory tree.
    base.LoadLogicDirTree(MEC_LOCATION_PHONE);
    EXPECT_EQ(PathField(phone.sim, BK_CMD_LOGIC_DIR, 6), v.top);

    // The paths of open, delete and file-system information, read back as
    // the 8-bit text they were given.
    _MEC_FILE_SYSTEM_ATTRIBUTE fs{sizeof fs, 0, 0, 0, 0, 0, 0, 0, 0, MEC_LOCATION_PHONE};
    EXPECT_EQ(base.GetFileSystemInfo("/fm", &fs), MEC_ERROR_SUCCESS);
    EXPECT_EQ(PathField(phone.sim, BK_CMD_FILE_SYSTEM_INFO, 4), "/fm");
    EXPECT_EQ(files->DeleteMEFile("/fm/Música/canción.mp3"), MEC_ERROR_SUCCESS);
    EXPECT_EQ(PathField(phone.sim, BK_CMD_FILE_DELETE, 4), "/fm/Música/canción.mp3");
    EXPECT_EQ(PathField(phone.sim, BK_CMD_FILE_OPEN, 12), "/fm/Música/canción.mp3");
    EXPECT_FALSE(std::filesystem::exists(phone.Memory("fm/Música/canción.mp3")));
  }
}

// Path length: characters for every class but T63, which counts the bytes
// of the path converted for the phone.
TEST(FileVariants, PathLengthExcess) {
  std::string e127, e128;
  for (int i = 0; i < 63; ++i) e127 += "é";
  e127 += "a";  // 64 characters, 127 bytes
  e128 = e127 + "b";
  struct Case {
    std::string path;
    int base;
    int t63;
  };
  for (const Case& c : {Case{e127, 0, 0}, Case{e128, 0, 1}, Case{std::string(128, 'a'), 1, 1}}) {
    for (const Variant& v : kVariants) {
      int excess = -1;
      auto files = v.make();
      EXPECT_EQ(files->CheckMEFilePathLength(c.path.c_str(), excess), MEC_ERROR_SUCCESS);
      EXPECT_EQ(excess, std::string(v.name) == "T63" ? c.t63 : c.base) << v.name << " " << c.path.size() << " bytes";
    }
  }
}

// The logic directories of the models name their folder by their own path.
TEST(FileVariants, ModelsListTheFilesOfTheEntrysOwnFolder) {
  for (const Variant& v : kVariants) {
    if (std::string(v.name) == "base") continue;
    SCOPED_TRACE(v.name);
    phonesim::PhoneModel model;
    std::string error;
    ASSERT_TRUE(phonesim::ParsePhoneModel(
        "[phone]\nmodel = WCDMA_T62_V100\ncommand_set = 1\n[phone_memory]\n/fm/photo/x.jpg = text:x\n"
        "/fm/photo/y.DCF = text:y\n[logic_dir]\nparent = fm\npath = fm/photo\nname = Photos\n",
        model, error))
        << error;
    LinkedPhone phone(model);
    phone.sim.Files().SetNameText(v.names);
    auto files = v.make();
    files->LoadMELogicDirTree();
    _MEC_FILE_SIZE_SIZE r = PhoneRecord();
    ASSERT_EQ(files->GetFirstLogicDir(0, &r), MEC_ERROR_SUCCESS);
    EXPECT_STREQ(r.szFolder, "fm/photo/");
    ASSERT_EQ(files->GetFirstLogicFile(r.uDirID, &r), MEC_ERROR_SUCCESS);
    EXPECT_STREQ(r.szName, "x.jpg");
    EXPECT_EQ(files->GetNextLogicFile(&r), MEC_ERROR_NO_MORE_RECORDS);
  }
}

// T62L opens a transfer's local file by its wide path: a path that gives no
// wide characters, or does not convert whole, is refused before any frame.
TEST(FileVariants, T62LRefusesLocalPathsThatDoNotConvert) {
  LinkedPhone phone;
  phone.Put("a.txt", "a");
  TempDir pc;
  CBI_File_Diag_T62L files;
  for (const std::string& local : {std::string(), std::string("\xff\xfe"), pc.File("bad\xff.txt")}) {
    EXPECT_EQ(files.UpLoadFile(local.c_str(), "/a.txt", MEC_LOCATION_PHONE), MEC_ERROR_FILE_OPEN);
    EXPECT_EQ(files.DownLoadFile("/a.txt", local.c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_FILE_OPEN);
  }
  EXPECT_EQ(phone.FileCommands(), 0u);
  // A path that converts goes through.
  EXPECT_EQ(files.DownLoadFile("/a.txt", pc.File("añb.txt").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(pc.Read("añb.txt"), "a");
}

// T62K converts the path of file information for the phone's file-name
// field; a path that cannot take the phone's encoding is not sent.
TEST(FileVariants, T62KFileInformationPathIsConverted) {
  LinkedPhone phone(phonesim::Fixture("diag_t62.phone"), MEC_TEXT_ONE_BYTE);
  phone.Put("Müsik.mp3", "m");
  CBI_File_Diag_T62K files;
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  EXPECT_EQ(files.GetFileInfo("/日本.mp3", &r), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(phone.FileCommands(), 0u);
  // Latin-1 on the wire: the simulator reads other paths as UTF-8, so the
  // phone does not find it; what matters is the byte that went out.
  files.GetFileInfo("/Müsik.mp3", &r);
  auto f = phone.sim.LastCommand(BK_CMD_FILE_INFO);
  ASSERT_TRUE(f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->payload.data() + 4)), "/M\xfcsik.mp3");
}

// An Android phone gets the T62L class; its file commands go through the
// real adb client's forwarded port to the phone-side server.
TEST(FileVariants, AndroidPhoneThroughAdb) {
  phonelink::AndroidPhoneLink link;
  ASSERT_EQ(link.Start(), MEC_ERROR_SUCCESS) << link.Why();
  TempDir pc;
  std::string content(70000, '\0');
  std::mt19937 gen(11);
  for (char& c : content) c = static_cast<char>(gen());
  pc.Write("clip.3gp", content);
  CBI_File_Diag_T62L files;
  std::filesystem::create_directories(std::filesystem::path(link.Phone().Files().Root()) / "video");
  ASSERT_EQ(files.UpLoadFile(pc.File("clip.3gp").c_str(), "/video/clip.3gp", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  _MEC_FILE_SIZE_SIZE r = PhoneRecord();
  ASSERT_EQ(files.GetFirstFile("/video", &r), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(r.szName, "clip.3gp");
  EXPECT_EQ(r.uFileSize, content.size());
  ASSERT_EQ(files.DownLoadFile("/video/clip.3gp", pc.File("back.3gp").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(pc.Read("back.3gp") == content);
}

// A serial-port phone on the simulator's pseudo-terminal (frames byte-stuffed
// with a CRC), spoken to as T63.
TEST(FileVariants, SerialPhoneOnThePty) {
  phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
  sim.Files().SetNameText(phonesim::PhoneText::Utf8);
  std::string pty = sim.OpenPty();
  ASSERT_EQ(OpenComPort(pty.c_str()), MEC_ERROR_SUCCESS);
  SetDiagCmdVersion(sim.Model().commandSet);
  TempDir pc;
  // Bytes the serial framing must escape (0x7E, 0x7D) in every block.
  std::string content;
  for (int i = 0; i < 40000; ++i) content.push_back(static_cast<char>(i % 3 == 0 ? 0x7E : i % 3 == 1 ? 0x7D : i));
  pc.Write("notes.bin", content);
  CBI_File_Diag_T63 files;
  EXPECT_EQ(files.UpLoadFile(pc.File("notes.bin").c_str(), "/notes.bin", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(files.CopyMEFileToME("/notes.bin", "/copy.bin"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(files.DownLoadFile("/copy.bin", pc.File("back.bin").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(pc.Read("back.bin") == content);
  CloseComPort();
}

// The device object links the classes; a program may also find them in the
// library by name.
TEST(FileVariants, ClassesAreExportedByTheLibrary) {
  velmar::test::BuildProgramFolder build;
  HMODULE library = LoadLibraryA("StorageService.dll");
  ASSERT_NE(library, nullptr);
  for (const char* symbol : {"_ZTV13CBI_File_Base", "_ZTV18CBI_File_Diag_Base", "_ZTV18CBI_File_Diag_T62K",
                             "_ZTV18CBI_File_Diag_T62L", "_ZTV17CBI_File_Diag_T63", "_ZN18CBI_File_Diag_T62LC1Ev",
                             "_ZN17CBI_File_Diag_T63D1Ev", "_ZN13CBI_File_Base16FormatMEFilePathEPKcPcm"})
    EXPECT_NE(GetProcAddress(library, symbol), nullptr) << symbol;
  FreeLibrary(library);
}
