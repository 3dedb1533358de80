// A GIF of one 4000 x 6000 frame (a camera's picture, about 20 KB, the
// largest picture the bounds let through) in each window that shows one,
// each on its own window without a screen, on the bench's thread; the
// bench's loop takes the window's messages one at a time and times each.
// The goal: no window's thread is held more than 150 ms for the picture.
//
// BM_PreviewGif      the preview opens a message of one slide with the GIF
// BM_ComposerGif     the composer opens a stored message with the GIF on
//                    its slide, then shows a second such GIF on the slide
//                    (what it does after the picture editor's Save)
// BM_EditorGif       the picture editor opens on the GIF
// Per window:
//   window_max_ms    the longest the window's thread spent on one message
//                    while the picture was read and shown
//   open_ms          the window's creation (its initialisation: skin,
//                    texts, the message loaded and its picture asked for)
//   shown_ms         from the window's creation until the picture is drawn
//   again_ms         (composer) from the second GIF asked for until drawn
// Anchor of the same run: before_ms, the GIF decoded as the window's thread
// decoded it before (its frames read by the animated-picture control).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "mms/codec/MmsMultipart.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ImageEditIds.h"
#include "mms/composer/ImageFiltersEditMain.h"
#include "mms/composer/MMSDlg.h"
#include "mms/preview/PreviewIds.h"
#include "mms/preview/UIPreviewDlg.h"
#include "platform/core/utf.h"
#include "platform/gdi/animation.h"
#include "tools/testsupport/CraftedPictures.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 4000, kHeight = 6000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
CString W(const std::string& s) { return CString(velmar::Utf8ToUtf16(s).c_str()); }

// A program folder of its own with the build's skin and texts.
void ReadyFolder(const velmar::test::ProgramFolder& folder) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* name : {"SKIN", "Resource", "ThemeLoader.so", "NoticeBoxes.so"})
    fs::create_symlink(bin / name, folder.path() / name);
  fs::copy_file(bin / "App.Config.ini", folder.path() / "App.Config.ini");
}

std::string WriteGif(const fs::path& path) {
  velmar::test::WriteFile(path, velmar::test::CraftedGif(kWidth, kHeight, {{kWidth, kHeight}}));
  return path.string();
}

// A message of one page with the GIF, as a phone hands it over.
std::string Message(const std::string& gif) {
  MmsPartList list;
  const std::string smil = "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
                           "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"144\"/></layout></head>"
                           "<body><par dur=\"30000ms\"><img src=\"camera.gif\" region=\"Image\"/></par></body></smil>";
  const std::string bytes = velmar::test::ReadFile(gif);
  MmsPart& part = list.parts.emplace_back();
  part.name = "camera.gif";
  part.contentType = "image/gif";
  part.ownData.assign(bytes.begin(), bytes.end());
  part.data = part.ownData.data();
  part.dataLength = static_cast<int>(part.ownData.size());
  MmsSmilPart& layout = list.smil.emplace();
  layout.contentType = "application/smil";
  layout.ownData.assign(smil.begin(), smil.end());
  layout.data = layout.ownData.data();
  layout.dataLength = static_cast<int>(layout.ownData.size());
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  return std::string("\x8c\x84\x98\x31\x00\x8d\x92", 7) + std::string(body.begin(), body.end());
}

// The window's thread as a modal loop runs it: each message taken and
// handled alone, the longest handling kept.
struct WindowLoop {
  double longestMs = 0;
  void Time(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    longestMs = std::max(longestMs, Ms(Clock::now() - start));
  }
  // The window's creation, timed on its own.
  double Open(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return Ms(Clock::now() - start);
  }
  bool Until(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      MSG m;
      bool took = false;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        took = true;
        Time([&] {
          TranslateMessage(&m);
          DispatchMessageW(&m);
        });
        if (done()) return true;
      }
      if (Clock::now() >= deadline) return false;
      if (!took) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
};

