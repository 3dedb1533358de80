// The file manager window against the tests' device: when the phone's tree
// is loaded, what the phone side lists, the PC side's walking, and the
// plug-in as a host loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "plugins/files/FilesIds.h"
#include "plugins/files/tests/FakeDevice.h"
#include "plugins/files/tests/FilesFixture.h"
#include "ui/toolkit/PluginModule.h"

using namespace files;
using namespace files::test;

namespace {

class FilesPane : public ::testing::Test {
 protected:
  FilesPane() : program_({"App.Config.ini"}) { AddSkin(program_.path()); }
  void Make() {
    dlg_ = std::make_unique<CStoragePaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
  }
  void Send(UINT message, WPARAM w) { SendMessageW(dlg_->GetSafeHwnd(), message, w, 0); }
  bool WaitLoaded() {
    return velmar::testing::WaitUntil([&] { return !dlg_->LoadRunning() && dlg_->PhoneTree().GetChildItem(dlg_->PhoneRoot()); });
  }

  velmar::test::ProgramFolder program_;
  FakeDevice device_;
  std::unique_ptr<CStoragePaneDlg> dlg_;
};

// Photos (1) > Camera (2) > Old (3); Music (4).
std::vector<PhoneDir> ThreeLevels() {
  return {{1, 0, u"Photos", "/Photos/", 2}, {2, 1, u"Camera", "/Photos/Camera/", 2},
          {3, 2, u"Älter", "/Photos/Camera/Old/", 2}, {4, 0, u"Music", "/Music/", 3}};
}

}  // namespace

TEST_F(FilesPane, TheTreeLoadsAtTheFirstShowAfterALinkAndOnlyThen) {
  device_.dirs = ThreeLevels();
  Make();
  Send(kMsgDeviceState, kLinkUp);
  EXPECT_EQ(device_.loads.load(), 0);
  EXPECT_EQ(device_.registrations.load(), 1);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(device_.loads.load(), 1);
  Send(kMsgPluginShow, 1);
  Send(kMsgPluginShow, 1);
  velmar::testing::PumpFor(50);
  EXPECT_EQ(device_.loads.load(), 1);

  // The link goes: the lone root again; the next show after a new link
  // loads again, and so does a link that comes while the window is shown.
  Send(kMsgDeviceState, kLinkDown);
  EXPECT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), std::vector<std::string>{});
  EXPECT_EQ(dlg_->PhoneList().GetItemCount(), 0);
  Send(kMsgDeviceState, kLinkUp);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(device_.loads.load(), 2);
  Send(kMsgPluginShow, 1);
  velmar::testing::PumpFor(50);
  EXPECT_EQ(device_.loads.load(), 2);
}

TEST_F(FilesPane, ASecondLoadIsRefusedWhileOneRuns) {
  device_.dirs = ThreeLevels();
  Make();
  device_.Hold();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(dlg_->LoadRunning());
  EXPECT_FALSE(dlg_->StartPhoneLoad());
  device_.Open();
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(device_.loads.load(), 1);
  EXPECT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), (std::vector<std::string>{"Photos", "Music"}));
}

// A link lost while the tree loads: the window returns at once, without
// waiting for the phone's calls, and the load it let go changes nothing.
TEST_F(FilesPane, ALostLinkLetsTheLoadGoWithoutWaitingForIt) {
  device_.dirs = ThreeLevels();
  Make();
  device_.Hold();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return device_.loads.load() == 1; }));
  // A safety net: the gate opens by itself should the window wait for the
  // load after all, and the test then sees who came first.
  std::mutex lock;
  std::condition_variable changed;
  bool returned = false, openedByNet = false;
  std::thread net([&] {
    std::unique_lock l(lock);
    if (!changed.wait_for(l, std::chrono::seconds(20), [&] { return returned; })) openedByNet = true;
    l.unlock();
    device_.Open();
  });
  Send(kMsgDeviceState, kLinkDown);
  {
    std::lock_guard l(lock);
    EXPECT_FALSE(openedByNet) << "the window waited for the load";
    returned = true;
  }
  changed.notify_all();
  net.join();
  EXPECT_FALSE(dlg_->LoadRunning());
  velmar::testing::PumpFor(50);
  EXPECT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), std::vector<std::string>{}) << "nothing of the load let go";
  // The next connect loads anew.
  Send(kMsgDeviceState, kLinkUp);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(device_.loads.load(), 2);
  EXPECT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), (std::vector<std::string>{"Photos", "Music"}));
}

