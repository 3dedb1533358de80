// Uploads, downloads and copies against the simulated phone: blocks and
// progress, retries of a failed block, cancel, the end callback on every
// path, and files that arrive whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/tests/storage_test_support.h"

using storage_test::LinkedPhone;
using velmar::test::ReadFile;
using velmar::test::TempDir;

namespace {

// What the transfer callbacks saw; one transfer at a time.
struct Seen {
  int begins = 0;
  int ends = 0;
  std::vector<int> progress;
  int cancelAt = -1;  // progress call (from 0) that cancels
};
Seen g_seen;

void OnBegin(_MEC_LOCATION location) {
  EXPECT_EQ(location, MEC_LOCATION_PHONE);
  ++g_seen.begins;
}
void OnEnd(_MEC_LOCATION) { ++g_seen.ends; }
void OnProgress(_MEC_LOCATION location, int done, bool& cancel) {
  EXPECT_EQ(location, MEC_LOCATION_PHONE);
  EXPECT_FALSE(cancel) << "the flag is false before each call";
  cancel = static_cast<int>(g_seen.progress.size()) == g_seen.cancelAt;
  g_seen.progress.push_back(done);
}

// The file service with every callback set.
struct Files : CBI_File_Diag_Base {
  Files() {
    g_seen = Seen{};
    m_pfnUploadBegin = m_pfnDownloadBegin = m_pfnCopyBegin = OnBegin;
    m_pfnUploadEnd = m_pfnDownloadEnd = m_pfnCopyEnd = OnEnd;
    m_pfnUploading = m_pfnDownloading = m_pfnCopying = OnProgress;
  }
};

std::string Random(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

uint32_t Field32(const std::vector<uint8_t>& p, size_t off) {
  return p[off] | (p[off + 1] << 8) | (p[off + 2] << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}

}  // namespace

TEST(FileTransfers, EmptyFileMakesBeginAndEndButNoProgress) {
  LinkedPhone phone;
  TempDir pc;
  pc.Write("empty.txt", "");
  Files files;
  ASSERT_EQ(files.UpLoadFile(pc.File("empty.txt").c_str(), "/empty.txt", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.begins, 1);
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_TRUE(g_seen.progress.empty());
  EXPECT_TRUE(std::filesystem::exists(phone.Memory("empty.txt")));
  EXPECT_EQ(std::filesystem::file_size(phone.Memory("empty.txt")), 0u);
  EXPECT_EQ(phone.Received(BK_CMD_FILE_WRITE), 0u);

  g_seen = Seen{};
  ASSERT_EQ(files.DownLoadFile("/empty.txt", pc.File("back.txt").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.begins, 1);
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_TRUE(g_seen.progress.empty());
  EXPECT_TRUE(pc.Exists("back.txt"));
  EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);
}

// 1025 bytes go in blocks of 512, 512 and 1, each way and on the phone.
TEST(FileTransfers, BlocksOf512ReportTheBytesDone) {
  LinkedPhone phone;
  TempDir pc;
  const std::string content = Random(1025, 1);
  pc.Write("song.mp3", content);
  Files files;
  const std::vector<int> expected = {512, 1024, 1025};

  ASSERT_EQ(files.UpLoadFile(pc.File("song.mp3").c_str(), "/audio/song.mp3", MEC_LOCATION_PHONE),
            MecFileSystemError(2))
      << "the phone's folder does not exist yet";
  EXPECT_EQ(g_seen.begins, 0);
  phone.Folder("audio");
  ASSERT_EQ(files.UpLoadFile(pc.File("song.mp3").c_str(), "/audio/song.mp3", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, expected);
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_EQ(ReadFile(phone.Memory("audio/song.mp3")), content);

  g_seen = Seen{};
  ASSERT_EQ(files.DownLoadFile("/audio/song.mp3", pc.File("back.mp3").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, expected);
  EXPECT_EQ(pc.Read("back.mp3"), content);

  g_seen = Seen{};
  ASSERT_EQ(files.CopyMEFileToME("/audio/song.mp3", "/audio/copy.mp3"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, expected);
  EXPECT_EQ(g_seen.begins, 1);
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_EQ(ReadFile(phone.Memory("audio/copy.mp3")), content);

  // The move copies and then deletes the source.
  g_seen = Seen{};
  ASSERT_EQ(files.CBI_File_Diag_Base::MoveMEFileToME("/audio/copy.mp3", "/audio/moved.mp3"), MEC_ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(phone.Memory("audio/copy.mp3")));
  EXPECT_EQ(ReadFile(phone.Memory("audio/moved.mp3")), content);
  // A copy onto its own source would empty it: refused, the file stays.
  EXPECT_EQ(files.CBI_File_Diag_Base::MoveMEFileToME("/audio/moved.mp3", "/audio//moved.mp3"), MEC_ERROR_FAILURE);
  EXPECT_EQ(ReadFile(phone.Memory("audio/moved.mp3")), content);
  EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);
}

// A block the phone refuses once goes again with the same offset and the
// same bytes: the first block and a later one, each way. Nothing else is
// sent twice, and the progress counts each block once, in order.
TEST(FileTransfers, RefusedBlockIsSentAgainUnchanged) {
  for (uint32_t failingOffset : {0u, 512u}) {
    LinkedPhone phone;
    TempDir pc;
    const std::string content = Random(1300, failingOffset + 7);
    pc.Write("up.bin", content);
    std::mutex lock;
    std::vector<std::pair<uint32_t, std::string>> writes;
    std::vector<uint32_t> reads;
    bool refusedWrite = false, refusedRead = false;
    phone.sim.SetHandler(BK_CMD_FILE_WRITE, [&](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      std::lock_guard<std::mutex> g(lock);
      uint32_t offset = Field32(f.payload, 8);
      writes.emplace_back(offset, std::string(f.payload.begin() + 12, f.payload.begin() + 12 + Field32(f.payload, 4108)));
      if (offset == failingOffset && !refusedWrite) {
        refusedWrite = true;
        return phonesim::Reply{0, {}};
      }
      return phonesim::Reply{1, *phone.sim.Files().Answer(BK_CMD_FILE_WRITE, f.payload)};
    });
    phone.sim.SetHandler(BK_CMD_FILE_READ, [&](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      std::lock_guard<std::mutex> g(lock);
      uint32_t offset = Field32(f.payload, 12);
      reads.push_back(offset);
      if (offset == failingOffset && !refusedRead) {
        refusedRead = true;
        return phonesim::Reply{0, {}};
      }
      return phonesim::Reply{1, *phone.sim.Files().Answer(BK_CMD_FILE_READ, f.payload)};
    });
    Files files;
    ASSERT_EQ(files.UpLoadFile(pc.File("up.bin").c_str(), "/up.bin", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    ASSERT_EQ(files.DownLoadFile("/up.bin", pc.File("down.bin").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(phone.Memory("up.bin")), content);
    EXPECT_EQ(pc.Read("down.bin"), content);
    std::lock_guard<std::mutex> g(lock);
    ASSERT_EQ(writes.size(), 4u);
    std::vector<std::string> tries;
    for (const auto& [offset, bytes] : writes) {
      if (offset == failingOffset) tries.push_back(bytes);
      else EXPECT_EQ(bytes, content.substr(offset, 512)) << offset;
    }
    ASSERT_EQ(tries.size(), 2u) << "sent again at the same offset";
    EXPECT_EQ(tries[0], content.substr(failingOffset, 512));
    EXPECT_EQ(tries[1], tries[0]) << "with the same bytes";
    EXPECT_EQ(std::count(reads.begin(), reads.end(), failingOffset), 2);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), failingOffset ^ 512u), 1);
    // Progress was reported once per block, never for the refused try, up
    // and down.
    EXPECT_EQ(g_seen.progress, (std::vector<int>{512, 1024, 1300, 512, 1024, 1300}));
  }
}

// The seventh block fails while the blocks after it are in flight: it is
// tried again at its place, the progress goes on in order, and the file
// arrives byte for byte, each way and in a copy on the phone.
TEST(FileTransfers, SeventhBlockFailingIsTriedAgainInOrder) {
  LinkedPhone phone;
  TempDir pc;
  const std::string content = Random(40 * 512 + 100, 11);
  pc.Write("up.bin", content);
  std::vector<int> expected;
  for (uint32_t done = 512; done < content.size(); done += 512) expected.push_back(static_cast<int>(done));
  expected.push_back(static_cast<int>(content.size()));
  // The sixth block before and the blocks after it went with the seventh.
  auto offsets = [&](uint16_t id, size_t at) {
    std::vector<uint32_t> out;
    for (const auto& f : phone.sim.Commands(id)) out.push_back(Field32(f.payload, at));
    return out;
  };
  auto triedAgainInFlight = [](const std::vector<uint32_t>& sent) {
    auto first = std::find(sent.begin(), sent.end(), 6 * 512u);
    auto again = std::find(first + 1, sent.end(), 6 * 512u);
    return first != sent.end() && again != sent.end() && std::find(first, again, 7 * 512u) != again;
  };

  Files files;
  phone.sim.RefuseOnCommand(BK_CMD_FILE_WRITE, 7);
  ASSERT_EQ(files.UpLoadFile(pc.File("up.bin").c_str(), "/up.bin", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, expected);
  EXPECT_TRUE(ReadFile(phone.Memory("up.bin")) == content);
  EXPECT_TRUE(triedAgainInFlight(offsets(BK_CMD_FILE_WRITE, 8)));

  g_seen = Seen{};
  phone.sim.RefuseOnCommand(BK_CMD_FILE_READ, 7);
  ASSERT_EQ(files.DownLoadFile("/up.bin", pc.File("down.bin").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, expected);
  EXPECT_TRUE(pc.Read("down.bin") == content);
  EXPECT_TRUE(triedAgainInFlight(offsets(BK_CMD_FILE_READ, 12)));

  g_seen = Seen{};
  phone.sim.RefuseOnCommand(BK_CMD_FILE_READ, 7);
  phone.sim.RefuseOnCommand(BK_CMD_FILE_WRITE, 7);
  ASSERT_EQ(files.CopyMEFileToME("/up.bin", "/copy.bin"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, expected);
  EXPECT_TRUE(ReadFile(phone.Memory("copy.bin")) == content);
  EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);
}

// The sixth failure of one block ends the transfer with its code; the end
// callback is called and the phone file closed.
TEST(FileTransfers, SixFailuresEndWithTheErrorCode) {
  struct Case {
    uint16_t id;
    phonesim::Reply reply;
    int expected;
  };
  auto reply = [](size_t size, size_t off, uint32_t v) {
    std::vector<uint8_t> p(size, 0);
    for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return p;
  };
  const Case cases[] = {
      {BK_CMD_FILE_WRITE, {0, {}}, MEC_ERROR_COMM_FAILURE},
      {BK_CMD_FILE_WRITE, {1, reply(20, 16, 28)}, MecFileSystemError(28)},  // ENOSPC
      {BK_CMD_FILE_WRITE, {1, reply(20, 12, 100)}, MecFileSystemError(0)},  // wrote fewer, said nothing
      {BK_CMD_FILE_READ, {0, {}}, MEC_ERROR_COMM_FAILURE},
      {BK_CMD_FILE_READ, {1, reply(20, 16, 5)}, MecFileSystemError(5)},
      {BK_CMD_FILE_READ, {1, reply(20, 12, 600)}, MEC_ERROR_COMM_FAILURE},  // more than asked for
  };
  for (const Case& c : cases) {
    LinkedPhone phone;
    TempDir pc;
    pc.Write("a.bin", Random(700, 3));
    phone.Put("p.bin", Random(700, 4));
    pc.Write("old.bin", "an older download stays as it was");
    Files files;
    phone.sim.SetCannedReply(c.id, c.reply);
    int got = c.id == BK_CMD_FILE_WRITE ? files.UpLoadFile(pc.File("a.bin").c_str(), "/a.bin", MEC_LOCATION_PHONE)
                                        : files.DownLoadFile("/p.bin", pc.File("old.bin").c_str(), MEC_LOCATION_PHONE, 0);
    EXPECT_EQ(got, c.expected) << std::hex << c.id;
    size_t firstBlockTries = 0;
    for (const auto& f : phone.sim.Commands(c.id))
      firstBlockTries += Field32(f.payload, c.id == BK_CMD_FILE_WRITE ? 8 : 12) == 0;
    EXPECT_EQ(firstBlockTries, 6u);
    EXPECT_EQ(g_seen.begins, 1);
    EXPECT_EQ(g_seen.ends, 1);
    EXPECT_TRUE(g_seen.progress.empty());
    EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);
    EXPECT_EQ(pc.Read("old.bin"), "an older download stays as it was");
    // Nothing of the failed download is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pc.path()), std::filesystem::directory_iterator()), 2);
  }
}

// A cancel through the progress callback stops the transfer, removes what
// was made of the target and still returns 0.
TEST(FileTransfers, CancelRemovesThePartialTarget) {
  LinkedPhone phone;
  TempDir pc;
  const std::string content = Random(2000, 5);
  pc.Write("big.bin", content);
  phone.Put("big.bin", content);
  Files files;

  g_seen.cancelAt = 0;
  EXPECT_EQ(files.DownLoadFile("/big.bin", pc.File("down.bin").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, std::vector<int>{512});
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_FALSE(pc.Exists("down.bin"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pc.path()), std::filesystem::directory_iterator()), 1);

  g_seen = Seen{};
  g_seen.cancelAt = 1;
  EXPECT_EQ(files.UpLoadFile(pc.File("big.bin").c_str(), "/up.bin", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, (std::vector<int>{512, 1024}));
  EXPECT_FALSE(std::filesystem::exists(phone.Memory("up.bin")));

  g_seen = Seen{};
  g_seen.cancelAt = 2;
  EXPECT_EQ(files.CopyMEFileToME("/big.bin", "/copy.bin"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_seen.progress, (std::vector<int>{512, 1024, 1536}));
  EXPECT_EQ(g_seen.ends, 1);
  EXPECT_FALSE(std::filesystem::exists(phone.Memory("copy.bin")));
  EXPECT_EQ(ReadFile(phone.Memory("big.bin")), content);
  EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);
}

TEST(FileTransfers, LocalFilesThatCannotBeUsed) {
  LinkedPhone phone;
  TempDir pc;
  phone.Put("keep.txt", "phone content");
  Files files;
  // A missing local file is found missing before the phone file is opened
  // for writing, which would empty it.
  EXPECT_EQ(files.UpLoadFile(pc.File("missing.txt").c_str(), "/keep.txt", MEC_LOCATION_PHONE), MEC_ERROR_FILE_OPEN);
  EXPECT_EQ(ReadFile(phone.Memory("keep.txt")), "phone content");
  // A folder is no file to upload.
  EXPECT_EQ(files.UpLoadFile(pc.path().c_str(), "/keep.txt", MEC_LOCATION_PHONE), MEC_ERROR_FILE_OPEN);
  EXPECT_EQ(phone.FileCommands(), 0u);
  EXPECT_EQ(g_seen.begins, 0);

  // A local folder that does not exist: 772, the phone file closed again.
  EXPECT_EQ(files.DownLoadFile("/keep.txt", pc.File("no/such/folder/k.txt").c_str(), MEC_LOCATION_PHONE, 0),
            MEC_ERROR_FILE_OPEN);
  EXPECT_EQ(phone.sim.Files().OpenFiles(), 0u);
  // A phone file that is not there.
  EXPECT_EQ(files.DownLoadFile("/none.txt", pc.File("n.txt").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_FILE_OPEN);
  EXPECT_FALSE(pc.Exists("n.txt"));
  EXPECT_EQ(g_seen.begins, 0);
  EXPECT_EQ(files.CopyMEFileToME("/none.txt", "/x.txt"), MEC_ERROR_FILE_OPEN);
  EXPECT_EQ(files.UpLoadFile(nullptr, "/x", MEC_LOCATION_PHONE), MEC_ERROR_MISSING_ARGUMENT);
}

TEST(FileTransfers, ThreeMegabytesUpAndDownByteForByte) {
  LinkedPhone phone;
  TempDir pc;
  const std::string content = Random(3 * 1024 * 1024 + 77, 9);
  pc.Write("video.mp4", content);
  CBI_File_Diag_Base files;
  ASSERT_EQ(files.UpLoadFile(pc.File("video.mp4").c_str(), "/video.mp4", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(files.DownLoadFile("/video.mp4", pc.File("back.mp4").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(ReadFile(phone.Memory("video.mp4")) == content);
  EXPECT_TRUE(pc.Read("back.mp4") == content);
}

// A file keeps its modification time on the way to the PC, to the phone and
// in a copy on the phone, with phones that give it as a phone time and as a
// Unix time.
TEST(FileTransfers, EveryCopyKeepsItsSourcesModificationTime) {
  const time_t onPhone = 1577934245;  // 2020-01-02 03:04:05 UTC
  const time_t onPc = 1262401445;     // 2010-01-02 03:04:05 UTC
  auto modified = [](const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : time_t{-1};
  };
  for (bool unixTime : {false, true}) {
    SCOPED_TRACE(unixTime);
    LinkedPhone phone;
    TempDir pc;
    std::unique_ptr<CBI_File_Diag_Base> files;
    if (unixTime) {
      phone.sim.Files().SetNameText(phonesim::PhoneText::Utf8);
      phone.sim.Files().SetUnixModifyTime(true);
      files = std::make_unique<CBI_File_Diag_T62L>(FileInfoTime::Unix);
    } else {
      files = std::make_unique<CBI_File_Diag_Base>();
    }
    phone.Put("photo.jpg", "jpeg bytes", onPhone);
    ASSERT_EQ(files->DownLoadFile("/photo.jpg", pc.File("photo.jpg").c_str(), MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
    EXPECT_EQ(modified(pc.File("photo.jpg")), onPhone);
    pc.Write("notes.txt", "from the PC");
    timespec times[2] = {{onPc, 0}, {onPc, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, pc.File("notes.txt").c_str(), times, 0), 0);
    ASSERT_EQ(files->UpLoadFile(pc.File("notes.txt").c_str(), "/notes.txt", MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    EXPECT_EQ(modified(phone.Memory("notes.txt")), onPc);
    ASSERT_EQ(files->CopyMEFileToME("/photo.jpg", "/copy.jpg"), MEC_ERROR_SUCCESS);
    EXPECT_EQ(modified(phone.Memory("copy.jpg")), onPhone);
    EXPECT_EQ(ReadFile(phone.Memory("copy.jpg")), "jpeg bytes");
  }
}