struct Run {
  velmar::test::ProgramFolder folder;
  std::string gif;
  Run() {
    ReadyFolder(folder);
    gif = WriteGif(folder.path() / "camera.gif");
  }
  // The anchor: the GIF's frames read as the window's thread read them.
  void Anchor(benchmark::State& state) const {
    const auto start = Clock::now();
    velmar::gdi::PictureFrames frames;
    if (!frames.Load(gif)) return state.SkipWithError("the GIF does not decode");
    state.counters["before_ms"] = Ms(Clock::now() - start);
    state.SetLabel("one " + std::to_string(kWidth) + " x " + std::to_string(kHeight) + " frame, " +
                   std::to_string(fs::file_size(gif)) + " bytes");
  }
};

void BM_PreviewGif(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    velmar::test::WriteFile(run.folder.path() / "message.mms", Message(run.gif));
    auto dialog = std::make_unique<preview::CUIPreviewDlg>();
    dialog->LoadPreviewFile(u"Camera", W((run.folder.path() / "message.mms").string()));
    if (dialog->Model().Slides().size() != 1) return state.SkipWithError("the message has not its slide");
    WindowLoop loop;
    const auto start = Clock::now();
    bool made = false;
    state.counters["open_ms"] = loop.Open([&] {
      made = dialog->Create(preview::kTemplatePreview);
      dialog->ShowWindow(SW_SHOW);
    });
    if (!made) return state.SkipWithError("the preview cannot be made");
    if (!loop.Until([&] { return dialog->PictureShown(); })) return state.SkipWithError("the GIF was not shown");
    state.counters["shown_ms"] = Ms(Clock::now() - start);
    state.counters["window_max_ms"] = loop.longestMs;
    dialog->DestroyWindow();
    run.Anchor(state);
  }
}
BENCHMARK(BM_PreviewGif)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ComposerGif(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    const std::string message = (run.folder.path() / "stored.mms").string();
    velmar::test::WriteFile(message, Message(run.gif));
    CMMSDlg dialog({"open", message, "Camera", "5550123", "Con"});
    WindowLoop loop;
    const auto start = Clock::now();
    bool made = false;
    state.counters["open_ms"] = loop.Open([&] {
      made = dialog.Create(composer::kTemplateMain);
      dialog.ShowWindow(SW_SHOW);
    });
    if (!made) return state.SkipWithError("the composer cannot be made");
    auto shown = [&] { return dialog.PictureShown() && dialog.Preview() && dialog.Preview()->PictureShown(); };
    if (!loop.Until(shown)) return state.SkipWithError("the GIF was not shown");
    state.counters["shown_ms"] = Ms(Clock::now() - start);
    // A second GIF on the slide, as after the picture editor's Save.
    const std::string edited = WriteGif(run.folder.path() / "edited.gif");
    const auto again = Clock::now();
    loop.Time([&] {
      dialog.ShowSlidePicture(velmar::Utf8ToUtf16(edited));
      dialog.Preview()->SetPicture(W(edited));
    });
    if (!loop.Until(shown)) return state.SkipWithError("the second GIF was not shown");
    state.counters["again_ms"] = Ms(Clock::now() - again);
    state.counters["window_max_ms"] = loop.longestMs;
    dialog.DestroyWindow();
    run.Anchor(state);
  }
}
BENCHMARK(BM_ComposerGif)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EditorGif(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    CImageFiltersEditMain editor;
    editor.SetImagePath(W(run.gif));
    WindowLoop loop;
    const auto start = Clock::now();
    bool made = false;
    state.counters["open_ms"] = loop.Open([&] {
      made = editor.Create(composer::kTemplatePicEdit);
      editor.ShowWindow(SW_SHOW);
    });
    if (!made) return state.SkipWithError("the editor cannot be made");
    if (!loop.Until([&] { return !editor.GifWaited() && editor.m_stPicture.Showing(); }))
      return state.SkipWithError("the GIF was not shown");
    state.counters["shown_ms"] = Ms(Clock::now() - start);
    state.counters["window_max_ms"] = loop.longestMs;
    editor.DestroyWindow();
    run.Anchor(state);
  }
}
BENCHMARK(BM_EditorGif)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
