// The export's rules without a window: folders by box type, importance by
// priority, account labels; the mails of the checked accounts written into a
// Maildir and read back by python's mailbox; the ways an export stops.
#include <gtest/gtest.h>

#include <fstream>

#include "plugins/email/EMailExport.h"
#include "plugins/email/Maildir.h"
#include "plugins/email/tests/EMailFixture.h"
#include "plugins/email/tests/FakeDevice.h"
#include "ui/toolkit/CommonConfig.h"

using namespace email;
using namespace email::test;

namespace {

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kHead = "BEGIN:VEMAIL\r\nVERSION:0.1\r\n";

}  // namespace

TEST(EMailRules, FoldersImportanceAndLabels) {
  const std::pair<int, std::optional<MailFolderKind>> folders[] = {
      {0, MailFolderKind::Inbox},  {3, MailFolderKind::Drafts}, {4, MailFolderKind::Outbox},
      {5, MailFolderKind::Sent},   {6, MailFolderKind::Deleted}, {1, std::nullopt},
      {2, std::nullopt},           {7, std::nullopt},            {-1, std::nullopt}};
  for (const auto& [box, kind] : folders) EXPECT_EQ(FolderForBoxType(box), kind) << box;
  const std::pair<int, int> importance[] = {{4, 0}, {2, 2}, {0, 1}, {1, 1}, {3, 1}, {5, 1}};
  for (const auto& [priority, expected] : importance) EXPECT_EQ(ImportanceForPriority(priority), expected) << priority;

  EXPECT_EQ(U8(AccountLabel(Account(1, u"A", u"B", {}))), "A<B>");
  EXPECT_EQ(U8(AccountLabel(Account(1, u"", u"B", {}))), "<B>");
  // The item's copy keeps what the export needs and nothing else.
  _MEC_EMAIL_ACCOUNT full = Account(7, u"Work", u"me@example.com", {3, 4});
  full.isDefault = 1;
  const _MEC_EMAIL_ACCOUNT copy = AccountCopy(full);
  EXPECT_EQ(copy._id, 7);
  EXPECT_EQ(copy.isDefault, 1);
  EXPECT_EQ(copy.nMailBoxIds[1], 4);
  EXPECT_EQ(U8(copy.displayName), "Work");

  // Texts of no declared character set: UTF-8 as it stands, else Latin-1.
  EXPECT_EQ(TextAsUtf8("Gr\xC3\xBC\xC3\x9F" "e"), "Grüße");
  EXPECT_EQ(TextAsUtf8("Caf\xE9"), "Café");
  EXPECT_EQ(TextAsUtf8("\xC3"), "Ã");
  EXPECT_EQ(TextAsUtf8("\xED\xA0\x80"), "í\xC2\xA0\xC2\x80");
}

class EMailExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIniFileName(u"\\App.Config.ini");
    mails_ = program_.path() / "mails";
    root_ = program_.path() / "desktop" / "Maildir";
    fs::create_directories(mails_);
    SetMailSessionFactory([this] { return OpenMaildir(root_.string()); });
  }
  void TearDown() override { SetMailSessionFactory(nullptr); }
  std::string Vmail(const std::string& name, const std::string& properties) {
    WriteFile(mails_ / name, kHead + properties + "END:VEMAIL\r\n");
    return (mails_ / name).string();
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  fs::path mails_, root_;
};

