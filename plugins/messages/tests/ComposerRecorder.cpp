// The tests' composer: started in place of SlideComposer, it writes the
// argument vector it was given as one line of "SlideComposer.log" in the
// program folder ("start N [arg] ..."), and ends.
#include <fstream>
#include <string>

#include "platform/core/paths.h"

int main(int argc, char** argv) {
  std::string line = "start " + std::to_string(argc - 1);
  for (int i = 1; i < argc; ++i) line += " [" + std::string(argv[i]) + "]";
  std::ofstream(velmar::ProgramFolder() + "/SlideComposer.log", std::ios::app) << line << "\n";
  return 0;
}
