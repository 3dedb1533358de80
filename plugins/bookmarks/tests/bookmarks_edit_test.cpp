// The bookmarks window's editing commands and favourites against the tests'
// device: the address rule, Save with its checks and cuts, New and Cancel,
// Delete of all or the checked ones with its progress box, opening an
// address through the desktop opener, the favourites walk, the import
// dialog and the export to shortcut files read back by python.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/controls/ctl_testing.h"
#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/Favourites.h"
#include "plugins/bookmarks/LinksPaneImportDlg.h"
#include "plugins/bookmarks/tests/BookmarksFixture.h"
#include "plugins/bookmarks/tests/FakeDevice.h"

using namespace bookmarks;
using namespace bookmarks::test;
using Events = std::vector<std::string>;

namespace {

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// The window with its notice and progress boxes noted in the device's
// event list, so one list shows what the user saw and what the phone was
// asked, in order.
class NotedPane : public CLinksPaneDlg {
 public:
  // The device is held by reference, so it must outlive the pane. boxes_ is a member and already
  // built when the body hands it to SetNotices.
  NotedPane(FakeDevice& device, std::string folder) : device_(device), folder_(std::move(folder)) {
    SetNotices(boxes_);
  }
  // Noting the pause instead of waiting keeps the tests quick and still shows where it falls:
  // after the box opens, before the first call to the phone.
  void PauseAfterProgressOpened() override { device_.events.push_back("pause"); }
  std::string FavouritesFolder() override { return folder_; }

  // The answer to a question box: 1 goes ahead, 2 is the cancel that the delete cases use.
  int questionAnswer = 1;
  // The poll at which the user cancels, counted from 1. With 0 there is no cancel, because polls
  // is raised before it is compared.
  int cancelAtPoll = 0;
  int polls = 0;

 private:
  struct Boxes : toolkit::Notices {
    explicit Boxes(NotedPane& pane) : pane(pane) {}
    int Notice(const CString& text, const CString&, int style) override {
      pane.device_.events.push_back("notice " + Utf8(text));
      // Style 2 is the question box, whose answer the test chooses; other notices are answered
      // with 1.
      return style == 2 ? pane.questionAnswer : 1;
    }
    void OpenProgress(const CString&, const CString&, int operation, int total) override {
      pane.device_.events.push_back("progress " + std::to_string(operation) + " " + std::to_string(total));
    }
    void StepProgress(int done) override { pane.device_.events.push_back("advance " + std::to_string(done)); }
    void CloseProgress() override { pane.device_.events.push_back("close"); }
    // True for one poll alone. With cancelAtPoll at 2 the first poll lets the first item through
    // and the second stops the work before the next one.
    bool ProgressCancelled() override { return ++pane.polls == pane.cancelAtPoll; }
    NotedPane& pane;
  };
  FakeDevice& device_;
  std::string folder_;
  Boxes boxes_{*this};
};

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

}  // namespace

