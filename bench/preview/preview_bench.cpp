// The MMS preview's slide show of a camera's pictures: a message of four
// slides, each a 4000 x 3000 JPEG of its own (photograph-like: gradients, a
// disc, a little noise; about 1.7 MB each, so the message stays within the
// 8 MB the preview reads), each page 1000 ms. The dialog runs on the bench's thread as
// PreviewMms runs it, without a screen; the bench's own loop takes its
// messages one at a time and times each.
//
// BM_PreviewPlaysThrough12MP: the show plays through by its timer. Per slide:
//   window_max_ms  the longest the window's thread spent on one message
//                  while the slide was up: what held the window
//   window_cpu_ms  CPU of the window's thread on the window's messages
//                  while the slide was up
//   shown_ms       from the slide's start until its picture was drawn
//   short_ms       by how much the shortest time a picture was seen fell
//                  short of its page's time (0: each was seen whole)
//   slides         the slides seen, each checked: its number shown, its
//                  own picture drawn
// BM_PreviewSteps12MP: Next pressed through the slides, each press as soon
// as the window takes it (a press only waits for the window, never for the
// picture); per press window_max_ms and window_cpu_ms as above, and
// shown_ms until the last slide's picture is drawn.
// Anchors of the same run, per picture:
//   convert_ms  ImageMagick's convert reading the file and shrinking it to
//               the picture area
//   before_ms   what a slide held the window's thread with before: the
//               picture decoded there and shrunk at the first paint
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mms/codec/MmsMultipart.h"
#include "mms/filters/ImageFilters.h"
#include "mms/pictureview/PictureArea.h"
#include "mms/preview/PreviewIds.h"
#include "mms/preview/UIPreviewDlg.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSlides = 4;
constexpr int kPageMs = 1000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A program folder of its own with the build's skin and texts.
void ReadyFolder(const velmar::test::ProgramFolder& folder) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* name : {"SKIN", "Resource", "ThemeLoader.so", "NoticeBoxes.so"})
    fs::create_symlink(bin / name, folder.path() / name);
  fs::copy_file(bin / "App.Config.ini", folder.path() / "App.Config.ini");
}

// A 4000 x 3000 photograph-like picture (gradients, a disc where `seed`
// puts it, a little noise), as a JPEG.
std::string CameraJpeg(const fs::path& path, int seed) {
  cv::Mat m(3000, 4000, CV_8UC3);
  cv::RNG rng(static_cast<uint64_t>(seed) + 7);
  const int cx = 1000 + seed * 600, cy = 1500;
  for (int r = 0; r < m.rows; ++r) {
    cv::Vec3b* row = m.ptr<cv::Vec3b>(r);
    for (int c = 0; c < m.cols; ++c) {
      const int noise = rng.uniform(-2, 3);
      const bool inside = (r - cy) * (r - cy) + (c - cx) * (c - cx) < 900 * 900;
      row[c] = cv::Vec3b(cv::saturate_cast<uchar>(c * 255 / 4000 + noise),
                         cv::saturate_cast<uchar>(r * 255 / 3000 + noise),
                         cv::saturate_cast<uchar>((inside ? 220 : 40) + noise));
    }
  }
  CImageFiltersP picture;
  picture.CopyImageData(&m);
  picture.SaveImagetoFile(path.string().c_str());
  return path.string();
}

// The message: one page per picture, as a phone hands it over.
std::string Message(const std::vector<std::string>& pictures) {
  MmsPartList list;
  std::string smil = "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
                     "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"144\"/></layout></head><body>";
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string name = "camera" + std::to_string(i) + ".jpg";
    smil += "<par dur=\"" + std::to_string(kPageMs) + "ms\"><img src=\"" + name + "\" region=\"Image\"/></par>";
    const std::string bytes = velmar::test::ReadFile(pictures[i]);
    MmsPart& part = list.parts.emplace_back();
    part.name = name;
    part.contentType = "image/jpeg";
    part.ownData.assign(bytes.begin(), bytes.end());
    part.data = part.ownData.data();
    part.dataLength = static_cast<int>(part.ownData.size());
  }
  smil += "</body></smil>";
  MmsSmilPart& layout = list.smil.emplace();
  layout.contentType = "application/smil";
  layout.ownData.assign(smil.begin(), smil.end());
  layout.data = layout.ownData.data();
  layout.dataLength = static_cast<int>(layout.ownData.size());
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  return std::string("\x8c\x84\x98\x31\x00\x8d\x92", 7) + std::string(body.begin(), body.end());
}

// The window's thread as the modal loop runs it: each message taken and
// handled alone, the longest handling kept, the CPU of all counted.
struct WindowLoop {
  double longestMs = 0, cpuMs = 0;
  // Takes messages until `done` holds; false after `timeoutMs`.
  bool Until(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        const auto start = Clock::now();
        const double cpu = ThreadCpuMs();
        TranslateMessage(&m);
        DispatchMessageW(&m);
        cpuMs += ThreadCpuMs() - cpu;
        longestMs = std::max(longestMs, Ms(Clock::now() - start));
        if (done()) return true;
      }
      if (done()) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
};

std::u16string Indicator(HWND dialog) {
  WCHAR text[32] = {};
  GetWindowTextW(GetDlgItem(dialog, preview::kIdIndicator), text, 32);
  return text;
}
std::u16string IndicatorOf(int slide) { return velmar::Utf8ToUtf16(std::to_string(slide) + "/" + std::to_string(kSlides)); }

// The files, the message and the dialog loaded with it.
struct Show {
  velmar::test::ProgramFolder folder;
  std::vector<std::string> pictures;
  std::unique_ptr<preview::CUIPreviewDlg> dialog;
  CRect area;