// A load the phone does not answer keeps the tree that was there, tells
// why, and the next show loads again.
TEST_F(FilesPane, AFailedLoadKeepsTheTreeAndSaysWhy) {
  device_.dirs = ThreeLevels();
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  const std::vector<std::string> before{"Photos", "Music"};
  ASSERT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), before);

  device_.loadResult = MEC_ERROR_COMM_FAILURE;
  device_.dirs.clear();
  std::u16string told;
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&](HWND d) {
                                 for (const auto& c : velmar::testing::ReadControls(d)) told += c.text + u"\n";
                                 PostMessageW(d, WM_CLOSE, 0, 0);
                               }});
  ASSERT_TRUE(dlg_->StartPhoneLoad());
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return velmar::testing::PendingAnswers() == 0; }));
  EXPECT_NE(velmar::Utf16ToUtf8(told).find("The phone's folders could not be read.\nThe phone did not answer"),
            std::string::npos)
      << velmar::Utf16ToUtf8(told);
  EXPECT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), before);

  device_.loadResult = MEC_ERROR_SUCCESS;
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return device_.loads.load() == 3 && !dlg_->LoadRunning(); }));
  velmar::testing::PumpFor(50);
  EXPECT_EQ(Children(dlg_->PhoneTree(), dlg_->PhoneRoot()), std::vector<std::string>{});
  velmar::testing::ClearAnswers();
}

TEST_F(FilesPane, ThePhoneSideListsFoldersBeforeFilesAndRefusesHostileNames) {
  device_.dirs = ThreeLevels();
  device_.files[1] = {{"b.jpg", "/Photos/", 1025}, {"../x", "/Photos/", 1}, {"a/b", "/Photos/", 1},
                      {"bad\x01.jpg", "/Photos/", 1}, {"Été.Mp3", "/Photos/", 0}};
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  CTreeCtrl& tree = dlg_->PhoneTree();
  // The root lists its folders only.
  EXPECT_EQ(Column(dlg_->PhoneList(), 0), (std::vector<std::string>{"Photos", "Music"}));
  EXPECT_EQ(Column(dlg_->PhoneList(), 2), (std::vector<std::string>{"Folder", "Folder"}));

  HTREEITEM photos = ChildNamed(tree, dlg_->PhoneRoot(), "Photos");
  ASSERT_TRUE(photos);
  tree.SelectItem(photos);
  EXPECT_EQ(Column(dlg_->PhoneList(), 0), (std::vector<std::string>{"Camera", "b.jpg", "Été.Mp3"}));
  EXPECT_EQ(Column(dlg_->PhoneList(), 1), (std::vector<std::string>{"", "2 KB", "0 KB"}));
  EXPECT_EQ(Column(dlg_->PhoneList(), 2), (std::vector<std::string>{"Folder", "JPG File", "MP3 File"}));
  EXPECT_EQ(Column(dlg_->PhoneList(), 3), (std::vector<std::string>{"", "2026-12-14 09:05", "2026-12-14 09:05"}));

  // Opening a folder row walks down; Up walks back.
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 0));
  Send(WM_COMMAND, kCmdPhoneOpen);
  EXPECT_EQ(Utf8(tree.GetItemText(tree.GetSelectedItem())), "Camera");
  EXPECT_EQ(Column(dlg_->PhoneList(), 0), (std::vector<std::string>{"Älter"}));
  Send(WM_COMMAND, kCmdPhoneUp);
  EXPECT_EQ(tree.GetSelectedItem(), photos);
  EXPECT_EQ(dlg_->PhoneList().GetItemCount(), 3);
}