TEST(BookmarkAddress, TheRuleAndTheSavedRecord) {
  const struct {
    const char16_t* typed;
    const char16_t* sent;
  } rule[] = {{u"example.com", u"http://example.com"}, {u"https:/x", u"https:/x"},
              {u"HTTP://A", u"HTTP://A"},              {u"http:/x", u"http://http:/x"},
              {u"  \texample.com \r\n", u"http://example.com"}, {u"ftp://files.example", u"http://ftp://files.example"},
              {u"RTSP://s", u"RTSP://s"},              {u"wtai://wp/mc;1", u"wtai://wp/mc;1"},
              {u"http", u"http://http"}};
  for (const auto& c : rule) EXPECT_EQ(U8(WithScheme(c.typed)), U8(c.sent)) << U8(c.typed);

  // Cut to the fields less their terminator, trimmed, nothing else set.
  const _MEC_BOOKMARK_RECORD r =
      RecordToSave(u"  T  ", u" " + Repeat(u'a', 300), u"\t" + Repeat(u'n', 600) + u" ");
  EXPECT_EQ(r.eLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(U8(FieldText(r.Title)), "T");
  EXPECT_EQ(FieldText(r.Url), (u"http://" + Repeat(u'a', 300)).substr(0, 300));
  EXPECT_EQ(r.Url[300], 0);
  EXPECT_EQ(FieldText(r.Notes), Repeat(u'n', 500));
  EXPECT_EQ(r.bmIndex, 0u);
  EXPECT_EQ(r.AccessTimes, 0u);
  EXPECT_EQ(r.BookMark, 0);
  // A cut never leaves half a character.
  const _MEC_BOOKMARK_RECORD e = RecordToSave(Repeat(u'x', 299) + u"\U0001F600", u"x", u"");
  // 299 letters and a surrogate pair make 301 units. A plain cut at 300 would keep the first half
  // of the pair, so the whole character is dropped and 299 remain.
  EXPECT_EQ(FieldText(e.Title), Repeat(u'x', 299));
}

// Runs a hidden-created window against the fake phone. The window is declared last and so is
// destroyed first, while the device, folder and program files it uses still exist. Tests change
// the bookmarks or the favourites folder first, then call Make, then click and compare the event
// list.
class BookmarkEditTest : public ::testing::Test {
 protected:
  // The five differ on purpose: "Two" has no scheme and "Three" is a streaming address. Assigning
  // the whole list also lets a test call SetUp again to bring back deleted bookmarks.
  void SetUp() override {
    device_.bookmarks = {Bookmark(1, u"One", u"http://one.example/"), Bookmark(2, u"Two", u"two.example"),
                         Bookmark(3, u"Three", u"RTSP://three.example/"), Bookmark(4, u"Four", u"http://four/"),
                         Bookmark(5, u"Five", u"http://five/")};
    folder_ = program_.path() / "Favorites";
  }
  // The window with the phone's five bookmarks listed.
  void Make(const std::string& folder = {}) {
    // An empty argument stands for the Favorites path inside the program folder. That path is only
    // a name here; nothing creates it until a test or an export does.
    dlg_ = std::make_unique<NotedPane>(device_, folder.empty() ? folder_.string() : folder);
    ASSERT_TRUE(dlg_->CreateHidden());
    SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
    // This must come before ReadList, because the fake phone returns no bookmarks until it counts
    // as mirrored. Setting it by hand replaces a real load, so no load thread is needed to fill
    // the list.
    device_.mirrored = true;
    dlg_->Model().ReadList();
    // The tree is emptied and filled in the same order as a rebuild needs: old items out, new
    // items in, then the root's count.
    dlg_->DeleteTreeItems();
    dlg_->FillTree();
    dlg_->UpdateRootText();
    dlg_->EnableListCommands(TRUE);
    dlg_->ShowWindow(SW_SHOW);
    // Whatever opening the window noted is dropped, so a test's list starts with its own first
    // click.
    device_.events.clear();
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  // Places count from 0 in tree order and are not bookmark indexes: place 1 is "Two", whose index
  // is 2. A place past the end gives null.
  HTREEITEM Child(int place) {
    HTREEITEM n = dlg_->Tree().GetChildItem(dlg_->Root());
    while (n && place-- > 0) n = dlg_->Tree().GetNextSiblingItem(n);
    return n;
  }
  void CheckItems(std::initializer_list<int> places) {
    // The check box is a state image, and its number sits in bits 12 to 15 of the item state.
    // Image 3, the checked box, is therefore 3 << 12 = 0x3000, and the mask keeps the other state
    // bits as they are.
    for (int p : places) dlg_->Tree().SetItemState(Child(p), 3u << 12, TVIS_STATEIMAGEMASK, TRUE);
  }
  bool Click(int id) { return velmar::testing::ClickButton(W(), id); }
  void Type(CEdit& edit, const std::u16string& text) {
    // The field is emptied first, so the typed text replaces the old text instead of joining it.
    edit.SetWindowText(u"");
    ASSERT_TRUE(velmar::testing::TypeText(edit.GetSafeHwnd(), text));
  }
  // The expected text comes from the window's own string table, so these tests hold when the
  // wording changes. It needs a window, so call Make first.
  std::string N(const char16_t* key) { return "notice " + Utf8(dlg_->GetString(key)); }
  std::vector<std::string> Tree() { return TreeItems(dlg_->Tree()); }

  ProgramWithSkin program_;
  FakeDevice device_;
  fs::path folder_;
  std::unique_ptr<NotedPane> dlg_;
};

TEST_F(BookmarkEditTest, SaveChecksTheFieldsThenUpdatesOrAddsAndRebuildsTheTree) {
  Make();
  // Makes "Two", index 2, the current bookmark; that is the index the later "set 2" events carry.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), Child(1)));
  // Blank title, then blank address: refused, focus on the field, nothing sent.
  Type(dlg_->m_edTitle, u"   ");
  ASSERT_TRUE(Click(kIdSave));
  // A title of blanks counts as empty, and the title is checked before the address, so one notice
  // appears at a time.
  EXPECT_EQ(device_.events, Events{N(u"BOOKMARK_LAB_TITLE_NULL_STR")});
  EXPECT_EQ(GetFocus(), dlg_->m_edTitle.GetSafeHwnd());
  Type(dlg_->m_edTitle, u" Two again ");
  Type(dlg_->m_edUrl, u" ");
  device_.events.clear();
  ASSERT_TRUE(Click(kIdSave));
  EXPECT_EQ(device_.events, Events{N(u"BOOKMARK_LAB_URL_NULL_STR")});
  EXPECT_EQ(GetFocus(), dlg_->m_edUrl.GetSafeHwnd());

  // A refused update leaves fields and modes as they were.
  Type(dlg_->m_edUrl, u"two.example/b");
  device_.events.clear();
  // Counts from this moment, so the next editing call fails whatever was called before.
  device_.FailCall(1);
  ASSERT_TRUE(Click(kIdSave));
  // The title is sent trimmed, while the field checked below still holds the blanks as typed.
  // Trimming works on the record, not on the user's text.
  EXPECT_EQ(device_.events, (Events{"set 2 Two again", N(u"BOOKMARK_LAB_UPDATE_FAIL_STR")}));
  EXPECT_EQ(TextOf(dlg_->m_edTitle), " Two again ");
  EXPECT_TRUE(dlg_->m_btSave.IsWindowEnabled());
  // Mode 1 is changing an existing bookmark and 0 is entering a new one. Save picks between the
  // "set" and "save" calls by it, so a failed call must leave it alone.
  EXPECT_EQ(dlg_->m_nEditMode, 1);

  // The update: the list is read again, so the tree shows what the phone keeps.
  device_.FailCall(0);
  device_.events.clear();
  ASSERT_TRUE(Click(kIdSave));
  EXPECT_EQ(device_.events, Events{"set 2 Two again"});
  // The typed "two.example/b" gains its scheme on the way to the phone.
  EXPECT_EQ(U8(FieldText(device_.bookmarks[1].Url)), "http://two.example/b");
  // An update keeps the bookmark's visits and times.
  EXPECT_EQ(device_.bookmarks[1].AccessTimes, 3u);
  EXPECT_EQ(U8(TimeText(device_.bookmarks[1].CreateTime, false)), "2011-01-02 03:04:05");
  EXPECT_EQ(U8(TimeText(device_.bookmarks[1].LastTime, false)), "2012-05-06 12:34:00");
  EXPECT_EQ(Tree(), (Events{"Phone bookmarks (5):1", "One:1", "Two again:1", "Three:1", "Four:1", "Five:1"}));
  // The rebuild replaces the tree items, so no bookmark is current afterwards. The fields are
  // emptied and disabled with it, or a later Save could act on a bookmark no longer chosen.
  EXPECT_EQ(dlg_->Current(), nullptr);
  EXPECT_EQ(TextOf(dlg_->m_edTitle), "");
  EXPECT_FALSE(dlg_->m_edTitle.IsWindowEnabled());
  EXPECT_FALSE(dlg_->m_btSave.IsWindowEnabled());
  EXPECT_TRUE(dlg_->m_btNew.IsWindowEnabled());

  // New: list commands and tree off until Save or Cancel.
  ASSERT_TRUE(Click(kIdNew));
  EXPECT_EQ(dlg_->m_nEditMode, 0);
  // With the tree off, no other bookmark can be clicked into the fields while a new one is half
  // entered.
  EXPECT_FALSE(dlg_->Tree().IsWindowEnabled());
  EXPECT_FALSE(dlg_->m_btDelete.IsWindowEnabled());
  EXPECT_EQ(GetFocus(), dlg_->m_edTitle.GetSafeHwnd());
  Type(dlg_->m_edTitle, u"Six");
  Type(dlg_->m_edUrl, u"six.example");
  Type(dlg_->m_edNote, u"  sixth  ");
  device_.events.clear();
  device_.FailCall(1);
  ASSERT_TRUE(Click(kIdSave));
  EXPECT_EQ(device_.events, (Events{"save Six", N(u"BOOKMARK_LAB_SAVE_FAIL_STR")}));
  // A refused save stays in entry mode, so the second click below sends the same fields again
  // without retyping.
  EXPECT_EQ(dlg_->m_nEditMode, 0);
  EXPECT_FALSE(dlg_->Tree().IsWindowEnabled());
  device_.FailCall(0);
  ASSERT_TRUE(Click(kIdSave));
  ASSERT_EQ(device_.bookmarks.size(), 6u);
  EXPECT_EQ(U8(FieldText(device_.bookmarks[5].Url)), "http://six.example");
  // Notes are trimmed like the title and address.
  EXPECT_EQ(U8(FieldText(device_.bookmarks[5].Notes)), "sixth");
  // Made now: the creation time is the PC's clock, never zeros; never
  // visited, it has no last time.
  const _MEC_DATE_TIME made = device_.bookmarks[5].CreateTime;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 while the record holds the full year, hence the sum. The comparison
  // uses local time, as the record does.
  EXPECT_EQ(made.uYear, local.tm_year + 1900);
  EXPECT_GE(made.uMonth, 1);
  EXPECT_GE(made.uDay, 1);
  // A last time that was not set reads as empty text, not as a row of zeros.
  EXPECT_EQ(U8(TimeText(device_.bookmarks[5].LastTime, false)), "");
  // The fake phone appends a saved bookmark, so it comes last in the tree, and the root's count
  // follows from 5 to 6.
  EXPECT_EQ(Tree().back(), "Six:1");
  EXPECT_EQ(Tree().front(), "Phone bookmarks (6):1");
  EXPECT_TRUE(dlg_->Tree().IsWindowEnabled());
  EXPECT_EQ(dlg_->m_nEditMode, 1);
}

// New empties the entry without giving up the current bookmark. Cancel relies on this to put
// "Three" back in the fields.
TEST_F(BookmarkEditTest, CancelShowsTheCurrentBookmarkAgainAndSaveWithNoneIsRefused) {
  Make();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), Child(2)));
  ASSERT_TRUE(Click(kIdNew));
  Type(dlg_->m_edTitle, u"Half typed");
  ASSERT_TRUE(Click(kIdCancel));
  EXPECT_EQ(TextOf(dlg_->m_edTitle), "Three");
  EXPECT_FALSE(dlg_->m_btOpen.IsWindowEnabled());  // an RTSP address
  EXPECT_TRUE(dlg_->Tree().IsWindowEnabled());
  EXPECT_TRUE(dlg_->m_btNew.IsWindowEnabled());
  EXPECT_FALSE(dlg_->m_btSave.IsWindowEnabled());
  EXPECT_EQ(dlg_->m_nEditMode, 1);

  // Save reached with no bookmark current (the click that hit nothing
  // leaves none) sends nothing and does not fail.
  dlg_->DeleteTreeItems();
  // The command is sent straight to the window because the Save button is disabled at this point.
  // It proves that the handler itself copes with a missing current bookmark.
  dlg_->SendMessage(WM_COMMAND, MAKEWPARAM(kIdSave, BN_CLICKED), 0);
  EXPECT_TRUE(device_.events.empty());
  EXPECT_FALSE(dlg_->m_btSave.IsWindowEnabled());
}

