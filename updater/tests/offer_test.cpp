// An offered update: the agent's answers on the main window (the Flag
// table, the latest version, text that is no XML), the confirmation and the
// choice of packages, and what their buttons send.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/utf.h"
#include "updater/ChoiceDlg.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/UpdateOffer.h"
#include "updater/XmlWorker.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
using updater::IDC_MAIN_HINT;
namespace vt = velmar::testing;

TEST(UpdateOffer, ListTextsColumnsAndOneLine) {
  const struct {
    std::u16string value;
    std::u16string kindKey, priorityKey;  // empty: shown empty
  } rows[] = {
      {u"Software Version", u"UPDATER_SOFTWARE_PACKAGE_STR", u""},
      {u"Firmware Version", u"UPDATER_FIRMWARE_PACKAGE_STR", u""},
      {u"EFS Version", u"UPDATER_FIRMWARE_PACKAGE_STR", u""},
      {u"firmware version", u"", u""},
      {u"Higest", u"", u"UPDATER_PRIORITY_HIGEST_STR"},
      {u"Highest", u"", u""},
      {u"Lowest", u"", u"UPDATER_PRIORITY_LOWEST_STR"},
      {u"normal", u"", u""},
  };
  auto text = [](const char16_t* key) { return key ? std::u16string(key) : std::u16string(); };
  for (const auto& row : rows) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(row.value));
    EXPECT_EQ(text(updater::KindKey(row.value)), row.kindKey);
    EXPECT_EQ(text(updater::PriorityKey(row.value)), row.priorityKey);
  }

  const auto columns = updater::SplitColumns(u"Kind,Version,Size", u"80,,120", u"LV_LEFT,LV_RIGHT,LV_CENTER");
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].width, 80);
  EXPECT_EQ(columns[1].width, 120);
  EXPECT_EQ(columns[2].width, 60);
  EXPECT_EQ(columns[1].format, updater::kColumnRight);
  EXPECT_EQ(columns[2].format, updater::kColumnCenter);
  EXPECT_EQ(updater::SplitColumns(u",,", u"10", u"").size(), 0u);

  const std::u16string line = updater::OneLine(u"<html>\r\n<body>" + std::u16string(500, u'x'));
  EXPECT_EQ(line.size(), 200u);
  EXPECT_EQ(line.substr(0, 16), u"<html>  <body>xx");
}

// The demo update of ./run.sh --phonesim, as its script writes the answer:
// the choice list's version of its package is the version offered, the one
// the confirmation names, never the one the phone runs now.
TEST(UpdateOffer, DemoAnswerListsTheOfferedVersion) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "demo-answer";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "QA8_firmware.zip") << "zip";
  const std::string command = std::string(VELMAR_PYTHON3) + " " + VELMAR_DEMO_UPDATE_SCRIPT + " answer " +
                              folder.string() + " http://127.0.0.1:1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(folder / "answer.xml");
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CXmlWorker answer;
  ASSERT_EQ(answer.SetDoc(velmar::Utf8ToUtf16(xml)), S_OK);
  updater::OfferDescription offer;
  ASSERT_TRUE(updater::ReadOfferDescription(answer, &offer));
  std::vector<updater::PackageRow> rows;
  ASSERT_TRUE(updater::ReadPackageRows(answer, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].version, offer.newFirmware);
  EXPECT_EQ(rows[0].version, offer.version);
}

