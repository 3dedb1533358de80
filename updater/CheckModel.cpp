/*
 * Turns each message of the update agent into a hint, an offer or nothing. Take routes a message
 * by its kind: a result's text is parsed into m_answer, and both a parsed result and a finish end
 * in Outcome, which returns at the first test that decides. The lookups share the one position of
 * m_answer, so each resets it before and after its search and can be called in any order.
 */
#include "updater/CheckModel.h"

#include "updater/UpdateOffer.h"

namespace updater {

const char16_t* FlagTextKey(int32_t flag, bool afterResult) {
  switch (flag) {
    case 1: return u"UPDATER_CHECKSTATE_ILLEGAL_ID_STR";
    case 2: return u"UPDATER_CHECKSTATE_NOTFOUND_PACKAGE_STR";
    case 3: return u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR";
    // The one flag whose text depends on the column: a missing version after a result, a failed
    // check after a finish.
    case 4: return afterResult ? u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR" : u"UPDATER_CHECK_VERSION_FAILED_STR";
    default: return u"UPDATER_CHECK_VERSION_FAILED_STR";
  }
}

namespace {

CheckOutcome Hint(const char16_t* key) {
  CheckOutcome outcome;
  outcome.kind = CheckOutcome::Kind::Hint;
  outcome.hintKey = key;
  return outcome;
}

}  // namespace

CheckOutcome CheckModel::Take(const CheckAnswer& answer) {
  switch (answer.kind) {
    case CheckAnswer::Kind::Started:
      m_answerOfThisCheck = false;
      return {};
    case CheckAnswer::Kind::Finished:
      return Outcome(false);
    case CheckAnswer::Kind::Result:
      break;
  }
  // m_answerOfThisCheck stays as it was, so a finish that follows the start and this empty result
  // still reads as failed.
  if (!answer.given) return {};
  m_answerOfThisCheck = true;
  if (m_answer.SetDoc(answer.text) != S_OK) {
    // Network text of any length: one short line of it.
    CheckOutcome outcome;
    outcome.kind = CheckOutcome::Kind::Hint;
    outcome.hintText = OneLine(answer.text);
    return outcome;
  }
  return Outcome(true);
}

CheckOutcome CheckModel::Outcome(bool afterResult) {
  // A check that ended without an answer of its own has failed: the answer
  // kept from an earlier check is not offered again.
  if (!HasUpdateConfig() || !m_answerOfThisCheck) return Hint(u"UPDATER_CHECK_VERSION_FAILED_STR");
  int32_t flag = -1;
  // A Flag that can be read as a number rules out an offer, whatever its value: 7 or 0 falls to
  // the default text of a failed check.
  if (ResultFlag(&flag)) return Hint(FlagTextKey(flag, afterResult));
  if (NoUpdateFiles()) return Hint(u"UPDATER_CHECKSTATE_ISLATESTVERSION_STR");
  // Checked before anything is offered, so nothing is ever fetched of it.
  if (!EveryPackageHasASize(m_answer)) return Hint(u"UPDATER_ANSWER_NO_SIZE_STR");
  if (!EveryPackageNamesAFileOfItsOwn(m_answer)) return Hint(u"UPDATER_ANSWER_BAD_NAME_STR");
  CheckOutcome outcome;
  outcome.kind = CheckOutcome::Kind::Offer;
  outcome.afterResult = afterResult;
  m_answer.GetDoc(&outcome.answer);
  return outcome;
}

bool CheckModel::HasUpdateConfig() {
  m_answer.ResetPos();
  const bool has = m_answer.FindElem(u"UpdateConfig") == S_OK;
  m_answer.ResetPos();
  return has;
}

bool CheckModel::ResultFlag(int32_t* flag) {
  *flag = -1;
  m_answer.ResetPos();
  const bool read = m_answer.FindElem(u"UpdateConfig") == S_OK && m_answer.FindChildElemAndEnter(u"Flag") == S_OK &&
                    m_answer.GetDataAsInt(flag) == S_OK;
  m_answer.ResetPos();
  if (!read) *flag = -1;
  return read;
}

// True only for an UpdateFiles element that is there and has no children; a missing one gives
// false and leaves the answer to the later tests.
bool CheckModel::NoUpdateFiles() {
  m_answer.ResetPos();
  int32_t count = -1;
  const bool empty = m_answer.FindElem(u"UpdateConfig") == S_OK &&
                     m_answer.FindChildElemAndEnter(u"UpdateFiles") == S_OK && m_answer.CountChildren(&count) == S_OK &&
                     count == 0;
  m_answer.ResetPos();
  return empty;
}

}  // namespace updater