// Each case lists the checked places, the failing call, the poll that cancels, the answer to the
// question, the expected events and the titles left. Checking all five sends one "delete all";
// fewer go one at a time. The box opens at three items: two give bare deletes, three give
// "progress 1 3" first, where 1 is the operation and 3 the total. After a refusal the bar jumps to
// its end, the notice follows, and the remaining bookmarks are not tried.
TEST_F(BookmarkEditTest, DeleteAllOrTheCheckedOnesWithTheProgressBoxFromThree) {
  const std::string confirm = "BOOKMARK_LAB_DELETE_CONFIRM_STR";
  const struct {
    const char* what;
    std::vector<int> checked;
    int failCall, cancelAtPoll, answer;
    std::vector<std::string> events;  // "N:KEY" for a notice
    std::vector<std::string> left;
  } cases[] = {
      {"nothing checked", {}, 0, 0, 1, {"N:BOOKMARK_LAB_DELETE_PROMPT_STR"}, {"One", "Two", "Three", "Four", "Five"}},
      {"all, question cancelled", {0, 1, 2, 3, 4}, 0, 0, 2, {"N:" + confirm}, {"One", "Two", "Three", "Four", "Five"}},
      {"all", {0, 1, 2, 3, 4}, 0, 0, 1, {"N:" + confirm, "delete all"}, {}},
      {"all, refused", {0, 1, 2, 3, 4}, 1, 0, 1, {"N:" + confirm, "delete all"},
       {"One", "Two", "Three", "Four", "Five"}},
      {"two of five", {1, 3}, 0, 0, 1, {"N:" + confirm, "delete 2", "delete 4"}, {"One", "Three", "Five"}},
      {"three of five",
       {0, 2, 4},
       0,
       0,
       1,
       {"N:" + confirm, "progress 1 3", "pause", "delete 1", "advance 1", "delete 3", "advance 2", "delete 5",
        "advance 3"},
       {"Two", "Four"}},
      {"three, refused at the second",
       {0, 2, 4},
       2,
       0,
       1,
       {"N:" + confirm, "progress 1 3", "pause", "delete 1", "advance 1", "delete 3", "advance 3",
        "N:BOOKMARK_LAB_DELETE_FAIL_STR"},
       {"Two", "Three", "Four", "Five"}},
      {"three, cancelled before the second",
       {0, 2, 4},
       0,
       2,
       1,
       {"N:" + confirm, "progress 1 3", "pause", "delete 1", "advance 1"},
       {"Two", "Three", "Four", "Five"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's device lives through the whole loop, so the five bookmarks must be put back
    // before each case.
    SetUp();
    Make();
    dlg_->questionAnswer = c.answer;
    dlg_->cancelAtPoll = c.cancelAtPoll;
    for (int p : c.checked) CheckItems({p});
    // The device's call counter runs on from case to case; FailCall adds to it, so 2 still means
    // the second delete of this case.
    device_.FailCall(c.failCall);
    ASSERT_TRUE(Click(kIdDelete));
    Events expected;
    for (const std::string& e : c.events) {
      // rfind with position 0 tests for a prefix. An entry such as "N:KEY" is turned into the
      // notice text through the window's string table, and other entries are taken as written.
      expected.push_back(e.rfind("N:", 0) == 0 ? N(velmar::Utf8ToUtf16(e.substr(2)).c_str()) : e);
    }
    EXPECT_EQ(device_.events, expected);
    std::vector<std::string> shown = Tree();
    ASSERT_FALSE(shown.empty());
    // The item text ends at the first colon, since TreeItems appends the check state after it.
    // With three bookmarks left, "Phone bookmarks (3):1" is compared as "Phone bookmarks (3)".
    EXPECT_EQ(shown[0].substr(0, shown[0].find(':')), "Phone bookmarks (" + std::to_string(c.left.size()) + ")");
    std::vector<std::string> titles;
    for (size_t i = 1; i < shown.size(); ++i) titles.push_back(shown[i].substr(0, shown[i].find(':')));
    // Deletes made before a refusal or a cancel stay done, and the tree has to show this: with
    // "One" gone, the other four are still listed.
    EXPECT_EQ(titles, c.left);
    // Every delete waited on the phone off the window's thread.
    for (std::thread::id thread : device_.editThreads) EXPECT_NE(thread, std::this_thread::get_id());
    // The old window goes before the next Make, so two windows do not share the device.
    dlg_.reset();
  }
}

// The address comes from the field as it stands, not from the saved bookmark. "One" is selected
// because its http address leaves Open enabled; a streaming one disables it.
TEST_F(BookmarkEditTest, OpenHandsTheFieldsAddressToTheDesktopOpener) {
  const fs::path opened = program_.path() / "opened.txt";
  const fs::path opener = program_.path() / "opener.sh";
  {
    std::ofstream script(opener);
    // The script writes the number of arguments and then each argument on its own line. It writes
    // to a ".part" file and renames it at the end, so once opened.txt exists its content is
    // complete.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << opened.string() << ".part\"\nmv \""
           << opened.string() << ".part\" \"" << opened.string() << "\"\n";
  }
  fs::permissions(opener, fs::perms::owner_all);
  // Set before the click, since the opener is looked up from the environment when an address is
  // opened.
  setenv("VELMAR_DESKTOP_OPENER", opener.c_str(), 1);
  Make();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), Child(0)));
  const struct {
    const char16_t* typed;
    const char* notice;  // or what the opener gets
    const char* opens;
  } cases[] = {{u"  rtsp://x ", "BOOKMARK_LAB_URL_IE_NOTSUPPORT", nullptr},
               {u"   ", "BOOKMARK_LAB_URL_NULL_STR", nullptr},
               {u"WTAI://wp/mc;1", "BOOKMARK_LAB_URL_IE_NOTSUPPORT", nullptr},
               {u" example.com/a b;$(x) ", nullptr, "1\nhttp://example.com/a b;$(x)\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    device_.events.clear();
    dlg_->m_edUrl.SetWindowText(c.typed);
    ASSERT_TRUE(Click(kIdOpen));
    if (c.notice) {
      EXPECT_EQ(device_.events, Events{N(velmar::Utf8ToUtf16(c.notice).c_str())});
      continue;
    }
    EXPECT_TRUE(device_.events.empty());
    // The opener is a process of its own, so its file can appear some time after the click
    // returns.
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return fs::exists(opened); }));
    std::ifstream in(opened);
    // The leading "1" shows that the address arrived as one argument. The space, semicolon and
    // "$(x)" come through unchanged, which they would not if a shell had read them.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.opens);
  }
  unsetenv("VELMAR_DESKTOP_OPENER");
}