TEST_F(FilesPane, ThePcSideWalksDownAndUpFromTheHomeFolder) {
  velmar::test::TempDir home("home");
  home.Write("Music/Live/show.mp3", std::string(512, 'x'));
  home.Write("Music/Live/small.txt", std::string(511, 'x'));
  home.Write("Music/b.txt", "x");
  home.Write(".secret/x", "x");
  home.Write("notes.txt", "x");
  velmar::test::ScopedEnv env("HOME", home.path().string());
  Make();
  Send(kMsgPluginShow, 1);
  CTreeCtrl& tree = dlg_->PcTree();
  const std::string top = home.path().string() + "/";
  EXPECT_EQ(Children(tree, tree.GetRootItem()), (std::vector<std::string>{home.path().string(), "/"}));

  ASSERT_TRUE(dlg_->GoToPcFolder(top + "Music/Live/"));
  EXPECT_EQ(dlg_->PcPath(), top + "Music/Live/");
  EXPECT_EQ(Column(dlg_->PcList(), 0), (std::vector<std::string>{"show.mp3", "small.txt"}));
  EXPECT_EQ(Column(dlg_->PcList(), 1), (std::vector<std::string>{"1 KB", "1 KB"}));

  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdPcUp, 0);
  EXPECT_EQ(dlg_->PcPath(), top + "Music/");
  EXPECT_EQ(Column(dlg_->PcList(), 0), (std::vector<std::string>{"Live", "b.txt"}));
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdPcUp, 0);
  EXPECT_EQ(dlg_->PcPath(), top);
  EXPECT_EQ(Column(dlg_->PcList(), 0), (std::vector<std::string>{"Music", "notes.txt"}));
  // Above the top folders the list empties and stays so.
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdPcUp, 0);
  EXPECT_EQ(dlg_->PcList().GetItemCount(), 0);
  EXPECT_EQ(dlg_->PcItem(), tree.GetRootItem());
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdPcUp, 0);
  EXPECT_EQ(dlg_->PcList().GetItemCount(), 0);

  // Down again through the list: a double-click on a folder row opens it.
  ASSERT_TRUE(dlg_->GoToPcFolder(top));
  ASSERT_TRUE(velmar::testing::DoubleClickListItem(dlg_->PcList().GetSafeHwnd(), 0));
  EXPECT_EQ(dlg_->PcPath(), top + "Music/");
  EXPECT_EQ(Utf8(tree.GetItemText(dlg_->PcItem())), "Music");
  // The tree shows no hidden folder.
  EXPECT_EQ(Children(tree, tree.GetParentItem(dlg_->PcItem())), std::vector<std::string>{"Music"});
}

// The window manager and the task bar name the window by its title.
TEST_F(FilesPane, TheWindowIsNamedByItsTitle) {
  Make();
  auto name = [&] {
    WCHAR text[64] = {};
    GetWindowTextW(dlg_->GetSafeHwnd(), text, 64);
    return Utf8(CString(text));
  };
  EXPECT_EQ(name(), "Phone files");
}

