// PortPrimer: the driver installer the update packages carry in their
// "driver" folder as "PortPrimer_x86.exe". On Linux the kernel's drivers
// serve the phone, so it installs nothing: it only ends, at once or when
// told to later, so the updater's driver step runs as it would.
//
//   VELMAR_PORTPRIMER_WAIT_MS   milliseconds before it ends (default 0; -1:
//                               it never ends by itself)
//   VELMAR_PORTPRIMER_LOG       a file it appends one line to: its process
//                               id and each argument in brackets
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("VELMAR_PORTPRIMER_LOG"); log && *log) {
    std::ofstream out(log, std::ios::app);
    out << getpid();
    for (int i = 1; i < argc; ++i) out << " [" << argv[i] << "]";
    out << "\n";
  }
  long wait = 0;
  if (const char* text = std::getenv("VELMAR_PORTPRIMER_WAIT_MS"); text && *text) wait = std::strtol(text, nullptr, 10);
  if (wait < 0) {
    while (true) pause();
  }
  if (wait > 0) usleep(static_cast<useconds_t>(wait) * 1000);
  return 0;
}
