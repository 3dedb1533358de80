#pragma once
// The Android phone's shell, as far as the suite uses it through adb: a
// command line of simple commands joined by ";", "&&" or "||", words in
// single or double quotes or with backslash escapes, "$?", output redirected
// with ">" or ">>", and input with "<" (which no command here reads). Commands: getprop, echo, cat, ls [-l], rm
// [-f], am broadcast, pm list packages [-f] / path / install / uninstall,
// sdutil ums enable / disable (property "sys.usb.ums").
// Anything else is "not found" (status 127). Standard error goes into the
// output, as with a shell on a terminal.
#include <string>

#include "tools/phonesim/PhoneState.h"

namespace phonesim {

struct ShellResult {
  std::string output;
  int status = 0;
};

class PhoneShell {
 public:
  explicit PhoneShell(PhoneState& state) : state_(state) {}
  ShellResult Run(const std::string& commandLine);

 private:
  PhoneState& state_;
};

// One line of "ls -l" as the phone's toolbox writes it:
// "-rw-r--r-- system   system       1234 2012-05-06 12:34 name".
std::string LongListingLine(const std::string& name, bool isDir, const PhoneFile& file);

}  // namespace phonesim