TEST(FilesPlugIn, EachCallMakesAnObjectTheHostDeletes) {
  velmar::test::ProgramFolder program({"App.Config.ini"});
  AddSkin(program.path());
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\StoragePane.dll");
  ASSERT_TRUE(library);
  auto get = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_TRUE(get);
  PluginModule* first = get();
  PluginModule* second = get();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  first->Create(nullptr, 1125);
  HWND window = nullptr;
  first->GetWindowHandle(&window, nullptr);
  ASSERT_TRUE(window);
  EXPECT_EQ(first->GetLoadState(), 0);
  first->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  first->Hide();
  first->Close();
  delete first;
  delete second;
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(FilesPane, ToolbarButtonsAskForASourceAndKeepTheMenusRules) {
  device_.dirs = ThreeLevels();
  device_.files[1] = {{"b.jpg", "/Photos/", 10}};
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  Boxes boxes;
  boxes.Answer();
  Send(WM_COMMAND, kIdCopy);
  EXPECT_TRUE(boxes.Saw("Choose the files first."));
  EXPECT_FALSE(dlg_->Clipboard().filled);
  boxes.Answer();
  Send(WM_COMMAND, kIdPaste);
  EXPECT_TRUE(boxes.Saw("Copy or cut files first.")) << ::testing::PrintToString(boxes.texts);

  // A folder row: the Delete button sends nothing to the phone, Copy
  // records nothing; each says why.
  CTreeCtrl& tree = dlg_->PhoneTree();
  tree.SelectItem(ChildNamed(tree, dlg_->PhoneRoot(), "Photos"));
  ASSERT_EQ(Column(dlg_->PhoneList(), 0), (std::vector<std::string>{"Camera", "b.jpg"}));
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 0));
  boxes.Answer();
  Send(WM_COMMAND, kIdDelete);
  EXPECT_TRUE(boxes.Saw("Folders on the phone are not deleted here")) << ::testing::PrintToString(boxes.texts);
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 0));
  boxes.Answer();
  Send(WM_COMMAND, kIdCopy);
  EXPECT_TRUE(boxes.Saw("Folders cannot be copied or moved")) << ::testing::PrintToString(boxes.texts);
  EXPECT_TRUE(device_.calls.empty());
  EXPECT_FALSE(dlg_->Clipboard().filled);

  // A file row: Copy records it with its own phone path; a finished paste
  // is not run again by the button.
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 1));
  Send(WM_COMMAND, kIdCopy);
  ASSERT_TRUE(dlg_->Clipboard().filled);
  EXPECT_EQ(dlg_->Clipboard().items[0].path, "/Photos/b.jpg");
  // With nothing chosen since, Paste asks for a folder: a notice with OK
  // alone.
  std::string told;
  bool cancelShown = true;
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&](HWND box) {
                                 for (const auto& c : velmar::testing::ReadControls(box)) {
                                   told += velmar::Utf16ToUtf8(c.text) + "|";
                                   if (c.id == IDCANCEL) cancelShown = c.visible;
                                 }
                                 PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                               }});
  Send(WM_COMMAND, kIdPaste);
  EXPECT_NE(told.find("Choose a folder first."), std::string::npos) << told;
  EXPECT_FALSE(cancelShown);
  EXPECT_EQ(velmar::testing::PendingAnswers(), 0u);
}

