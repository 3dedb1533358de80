// A 10 MB file up to and down from the simulated phone over a loopback
// socket, in the file service's 512-byte blocks, each run paired with the
// bare block exchange: the same command records through the same transport
// to the same phone, answered at once without file work on either side.
// The machine is shared, so each pair runs back to back and the counters
// say, per pair: MB/s of the transfer, MB/s of the bare exchanges, and
// "share", the bare exchanges' time over the transfer's (1.0: the file work
// costs nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "device/services/storage/CBI_File.h"
#include "device/services/transport/PhoneTransport.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace {

constexpr size_t kFileSize = 10 * 1024 * 1024;
constexpr uint32_t kBlock = 512;
// Ids the phone answers at once, with the replies of a block write and read.
constexpr uint16_t kBareWrite = 0x13F0;
constexpr uint16_t kBareRead = 0x13F1;

using Clock = std::chrono::steady_clock;

// The phone linked over loopback as the current channel.
class Phone {
 public:
  Phone() : sim_(phonesim::Fixture("diag_t62.phone")) {
    for (uint16_t id : {kBareWrite, kBareRead})
      sim_.SetHandler(id, [id](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
        std::vector<uint8_t> r(id == kBareRead ? 20 + kBlock : 20, 0);
        r[12] = static_cast<uint8_t>(kBlock & 0xFF);
        r[13] = static_cast<uint8_t>(kBlock >> 8);
        return phonesim::Reply{1, std::move(r)};
      });
    _SOCKET_PARA para{};
    para.uPort = static_cast<uint16_t>(sim_.ListenTcp());
    if (StartSocketLink(&para, 3) != MEC_ERROR_SUCCESS) std::abort();
    SetDiagCmdVersion(sim_.Model().commandSet);
  }
  ~Phone() { CloseComPort(); }
  phonesim::PhoneSim& Sim() { return sim_; }

 private:
  phonesim::PhoneSim sim_;
};

const velmar::test::TempDir& Folder() {
  static velmar::test::TempDir dir("storage-bench");
  return dir;
}

std::string LocalFile() {
  std::string path = Folder().File("upload.bin");
  if (!std::filesystem::exists(path)) {
    std::string content(kFileSize, '\0');
    std::mt19937 gen(1);
    for (char& c : content) c = static_cast<char>(gen());
    velmar::test::WriteFile(path, content);
  }
  return path;
}

// The blocks of the file as bare exchanges; seconds taken.
double BareExchanges(uint16_t id) {
  auto cmd = std::make_unique<_BK_CMD_T>();
  auto reply = std::make_unique<_BK_RES_T>();
  uint16_t length = id == kBareRead ? 16 : 4112;
  auto start = Clock::now();
  for (size_t done = 0; done < kFileSize; done += kBlock) {
    std::memset(cmd.get(), 0, 24 + length);
    cmd->uKind = BK_KIND_DIAG;
    cmd->byDest = BK_DEST_PHONE;
    cmd->byClass = BK_CLASS_COMMAND;
    cmd->uCmdId = id;
    cmd->uDataLen = length;
    if (SendCmdToBack(cmd.get(), reply.get(), 1500, true) != MEC_ERROR_SUCCESS || reply->byResult != 1) std::abort();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class Transfer>
void Paired(benchmark::State& state, uint16_t bareId, Transfer transfer) {
  double bareTotal = 0, transferTotal = 0, share = 0;
  for (auto _ : state) {
    double bare = BareExchanges(bareId);
    auto start = Clock::now();
    if (transfer() != MEC_ERROR_SUCCESS) {
      state.SkipWithError("transfer failed");
      return;
    }
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    bareTotal += bare;
    transferTotal += took;
    share += bare / took;
  }
  double n = static_cast<double>(state.iterations());
  double megabytes = static_cast<double>(kFileSize) / (1024 * 1024);
  state.counters["MB/s"] = megabytes * n / transferTotal;
  state.counters["bare_MB/s"] = megabytes * n / bareTotal;
  state.counters["share"] = share / n;
}

void BM_Upload10MB(benchmark::State& state) {
  Phone phone;
  std::string local = LocalFile();
  CBI_File_Diag_Base files;
  Paired(state, kBareWrite, [&] { return files.UpLoadFile(local.c_str(), "/upload.bin", MEC_LOCATION_PHONE); });
}

void BM_Download10MB(benchmark::State& state) {
  Phone phone;
  std::string local = LocalFile();
  std::filesystem::copy_file(local, std::filesystem::path(phone.Sim().Files().Root()) / "download.bin");
  std::string target = Folder().File("download.bin");
  CBI_File_Diag_Base files;
  Paired(state, kBareRead,
         [&] { return files.DownLoadFile("/download.bin", target.c_str(), MEC_LOCATION_PHONE, 0); });
}

}  // namespace

BENCHMARK(BM_Upload10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Download10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_MAIN();
