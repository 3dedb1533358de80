// The MD5 check and the unpacking of a 64 MB update package, each paired in
// every iteration with the outside program that does the same (md5sum,
// unzip). The counter "ratio" is our time over theirs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/PackageUnzipper.h"
#include "updater/UpdateOffer.h"
#include "updater/XmlWorker.h"
#include "updater/link/PackageDigest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr size_t kSize = 64 * 1024 * 1024;

// The package, made once: one file of half random bytes, half text.
const fs::path& Package() {
  // Static, so the directory outlives the call and both package benchmarks read the same archive.
  static velmar::test::TempDir folder("package");
  static fs::path archive;
  // An empty path means the package has not been made yet; later calls skip straight to the
  // return.
  if (archive.empty()) {
    std::string data(kSize, '\0');
    // The fixed seed gives the same bytes in every run.
    std::mt19937 random(3);
    for (size_t i = 0; i < kSize / 2; ++i) data[i] = static_cast<char>(random());
    const std::string line = "update package line of text 0123456789\n";
    // The index runs on from the first half: the line has 39 characters and 33,554,432 % 39 is 2,
    // so the text starts at the 'd' of "update".
    for (size_t i = kSize / 2; i < kSize; ++i) data[i] = line[i % line.size()];
    velmar::test::WriteFile(folder.path() / "firmware.bin", data);
    std::string output;
    // Changing into the folder first stores the entry as plain firmware.bin, the name Unpack looks
    // for directly under its target folder.
    velmar::test::RunProgram({"sh", "-c", "cd '" + folder.path().string() + "' && zip -q package.zip firmware.bin"},
                             output);
    archive = folder.path() / "package.zip";
  }
  return archive;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Md5(benchmark::State& state) {
  const fs::path& package = Package();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    const std::string digest = updater::Md5OfFile(package.string());
    ours += Seconds(start);
    start = Clock::now();
    std::string output;
    // Their time includes starting the process and collecting its output, while ours is a call
    // within this process.
    velmar::test::RunProgram({"md5sum", package.string()}, output);
    theirs += Seconds(start);
    // md5sum prints 32 lowercase hex digits before the file name, so the digest must have that
    // same form to match. Empty output counts as a difference.
    if (output.substr(0, 32) != digest) state.SkipWithError("the digests differ");
  }
  // Summed times are divided, not per-iteration ratios averaged: 3 s against 2 s gives 1.5, and
  // below 1 means ours is faster.
  state.counters["ratio"] = ours / theirs;
  state.counters["MB/s"] = 64.0 * static_cast<double>(state.iterations()) / ours;
}

void Unpack(benchmark::State& state) {
  const fs::path& package = Package();
  CPackageUnzipper unzipper;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // New folders each iteration, made before the clock starts and destroyed after both
    // measurements, so neither side's time includes them.
    velmar::test::TempDir mine("mine"), other("other");
    auto start = Clock::now();
    if (!unzipper.UnzipAll(velmar::Utf8ToUtf16(package.string()), velmar::Utf8ToUtf16(mine.path().string())))
      state.SkipWithError(unzipper.LastError().c_str());
    ours += Seconds(start);
    start = Clock::now();
    std::string output;
    // With -o unzip never stops to ask about overwriting, and -q keeps the listing out of the
    // output.
    velmar::test::RunProgram({"unzip", "-o", "-q", package.string(), "-d", other.path().string()}, output);
    theirs += Seconds(start);
    if (fs::file_size(mine.path() / "firmware.bin") != kSize) state.SkipWithError("not unpacked whole");
  }
  state.counters["ratio"] = ours / theirs;
  // Counts unpacked megabytes against our time alone: 5 iterations in 2 s give 160.
  state.counters["MB/s"] = 64.0 * static_cast<double>(state.iterations()) / ours;
}

// An update answer of 22,000 packages (some 990 KB, under the agent's 1 MB
// cap) read as the confirmation and the choice read it, on the window's
// thread. The goal: under 100 ms.
void ReadLargeAnswer(benchmark::State& state) {
  std::u16string text = u"<UpdateConfig><PackageDescription><Version>2</Version><Device>D</Device>"
                        u"<Description>x</Description></PackageDescription><UpdateFiles>";
  for (int i = 0; i < 22000; ++i)
    text += u"<UpdateFile Filename=\"p" + velmar::Utf8ToUtf16(std::to_string(i)) +
            u".zip\" Size=\"1\" Class=\"Firmware Version\" Version=\"2\" CurrentVersion=\"1\">d</UpdateFile>";
  text += u"</UpdateFiles><Ftp/></UpdateConfig>";
  CXmlWorker answer;
  // Parsed once before the loop, so the iterations time only the two reads from the finished
  // document.
  if (answer.SetDoc(text) != S_OK) state.SkipWithError("the answer does not parse");
  for (auto _ : state) {
    // Declared inside the loop, so the row count checked below comes from this iteration alone.
    updater::OfferDescription offer;
    std::vector<updater::PackageRow> rows;
    if (!updater::ReadOfferDescription(answer, &offer) || !updater::ReadPackageRows(answer, &rows) ||
        rows.size() != 22000)
      state.SkipWithError("the answer was not read");
  }
}

}  // namespace

BENCHMARK(ReadLargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);
// Registered ahead of Unpack, so in a full run this one builds the package, before its timed loop
// begins.
BENCHMARK(Md5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Unpack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