// A folder chosen in either tree is a folder for the Paste button, as a
// click into that side's list is.
TEST_F(FilesPane, PasteIntoAFolderChosenInATree) {
  velmar::test::TempDir home("home");
  home.Write("Pictures/old.jpg", "x");
  home.Write("notes.txt", "notes");
  velmar::test::ScopedEnv env("HOME", home.path().string());
  device_.dirs = ThreeLevels();
  device_.files[1] = {{"b.jpg", "/Photos/", 10}};
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  CTreeCtrl& phoneTree = dlg_->PhoneTree();
  CTreeCtrl& pcTree = dlg_->PcTree();
  ASSERT_TRUE(dlg_->GoToPcFolder(home.path().string() + "/"));

  // A phone photo copied, a PC folder clicked in the tree, Paste.
  phoneTree.SelectItem(ChildNamed(phoneTree, dlg_->PhoneRoot(), "Photos"));
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 1));
  Send(WM_COMMAND, kIdCopy);
  ASSERT_TRUE(dlg_->Clipboard().filled);
  HTREEITEM pictures = ChildNamed(pcTree, dlg_->PcItem(), "Pictures");
  ASSERT_TRUE(pictures);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(pcTree.GetSafeHwnd(), pictures));
  // A box that comes is answered (and read), so the test never waits on one.
  Boxes boxes;
  boxes.Answer();
  Send(WM_COMMAND, kIdPaste);
  EXPECT_FALSE(boxes.Saw("Choose a folder first.")) << ::testing::PrintToString(boxes.texts);
  EXPECT_EQ(home.Read("Pictures/b.jpg"), "/Photos/b.jpg");
  EXPECT_EQ(Column(dlg_->PcList(), 0), (std::vector<std::string>{"b.jpg", "old.jpg"}));

  // A PC file copied, a phone folder clicked in the tree, Paste.
  ASSERT_TRUE(dlg_->GoToPcFolder(home.path().string() + "/"));
  const std::vector<std::string> pcRows = Column(dlg_->PcList(), 0);
  const auto notes = std::find(pcRows.begin(), pcRows.end(), "notes.txt");
  ASSERT_NE(notes, pcRows.end());
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PcList().GetSafeHwnd(), static_cast<int>(notes - pcRows.begin())));
  Send(WM_COMMAND, kIdCopy);
  ASSERT_TRUE(dlg_->Clipboard().filled);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(phoneTree.GetSafeHwnd(), ChildNamed(phoneTree, dlg_->PhoneRoot(), "Music")));
  device_.calls.clear();
  velmar::testing::ClearAnswers();
  boxes.Answer();
  Send(WM_COMMAND, kIdPaste);
  EXPECT_FALSE(boxes.Saw("Choose a folder first.")) << ::testing::PrintToString(boxes.texts);
  EXPECT_EQ(device_.calls, std::vector<std::string>{"up /Music/notes.txt"});
  velmar::testing::ClearAnswers();

  // Copied again by the button after a click into the PC list: a click on
  // the phone folder chosen already (which changes no selection) chooses it.
  ASSERT_TRUE(dlg_->GoToPcFolder(home.path().string() + "/"));
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PcList().GetSafeHwnd(), static_cast<int>(notes - pcRows.begin())));
  Send(WM_COMMAND, kIdCopy);
  ASSERT_TRUE(dlg_->Clipboard().filled);
  ASSERT_EQ(phoneTree.GetSelectedItem(), ChildNamed(phoneTree, dlg_->PhoneRoot(), "Music"));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(phoneTree.GetSafeHwnd(), ChildNamed(phoneTree, dlg_->PhoneRoot(), "Music")));
  device_.calls.clear();
  boxes.texts.clear();
  boxes.Answer();  // the question whether to replace the file there
  Send(WM_COMMAND, kIdPaste);
  EXPECT_FALSE(boxes.Saw("Choose a folder first.")) << ::testing::PrintToString(boxes.texts);
  EXPECT_EQ(device_.calls, std::vector<std::string>{"up /Music/notes.txt"});
  velmar::testing::ClearAnswers();
}

TEST_F(FilesPane, PreviewOpensACopyAndNeverAProgram) {
  velmar::test::TempDir bin("bin");
  const std::string opened = bin.File("opened");
  // The record appears whole or not at all: written beside it, then renamed,
  // so the test reads it only once the opener has finished writing it.
  bin.Write("xdg-open", "#!/bin/sh\necho \"$1\" > " + opened + ".part && mv " + opened + ".part " + opened + "\n");
  std::filesystem::permissions(bin.File("xdg-open"), std::filesystem::perms::owner_all);
  velmar::test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  device_.dirs = ThreeLevels();
  device_.files[4] = {{"run.sh", "/Music/", 10}, {"a.jpg", "/Music/", 10}};
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  dlg_->PhoneTree().SelectItem(ChildNamed(dlg_->PhoneTree(), dlg_->PhoneRoot(), "Music"));
  ASSERT_EQ(Column(dlg_->PhoneList(), 0), (std::vector<std::string>{"run.sh", "a.jpg"}));

  Boxes boxes;
  boxes.Answer();
  ASSERT_TRUE(velmar::testing::DoubleClickListItem(dlg_->PhoneList().GetSafeHwnd(), 0));
  EXPECT_TRUE(boxes.Saw("Programs and scripts from the phone are not opened."));
  EXPECT_TRUE(device_.calls.empty());

  ASSERT_TRUE(velmar::testing::DoubleClickListItem(dlg_->PhoneList().GetSafeHwnd(), 1));
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return std::filesystem::exists(opened); }));
  const std::string copy = bin.Read("opened");
  EXPECT_EQ(copy.rfind(dlg_->PreviewRoot(), 0), 0u) << copy;
  // In the user's own temporary folder, never in the shared program folder.
  EXPECT_EQ(copy.rfind(velmar::TempFolder() + "/", 0), 0u) << copy;
  EXPECT_NE(copy.rfind(velmar::ProgramFolder(), 0), 0u) << copy;
  EXPECT_NE(copy.find("/a.jpg\n"), std::string::npos) << copy;
  EXPECT_EQ(device_.calls, std::vector<std::string>{"down /Music/a.jpg"});
  // The copies go with the window's data.
  dlg_->ReleaseData();
  EXPECT_FALSE(std::filesystem::exists(copy.substr(0, copy.size() - 1)));
}