// An answer offering five packages from two servers.
std::string Answer(const std::string& files = "") {
  const std::string entries = !files.empty() ? files :
      "<UpdateFile Filename=\"fw.zip\" Size=\"100\" MD5=\"m1\" URL=\"https://u/fw.zip\" Class=\"Firmware Version\" "
      "CurrentVersion=\"1.0\" Version=\"2.0\" PriorityFlag=\"Higest\">The firmware</UpdateFile>"
      "<UpdateFile Filename=\"app.zip\" Size=\"200\" MD5=\"m2\" URL=\"https://u/app.zip\" Class=\"Software Version\" "
      "CurrentVersion=\"1.1\" Version=\"1.2\" PriorityFlag=\"Highest\">The app</UpdateFile>"
      "<UpdateFile Filename=\"efs.zip\" Size=\"300\" MD5=\"m3\" URL=\"https://u/efs.zip\" Class=\"EFS Version\" "
      "CurrentVersion=\"3.0\" Version=\"3.1\" PriorityFlag=\"Normal\">The EFS</UpdateFile>"
      "<UpdateFile Filename=\"low.zip\" Size=\"400\" MD5=\"m4\" URL=\"https://u/low.zip\" Class=\"firmware version\" "
      "CurrentVersion=\"4.0\" Version=\"4.4\" PriorityFlag=\"Lowest\">Lower case</UpdateFile>"
      "<UpdateFile Filename=\"x.zip\" Size=\"500\" MD5=\"m5\" URL=\"https://u/x.zip\" Class=\"Other\" "
      "CurrentVersion=\"5.0\" Version=\"5.5\" PriorityFlag=\"Above\">Other</UpdateFile>";
  return "<UpdateConfig><PackageDescription><Version>V2</Version><Device>Velmar X1</Device>"
         "<Description>Better radio</Description></PackageDescription><UpdateFiles>" +
         entries +
         "</UpdateFiles><Ftp><Server><IP>10.0.0.1</IP><Port>21</Port><UserName>a</UserName><Password>p1</Password>"
         "</Server><Server><IP>10.0.0.2</IP><Port>2121</Port><UserName>b</UserName><Password>p2</Password></Server>"
         "</Ftp></UpdateConfig>";
}

class OfferTest : public ::testing::Test {
 protected:
  OfferTest() { vt::ClearModalJournal(); }
  // Calls the sink from a thread of the agent's own, as the agent does.
  void FromAgent(const std::function<void(updater::CMUpdaterInterface*)>& call) {
    updater::CMUpdaterInterface* sink = updater_->dlg().EventSink();
    std::thread([&] { call(sink); }).join();
  }
  bool HintBecomes(const std::u16string& text) {
    return vt::WaitUntil([&] { return updater_->Label(IDC_MAIN_HINT) == text; });
  }
  CUpdateConfirmDlg& Confirm() { return *updater_->dlg().ConfirmWindow(); }
  CChoiceDlg& Choice() { return *updater_->dlg().ChoiceWindow(); }
  // Offers the five packages and waits for the confirmation.
  void Offer() {
    FromAgent([](auto* sink) { sink->OnCheckResult(Answer().c_str()); });
    ASSERT_TRUE(vt::WaitUntil([&] { return Confirm().IsWindowVisible() != FALSE; }));
  }

  UpdaterFolder folder_;
  FakeMainProgram main_;
  std::unique_ptr<RunningUpdater> updater_;
};

