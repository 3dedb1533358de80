// The desktop's trash across file systems: the copy is whole before the
// source goes, and a removal that fails part way never takes the copy.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/desktop.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears the immutable flag, which even the superuser's removal
// obeys; false where the file system or the process cannot.
bool SetImmutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

dev_t DeviceOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

TEST(Trash, AFolderFromAnotherFileSystemKeepsItsWholeCopyWhenTheRemovalFailsPartWay) {
  velmar::test::TempDir home("home");
  if (!fs::is_directory("/dev/shm") || DeviceOf("/dev/shm") == DeviceOf(home.path()))
    GTEST_SKIP() << "no second file system";
  const fs::path data = fs::path("/dev/shm") / ("velmar-trash-" + std::to_string(::getpid()));
  fs::create_directories(data);
  velmar::test::ScopedEnv xdg("XDG_DATA_HOME", data.string());
  home.Write("Album/a.txt", "a");
  home.Write("Album/b/held.txt", "held");
  home.Write("Album/c.txt", "c");
  const fs::path held = home.path() / "Album/b/held.txt";
  if (!SetImmutable(held, true)) {
    fs::remove_all(data);
    GTEST_SKIP() << "no immutable files here";
  }

  EXPECT_FALSE(velmar::MoveToTrash(home.File("Album")));
  SetImmutable(held, false);
  // The trash has it all; what could not go is still where it was.
  EXPECT_EQ(velmar::test::ReadFile((data / "Trash/files/Album/a.txt").string()), "a");
  EXPECT_EQ(velmar::test::ReadFile((data / "Trash/files/Album/b/held.txt").string()), "held");
  EXPECT_EQ(velmar::test::ReadFile((data / "Trash/files/Album/c.txt").string()), "c");
  EXPECT_TRUE(fs::exists(data / "Trash/info/Album.trashinfo"));
  EXPECT_EQ(home.Read("Album/b/held.txt"), "held");

  // A whole move across file systems: copied, then the source gone.
  home.Write("Single/x.txt", "x");
  EXPECT_TRUE(velmar::MoveToTrash(home.File("Single")));
  EXPECT_FALSE(home.Exists("Single"));
  EXPECT_EQ(velmar::test::ReadFile((data / "Trash/files/Single/x.txt").string()), "x");
  fs::remove_all(data);
}