TEST_F(EMailExportTest, TheCheckedAccountsMailsGoToTheirMaildirFolders) {
  const std::string longLine(1200, 'x');
  const _MEC_EMAIL_ACCOUNT work = Account(1, u"Work", u"me@example.com", {1, 2});
  const _MEC_EMAIL_ACCOUNT other = Account(2, u"Other", u"o@example.com", {3});
  const _MEC_EMAIL_ACCOUNT none = Account(3, u"../Other/Name", u"n@example.com", {});
  device_.mails[1] = {
      Mail(1, 0, 2, 1,
           Vmail("in.vmg",
                 "FROMLIST:Anna Berg <anna@example.org>\r\nTOLIST:me@example.com\r\n"
                 "CCLIST;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen <j@example.de>;wei@example.com\r\nBCCLIST:hidden@example.com\r\n"
                 "SUBJECT;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=C3=9Fe aus Berlin\r\n"
                 "DATETIME:2012-05-06 12:34:00\r\n"
                 "BODY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Hallo,=0D=0Asch=C3=B6ne Gr=C3=BC=C3=9Fe\r\n")),
      Mail(1, 1, 0, 0, Vmail("box1.vmg", "SUBJECT:box 1\r\n")),
      Mail(1, 2, 0, 0, Vmail("box2.vmg", "SUBJECT:box 2\r\n")),
      Mail(1, 7, 0, 0, Vmail("box7.vmg", "SUBJECT:box 7\r\n")),
      // Another account's mail in this mailbox is not this account's.
      Mail(9, 0, 0, 0, Vmail("stranger.vmg", "SUBJECT:stranger\r\n")),
  };
  device_.mails[2] = {
      Mail(1, 5, 4, 0,
           Vmail("sent.vmg", "SUBJECT:Re: Monday\r\nTOLIST:anna@example.org\r\nDATETIME:Monday\r\nBODY:See you.\r\n")),
      // Nothing but a body, in no declared character set.
      Mail(1, 3, 0, 1, Vmail("draft.vmg", "BODY:Caf\xE9 au lait\r\n")),
      // Line breaks in a header value start no header of their own.
      Mail(1, 6, 5, 0,
           Vmail("evil.vmg", "SUBJECT;ENCODING=QUOTED-PRINTABLE:Hi=0D=0ABcc: evil@example.com\r\n"
                             "BODY:" + longLine + "\r\n")),
      // No vEmail text: skipped.
      Mail(1, 0, 0, 0, Vmail("vmsg.vmg", "")),
  };
  WriteFile(mails_ / "vmsg.vmg", "BEGIN:VMSG\r\nEND:VMSG\r\n");
  device_.mailLoadResults[3] = MEC_ERROR_FAILURE;
  device_.mails[0] = {Mail(3, 0, 0, 0, Vmail("n.vmg", "SUBJECT:every mailbox\r\n"))};

  const ExportResult r = ExportAccounts({AccountCopy(work), AccountCopy(other), AccountCopy(none)});
  EXPECT_EQ(r.stop, ExportResult::Stop::None);
  EXPECT_EQ(r.exported, 5);
  EXPECT_EQ(r.skipped, 4);
  EXPECT_EQ(r.accountsFailed, 1);
  // Each mailbox of an account by its own id; an account of none, all.
  EXPECT_EQ(device_.LoadedMailboxes(), (std::vector<int>{1, 2, 3, 0}));

  const std::string x = "'" + longLine + "\\n'";
  // The subject's line break is a blank: no Bcc comes of it. A mail
  // without a date, or with one that reads as none, is given none.
  EXPECT_EQ(ReadMaildir(root_),
            "Deleted|new||no date|||||Hi  Bcc: evil@example.com|3 (Normal)|normal|" + x + "\n"
            "Drafts|cur|S|no date||||||3 (Normal)|normal|'Café au lait\\n'\n"
            "Inbox|cur|S|2012-05-06 12:34:00|Anna Berg <anna@example.org>|me@example.com|"
            "Jürgen <j@example.de>, wei@example.com|hidden@example.com|Grüße aus Berlin|1 (Highest)|high|"
            "'Hallo,\\nschöne Grüße\\n'\n"
            "Inbox|new||no date|||||every mailbox|3 (Normal)|normal|''\n"
            "Sent|new||no date||anna@example.org|||Re: Monday|5 (Lowest)|low|'See you.\\n'\n");
  // Nothing was written outside the Maildir.
  for (const auto& entry : fs::recursive_directory_iterator(program_.path() / "desktop")) {
    const std::string rel = fs::relative(entry.path(), root_).string();
    EXPECT_EQ(rel.rfind("..", 0), std::string::npos) << rel;
  }
}

// What a mail reader reads back: a subject that only looks like an encoded
// word stays that text; 80 addressees fold onto lines within the limit of
// 998, and so does a name longer than a line; a second export writes no mail again and counts it; a cancel stops
// at the next mail and keeps what went before.
TEST_F(EMailExportTest, ASecondExportWritesNothingAgainAndHeadersReadBackAsWritten) {
  std::string to;
  for (int i = 0; i < 80; ++i) to += (i ? ";" : "") + std::string("Person ") + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>";
  std::string longName = "Jo";
  for (int i = 0; longName.size() < 1100; ++i) longName += " Middlename" + std::to_string(i);
  const _MEC_EMAIL_ACCOUNT work = Account(1, u"Work", u"me@example.com", {1});
  device_.mails[1] = {
      Mail(1, 0, 0, 0, Vmail("long.vmg", "SUBJECT:long\r\nTOLIST:" + longName + " <long@example.org>\r\nDATETIME:2012-05-05 10:00:00\r\n")),
      Mail(1, 0, 0, 0, Vmail("literal.vmg", "SUBJECT:=?UTF-8?B?SGFja2Vk?=\r\nDATETIME:2012-05-06 12:34:00\r\n")),
      Mail(1, 0, 0, 0, Vmail("many.vmg", "SUBJECT:to many\r\nTOLIST:" + to + "\r\nDATETIME:2012-05-07 08:00:00\r\n")),
  };
  const ExportResult first = ExportAccounts({AccountCopy(work)});
  EXPECT_EQ(first.stop, ExportResult::Stop::None);
  EXPECT_EQ(first.exported, 3);
  std::string expectedTo;
  for (int i = 0; i < 80; ++i)
    expectedTo += (i ? ", " : "") + std::string("Person ") + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>";
  const std::string expected = "Inbox|new||2012-05-05 10:00:00||" + longName + " <long@example.org>|||long|3 (Normal)|normal|''\n"
                               "Inbox|new||2012-05-06 12:34:00|||||=?UTF-8?B?SGFja2Vk?=|3 (Normal)|normal|''\n"
                               "Inbox|new||2012-05-07 08:00:00||" + expectedTo + "|||to many|3 (Normal)|normal|''\n";
  EXPECT_EQ(ReadMaildir(root_), expected);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    for (std::string line; std::getline(in, line) && !line.empty();)
      EXPECT_LE(line.size(), 998u) << entry.path() << ": " << line.substr(0, 40);
  }

  const ExportResult second = ExportAccounts({AccountCopy(work)});
  EXPECT_EQ(second.exported, 0);
  EXPECT_EQ(second.already, 3);
  EXPECT_EQ(ReadMaildir(root_), expected);

  // A third mail, and a cancel before the second mail of the mailbox.
  device_.mails[1].insert(device_.mails[1].begin(), Mail(1, 0, 0, 0, Vmail("new.vmg", "SUBJECT:new\r\n")));
  int asked = 0;
  const ExportResult cancelled = ExportAccounts({AccountCopy(work)}, [&](int index, int) {
    ++asked;
    return index < 1;
  });
  EXPECT_EQ(cancelled.stop, ExportResult::Stop::Cancelled);
  EXPECT_EQ(cancelled.exported, 1);
  EXPECT_EQ(asked, 2);
}

