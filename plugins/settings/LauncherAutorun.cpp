#include "plugins/settings/LauncherAutorun.h"

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/desktop/autostart.h"

namespace options {

std::string StartHelperPath() { return velmar::ProgramFolder() + "/StartHelper"; }
std::string HaltToolPath() { return velmar::ProgramFolder() + "/HaltTool"; }

bool AutorunStored() { return velmar::desktop::ReadAutostartEntry(kAutorunEntry).has_value(); }

bool ApplyAutorun(bool on) {
  const std::string helper = StartHelperPath();
  if (on) {
    // An entry that names a missing program would start nothing at login.
    if (velmar::launch::ResolveProgram(helper).empty()) return false;
    const bool stored = velmar::desktop::WriteAutostartEntry(kAutorunEntry, "Velmar StartHelper", helper);
    // One launcher per program folder: OK and Apply pressed again start no
    // second one.
    if (velmar::launch::ProcessesRunning(helper).empty() &&
        velmar::launch::Start({helper}, velmar::ProgramFolder()) <= 0)
      return false;
    return stored;
  }
  if (!AutorunStored()) return true;
  // By its full path, and told the program of its own folder to end: no
  // program of that name found elsewhere runs, and no other launcher ends.
  const bool halted = velmar::launch::Start({HaltToolPath(), "StartHelper"}, velmar::ProgramFolder()) > 0;
  return velmar::desktop::RemoveAutostartEntry(kAutorunEntry) && halted;
}

}  // namespace options