// ------------------------------------------------------------ favourites

namespace {

// Missing parent folders are made as well. The stream is a temporary, so the file is flushed and
// closed when the statement ends and can be read at once.
void Shortcut(const fs::path& file, const std::string& url) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "[InternetShortcut]\r\nURL=" << url << "\r\n";
}

// "text|url" of each entry, nested entries indented.
void Flatten(const std::vector<Favourite>& entries, const std::string& indent, std::vector<std::string>& out) {
  // A folder is printed with a slash before its children, which are indented by two more blanks.
  // Order and depth can then be checked in one flat list.
  for (const Favourite& f : entries) {
    out.push_back(indent + U8(f.text) + (f.IsFolder() ? "/" : "|" + U8(FieldText(f.record.Url))));
    Flatten(f.children, indent + "  ", out);
  }
}

}  // namespace

TEST_F(BookmarkEditTest, TheFavouritesWalkListsFoldersAndShortcutsOnly) {
  // 20 characters of scheme and host plus 380 letters make 400, well past the limit.
  const std::string longUrl = "http://long.example/" + std::string(380, 'q');
  Shortcut(folder_ / "x.url", "http://x.example/");
  Shortcut(folder_ / "Y.URL", "http://y.example/");
  Shortcut(folder_ / "a.b.c" / "inner" / "deep.url", "deep.example");
  Shortcut(folder_ / "long.url", longUrl);
  std::ofstream(folder_ / "desktop.ini") << "[.ShellClassInfo]\r\n";
  std::ofstream(folder_ / "link.lnk") << "L";
  fs::create_directories(folder_ / "empty");
  // A link back to the folder itself would make the walk endless if it were followed. The expected
  // list has no "loop" entry.
  fs::create_directory_symlink(folder_, folder_ / "loop");

  Shortcut(folder_ / "a.b.c" / "inner" / "299.url", longUrl.substr(0, 299));
  std::vector<Favourite> read;
  std::vector<std::u16string> tooLong;
  // Names are shown without the part after their last dot, for folders too: "a.b.c" becomes "a.b".
  // The extension is matched in either case, so "Y.URL" counts. Capitals sort before small
  // letters, which puts "Y" first.
  ASSERT_TRUE(ReadFavourites(folder_.string(), read, &tooLong));
  std::vector<std::string> flat;
  Flatten(read, "", flat);
  // An address longer than a record keeps is left out whole and named,
  // never cut into another address; 299 characters are kept.
  EXPECT_EQ(flat, (std::vector<std::string>{"Y|http://y.example/", "a.b/", "  inner/", "    299|" + longUrl.substr(0, 299),
                                            "    deep|deep.example", "empty/", "x|http://x.example/"}));
  // Left-out addresses are reported by the name shown to the user, without the extension.
  EXPECT_EQ(tooLong, std::vector<std::u16string>{u"long"});
  EXPECT_EQ(read[0].record.eLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(U8(FieldText(read[0].record.Title)), "Y");
  // A folder's record carries a location of its own, which keeps it apart from records meant for
  // the phone.
  EXPECT_EQ(read[1].record.eLocation, kFolderLocation);

  // Titles longer than the field are cut in the record, shown whole.
  const _MEC_BOOKMARK_RECORD r = ShortcutRecord(Repeat(u't', 350), u"u");
  EXPECT_EQ(FieldText(r.Title), Repeat(u't', 300));
  // The dot at the start is the name's only one, so cutting there would leave nothing; the name is
  // kept whole.
  EXPECT_EQ(U8(ShownName(u".hidden")), ".hidden");

  std::vector<Favourite> none;
  // False tells a missing folder from an empty one, which would also give an empty list.
  EXPECT_FALSE(ReadFavourites((folder_ / "missing").string(), none));
  EXPECT_TRUE(none.empty());

  // The folder the registry names is taken whole, however long; without
  // the value, "Favorites" in the home folder.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The fallback is tested first, before the registry value below is written, because that value
  // takes precedence over HOME.
  setenv("HOME", program_.path().c_str(), 1);
  EXPECT_EQ(FavouritesFolder(), (program_.path() / "Favorites").string());
  setenv("HOME", home.c_str(), 1);
  const std::string deep = (program_.path() / std::string(200, 'd')).string();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string value = velmar::Utf8ToUtf16(deep);
  // The size is in bytes and includes the terminator: each character takes two bytes, plus two for
  // the closing zero.
  ASSERT_EQ(RegSetValueExW(key, u"Favorites", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(FavouritesFolder(), deep);
}

namespace {

// Looks at direct children only, so a nested item is found by going through its parent, as in
// Work, then sub, then b. Without a match it returns null.
HTREEITEM ItemNamed(CTreeCtrl& tree, HTREEITEM parent, const char* text) {
  for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i)) {
    if (Utf8(tree.GetItemText(i)) == text) return i;
  }
  return nullptr;
}

}  // namespace

class FavouritesImportTest : public BookmarkEditTest {
 protected:
  void SetUp() override {
    // The base runs first because it sets folder_, under which the shortcuts are made.
    BookmarkEditTest::SetUp();
    Shortcut(folder_ / "Work" / "a.url", "a.example");
    Shortcut(folder_ / "Work" / "sub" / "b.url", "http://b.example/");
    Shortcut(folder_ / "c.url", "http://c.example/");
    fs::create_directories(folder_ / "Empty");
  }
  // Runs the import; `drive` works the dialog while it is open.
  void Import(const std::function<void(CLinksPaneImportDlg&, HWND)>& drive) {
    // The answer is queued before the click, because the click does not return until the modal
    // dialog has closed. The drive function runs inside that call, with the dialog open.
    velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, GetCurrentThreadId(), u"Import favourites",
                                 IDCANCEL, {}, [this, drive](HWND d) {
                                   ASSERT_NE(dlg_->Import(), nullptr);
                                   drive(*dlg_->Import(), d);
                                 }});
    device_.events.clear();
    ASSERT_TRUE(Click(kIdImport));
    // The pointer is valid only while the dialog is open; here it must be cleared again.
    EXPECT_EQ(dlg_->Import(), nullptr);
  }
  static void CheckItem(CLinksPaneImportDlg& im, HTREEITEM item) {
    im.Tree().SetItemState(item, 3u << 12, TVIS_STATEIMAGEMASK, TRUE);
  }
};

