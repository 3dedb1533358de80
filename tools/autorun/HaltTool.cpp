// HaltTool: ends the launcher of its own program folder. Started as
// "HaltTool <name>", it ends this user's processes whose executable is the
// file <name> of its own folder (compared as the same file, not by name), so
// neither a program of that name elsewhere nor another user's process is
// touched. A name that is not a plain file name is refused.
#include <string>

#include "platform/core/launch.h"
#include "platform/core/paths.h"

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "StartHelper";
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return 2;
  const std::string program = velmar::ProgramFolder() + "/" + name;
  int left = 0;
  for (pid_t pid : velmar::launch::ProcessesRunning(program))
    if (!velmar::launch::EndProcess(pid, program)) ++left;
  return left == 0 ? 0 : 1;
}
