// The download step's resume decision and the unpacking: which packages are
// unpacked, what a damaged or hostile package does, the MD5 check, the names
// the answer gives, the selection in the trace, and the folders emptied
// without following links.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <zip.h>

#include <map>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/PackageUnzipper.h"
#include "updater/XmlWorker.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::string Utf8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

TEST(IsNewerVersion, ComparesTheFourNumbersInTurn) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool newer;
  } rows[] = {{u"1.0.0.10", u"1.0.0.9", true}, {u"1.0.0.9", u"1.0.0.10", false}, {u"1.2.0.0", u"1.1.9.9", true},
              {u"2.0.0.0", u"2.0.0.0", false}, {u"1.0", u"0.9.9.9", true},       {u"x", u"0.0.0.0", false},
              {u"0.0.0.1", u"", true}};
  for (const auto& row : rows) EXPECT_EQ(updater::IsNewerVersion(row.a, row.b), row.newer) << Utf8(row.a);
}

// One package of a test's selection. The file is its name both in the selection and in the
// download folder; the kind becomes the Class attribute, by which the unpacking picks its
// archives.
struct Package {
  std::string file;
  std::string kind;
  std::vector<ZipEntry> entries;  // empty: bytes that are no archive
  // Puts 32 zeros into the selection in place of the archive's real sum. The archive itself stays
  // good, so only the MD5 check can refuse it.
  bool wrongMd5 = false;
};

// Runs the process window against a fake agent that downloads nothing: the test plays the download
// itself by copying archives into the folder and then reporting the result. Windows are locals of
// the tests, so they go before the context and the agent they use.
class PackagesTest : public ::testing::Test {
 protected:
  PackagesTest() {
    context_.folders = updater::GetUpdaterFolders();
    // The context keeps bare pointers to members of this fixture, so a test changes what the
    // window reads by changing selection_ in place.
    context_.agent = &agent_;
    context_.selection = &selection_;
    context_.rawDeviceState = updater::DEVICE_STATE_NO_PHONE;
    velmar::MakeDirs(Download().string());
  }
  fs::path Download() const { return fs::path(Utf8(context_.folders.download)); }
  // The unpack folder lies inside the download folder, so a package entry that climbs one level
  // out of it lands among the downloaded archives.
  fs::path Unpack() const { return Download() / "NewFirmwareVersion"; }