TEST_F(FavouritesImportTest, CheckedShortcutsAreSavedDepthFirstWithTheProgressBoxFromThree) {
  Make();
  Import([&](CLinksPaneImportDlg& im, HWND d) {
    CBookmarkTree& tree = im.Tree();
    HTREEITEM work = ItemNamed(tree, im.Root(), "Work");
    HTREEITEM a = ItemNamed(tree, work, "a");
    HTREEITEM sub = ItemNamed(tree, work, "sub");
    ASSERT_TRUE(work && a && sub);
    EXPECT_EQ(Utf8(tree.GetItemText(im.Root())), "Favourites");
    // Only a folder without shortcuts checked: nothing to import, it stays.
    CheckItem(im, ItemNamed(tree, im.Root(), "Empty"));
    // The dialog is refused with a notice and stays open, so the same dialog can go on to the real
    // choice below.
    ASSERT_TRUE(velmar::testing::ClickButton(d, kIdImportOK));
    EXPECT_TRUE(IsWindowVisible(d));
    // Checking a folder checks everything below it.
    CheckItem(im, work);
    // State 3 is the checked box; the child took it from its folder without being touched itself.
    EXPECT_EQ(tree.GetCheck(a), 3);
    EXPECT_EQ(tree.GetCheck(ItemNamed(tree, sub, "b")), 3);
    // The address field shows a shortcut's address, nothing for a folder.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), a));
    EXPECT_EQ(TextOf(im.m_edUrl), "a.example");
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), work));
    EXPECT_EQ(TextOf(im.m_edUrl), "");
    CheckItem(im, ItemNamed(tree, im.Root(), "c"));
    ASSERT_TRUE(velmar::testing::ClickButton(d, kIdImportOK));
  });
  // The first event is the notice from the early click on OK. The total is 3 because shortcuts are
  // counted, not the checked folders Work, sub and Empty. Work's own "a" comes before "b" in its
  // subfolder, and "c" beside Work comes last. Operation 2 marks an import, where a delete has 1.
  EXPECT_EQ(device_.events, (Events{N(u"BOOKMARK_IMPORT_LAB_IMPORT_NULL_STR"), "progress 2 3", "pause", "save a",
                                    "advance 1", "save b", "advance 2", "save c", "advance 3"}));
  // Each save waited on the phone off the window's thread.
  ASSERT_EQ(device_.editThreads.size(), 3u);
  for (std::thread::id thread : device_.editThreads) EXPECT_NE(thread, std::this_thread::get_id());
  ASSERT_EQ(device_.bookmarks.size(), 8u);
  // The five old bookmarks fill places 0 to 4, so the first import is at 5. Its address goes to
  // the phone as the shortcut has it, with no scheme added.
  EXPECT_EQ(U8(FieldText(device_.bookmarks[5].Url)), "a.example");
  EXPECT_EQ(Tree(), (Events{"Phone bookmarks (8):1", "One:1", "Two:1", "Three:1", "Four:1", "Five:1", "a:1", "b:1",
                            "c:1"}));
}

