#pragma once
// The version check without windows: what the update agent tells of a check
// goes in, in the order it came; what the check comes to goes out: a hint
// (the Flag table, the latest version, a failed check, text that is no XML,
// an answer whose package names no size or no package file of its own) or
// the offer. The model keeps the last answer that parsed, so a check that
// ends without an answer of its own reads as failed and never offers an
// earlier answer again.
#include <cstdint>
#include <string>

#include "updater/XmlWorker.h"

namespace updater {

// One thing the agent told, or the start of a check.
struct CheckAnswer {
  enum class Kind {
    Started,   // a check was asked for: answers before it are no longer its
    Result,    // OnCheckResult; `given` when it came with a text
    Finished,  // OnCheckFinished: the check ended without an answer text
  };
  Kind kind = Kind::Finished;
  bool given = false;
  std::u16string text;
};

// What a check comes to.
struct CheckOutcome {
  enum class Kind {
    None,  // nothing to show
    Hint,  // the main window's hint says `hintKey`'s text, or `hintText`
    Offer, // the update of `answer` (the answer document's text) is offered
  };
  Kind kind = Kind::None;
  const char16_t* hintKey = nullptr;
  std::u16string hintText;
  std::u16string answer;
  // OnCheckResult's column of the Flag table; an offer after it hides the
  // main window behind the confirmation.
  bool afterResult = false;
};

// The text key of an answer's Flag: OnCheckResult's column (`afterResult`)
// or OnCheckFinished's.
const char16_t* FlagTextKey(int32_t flag, bool afterResult);

class CheckModel {
 public:
  CheckOutcome Take(const CheckAnswer& answer);

 private:
  CheckOutcome Outcome(bool afterResult);
  bool HasUpdateConfig();
  bool ResultFlag(int32_t* flag);
  bool NoUpdateFiles();

  CXmlWorker m_answer;
  // The answer document holds an answer of the check under way (or of the
  // last one): false from a check's start until its answer arrives.
  bool m_answerOfThisCheck = false;
};

}  // namespace updater
