// PimBridge stand-in: the outside program the contacts window runs to hand
// contacts to a desktop notes program and take them back. It works in its
// current folder (the suite starts it in the program folder):
//
//   PimBridge -write   appends "notesw.ini", with what it was started with,
//                      to "PimBridge.log";
//   PimBridge -read    writes "notesr.ini": a copy of "PimBridge.read.ini"
//                      when that file is there, else two canned contacts.
//
// Switches for tests and trials, files beside it: "PimBridge.hang" makes it
// hang (it also ignores SIGTERM, as a stuck program may; its process id is
// left in "PimBridge.pid"); "PimBridge.silent"
// makes "-read" leave no "notesr.ini"; "PimBridge.fail" makes it do its part
// and then exit with the number that file holds (3 when it holds none), as a
// bridge that failed half way.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through a temporary file, so the suite never reads half of it.
bool WriteWhole(const fs::path& path, const std::string& bytes) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temp, path, error);
  return !error;
}

constexpr const char* kCanned =
    "[NameCount]\r\nCount=2\r\n"
    "[1]\r\nfirstName=Notes\r\nlastName=Nora\r\nmobilePhone=+49 170 5550101\r\n"
    "personalEmail=nora@notes.example\r\nstreet=Lindenweg 4\r\ncity=Bremen\r\nzip=28195\r\ncountry=Germany\r\n"
    "[2]\r\nfirstName=Desk\r\nlastName=Dan\r\nworkPhone=+49 421 5550202\r\nbirthday=1979/11/02\r\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string side = argc > 1 ? argv[1] : "";
  if (side != "-write" && side != "-read") {
    std::fprintf(stderr, "usage: PimBridge -write | -read\n");
    return 2;
  }
  if (fs::exists("PimBridge.hang")) {
    signal(SIGTERM, SIG_IGN);
    std::ofstream("PimBridge.pid") << getpid();
    for (;;) pause();
  }
  std::ostringstream log;
  log << "== " << side << "\n";
  for (int i = 0; i < argc; ++i) log << "argv[" << i << "]=" << argv[i] << "\n";
  const char* path = std::getenv("PATH");
  log << "PATH=" << (path ? path : "") << "\n";
  if (side == "-write") {
    log << ReadAll("notesw.ini");
  } else if (!fs::exists("PimBridge.silent")) {
    const std::string canned = fs::exists("PimBridge.read.ini") ? ReadAll("PimBridge.read.ini") : kCanned;
    if (!WriteWhole("notesr.ini", canned)) return 1;
  }
  std::ofstream("PimBridge.log", std::ios::app | std::ios::binary) << log.str() << "\n";
  if (fs::exists("PimBridge.fail")) {
    int code = 3;
    std::ifstream("PimBridge.fail") >> code;
    return code;
  }
  return 0;
}
