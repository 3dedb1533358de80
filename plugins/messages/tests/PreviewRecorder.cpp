// The tests' preview library: copied into a program folder as
// "SlideGlass.so", its PreviewMms writes the call as one line of
// "SlideGlass.log" in the program folder ("preview [title] [path]") and
// returns at once.
#include <fstream>
#include <type_traits>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "ui/toolkit/ComposerLink.h"

__attribute__((visibility("default"))) void PreviewMms(CString title, CString path) __asm__("PreviewMms");
static_assert(std::is_same_v<decltype(&PreviewMms), mmslink::PFN_PreviewMms>);

void PreviewMms(CString title, CString path) {
  std::ofstream(velmar::ProgramFolder() + "/SlideGlass.log", std::ios::app)
      << "preview [" << velmar::Utf16ToUtf8(title.GetString()) << "] [" << velmar::Utf16ToUtf8(path.GetString())
      << "]\n";
}