TEST_F(OfferTest, AnswersSetTheHintByTheFlagTableInTheOrderTheyCame) {
  updater_ = std::make_unique<RunningUpdater>(std::vector<std::string>{main_.Argument()});
  ASSERT_TRUE(updater_->up());
  const struct {
    std::string answer;  // empty: OnCheckFinished with the answer kept
    const char* key;
  } rows[] = {
      {"<UpdateConfig><Flag>2</Flag></UpdateConfig>", "UPDATER_CHECKSTATE_NOTFOUND_PACKAGE_STR"},
      {"<UpdateConfig><Flag>1</Flag></UpdateConfig>", "UPDATER_CHECKSTATE_ILLEGAL_ID_STR"},
      {"<UpdateConfig><Flag>4</Flag></UpdateConfig>", "UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR"},
      {"", "UPDATER_CHECK_VERSION_FAILED_STR"},
      {"<UpdateConfig><Flag>3</Flag></UpdateConfig>", "UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR"},
      {"", "UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR"},
      {"<UpdateConfig><Flag>9</Flag></UpdateConfig>", "UPDATER_CHECK_VERSION_FAILED_STR"},
      {"<Other/>", "UPDATER_CHECK_VERSION_FAILED_STR"},
      {"<UpdateConfig><UpdateFiles/></UpdateConfig>", "UPDATER_CHECKSTATE_ISLATESTVERSION_STR"},
      // A package file that is no plain file name (none, a path) is not
      // offered either, rather than refused once the user chose it.
      {"<UpdateConfig><UpdateFiles><UpdateFile Size=\"5\"/></UpdateFiles></UpdateConfig>", "UPDATER_ANSWER_BAD_NAME_STR"},
      {Answer(R"(<UpdateFile Filename="../fw.zip" Size="100" MD5="m" URL="https://u/fw.zip" Class="Firmware Version" )"
              R"(CurrentVersion="1" Version="2" PriorityFlag="Normal">F</UpdateFile>)"),
       "UPDATER_ANSWER_BAD_NAME_STR"},
      // A package without a size above 0 is not offered at all.
      {Answer(R"(<UpdateFile Filename="fw.zip" MD5="m" URL="https://u/fw.zip" Class="Firmware Version" )"
              R"(CurrentVersion="1" Version="2" PriorityFlag="Normal">F</UpdateFile>)"),
       "UPDATER_ANSWER_NO_SIZE_STR"},
      {Answer(R"(<UpdateFile Filename="fw.zip" Size="100" Class="Firmware Version" Version="2">F</UpdateFile>)"
              R"(<UpdateFile Filename="efs.zip" Size="-3" Class="EFS Version" Version="2">E</UpdateFile>)"),
       "UPDATER_ANSWER_NO_SIZE_STR"},
      {Answer(R"(<UpdateFile Filename="fw.zip" Size="0" Class="Firmware Version" Version="2">F</UpdateFile>)"),
       "UPDATER_ANSWER_NO_SIZE_STR"},
      {"<UpdateConfig><UpdateFiles><UpdateFile/></UpdateFiles></UpdateConfig>", "UPDATER_ANSWER_NO_SIZE_STR"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    // A hint of the previous row's would not tell.
    updater_->OnWindowThread([&] { updater_->dlg().SetActionHint(u"earlier"); });
    updater_->context().checkIdle = false;
    FromAgent([&](auto* sink) {
      if (row.answer.empty()) sink->OnCheckFinished();
      else sink->OnCheckResult(row.answer.c_str());
    });
    EXPECT_TRUE(HintBecomes(Text(row.key)));
    EXPECT_TRUE(updater_->context().checkIdle.load());
    // The check is over: nothing is left to cancel. (The window sets the
    // button after the hint: the test thread may see the hint first.)
    EXPECT_TRUE(vt::WaitUntil([&] { return updater_->Label(updater::IDC_MAIN_CLOSE) == Text("UPDATER_STR_OK"); }))
        << velmar::Utf16ToUtf8(updater_->Label(updater::IDC_MAIN_CLOSE));
  }
  // Calls in a row from one thread reach the window in their order: the
  // last decides (Flag 4 reads differently after OnCheckFinished).
  FromAgent([](auto* sink) {
    sink->OnCheckResult("<UpdateConfig><Flag>2</Flag></UpdateConfig>");
    sink->OnCheckResult("<UpdateConfig><Flag>4</Flag></UpdateConfig>");
    sink->OnCheckFinished();
  });
  EXPECT_TRUE(HintBecomes(Text("UPDATER_CHECK_VERSION_FAILED_STR")));
  // Text that is no XML: one cut line of it.
  const std::string page = "<html>\n<p>busy</p>" + std::string(400, 'y');
  FromAgent([&](auto* sink) { sink->OnCheckResult(page.c_str()); });
  EXPECT_TRUE(HintBecomes(updater::OneLine(velmar::Utf8ToUtf16(page))));
  // A failed download ends the check.
  updater_->context().checkIdle = false;
  FromAgent([](auto* sink) { sink->OnStateChanged(9); });
  EXPECT_TRUE(updater_->context().checkIdle.load());
}

TEST_F(OfferTest, AnOfferShowsTheConfirmationAndItsListThenTheChosenPackagesDownload) {
  folder_.SetUpdate("UPDATE", "FEATURE_FORCE_CMUPDATE", "1");
  updater_ = std::make_unique<RunningUpdater>(std::vector<std::string>{main_.Argument()});
  ASSERT_TRUE(updater_->up());
  Offer();
  EXPECT_TRUE(vt::WaitUntil([&] { return !updater_->Visible(); }));
  EXPECT_EQ(folder_.Update("UPDATE", "FEATURE_CMUPDATE_CLOSE_UIMAIN"), "1");
  // The confirmation: the device and the firmware version (the last of
  // its class, letter case ignored); firmware-only hides the software one.
  std::u16string text, rows[5][4], choiceTitle;
  CRect titlePlace;
  bool updateEnabled = false;
  updater_->OnWindowThread([&] {
    text = Confirm().DescriptionText().str();
    for (int i = 0; i < 5; ++i)
      for (int c = 0; c < 4; ++c) rows[i][c] = Choice().List().GetItemText(i, c).str();
    choiceTitle = Choice().Title().m_strText.str();
    Choice().Title().GetWindowRect(&titlePlace);
    Choice().ScreenToClient(&titlePlace);
  });
  // The choice names itself on its title band, as the confirmation does.
  EXPECT_EQ(choiceTitle, Text("UPDATER_CAPTION_STR"));
  EXPECT_LT(titlePlace.top, 30);
  EXPECT_GT(titlePlace.Width(), 200);
  EXPECT_EQ(text, Text("UPDATER_MAIN_LBL_DeviceName_Cap") + u"Velmar X1\r\n\r\n" +
                      Text("UPDATER_MAIN_LBL_FirmwareVersion_Cap") + u"4.4\r\n\r\n" + Text("UPDATER_DESCRIPTION_STR") +
                      u"\r\nBetter radio");
  EXPECT_EQ(updater_->context().newSoftware, u"3.1");
  // The list: kinds and priorities compared exactly.
  EXPECT_EQ(rows[0][0], Text("UPDATER_FIRMWARE_PACKAGE_STR"));
  EXPECT_EQ(rows[0][3], Text("UPDATER_PRIORITY_HIGEST_STR"));
  EXPECT_EQ(rows[1][0], Text("UPDATER_SOFTWARE_PACKAGE_STR"));
  EXPECT_EQ(rows[1][1], u"1.1");
  EXPECT_EQ(rows[1][2], u"200");
  EXPECT_EQ(rows[1][3], u"");
  EXPECT_EQ(rows[3][0], u"");
  EXPECT_EQ(rows[3][3], Text("UPDATER_PRIORITY_LOWEST_STR"));

  // Next, then three of five rows: the selection holds exactly those and
  // every server; none checked disables Update.
  updater_->OnWindowThread([&] { Confirm().OnNext(); });
  EXPECT_TRUE(Choice().IsWindowVisible());
  EXPECT_FALSE(Confirm().IsWindowVisible());
  updater_->OnWindowThread([&] {
    for (int i = 0; i < 5; ++i) Choice().List().SetCheck(i, FALSE);
    updateEnabled = Choice().UpdateEnabled();
    for (int i : {0, 2, 4}) Choice().List().SetCheck(i, TRUE);
  });
  EXPECT_FALSE(updateEnabled);
  updater_->OnWindowThread([&] { Choice().OnUpdate(); });
  EXPECT_FALSE(Choice().IsWindowVisible());
  std::u16string selection;
  updater_->context().selection->GetDoc(&selection);
  CXmlWorker chosen;
  ASSERT_EQ(chosen.SetDoc(selection), S_OK);
  ASSERT_EQ(chosen.FindElem(u"UpdateConfig"), S_OK);
  ASSERT_EQ(chosen.FindChildElemAndEnter(u"UpdateFiles"), S_OK);
  int32_t count = 0;
  chosen.CountChildren(&count);
  ASSERT_EQ(count, 3);
  std::u16string name;
  for (auto [i, file] : {std::pair{0, u"fw.zip"}, {1, u"efs.zip"}, {2, u"x.zip"}}) {
    chosen.GetChildAttribAt(i, u"Filename", &name);
    EXPECT_EQ(name, file);
  }
  EXPECT_NE(selection.find(u"<IP>10.0.0.2</IP>"), std::u16string::npos);
  EXPECT_NE(selection.find(u"<Password>p1</Password>"), std::u16string::npos);
  // The process window downloads them.
  EXPECT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder_.AgentCalls(), "DownloadPackages") == 1; }));
  EXPECT_TRUE(updater_->dlg().ProcessWindow()->IsWindowVisible());
  updater_->OnWindowThread([&] { updater_->dlg().ProcessWindow()->OnOK(); });
}