  // Names an archive by its content, since tests use fw.zip for several different ones: without
  // entries the key is just "fw.zip", while kFirmware's goes on with "|Downloader.dll|downloader|"
  // and its attributes. The kind and wrongMd5 are left out because they do not change the bytes.
  static std::string Key(const Package& p) {
    std::string key = p.file;
    for (const auto& e : p.entries) key += "|" + e.name + "|" + e.bytes + "|" + std::to_string(e.attributes);
    return key;
  }
  // Makes the archives of `packages` that are not made yet, with one run of Python.
  void Prepare(const std::vector<Package>& packages) {
    std::vector<std::pair<fs::path, std::vector<ZipEntry>>> archives;
    for (const auto& p : packages) {
      const std::string key = Key(p);
      // Also catches a package listed twice in one call, because its key is entered below before
      // the archive is written.
      if (made_.count(key)) continue;
      // The count of archives made so far gives the name: 0.zip, 1.zip and so on. The map never
      // shrinks, so no name comes twice; the path must be built before the new key is entered.
      const fs::path path = store_.path() / (std::to_string(made_.size()) + ".zip");
      made_[key] = path;
      if (p.entries.empty()) velmar::test::WriteFile(path, "no archive at all");
      else archives.emplace_back(path, p.entries);
    }
    if (!archives.empty()) MakeZips(archives);
  }
  // The selection of `packages`, each copied into the download folder once
  // the download step has emptied it; then the agent's good result. The
  // step state the run came to: 7 or 8 (-1 when the selection was refused).
  int32_t Run(RunningProcessWindow& window, const std::vector<Package>& packages, const std::string& password = "pw") {
    Prepare(packages);
    std::string files;
    for (const auto& p : packages) {
      // Relies on Prepare having entered the key: operator[] would otherwise add an empty path and
      // the sum would be taken of no file.
      const std::string md5 = p.wrongMd5 ? std::string(32, '0') : Md5Sum(made_[Key(p)]);
      // The size of 1 is not the archive's real one and the URL is empty: the runs here reach
      // their results by the name, the MD5 and the class.
      files += "<UpdateFile Filename=\"" + p.file + "\" Size=\"1\" MD5=\"" + md5 + "\" URL=\"\" Class=\"" + p.kind +
               "\" CurrentVersion=\"2\"/>";
    }
    const std::string selection = "<UpdateConfig><UpdateFiles>" + files +
                                  "</UpdateFiles><Ftp><Server><IP>10.0.0.1</IP><Port>21</Port><UserName>me</UserName>"
                                  "<Password>" + password + "</Password></Server></Ftp></UpdateConfig>";
    bool read = false;
    // The selection is set and read on the window's own thread, and the worker starts only if
    // ReadChosenPackages accepted it.
    window.OnWindowThread([&] {
      selection_.SetDoc(velmar::Utf8ToUtf16(selection));
      read = window.dlg().ReadChosenPackages();
      if (read) window.dlg().StartWorkerThread(1);
    });
    // A refused selection never reaches the agent, so this must return before runs_ is raised;
    // otherwise the next run would wait for a call too many.
    if (!read) return -1;
    const size_t run = ++runs_;
    // The agent's list of calls grows over the whole test, so the third run waits for a count of
    // 3. The call also marks the moment the download folder has been emptied; archives copied in
    // earlier would be lost.
    EXPECT_TRUE(vt::WaitUntil([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
    // copy_file throws if the target exists, so an archive left over from an earlier run fails the
    // test here.
    for (const auto& p : packages) fs::copy_file(made_[Key(p)], Download() / p.file);
    window.dlg().SetDownloadResult(1);
    // Until the unpacking has told its end (a failure's reason may follow).
    const std::u16string failed = Text("UPDATER_PACKAGEUNPACK_FAILED_STR");
    const std::u16string succeeded = Text("UPDATER_PACKAGEUNPACK_SUCCEED_STR");
    vt::WaitUntil([&] {
      const auto rows = window.Rows();
      return std::find(rows.begin(), rows.end(), failed) != rows.end() ||
             std::find(rows.begin(), rows.end(), succeeded) != rows.end();
    });
    window.Settle();
    return window.dlg().StepState();
  }

  UpdaterFolder folder_;
  velmar::test::TempDir store_{"made"};
  std::map<std::string, fs::path> made_;
  updater::UpdaterContext context_;
  FakeAgent agent_;
  CXmlWorker selection_;
  // Counts the downloads started in this test, over all its windows. Code that starts the worker
  // without Run must raise it too.
  size_t runs_ = 0;
};

const Package kFirmware{"fw.zip", "Firmware Version", {{"Downloader.dll", "downloader"}}};
const Package kEfs{"efs.zip", "EFS Version", {{"efs/data.bin", "efs"}}};

// Archives as other programs write them, one read at a time.
TEST(PackageUnzipper, DotAndDoubleSeparatorNamesBoundedBytesAndDamageSaidAsItIs) {
  velmar::test::TempDir made("made");
  const fs::path names = made.path() / "names.zip", bomb = made.path() / "bomb.zip";
  // Single dots and empty parts drop out of a name and backslashes separate like slashes:
  // "b//c.txt" becomes b/c.txt and "d\.\f.txt" becomes d/f.txt. The entry with attributes 16 is a
  // folder.
  MakeZips({{names, {{"./a.txt", "a"}, {"b//c.txt", "c"}, {"d/./e/", "", 16}, {"d\\.\\f.txt", "f"}}},
            // 40 MB of zeros pack into some 40 KB: a thousand to one.
            {bomb, {{"ok.txt", "ok"}, {"zeros.bin", std::string(40 << 20, '\0')}}}});
  // A stored item whose bytes were altered after its CRC was written.
  const fs::path damaged = made.path() / "damaged.zip";
  {
    int error = 0;
    zip_t* archive = zip_open(damaged.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    static const char kBytes[] = "the firmware image as it was packed";
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
    // zip_close, so the bytes must live until then. The size leaves out the closing zero byte.
    zip_source_t* source = zip_source_buffer(archive, kBytes, sizeof kBytes - 1, 0);
    const zip_int64_t index = zip_file_add(archive, "image.bin", source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    // Stored without compression, the text stands in the file as it is; deflated, the search below
    // would not find it.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(archive), 0);
    std::string bytes = velmar::test::ReadFile(damaged);
    const size_t at = bytes.find("as it was");
    ASSERT_NE(at, std::string::npos);
    // One letter changes and the length does not, so every offset and size in the archive stays
    // right and only the CRC tells the damage.
    bytes[at] = 'A';
    velmar::test::WriteFile(damaged, bytes);
  }
  velmar::test::TempDir target("target");
  CPackageUnzipper unzipper;
  auto into = [&](const char* folder) { return velmar::Utf8ToUtf16((target.path() / folder).string()); };

  ASSERT_TRUE(unzipper.UnzipAll(velmar::Utf8ToUtf16(names.string()), into("names"))) << unzipper.LastError();
  EXPECT_EQ(velmar::test::ReadFile(target.path() / "names" / "a.txt"), "a");
  EXPECT_EQ(velmar::test::ReadFile(target.path() / "names" / "b" / "c.txt"), "c");
  EXPECT_TRUE(fs::is_directory(target.path() / "names" / "d" / "e"));
  EXPECT_EQ(velmar::test::ReadFile(target.path() / "names" / "d" / "f.txt"), "f");

  // ok.txt comes first and is small, so its absence afterwards shows that the sizes are judged for
  // the whole archive before the first write.
  EXPECT_FALSE(unzipper.UnzipAll(velmar::Utf8ToUtf16(bomb.string()), into("bomb")));
  EXPECT_NE(unzipper.LastError().find("would take more than"), std::string::npos) << unzipper.LastError();
  // Refused before anything of it was written.
  EXPECT_FALSE(fs::exists(target.path() / "bomb" / "ok.txt"));
  EXPECT_FALSE(fs::exists(target.path() / "bomb" / "zeros.bin"));

  EXPECT_FALSE(unzipper.UnzipAll(velmar::Utf8ToUtf16(damaged.string()), into("damaged")));
  // Unlike the size, a wrong CRC shows only once the item has been read, so the test also asks
  // that no file of that name is left behind.
  EXPECT_EQ(unzipper.LastError(), "image.bin is damaged: its CRC does not match");
  EXPECT_FALSE(fs::exists(target.path() / "damaged" / "image.bin"));
}

// A cancel is taken while a large item is written, not only before the
// next one: the window that waits for the unpacking's end is not held for
// the rest of the item, and the item cut short never appears.
TEST(PackageUnzipper, ACancelIsTakenWithinALargeItemWhichThenNeverAppears) {
  velmar::test::TempDir made("made");
  const fs::path archive = made.path() / "large.zip";
  // 8 MB of zeros pack into some 8 KB, read a megabyte at a time.
  MakeZip(archive, {{"image.bin", std::string(8 << 20, '\0')}});
  velmar::test::TempDir target("target");
  CPackageUnzipper unzipper;
  int asked = 0;
  // The user cancels once the item has begun.
  unzipper.SetItemCallback([&](bool* cancel) { *cancel = ++asked == 2; });
  EXPECT_FALSE(unzipper.UnzipAll(velmar::Utf8ToUtf16(archive.string()), velmar::Utf8ToUtf16(target.path().string())));
  EXPECT_EQ(unzipper.LastError(), "cancelled");
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(fs::exists(target.path() / "image.bin"));
}

TEST_F(PackagesTest, WhatIsUnpackedAndTheFileOfBothKinds) {
  const Package software{"app.zip", "Software Version", {{"app", "x"}}};
  // Made ahead so that one run of Python serves all the runs below; the later calls to Prepare
  // find the archives in made_.
  Prepare({kFirmware, kEfs, software});
  // One window serves all the runs, so anything a run leaves behind in it or in the folders would
  // show in the next.
  RunningProcessWindow window(context_);
  // EFS alone: the firmware step is skipped.
  EXPECT_EQ(Run(window, {kEfs}), 7);
  EXPECT_TRUE(fs::exists(Unpack() / "efs" / "data.bin"));
  EXPECT_FALSE(fs::exists(Unpack() / "Update_Config.ini"));
  // Software packages only: nothing to unpack.
  EXPECT_EQ(Run(window, {software}), 8);
  const auto rows = window.Rows();
  ASSERT_GE(rows.size(), 3u);
  // The order matters: first that no firmware package was found, then that the update failed, and
  // last that the unpacking did.
  EXPECT_EQ(std::vector<std::u16string>(rows.end() - 3, rows.end()),
            (std::vector<std::u16string>{Text("UPDATER_PACKAGE_FIRMWARE_NOTFOUND_STR"),
                                         Text("UPDATER_UPDATE_FIRMWARE_FAILED_STR"),
                                         Text("UPDATER_PACKAGEUNPACK_FAILED_STR")}));
  // A damaged firmware archive: the EFS archive is not tried.
  EXPECT_EQ(Run(window, {{"fw.zip", "Firmware Version", {}}, kEfs}), 8);
  // This folder was there after the first run. Its absence shows both that the unpack folder was
  // emptied and that the EFS archive was left alone.
  EXPECT_FALSE(fs::exists(Unpack() / "efs"));
  // The heading moved on from the download to the unpacking.
  EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_STEP).str(), Text("UPDATER_STEP_UNPACK_PACKAGE"));
  // Both: the flag file for the installer.
  EXPECT_EQ(Run(window, {kFirmware, kEfs}), 7);
  EXPECT_TRUE(fs::exists(Unpack() / "Downloader.dll"));
  // The value is the one the installer reads when both kinds were unpacked; the run with EFS alone
  // left no such file.
  EXPECT_EQ(velmar::ini::ReadString(velmar::Utf8ToUtf16((Unpack() / "Update_Config.ini").string()), u"update flag",
                                    u"update_cat"),
            u"0;16");
  EXPECT_EQ(context_.packageSet, 4);
  // A cancel of an unpacking is not carried into the next run.
  window.OnWindowThread([&] {
    // Puts the window into the unpacking step with no worker running, so that OnOK takes the path
    // of a cancel and the state goes to 6.
    window.dlg().SetStepState(5);
    window.dlg().OnOK();
  });
  EXPECT_EQ(window.dlg().StepState(), 6);
  window.OnWindowThread([&] { window.dlg().ShowWindow(SW_SHOW); });
  EXPECT_EQ(Run(window, {kFirmware}), 7);
}

TEST_F(PackagesTest, OnlyAnEntryWhoseAttributesAreExactlyTheFolderBitIsAFolder) {
  RunningProcessWindow window(context_);
  // Attributes 0x30 hold the folder bit 0x10 together with the archive bit 0x20. A test of the bit
  // alone would make "archived" a folder and lose its bytes; the comparison with exactly 16 makes
  // it a file.
  EXPECT_EQ(Run(window, {{"fw.zip", "Firmware Version",
                          {{"plain", "", 16}, {"archived", "bytes", 0x30}, {"sub\\file.txt", "inner"}}}}),
            7);
  EXPECT_TRUE(fs::is_directory(Unpack() / "plain"));
  EXPECT_TRUE(fs::is_regular_file(Unpack() / "archived"));
  // Both separators name folders.
  EXPECT_EQ(velmar::test::ReadFile(Unpack() / "sub" / "file.txt"), "inner");
}

TEST_F(PackagesTest, AHostileOrAlteredPackageIsRefusedWholeAndNothingLeavesItsFolder) {
  // A symbolic-link entry, made by Info-ZIP from a real link.
  velmar::test::TempDir linked("linked");
  fs::create_directories(linked.path() / "pkg");
  fs::create_symlink("/etc", linked.path() / "pkg" / "etc");
  velmar::test::WriteFile(linked.path() / "pkg" / "ok.txt", "ok");
  std::string output;
  // The option -y stores the link itself instead of the file it points to. Changing into pkg first
  // keeps the folder's name out of the entries.
  ASSERT_EQ(velmar::test::RunProgram({"sh", "-c", "cd '" + linked.path().string() + "/pkg' && zip -q -y ../link.zip ok.txt etc"},
                                     output),
            0)
      << output;
  const std::string linkZip = velmar::test::ReadFile(linked.path() / "link.zip");

  const struct {
    const char* name;
    std::string entry;
  } rows[] = {{"parent", "../x"}, {"absolute", "/abs"}, {"backslashes", "a\\..\\..\\x"}, {"drive", "C:x"}};
  auto hostile = [](const std::string& entry) {
    // The harmless entry comes first, so an unpacker that checked each name only when its turn
    // came would have left good.txt behind.
    return Package{"fw.zip", "Firmware Version", {{"good.txt", "good"}, {entry, "evil"}}};
  };
  Prepare({hostile(rows[0].entry), hostile(rows[1].entry), hostile(rows[2].entry), hostile(rows[3].entry), kFirmware});
  RunningProcessWindow window(context_);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Run(window, {hostile(row.entry)}), 8);
    // Refused before anything of it was written, saying why; the package
    // is of no use to any run and is gone.
    EXPECT_FALSE(fs::exists(Unpack() / "good.txt"));
    EXPECT_FALSE(fs::exists(Download() / "x"));
    EXPECT_FALSE(fs::exists(fs::path("/abs")));
    const auto rows = window.Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], Text("UPDATER_PACKAGEUNPACK_FAILED_STR"));
    EXPECT_EQ(rows.back(), Text("UPDATER_REASON_UNSAFE_ENTRY"));
    EXPECT_FALSE(fs::exists(Download() / "fw.zip"));
  }
  {
    SCOPED_TRACE("a link entry");
    velmar::test::TempDir made("made");
    velmar::test::WriteFile(made.path() / "fw.zip", linkZip);
    // Run builds its archives from plain entries and cannot hold a real link, so this block goes
    // through the same steps by hand.
    const std::string selection = "<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" MD5=\"" +
                                  Md5Sum(made.path() / "fw.zip") +
                                  "\" Class=\"Firmware Version\"/></UpdateFiles><Ftp/></UpdateConfig>";
    window.OnWindowThread([&] {
      selection_.SetDoc(velmar::Utf8ToUtf16(selection));
      // A failed ASSERT leaves only this lambda, not the test. The worker then does not start, and
      // the wait below fails in its turn.
      ASSERT_TRUE(window.dlg().ReadChosenPackages());
      window.dlg().StartWorkerThread(1);
    });
    const size_t run = ++runs_;
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
    fs::copy_file(made.path() / "fw.zip", Download() / "fw.zip");
    window.dlg().SetDownloadResult(1);
    EXPECT_TRUE(window.WaitForState(8));
    EXPECT_FALSE(fs::exists(Unpack() / "ok.txt"));
    EXPECT_FALSE(fs::is_symlink(Unpack() / "etc"));
    // Waited for, because the state may read 8 a moment before the reason is set.
    EXPECT_TRUE(vt::WaitUntil([&] { return window.dlg().Process().FailureReason() == Text("UPDATER_REASON_UNSAFE_ENTRY"); }));
  }
  {
    SCOPED_TRACE("an MD5 that differs");
    // The copy has the same key as kFirmware, so the good archive made above is used and only the
    // sum in the selection is wrong.
    Package altered = kFirmware;
    altered.wrongMd5 = true;
    EXPECT_EQ(Run(window, {altered}), 8);
    EXPECT_FALSE(fs::exists(Unpack() / "Downloader.dll"));
    EXPECT_EQ(window.dlg().Process().FailureReason(), Text("UPDATER_REASON_DAMAGED"));
    EXPECT_FALSE(fs::exists(Download() / "fw.zip"));
  }
  {
    SCOPED_TRACE("bytes that are no archive");
    // Here the sum is right and the archive cannot be opened, yet the reason given is the same as
    // for a wrong sum.
    EXPECT_EQ(Run(window, {{"fw.zip", "Firmware Version", {}}}), 8);
    EXPECT_EQ(window.dlg().Process().FailureReason(), Text("UPDATER_REASON_DAMAGED"));
    EXPECT_FALSE(fs::exists(Download() / "fw.zip"));
  }
  {
    SCOPED_TRACE("a name that is a path");
    EXPECT_EQ(Run(window, {{"../../x", "Firmware Version", {{"a", "b"}}}}), -1);
    // This path would stay within the download folder and is refused all the same: a package's
    // name may have no folder part.
    EXPECT_EQ(Run(window, {{"sub/fw.zip", "Firmware Version", {{"a", "b"}}}}), -1);
  }
}