// A preview's download waits on the phone: it runs on a job's thread, never
// holding the window's.
TEST_F(FilesPane, APreviewDownloadsOffTheWindowsThread) {
  velmar::test::TempDir bin("bin");
  velmar::test::ScopedEnv path("PATH", bin.path().string());  // no desktop opener
  device_.dirs = ThreeLevels();
  device_.files[4] = {{"a.jpg", "/Music/", 10}};
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  dlg_->PhoneTree().SelectItem(ChildNamed(dlg_->PhoneTree(), dlg_->PhoneRoot(), "Music"));
  ASSERT_TRUE(velmar::testing::DoubleClickListItem(dlg_->PhoneList().GetSafeHwnd(), 0));
  EXPECT_EQ(device_.calls, std::vector<std::string>{"down /Music/a.jpg"});
  ASSERT_EQ(device_.downloadThreads.size(), 1u);
  EXPECT_NE(device_.downloadThreads[0], std::this_thread::get_id());
}

// A paste's transfers, a cut's deletions and a phone delete wait on the
// phone on a job's thread, never holding the window's.
TEST_F(FilesPane, PastesAndDeletesWaitOnThePhoneOffTheWindowsThread) {
  velmar::test::TempDir home("home");
  velmar::test::ScopedEnv env("HOME", home.path().string());
  device_.dirs = ThreeLevels();
  device_.files[4] = {{"a.jpg", "/Music/", 10}, {"b.jpg", "/Music/", 10}};
  Make();
  Send(kMsgDeviceState, kLinkUp);
  Send(kMsgPluginShow, 1);
  ASSERT_TRUE(WaitLoaded());
  dlg_->PhoneTree().SelectItem(ChildNamed(dlg_->PhoneTree(), dlg_->PhoneRoot(), "Music"));
  ASSERT_TRUE(dlg_->GoToPcFolder(home.path().string() + "/"));

  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 0));
  Send(WM_COMMAND, kCmdPhoneCut);
  Send(WM_COMMAND, kCmdPcPaste);
  EXPECT_EQ(velmar::test::ReadFile(home.path() / "a.jpg"), "/Music/a.jpg");

  Boxes boxes;
  boxes.Answer();
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), 1));
  Send(WM_COMMAND, kCmdPhoneDelete);
  EXPECT_EQ(device_.calls, (std::vector<std::string>{"down /Music/a.jpg", "del /Music/a.jpg", "del /Music/b.jpg"}));
  ASSERT_EQ(device_.callThreads.size(), 3u);
  for (std::thread::id thread : device_.callThreads) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(FilesPane, PcDeleteMovesToTheTrashAndRenameRenamesTheTreeItem) {
  velmar::test::TempDir home("home");
  home.Write("Music/Live/show.mp3", "x");
  home.Write("Music/Old/a.txt", "x");
  home.Write("Music/b.txt", "x");
  velmar::test::ScopedEnv env("HOME", home.path().string());
  velmar::test::TempDir data("data");
  velmar::test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
  Make();
  Send(kMsgPluginShow, 1);
  const std::string music = home.path().string() + "/Music/";
  ASSERT_TRUE(dlg_->GoToPcFolder(music));
  CTreeCtrl& tree = dlg_->PcTree();
  ASSERT_EQ(Children(tree, dlg_->PcItem()), (std::vector<std::string>{"Live", "Old"}));

  // Delete "Live": into the trash, its tree item gone.
  ASSERT_EQ(Column(dlg_->PcList(), 0)[0], "Live");
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PcList().GetSafeHwnd(), 0));
  Send(WM_COMMAND, kCmdPcDelete);
  EXPECT_EQ(Children(tree, dlg_->PcItem()), std::vector<std::string>{"Old"});
  EXPECT_EQ(Column(dlg_->PcList(), 0), (std::vector<std::string>{"Old", "b.txt"}));
  EXPECT_TRUE(std::filesystem::exists(data.File("Trash/files/Live/show.mp3")));
  const std::string info = data.Read("Trash/info/Live.trashinfo");
  EXPECT_NE(info.find("Path=" + music + "Live\n"), std::string::npos) << info;
  std::string listed;
  if (velmar::test::RunProgram({"trash-list"}, listed) == 0) {
    EXPECT_NE(listed.find(music + "Live"), std::string::npos) << listed;
  }

  // Rename "Old" to "Older": the file system and the tree item; the
  // dialog speaks the language files' English.
  std::vector<std::string> shown;
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&](HWND d) {
                                 for (HWND w : {d, GetDlgItem(d, kIdOldLabel), GetDlgItem(d, kIdNewLabel),
                                                GetDlgItem(d, IDOK), GetDlgItem(d, IDCANCEL)}) {
                                   WCHAR text[64] = {};
                                   GetWindowTextW(w, text, 64);
                                   shown.push_back(velmar::Utf16ToUtf8(text));
                                 }
                                 SetWindowTextW(GetDlgItem(d, kIdNewName), u"Older");
                                 PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                               }});
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PcList().GetSafeHwnd(), 0));
  Send(WM_COMMAND, kCmdPcRename);
  EXPECT_EQ(shown, (std::vector<std::string>{"Rename", "Old name", "New name", "OK", "Cancel"}));
  EXPECT_EQ(Children(tree, dlg_->PcItem()), std::vector<std::string>{"Older"});
  EXPECT_TRUE(std::filesystem::exists(music + "Older/a.txt"));
  // A rename onto a name in use replaces nothing.
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [](HWND d) {
                                 SetWindowTextW(GetDlgItem(d, kIdNewName), u"b.txt");
                                 PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                               }});
  Boxes boxes;
  boxes.Answer();
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PcList().GetSafeHwnd(), 0));
  Send(WM_COMMAND, kCmdPcRename);
  EXPECT_TRUE(std::filesystem::is_directory(music + "Older"));
  EXPECT_EQ(home.Read("Music/b.txt"), "x");
  EXPECT_TRUE(boxes.Saw("A file or folder named \"b.txt\" exists already")) << ::testing::PrintToString(boxes.texts);

  // A trash that cannot take the file: told, and the file stays.
  velmar::test::TempDir broken("broken");
  broken.Write("Trash/files", "not a folder");
  velmar::test::ScopedEnv nowhere("XDG_DATA_HOME", broken.path().string());
  boxes.Answer();
  ASSERT_EQ(Column(dlg_->PcList(), 0)[1], "b.txt");
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PcList().GetSafeHwnd(), 1));
  Send(WM_COMMAND, kCmdPcDelete);
  EXPECT_TRUE(boxes.Saw("b.txt could not be moved to the trash")) << ::testing::PrintToString(boxes.texts);
  EXPECT_EQ(home.Read("Music/b.txt"), "x");
  EXPECT_EQ(Column(dlg_->PcList(), 0), (std::vector<std::string>{"Older", "b.txt"}));
}