// A later check that fails (the server answered 500: the agent ends it
// without an answer) says so; the offer of the earlier check stays away.
TEST_F(OfferTest, AFailedLaterCheckNeverShowsTheEarlierOffer) {
  updater_ = std::make_unique<RunningUpdater>(std::vector<std::string>{main_.Argument()});
  ASSERT_TRUE(updater_->up());
  Offer();
  updater_->OnWindowThread([&] { Confirm().SendMessage(WM_COMMAND, IDCANCEL, 0); });
  ASSERT_TRUE(HintBecomes(Text("UPDATER_CANCELDOWNLOAD_STR")));
  updater_->SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder_.AgentCalls(), "CheckNewVersion 1") == 1; }));
  FromAgent([](auto* sink) { sink->OnCheckFinished(); });
  EXPECT_TRUE(HintBecomes(Text("UPDATER_CHECK_VERSION_FAILED_STR")));
  EXPECT_FALSE(Confirm().IsWindowVisible());
  // The next check's own answer is offered as before.
  Offer();
}

TEST_F(OfferTest, BothCancelsDeclineAndTellTheMainWindowAndTheChoiceCanBeSkipped) {
  updater_ = std::make_unique<RunningUpdater>(std::vector<std::string>{main_.Argument()});
  ASSERT_TRUE(updater_->up());
  // The confirmation's Cancel.
  Offer();
  updater_->OnWindowThread([&] { Confirm().SendMessage(WM_COMMAND, IDCANCEL, 0); });
  EXPECT_TRUE(HintBecomes(Text("UPDATER_CANCELDOWNLOAD_STR")));
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "DeclineUpdate"), 1u);
  EXPECT_FALSE(Confirm().IsWindowVisible());
  // The choice's Cancel, after Next and Back.
  Offer();
  updater_->OnWindowThread([&] {
    Confirm().OnNext();
    Choice().OnBack();
  });
  EXPECT_TRUE(Confirm().IsWindowVisible());
  updater_->OnWindowThread([&] {
    Confirm().OnNext();
    updater_->dlg().SetActionHint(u"earlier");
    Choice().SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(HintBecomes(Text("UPDATER_CANCELDOWNLOAD_STR")));
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "DeclineUpdate"), 2u);
  // With the choice hidden, Next downloads every package.
  Offer();
  updater_->context().appConfig.itemChoiceHide = 1;
  updater_->OnWindowThread([&] { Confirm().OnNext(); });
  EXPECT_FALSE(Choice().IsWindowVisible());
  ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder_.AgentCalls(), "DownloadPackages") == 1; }));
  std::string download;
  for (const auto& line : folder_.AgentCalls())
    if (line.rfind("DownloadPackages", 0) == 0) download = line;
  for (const char* file : {"fw.zip", "app.zip", "efs.zip", "low.zip", "x.zip"})
    EXPECT_NE(download.find(file), std::string::npos) << file;
  updater_->OnWindowThread([&] { updater_->dlg().ProcessWindow()->OnOK(); });
}

}  // namespace

