// The clipboard between two real processes of the user, and the edit
// commands that use it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/controls/afxctl.h"
#include "platform/controls/clipboard.h"
#include "platform/controls/tests/ctl_fixtures.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"

namespace {

bool PutText(const std::u16string& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  // The size is in bytes, two for each UTF-16 unit and the terminator: "abc" takes 8.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(h);
  bool ok = SetClipboardData(CF_UNICODETEXT, h) == h;
  // Closing comes first in the condition, so the clipboard is released even when setting the data
  // failed.
  return CloseClipboard() && ok;
}

std::u16string GetText() {
  std::u16string out;
  // A marker instead of an empty string, so a failed open is not mistaken for a clipboard without
  // text.
  if (!OpenClipboard(nullptr)) return u"<busy>";
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    out = static_cast<const char16_t*>(GlobalLock(h));
    // The handle still belongs to the clipboard, so it is unlocked but not freed.
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

std::string GetEightBitText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return "<busy>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Runs `child` in a forked process; its exit code is its result.
int InChild(const std::function<int()>& child) {
  pid_t pid = fork();
  // _exit skips the exit handlers and the buffered output inherited from the test process, which
  // would otherwise run or be written twice. A failed expectation in the child would not reach the
  // parent, so the exit code carries the result.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CtlClipboard, TextCrossesProcesses) {
  // The child has exited before the parent reads, so the text must outlive the process that put it
  // there.
  ASSERT_EQ(InChild([] { return PutText(u"Hello 中文 from the child") ? 0 : 1; }), 0);
  EXPECT_EQ(GetText(), u"Hello 中文 from the child");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // made from the wide text on request
  EXPECT_EQ(GetEightBitText(), "Hello \xe4\xb8\xad\xe6\x96\x87 from the child");  // UTF-8
  ASSERT_TRUE(PutText(u"from the parent"));
  EXPECT_EQ(InChild([] { return GetText() == u"from the parent" ? 0 : 1; }), 0);
}

// The clipboard's files are never opened through a link planted under their
// names: nothing is made or overwritten where the link points.
TEST(CtlClipboard, LinksPlantedUnderItsFileNamesAreNotFollowed) {
  namespace fs = std::filesystem;
  velmar::test::TempDir run("run"), elsewhere("elsewhere");
  velmar::test::ScopedEnv runtime("VELMAR_RUNTIME_DIR", run.path().string());
  // The link's target does not exist yet: an open that followed the link and created the file
  // would leave it in the other directory.
  fs::create_symlink(elsewhere.File("lock"), run.path() / "clipboard.lock");
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_FALSE(elsewhere.Exists("lock"));

  // With this link gone the lock can be taken again, so the next failure comes from the temporary
  // file's name, which holds this process's id.
  fs::remove(run.path() / "clipboard.lock");
  elsewhere.Write("precious", "kept as it is");
  fs::create_symlink(elsewhere.File("precious"), run.path() / ("clipboard.tmp" + std::to_string(getpid())));
  EXPECT_FALSE(PutText(u"through the link"));
  EXPECT_EQ(elsewhere.Read("precious"), "kept as it is");
}

TEST(CtlClipboard, OneOpenerAtATime) {
  // One pipe tells the parent that the child has tried to open the clipboard, the other tells the
  // child to let go. Without them the two attempts might not overlap.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    bool ok = OpenClipboard(nullptr);
    char c = ok ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    CloseClipboard();
    _exit(ok ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(OpenClipboard(nullptr));  // the other process has it
  (void)!write(release[1], "x", 1);
  int status = 0;
  // Waiting for the child's end ensures it has closed the clipboard before the parent tries again.
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, GlobalAlloc(GMEM_MOVEABLE, 2)), nullptr);  // not open
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(CtlClipboard, EditCommands) {
  ctl_test::Parent parent;
  CEdit edit, secret;
  edit.Attach(parent.Child(u"Edit", ES_AUTOHSCROLL, RECT{0, 0, 100, 20}, 1));
  secret.Attach(parent.Child(u"Edit", ES_PASSWORD, RECT{0, 30, 100, 50}, 2));
  edit.SetWindowText(u"0123456789");
  // The end is exclusive: 2 to 5 covers the characters "234". Copy leaves the selection in place,
  // so Cut below removes the same three.
  edit.SetSel(2, 5);
  edit.Copy();
  EXPECT_EQ(GetText(), u"234");
  edit.Cut();
  CString rest;
  edit.GetWindowText(rest);
  EXPECT_EQ(rest, CString(u"0156789"));
  PutText(u"line one\r\nline two");
  edit.SetSel(0, 0);
  edit.Paste();  // one line only
  edit.GetWindowText(rest);
  EXPECT_EQ(rest, CString(u"line one0156789"));
  // A password is never copied out of its box.
  secret.SetWindowText(u"pin1234");
  // From 0 to -1 selects the whole text, so Copy does have something it must refuse. The clipboard
  // then still holds the two lines put there before.
  secret.SetSel(0, -1);
  secret.Copy();
  EXPECT_EQ(GetText(), u"line one\r\nline two");
  edit.Detach();
  secret.Detach();
}