// A mail program that answers as told: each step may fail.
namespace {

struct Script {
  bool noSession = false, noFolder = false, noItems = false, notMail = false;
  int failSaveAt = 0;  // the save that throws, from 1
  int saved = 0, made = 0, released = 0;
};

struct Counted {
  explicit Counted(Script& s) : script(s) { ++script.made; }
  ~Counted() { ++script.released; }
  Script& script;
};

class ScriptedItem final : public MailItem, Counted {
 public:
  using Counted::Counted;
  void SetImportance(int) override {}
  void SetText(MailText, const std::string&) override {}
  void SetUnRead(bool) override {}
  void Save() override {
    if (++script.saved == script.failSaveAt) throw MailError("the disk is full");
  }
};
class ScriptedItems final : public MailItems, Counted {
 public:
  using Counted::Counted;
  std::unique_ptr<MailItem> Add() override {
    return script.notMail ? nullptr : std::make_unique<ScriptedItem>(script);
  }
};
class ScriptedFolder final : public MailFolder, Counted {
 public:
  using Counted::Counted;
  std::unique_ptr<MailItems> Items() override {
    return script.noItems ? nullptr : std::make_unique<ScriptedItems>(script);
  }
};
class ScriptedSession final : public MailSession, Counted {
 public:
  using Counted::Counted;
  std::unique_ptr<MailFolder> DefaultFolder(MailFolderKind) override {
    return script.noFolder ? nullptr : std::make_unique<ScriptedFolder>(script);
  }
};

}  // namespace

TEST_F(EMailExportTest, AnExportStopsWhereTheMailProgramFailsAndKeepsWhatWasSaved) {
  device_.mails[1] = {Mail(1, 0, 0, 0, Vmail("a.vmg", "SUBJECT:a\r\n")), Mail(1, 5, 0, 0, Vmail("b.vmg", "SUBJECT:b\r\n")),
                      Mail(1, 0, 0, 0, Vmail("c.vmg", "SUBJECT:c\r\n"))};
  const struct {
    const char* name;
    Script script;
    ExportResult::Stop stop;
    int exported;
  } cases[] = {
      {"no session", {.noSession = true}, ExportResult::Stop::NoSession, 0},
      {"no folder", {.noFolder = true}, ExportResult::Stop::NoFolder, 0},
      {"no items", {.noItems = true}, ExportResult::Stop::NoFolder, 0},
      {"not a mail", {.notMail = true}, ExportResult::Stop::NotMail, 0},
      {"second save fails", {.failSaveAt = 2}, ExportResult::Stop::Error, 1},
      {"all saved", {}, ExportResult::Stop::None, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script script = c.script;
    SetMailSessionFactory([&]() -> std::unique_ptr<MailSession> {
      if (script.noSession) return nullptr;
      return std::make_unique<ScriptedSession>(script);
    });
    const ExportResult r = ExportAccounts({AccountCopy(Account(1, u"W", u"w@example.com", {1}))});
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(r.exported, c.exported);
    EXPECT_EQ(r.error, c.stop == ExportResult::Stop::Error ? "the disk is full" : "");
    // Every object of the mail program is released, also on a stop.
    EXPECT_EQ(script.made, script.released);
  }

  // The desktop's own folders: a folder that cannot be made is no folder.
  SetMailSessionFactory(nullptr);
  WriteFile(program_.path() / "plain", "a file");
  program_.Set(u"EMAIL_EXPORT_SECTION", u"MAILDIR_FOLDER", (program_.path() / "plain" / "Maildir").string());
  EXPECT_EQ(MailFolderSetting(), (program_.path() / "plain" / "Maildir").string());
  EXPECT_EQ(ExportAccounts({AccountCopy(Account(1, u"W", u"w@example.com", {1}))}).stop, ExportResult::Stop::NoFolder);
  program_.Set(u"EMAIL_EXPORT_SECTION", u"MAILDIR_FOLDER", "");
  {
    velmar::test::ScopedEnv maildir("MAILDIR", "/srv/mail/me");
    EXPECT_EQ(MailFolderSetting(), "/srv/mail/me");
  }
}