TEST_F(PackagesTest, TheSelectionIsTracedWithoutItsPasswords) {
  folder_.SetConfig("APP_SECTION", "APP_LOG_WRITE_ON", "1");
  RunningProcessWindow window(context_);
  // The %n and %s would act as directives if the text were ever used as a printf format; the last
  // check shows that they reach the agent unchanged.
  EXPECT_EQ(Run(window, {kFirmware}, "s3cret%n%s"), 7);
  size_t masked = 0;
  for (const auto& line : folder_.Trace()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    masked += line.find("<Password>***</Password>") != std::string::npos;
  }
  // Without this count the search for the password would also pass on an empty trace. Exactly one
  // line carries the masked selection.
  EXPECT_EQ(masked, 1u);
  // The agent itself gets the password.
  EXPECT_NE(agent_.Selection().find("s3cret%n%s"), std::string::npos);
}

TEST_F(PackagesTest, ResumeKeepsThePackagesOnlyForTheSameVersionAndDevice) {
  const struct {
    const char* name;
    const char* resume;  // null: the key is missing
    const char* stored;
    const char* storedDevice;
    const char16_t* version;
    bool kept;
  } rows[] = {
      {"a newer version", "1", "1.0.0.9", "Demo", u"1.0.0.10", false},
      {"the same version and device", "1", "1.0.0.10", "Demo", u"1.0.0.10", true},
      {"another device", "1", "1.0.0.10", "Other", u"1.0.0.10", false},
      {"nothing stored", "1", "", "", u"1.0.0.10", false},
      {"resume off", "0", "1.0.0.10", "Demo", u"1.0.0.10", false},
      {"resume missing", nullptr, "1.0.0.10", "Demo", u"1.0.0.10", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.resume) folder_.SetUpdate("UPDATE", "ResumeDown", row.resume);
    else WritePrivateProfileStringW(u"UPDATE", u"ResumeDown", nullptr, context_.folders.settingsFile.c_str());
    velmar::test::WriteFile(Download() / "kept.zip", "earlier");
    velmar::test::WriteFile(Unpack() / "old.bin", "earlier");
    const fs::path dat = Download() / "PackageVersion.dat";
    // Takes away the record the row before left, so that a row with nothing stored really starts
    // without the file.
    fs::remove(dat);
    if (*row.stored) {
      WritePrivateProfileStringW(u"VersionInfo", u"Version", velmar::Utf8ToUtf16(row.stored).c_str(),
                                 velmar::Utf8ToUtf16(dat.string()).c_str());
      WritePrivateProfileStringW(u"VersionInfo", u"Device", velmar::Utf8ToUtf16(row.storedDevice).c_str(),
                                 velmar::Utf8ToUtf16(dat.string()).c_str());
    }
    context_.packageVersion = row.version;
    context_.packageDevice = u"Demo";
    RunningProcessWindow window(context_);
    window.OnWindowThread([&] {
      // An empty selection is enough: the row looks only at what happens to the folders before the
      // agent is called, and no download result is ever reported.
      selection_.SetDoc(u"<UpdateConfig><UpdateFiles/><Ftp/></UpdateConfig>");
      window.dlg().ReadChosenPackages();
      window.dlg().StartWorkerThread(1);
    });
    const size_t run = ++runs_;
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
    // No further wait is needed, since the folders are dealt with before the agent's call that was
    // waited for above.
    EXPECT_EQ(fs::exists(Download() / "kept.zip"), row.kept);
    // Unpacked files go in every row, even where the downloaded packages are kept.
    EXPECT_FALSE(fs::exists(Unpack() / "old.bin"));
    const bool resume = row.resume && std::string(row.resume) == "1";
    EXPECT_EQ(fs::exists(dat), resume);
    if (resume) {
      EXPECT_EQ(velmar::ini::ReadString(velmar::Utf8ToUtf16(dat.string()), u"VersionInfo", u"Version"), row.version);
      EXPECT_EQ(velmar::ini::ReadString(velmar::Utf8ToUtf16(dat.string()), u"VersionInfo", u"Device"), u"Demo");
    }
  }
}

TEST_F(PackagesTest, EmptyingTheDownloadFolderFollowsNoLink) {
  velmar::test::TempDir outside("outside");
  velmar::test::WriteFile(outside.path() / "precious.txt", "keep me");
  velmar::test::WriteFile(Download() / "sub" / "file.bin", "x");
  // One link lies a level down and one at the top, so both the recursion and its first level must
  // remove the link itself and leave its target alone.
  fs::create_directory_symlink(outside.path(), Download() / "sub" / "away");
  fs::create_directory_symlink(outside.path(), Download() / "away");
  // The folder itself goes too, not only what is in it.
  EXPECT_TRUE(updater::UpdateProcess::DeleteFolderTree(context_.folders.download));
  EXPECT_FALSE(fs::exists(Download()));
  EXPECT_EQ(velmar::test::ReadFile(outside.path() / "precious.txt"), "keep me");
}

}  // namespace