TEST_F(FavouritesImportTest, AFailedSaveKeepsTheEarlierOnesAndALostLinkSavesNothing) {
  Make();
  // The second save is "b", so "a" is already on the phone when the failure comes.
  device_.FailCall(2);
  Import([&](CLinksPaneImportDlg& im, HWND d) {
    CheckItem(im, ItemNamed(im.Tree(), im.Root(), "Work"));
    ASSERT_TRUE(velmar::testing::ClickButton(d, kIdImportOK));
  });
  // Two favourites: no progress box.
  EXPECT_EQ(device_.events, (Events{"save a", "save b", N(u"BOOKMARK_LAB_SAVE_FAIL_STR")}));
  EXPECT_EQ(Tree().back(), "a:1");
  // The root, the five old bookmarks and "a" make 7. The tree is rebuilt after a failure too, or
  // the saved one would not show.
  EXPECT_EQ(Tree().size(), 7u);

  device_.FailCall(0);
  Import([&](CLinksPaneImportDlg& im, HWND d) {
    // Checking the root selects every shortcut, so an import that still ran would leave save
    // events behind.
    CheckItem(im, im.Root());
    // The bookmarks window passes a lost link on by the dialog's title.
    dlg_->SendMessage(kMsgDeviceState, 2, 0);
    // The wait allows for a dialog that closes some time after the message has been handled.
    EXPECT_TRUE(velmar::testing::WaitUntil([&] { return !IsWindowVisible(d); }));
  });
  EXPECT_TRUE(device_.events.empty());
}