namespace {

// The main program switches the language while the offer is on screen:
// the main window, the confirmation, the choice with its rows and the
// process window name things in the new language; the offer's own texts stay.
// A run that failed says why as it ends; an offer turned down afterwards is
// told as cancelled alone, whether the run failed or was cancelled with the
// phone left in its flashing mode.
TEST_F(OfferTest, ADeclinedOfferCarriesNoReasonOfAnEarlierRun) {
  updater_ = std::make_unique<RunningUpdater>(std::vector<std::string>{main_.Argument()});
  ASSERT_TRUE(updater_->up());
  CUpdateProcessDlg* process = updater_->dlg().ProcessWindow();
  const std::u16string declined = Text("UPDATER_CANCELDOWNLOAD_STR");
  updater_->OnWindowThread([&] { process->SetStepState(1); });
  process->SetDownloadResult(0, updater::DOWNLOAD_FAILURE_DAMAGED);
  ASSERT_TRUE(vt::WaitUntil([&] { return process->StepState() == 4; }));
  updater_->OnWindowThread([&] { process->OnOK(); });
  EXPECT_TRUE(HintBecomes(Text("UPDATER_CHECKSTATE_DOWNLOADFAILED_STR") + u" " + Text("UPDATER_REASON_DAMAGED")));
  Offer();
  updater_->OnWindowThread([&] { Confirm().SendMessage(WM_COMMAND, IDCANCEL, 0); });
  EXPECT_TRUE(HintBecomes(declined)) << velmar::Utf16ToUtf8(updater_->Label(IDC_MAIN_HINT));

  updater_->OnWindowThread([&] {
    process->SetStepState(12);
    process->Process().PhoneSwitched();
    process->OnOK();
  });
  EXPECT_TRUE(HintBecomes(Text("UPDATER_UPDATE_FIRMWARE_CANCELED_STR") + u" " +
                          Text("UPDATER_REASON_LEFT_IN_FLASH_MODE")));
  Offer();
  updater_->OnWindowThread([&] {
    Confirm().OnNext();
    Choice().SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(HintBecomes(declined)) << velmar::Utf16ToUtf8(updater_->Label(IDC_MAIN_HINT));
}

TEST_F(OfferTest, ALanguageSwitchOfTheMainProgramReachesTheOpenUpdateWindows) {
  updater_ = std::make_unique<RunningUpdater>(std::vector<std::string>{main_.Argument()});
  ASSERT_TRUE(updater_->up());
  Offer();
  folder_.SetConfig("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  ASSERT_NE(Text("UPDATER_STR_CANCEL", "German.ini"), Text("UPDATER_STR_CANCEL"));
  // As the main program sends it.
  ::PostMessageW(updater_->hwnd(), 1001, 0, 0);
  auto textOf = [](CWnd& window, int id) {
    CString text;
    window.GetDlgItem(id)->GetWindowText(text);
    return text.str();
  };
  EXPECT_TRUE(vt::WaitUntil([&] {
    return updater_->Label(updater::IDC_MAIN_STATUS_CAP) == Text("UPDATER_MAIN_LBL_DeviceStatus_Cap", "German.ini");
  }));
  std::u16string cancel, update, kind, version, size, description, processName;
  updater_->OnWindowThread([&] {
    cancel = textOf(Confirm(), IDCANCEL);
    description = Confirm().DescriptionText().str();
    update = textOf(Choice(), updater::IDC_CHOICE_UPDATE);
    kind = Choice().List().GetItemText(0, 0).str();
    version = Choice().List().GetItemText(0, 1).str();
    size = Choice().List().GetItemText(0, 2).str();
    processName = textOf(*updater_->dlg().ProcessWindow(), updater::IDC_PROCESS_NAME_CAP);
  });
  EXPECT_EQ(cancel, Text("UPDATER_STR_CANCEL", "German.ini"));
  EXPECT_EQ(update, Text("UPDATER_STR_UPDATE", "German.ini"));
  EXPECT_EQ(kind, Text("UPDATER_FIRMWARE_PACKAGE_STR", "German.ini"));
  // The columns titled anew keep what the package's row shows.
  EXPECT_EQ(version, u"1.0");
  EXPECT_EQ(size, u"100");
  EXPECT_EQ(description.rfind(Text("UPDATER_MAIN_LBL_DeviceName_Cap", "German.ini") + u"Velmar X1", 0), 0u);
  EXPECT_EQ(processName, Text("UPDATER_MAIN_LBL_DeviceName_Cap", "German.ini"));
  // Still checked, still offered.
  bool checked = false;
  updater_->OnWindowThread([&] { checked = Choice().List().GetCheck(0) != FALSE; });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(Confirm().IsWindowVisible());
}

}  // namespace
