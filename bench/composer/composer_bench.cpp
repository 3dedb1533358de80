// The composer's totals after a change: a message of 20 slides, each with
// a picture of about 14 KB and a text, just under 300 KB once encoded. The
// composer measures the message by encoding it whole, on its window's
// thread, after every change, so the goal is at most 50 ms.
//
//   size_KB   the size the window shows (the message stays under the limit)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/MMSDlg.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ComposerLink.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSlides = 20;
constexpr size_t kPictureBytes = 14200;

void RefreshTotalsOfTwentySlides(benchmark::State& state) {
  // A program folder of its own with the build's skin and texts.
  velmar::test::ProgramFolder folder;
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* name : {"SKIN", "Resource", "ThemeLoader.so", "NoticeBoxes.so"})
    fs::create_symlink(bin / name, folder.path() / name);
  fs::copy_file(bin / "App.Config.ini", folder.path() / "App.Config.ini");

  CMMSDlg dlg({"Con"});
  if (!dlg.Create(composer::kTemplateMain)) {
    state.SkipWithError("the composer window cannot be made");
    return;
  }
  const fs::path work = folder.path() / mmslink::kComposerWorkFolder;
  std::mt19937 random(7);
  for (int i = 0; i < kSlides; ++i) {
    if (i > 0) {
      dlg.Model().Slides().Append();
    }
    // Picture bytes that do not compress behind a BMP's mark: the composer
    // tells the kind by the first bytes and never decodes them to measure.
    std::string picture(kPictureBytes, '\0');
    for (char& c : picture) c = static_cast<char>(random());
    picture[0] = 'B', picture[1] = 'M';
    const fs::path image = work / mmslink::kImageFolder / ("img_" + std::to_string(i) + ".BMP");
    velmar::test::WriteFile(image, picture);
    const std::u16string text = u"Slide " + velmar::Utf8ToUtf16(std::to_string(i + 1));
    const fs::path textFile = work / mmslink::kTextFolder / ("txt_" + std::to_string(i) + ".txt");
    velmar::test::WriteFile(textFile, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    dlg.Model().Slides().SetMedia(i, MEDIA_IMAGE, velmar::Utf8ToUtf16(image.string()));
    dlg.Model().Slides().SetMedia(i, MEDIA_TEXT, velmar::Utf8ToUtf16(textFile.string()));
  }
  for (auto _ : state) dlg.RefreshTotals();
  state.counters["size_KB"] = dlg.Model().SizeKB();
  if (dlg.Model().SizeKB() > 300 || dlg.Model().SizeKB() < 250) state.SkipWithError("the message is not near 300 KB");
  dlg.DestroyWindow();
}
BENCHMARK(RefreshTotalsOfTwentySlides)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