// The folder's notice comes while the dialog opens, and the second one from OK with nothing to
// import. OK leaves the dialog open, so Cancel is needed to end it.
TEST_F(FavouritesImportTest, AMissingFolderGivesANoticeAndAnEmptyTree) {
  Make((program_.path() / "nowhere").string());
  Import([&](CLinksPaneImportDlg& im, HWND d) {
    EXPECT_EQ(im.Tree().GetChildItem(im.Root()), nullptr);
    ASSERT_TRUE(velmar::testing::ClickButton(d, kIdImportOK));
    ASSERT_TRUE(velmar::testing::ClickButton(d, kIdCancel));
  });
  EXPECT_EQ(device_.events,
            (Events{N(u"BOOKMARK_IMPORT_LAB_FOLDER_NULL_STR"), N(u"BOOKMARK_IMPORT_LAB_IMPORT_NULL_STR")}));
}

TEST_F(FavouritesImportTest, AnAddressTooLongForThePhoneIsNotOfferedAndTold) {
  // 20 + 300 = 320 characters, over the limit of 299.
  Shortcut(folder_ / "Work" / "long.url", "http://long.example/" + std::string(300, 'q'));
  Make();
  Import([&](CLinksPaneImportDlg& im, HWND d) {
    HTREEITEM work = ItemNamed(im.Tree(), im.Root(), "Work");
    ASSERT_TRUE(work);
    EXPECT_EQ(ItemNamed(im.Tree(), work, "long"), nullptr);
    EXPECT_NE(ItemNamed(im.Tree(), work, "a"), nullptr);
    ASSERT_TRUE(velmar::testing::ClickButton(d, kIdCancel));
  });
  EXPECT_EQ(device_.events, (Events{"notice These favourites are not offered: their addresses are longer than the "
                                    "phone keeps (299 characters).\nlong"}));
}

