// Linked into every test program (not the benchmarks): a dialog or message
// box that no answer fits and nothing closes in its time
// (velmar::testing::UnansweredBoxMs) fails the running test, naming it,
// instead of holding the program until its time-out.
#include <gtest/gtest.h>

#include <string>

extern "C" void velmar_unanswered_box(const char* kind, const char* title, const char* text) {
  std::string said = std::string(kind) + " nobody answered: \"" + title + "\"";
  if (*text) said += " saying \"" + std::string(text) + "\"";
  ADD_FAILURE() << said << " (answer it with velmar::testing::AnswerNext, or LeaveOpen when the test drives it)";
}