  explicit Show(benchmark::State& state) {
    ReadyFolder(folder);
    for (int i = 0; i < kSlides; ++i) pictures.push_back(CameraJpeg(folder.path() / ("camera" + std::to_string(i) + ".jpg"), i));
    velmar::test::WriteFile(folder.path() / "message.mms", Message(pictures));
    dialog = std::make_unique<preview::CUIPreviewDlg>();
    dialog->LoadPreviewFile(u"Camera", CString(velmar::Utf8ToUtf16((folder.path() / "message.mms").string()).c_str()));
    if (dialog->Model().Slides().size() != kSlides)
      state.SkipWithError(("the message of " + std::to_string(fs::file_size(folder.path() / "message.mms")) + " bytes has not its slides").c_str());
  }
  bool Open() {
    if (!dialog->Create(preview::kTemplatePreview)) return false;
    dialog->ShowWindow(SW_SHOW);
    ::GetClientRect(GetDlgItem(dialog->m_hWnd, preview::kIdPicture), &area);
    return true;
  }
  ~Show() {
    if (dialog && dialog->m_hWnd) dialog->DestroyWindow();
  }
  // The anchors on each picture: convert, and the decode and shrink the
  // window's thread did before.
  void Anchors(benchmark::State& state) {
    double convertMs = 0, beforeMs = 0;
    for (const std::string& file : pictures) {
      const auto start = Clock::now();
      const std::string command = "convert " + file + " -resize " + std::to_string(area.Width()) + "x" +
                                  std::to_string(area.Height()) + " " + (folder.path() / "convert.bmp").string();
      if (std::system(command.c_str()) != 0) return state.SkipWithError("convert failed");
      convertMs += Ms(Clock::now() - start);
      const auto before = Clock::now();
      CImageFiltersP picture;
      picture.OpenImageFromFile(file.c_str());
      const auto shown = pictureview::ShownPicture::Draw(picture, area.Width(), area.Height());
      if (!shown) return state.SkipWithError("the picture does not decode");
      beforeMs += Ms(Clock::now() - before);
    }
    state.counters["convert_ms"] = convertMs / kSlides;
    state.counters["before_ms"] = beforeMs / kSlides;
    state.counters["file_KB"] = static_cast<double>(fs::file_size(pictures[0])) / 1024;
  }
};

void BM_PreviewPlaysThrough12MP(benchmark::State& state) {
  for (auto _ : state) {
    Show show(state);
    if (!show.Open()) return state.SkipWithError("the preview cannot be made");
    HWND dialog = show.dialog->m_hWnd;
    double longestMs = 0, cpuMs = 0, shownMs = 0, shortMs = 0;
    int seen = 0;
    for (int slide = 1; slide <= kSlides; ++slide) {
      // The slide is up: its number is shown (the first at once).
      if (Indicator(dialog) != IndicatorOf(slide)) return state.SkipWithError("another slide is shown");
      const auto start = Clock::now();
      WindowLoop loop;
      if (!loop.Until([&] { return show.dialog->PictureShown(); })) return state.SkipWithError("a picture was not shown");
      const auto pictureAt = Clock::now();
      shownMs += Ms(pictureAt - start);
      // Until the next slide, or the show's end after the last.
      const bool last = slide == kSlides;
      if (!loop.Until([&] { return last ? !show.dialog->Model().PlayingThrough() : Indicator(dialog) == IndicatorOf(slide + 1); }))
        return state.SkipWithError("the show did not move on");
      shortMs = std::max(shortMs, kPageMs - Ms(Clock::now() - pictureAt));
      longestMs = std::max(longestMs, loop.longestMs);
      cpuMs += loop.cpuMs;
      ++seen;
    }
    state.counters["window_max_ms"] = longestMs;
    state.counters["window_cpu_ms"] = cpuMs / kSlides;
    state.counters["shown_ms"] = shownMs / kSlides;
    state.counters["short_ms"] = std::max(0.0, shortMs);
    state.counters["slides"] = seen;
    show.Anchors(state);
  }
}
BENCHMARK(BM_PreviewPlaysThrough12MP)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PreviewSteps12MP(benchmark::State& state) {
  for (auto _ : state) {
    Show show(state);
    if (!show.Open()) return state.SkipWithError("the preview cannot be made");
    HWND dialog = show.dialog->m_hWnd;
    const auto start = Clock::now();
    double longestMs = 0, cpuMs = 0;
    for (int slide = 2; slide <= kSlides; ++slide) {
      const auto press = Clock::now();
      const double cpu = ThreadCpuMs();
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(preview::kIdNext, BN_CLICKED), 0);
      cpuMs += ThreadCpuMs() - cpu;
      longestMs = std::max(longestMs, Ms(Clock::now() - press));
      if (Indicator(dialog) != IndicatorOf(slide)) return state.SkipWithError("the press did not step");
      WindowLoop loop;
      loop.Until([] { return true; }, 0);
      longestMs = std::max(longestMs, loop.longestMs);
      cpuMs += loop.cpuMs;
    }
    WindowLoop loop;
    if (!loop.Until([&] { return show.dialog->PictureShown(); })) return state.SkipWithError("the last picture was not shown");
    longestMs = std::max(longestMs, loop.longestMs);
    cpuMs += loop.cpuMs;
    state.counters["window_max_ms"] = longestMs;
    state.counters["window_cpu_ms"] = cpuMs / (kSlides - 1);
    state.counters["shown_ms"] = Ms(Clock::now() - start);
    state.counters["presses"] = kSlides - 1;
    show.Anchors(state);
  }
}
BENCHMARK(BM_PreviewSteps12MP)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
