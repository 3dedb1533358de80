// Linked into every test program (not the benchmarks): a dialog or message
// box that no answer fits and nothing closes in its time
// (velmar::testing::UnansweredBoxMs) fails the running test, naming it,
// instead of holding the program until its time-out; and the running test's
// name, to which the answers it gives are kept.
#include <gtest/gtest.h>

#include <string>

extern "C" void velmar_unanswered_box(const char* kind, const char* title, const char* text) {
  std::string said = std::string(kind) + " nobody answered: \"" + title + "\"";
  if (*text) said += " saying \"" + std::string(text) + "\"";
  ADD_FAILURE() << said << " (answer it with velmar::testing::AnswerNext, or LeaveOpen when the test drives it)";
}

// The running test, as "Suite.Name"; empty between tests. Answers to boxes
// are kept to the test that gave them.
extern "C" const char* velmar_current_test() {
  thread_local std::string name;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
  return name.c_str();
}
