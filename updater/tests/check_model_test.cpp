// The version check without windows: the agent's answers in, what the check
// comes to out, the Flag table first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "updater/CheckModel.h"

namespace {

using updater::CheckAnswer;
using updater::CheckModel;
using updater::CheckOutcome;

CheckAnswer Result(const std::string& text) { return {CheckAnswer::Kind::Result, true, velmar::Utf8ToUtf16(text)}; }
CheckAnswer Finished() { return {CheckAnswer::Kind::Finished, false, {}}; }
CheckAnswer Started() { return {CheckAnswer::Kind::Started, false, {}}; }

const char kOffer[] =
    "<UpdateConfig><PackageDescription><Version>V2</Version><Device>X1</Device><Description>D</Description>"
    "</PackageDescription><UpdateFiles><UpdateFile Filename=\"fw.zip\" Size=\"100\" Class=\"Firmware Version\" "
    "Version=\"2\">F</UpdateFile></UpdateFiles></UpdateConfig>";

// An answer of one package file `name`.
std::string Named(const std::string& name) {
  return "<UpdateConfig><PackageDescription><Version>V2</Version></PackageDescription><UpdateFiles><UpdateFile "
         "Filename=\"" + name + "\" Size=\"100\"/></UpdateFiles></UpdateConfig>";
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(CheckModel, EachAnswerComesToAHintOrTheOffer) {
  const struct {
    const char* name;
    std::vector<CheckAnswer> answers;  // the last one decides
    const char16_t* hint;              // null: the offer
  } rows[] = {
      {"Flag 1", {Started(), Result("<UpdateConfig><Flag>1</Flag></UpdateConfig>")}, u"UPDATER_CHECKSTATE_ILLEGAL_ID_STR"},
      {"Flag 2", {Started(), Result("<UpdateConfig><Flag>2</Flag></UpdateConfig>")},
       u"UPDATER_CHECKSTATE_NOTFOUND_PACKAGE_STR"},
      {"Flag 3", {Started(), Result("<UpdateConfig><Flag>3</Flag></UpdateConfig>")},
       u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR"},
      {"Flag 4 with the result", {Started(), Result("<UpdateConfig><Flag>4</Flag></UpdateConfig>")},
       u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR"},
      {"Flag 4 read again at the check's end",
       {Started(), Result("<UpdateConfig><Flag>4</Flag></UpdateConfig>"), Finished()},
       u"UPDATER_CHECK_VERSION_FAILED_STR"},
      {"Flag 3 read again at the check's end",
       {Started(), Result("<UpdateConfig><Flag>3</Flag></UpdateConfig>"), Finished()},
       u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR"},
      {"another Flag", {Started(), Result("<UpdateConfig><Flag>9</Flag></UpdateConfig>")},
       u"UPDATER_CHECK_VERSION_FAILED_STR"},
      // An empty Flag counts as none.
      {"an empty Flag", {Started(), Result("<UpdateConfig><Flag></Flag><UpdateFiles/></UpdateConfig>")},
       u"UPDATER_CHECKSTATE_ISLATESTVERSION_STR"},
      {"no packages: the latest version", {Started(), Result("<UpdateConfig><UpdateFiles/></UpdateConfig>")},
       u"UPDATER_CHECKSTATE_ISLATESTVERSION_STR"},
      {"no UpdateConfig", {Started(), Result("<Other/>")}, u"UPDATER_CHECK_VERSION_FAILED_STR"},
      {"a package without a size",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Size=\"0\"/></UpdateFiles></UpdateConfig>")},
       u"UPDATER_ANSWER_NO_SIZE_STR"},
      // A package file is one file of the download folder: a path, a folder
      // or no name at all is refused as the answer is read.
      {"a package file with a path",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Filename=\"../fw.zip\" Size=\"100\"/></UpdateFiles>"
                          "</UpdateConfig>")},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package file in a folder",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" Size=\"100\"/>"
                          "<UpdateFile Filename=\"sub/efs.zip\" Size=\"100\"/></UpdateFiles></UpdateConfig>")},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package without a file name",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Size=\"100\"/></UpdateFiles></UpdateConfig>")},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      // A name no file system holds whole, or one file for two packages,
      // would fail the run later without a reason or as damaged.
      {"a package file name of 300 characters",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Filename=\"" + std::string(296, 'f') +
                          ".zip\" Size=\"100\"/></UpdateFiles></UpdateConfig>")},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      // 193 characters, 256 bytes in UTF-8.
      {"a package file name of 256 bytes",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Filename=\"" + std::string(126, 'f') +
                          Repeated("\xC3\xA4", 63) + ".zip\" Size=\"100\"/></UpdateFiles></UpdateConfig>")},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"one file for two packages",
       {Started(), Result("<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" Size=\"100\" Class=\"Firmware "
                          "Version\"/><UpdateFile Filename=\"fw.zip\" Size=\"100\" Class=\"EFS Version\"/>"
                          "</UpdateFiles></UpdateConfig>")},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      // The agent stores a package under its name and a 12-byte suffix
      // until it is whole: a name longer than 243 bytes would be offered
      // and then fail to download.
      {"a package file name of 255 bytes", {Started(), Result(Named(std::string(249, 'f') + "fw.zip"))},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package file name of 244 bytes", {Started(), Result(Named(std::string(238, 'f') + "fw.zip"))},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package file name of 243 bytes", {Started(), Result(Named(std::string(237, 'f') + "fw.zip"))}, nullptr},
      // The updater's own names in the download folder, in any case: the
      // package would take their place, or they the package's.
      {"a package named as the unpack folder", {Started(), Result(Named("NewFirmwareVersion"))},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package named as the unpack folder in other case", {Started(), Result(Named("newFIRMWAREversion"))},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package named as the resume file", {Started(), Result(Named("PackageVersion.dat"))},
       u"UPDATER_ANSWER_BAD_NAME_STR"},
      {"a package named like the unpack folder but longer", {Started(), Result(Named("NewFirmwareVersion.fw.zip"))},
       nullptr},
      {"the offer", {Started(), Result(kOffer)}, nullptr},
      // A check that ends without an answer of its own has failed, whatever
      // an earlier check answered.
      {"no answer at all", {Started(), Finished()}, u"UPDATER_CHECK_VERSION_FAILED_STR"},
      {"an earlier offer", {Started(), Result(kOffer), Started(), Finished()}, u"UPDATER_CHECK_VERSION_FAILED_STR"},
      {"the offer of this check at its end", {Started(), Result(kOffer), Finished()}, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CheckModel model;
    CheckOutcome outcome;
    for (const auto& answer : row.answers) outcome = model.Take(answer);
    if (row.hint) {
      EXPECT_EQ(outcome.kind, CheckOutcome::Kind::Hint);
      EXPECT_EQ(std::u16string(outcome.hintKey ? outcome.hintKey : u""), row.hint);
    } else {
      ASSERT_EQ(outcome.kind, CheckOutcome::Kind::Offer);
      EXPECT_NE(outcome.answer.find(u"fw.zip"), std::u16string::npos);
    }
  }
}

TEST(CheckModel, TextThatIsNoXmlIsOneShortLineAndAnAnswerWithoutTextIsNothing) {
  CheckModel model;
  model.Take(Started());
  const CheckOutcome page = model.Take(Result("<html>\n<p>busy</p>" + std::string(400, 'y')));
  ASSERT_EQ(page.kind, CheckOutcome::Kind::Hint);
  EXPECT_EQ(page.hintKey, nullptr);
  EXPECT_EQ(page.hintText.size(), 200u);
  EXPECT_EQ(page.hintText.find(u'\n'), std::u16string::npos);
  EXPECT_EQ(model.Take({CheckAnswer::Kind::Result, false, {}}).kind, CheckOutcome::Kind::None);
  EXPECT_EQ(model.Take(Started()).kind, CheckOutcome::Kind::None);
  // An offer comes with its side of the Flag table: after the result the
  // main window goes behind the confirmation, at the end of a check not.
  EXPECT_TRUE(model.Take(Result(kOffer)).afterResult);
  EXPECT_FALSE(model.Take(Finished()).afterResult);
}

}  // namespace
