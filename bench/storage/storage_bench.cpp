// A 10 MB file up to and down from the simulated phone through the phone
// link (the file service's 512-byte blocks over the phone-side server's
// loopback socket), each run paired with its anchor: `adb push` and
// `adb pull` of the same file to the same simulator as an adb device, through
// a private adb server. The machine is shared, so each pair runs back to back
// and the counters say, per pair: MB/s through the link, MB/s through adb, and
// "ratio", adb's time over the link's (1.0: as fast as adb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "device/services/storage/CBI_File.h"
#include "device/services/transport/PhoneTransport.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace {

constexpr size_t kFileSize = 10 * 1024 * 1024;
constexpr int kAdbTimeoutMs = 120000;
const char* const kAdbPath = "/sdcard/bench.bin";

using Clock = std::chrono::steady_clock;

const velmar::test::TempDir& Folder() {
  static velmar::test::TempDir dir("storage-bench");
  return dir;
}

const std::string& Content() {
  static const std::string content = [] {
    std::string c(kFileSize, '\0');
    std::mt19937 gen(1);
    for (char& ch : c) ch = static_cast<char>(gen());
    return c;
  }();
  return content;
}

std::string LocalFile() {
  std::string path = Folder().File("upload.bin");
  if (!std::filesystem::exists(path)) velmar::test::WriteFile(path, Content());
  return path;
}

// The phone, linked over loopback as the current channel and connected to
// a private adb server as an adb device.
class Phone {
 public:
  Phone() : sim_(phonesim::Fixture("diag_t62.phone")) {
    _SOCKET_PARA para{};
    para.uPort = static_cast<uint16_t>(sim_.ListenTcp());
    if (StartSocketLink(&para, 3) != MEC_ERROR_SUCCESS) std::abort();
    SetDiagCmdVersion(sim_.Model().commandSet);
    sim_.KeepCommands(false);
    int adbPort = sim_.ListenAdb();
    if (adbPort <= 0 || !adb_.Start() || !adb_.Connect(adbPort)) std::abort();
    serial_ = "127.0.0.1:" + std::to_string(adbPort);
  }
  ~Phone() {
    CloseComPort();
    adb_.Kill();
  }
  phonesim::PhoneSim& Sim() { return sim_; }
  // Seconds `adb <args>` took; aborts when it failed.
  double Adb(std::vector<std::string> args) {
    args.insert(args.begin(), {"-s", serial_});
    auto start = Clock::now();
    jobrunner::ProcessResult r = adb_.Run(args, kAdbTimeoutMs);
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    if (r.exitCode != 0) std::abort();
    return took;
  }

 private:
  phonesim::PhoneSim sim_;
  phonesim::AdbTestServer adb_;
  std::string serial_;
};

template <class Anchor, class Transfer>
void Paired(benchmark::State& state, Anchor anchor, Transfer transfer) {
  double anchorTotal = 0, linkTotal = 0, ratio = 0;
  for (auto _ : state) {
    double adb = anchor();
    auto start = Clock::now();
    if (transfer() != MEC_ERROR_SUCCESS) {
      state.SkipWithError("transfer failed");
      return;
    }
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    anchorTotal += adb;
    linkTotal += took;
    ratio += adb / took;
  }
  double n = static_cast<double>(state.iterations());
  double megabytes = static_cast<double>(kFileSize) / (1024 * 1024);
  state.counters["MB/s"] = megabytes * n / linkTotal;
  state.counters["adb_MB/s"] = megabytes * n / anchorTotal;
  state.counters["ratio"] = ratio / n;
}

void BM_Upload10MB(benchmark::State& state) {
  Phone phone;
  std::string local = LocalFile();
  CBI_File_Diag_Base files;
  Paired(
      state, [&] { return phone.Adb({"push", local, kAdbPath}); },
      [&] { return files.UpLoadFile(local.c_str(), "/upload.bin", MEC_LOCATION_PHONE); });
  if (velmar::test::ReadFile(phone.Sim().Files().Root() + "/upload.bin") != Content())
    state.SkipWithError("the uploaded file differs");
}

void BM_Download10MB(benchmark::State& state) {
  Phone phone;
  std::string local = LocalFile();
  std::filesystem::copy_file(local, std::filesystem::path(phone.Sim().Files().Root()) / "download.bin");
  phone.Adb({"push", local, kAdbPath});
  std::string target = Folder().File("download.bin");
  std::string pulled = Folder().File("pulled.bin");
  CBI_File_Diag_Base files;
  Paired(
      state, [&] { return phone.Adb({"pull", kAdbPath, pulled}); },
      [&] { return files.DownLoadFile("/download.bin", target.c_str(), MEC_LOCATION_PHONE, 0); });
  if (velmar::test::ReadFile(target) != Content()) state.SkipWithError("the downloaded file differs");
}

}  // namespace

BENCHMARK(BM_Upload10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Download10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_MAIN();