TEST_F(BookmarkEditTest, ExportWritesCheckedBookmarksAsShortcutsInsideTheFolder) {
  // The extra titles each test one naming rule: path parts, a repeated name, dots alone and excess
  // length. They are added before Make, which reads the list once.
  device_.bookmarks.push_back(Bookmark(6, u"../../x", u"evil.example"));
  device_.bookmarks.push_back(Bookmark(7, u"One", u"http://one.example/again"));
  device_.bookmarks.push_back(Bookmark(8, u"..", u"http://dots.example/"));
  // 130 characters of three bytes each: 390 bytes, more than a file name.
  device_.bookmarks.push_back(Bookmark(9, std::u16string(130, u'\u65E5').c_str(), u"http://wide.example/"));
  device_.bookmarks.push_back(Bookmark(10, u"Broken", u"http://nl.example/a\r\n[x]\nURL=evil"));
  device_.bookmarks.push_back(Bookmark(11, u".", u"http://dot.example/"));
  Make();
  ASSERT_TRUE(Click(kIdExport));
  EXPECT_EQ(device_.events, Events{N(u"BOOKMARK_LAB_EXPORT_NULL_STR")});
  // With nothing checked the export stops before it makes the folder.
  EXPECT_FALSE(fs::exists(folder_));

  device_.events.clear();
  // Nine are checked. Place 2 is the streaming "Three", so eight files are expected.
  CheckItems({0, 1, 2, 5, 6, 7, 8, 9, 10});
  ASSERT_TRUE(Click(kIdExport));
  // Every bookmark written, the streaming one left out on purpose: the
  // notice says how many went and into which folder.
  const std::string done = "notice Bookmarks written to the favourites: 8.\nThe favourites folder is " + folder_.string();
  EXPECT_EQ(device_.events, Events{done});
  // Read back by another reader of the format.
  const std::string script =
      "import configparser,os,sys\n"
      "d=sys.argv[1]\n"
      "for n in sorted(os.listdir(d)):\n"
      "  c=configparser.ConfigParser(interpolation=None); c.read(os.path.join(d,n),encoding='utf-8')\n"
      "  print(n+'='+c['InternetShortcut']['URL'])\n";
  // The script stands in double quotes for the shell, so it uses single quotes itself and has no
  // dollar sign or backquote that the shell would expand.
  const std::string command = "python3 -c \"" + script + "\" '" + folder_.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // A zero status means that the script read an InternetShortcut section with a URL from every
  // file; a missing one would have raised an error.
  ASSERT_EQ(pclose(pipe), 0);
  // Every title gets a name of its own: no more than 230 bytes, dots alone
  // as "_"; a line break in an address stays in its line as "%0A".
  const std::string wide = velmar::Utf16ToUtf8(std::u16string(76, u'\u65E5'));
  // Slashes turn into "_", so "../../x" is a plain file name. The second "One" becomes "One (2)",
  // which sorts first because a blank comes before a dot. "two.example" gains its scheme here as
  // well.
  EXPECT_EQ(out,
            ".._.._x.url=http://evil.example\n"
            "Broken.url=http://nl.example/a%0D%0A[x]%0AURL=evil\n"
            "One (2).url=http://one.example/again\n"
            "One.url=http://one.example/\n"
            "Two.url=http://two.example\n"
            "_.url=http://dot.example/\n"
            "__.url=http://dots.example/\n" +
                wide + ".url=http://wide.example/\n");
  EXPECT_FALSE(fs::exists(program_.path() / "x.url"));

  // A folder that refuses writing ends the export with a notice.
  dlg_.reset();
  Make("/sys");
  CheckItems({0, 1});
  ASSERT_TRUE(Click(kIdExport));
  // Two bookmarks were checked, yet one notice comes: the export stops instead of repeating the
  // failure for each.
  EXPECT_EQ(device_.events, Events{N(u"BOOKMARK_LAB_EXPORT_FAIL_STR")});

  // A folder that cannot be made: every bookmark not written is named.
  dlg_.reset();
  device_.events.clear();
  // A plain file stands where a parent folder would have to be, so creating the folder below it
  // must fail.
  std::ofstream(program_.path() / "plain") << "a file";
  Make((program_.path() / "plain" / "Favorites").string());
  CheckItems({0, 1, 2});
  ASSERT_TRUE(Click(kIdExport));
  // Count and names are gathered into a single notice, not one for each bookmark.
  ASSERT_EQ(device_.events.size(), 1u);
  EXPECT_NE(device_.events[0].find("Bookmarks written to the favourites: 0."), std::string::npos) << device_.events[0];
  EXPECT_NE(device_.events[0].find("\nThese bookmarks could not be written to the favourites folder:\nOne\nTwo"),
            std::string::npos)
      << device_.events[0];
  // The streaming bookmark among them is no failure.
  EXPECT_EQ(device_.events[0].find("Three"), std::string::npos) << device_.events[0];
  EXPECT_EQ(device_.events[0].find("Not written"), std::string::npos) << device_.events[0];
}
