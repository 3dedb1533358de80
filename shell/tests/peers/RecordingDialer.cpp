// A recording dial-up program for the main program's tests, copied into
// their program folders as "WanLinker": it records that it was started, with
// its arguments and the default profile it would dial with (the profile's
// name and APN; never the user name or password), as one line of
// "WanLinker.started" in the program folder, and ends.
#include <fstream>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/profile.h"

int main(int argc, char** argv) {
  const std::string folder = velmar::ProgramFolder();
  const std::string profile = folder + "/NetWorkConfig.ini";
  auto value = [&](const char* key) {
    char text[2048] = {};
    GetPrivateProfileStringA("STR_NETWORK_CFG_DEFAULT", key, "", text, sizeof text, profile.c_str());
    return std::string(text);
  };
  std::string line = "started";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  line += " | CfgName=" + value("CfgName") + " APN=" + value("APN");
  std::ofstream(folder + "/WanLinker.started", std::ios::app) << line << "\n";
  return 0;
}
