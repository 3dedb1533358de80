// What the update agent's transfers allow: the addresses it fetches from,
// how long a version check may take, and the package names it downloads;
// and the agent that a process still holds when it ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/module.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/fetchengine/Transfer.h"
#include "updater/link/UpdaterInterfaces.h"

namespace {

TEST(AllowedAddress, PlainTextOnlyFromTheLoopbackAddressAsWritten) {
  const struct {
    const char* url;
    bool allowed, explicitTls;
  } rows[] = {
      {"https://updates.example/x", true, false},
      {"ftps://updates.example/x", true, false},
      {"ftp://updates.example/x", true, true},
      {"http://updates.example/x", false, false},
      {"http://127.0.0.1:8080/x", true, false},
      {"http://127.5.6.7/x", true, false},
      {"http://localhost/x", true, false},
      {"http://[::1]:80/x", true, false},
      {"http://[0:0:0:0:0:0:0:1]/x", true, false},
      {"http://127.0.0.256/x", false, false},
      {"http://127.1/x", true, false},  // 127.0.0.1 written short
      {"ftp://127.0.0.1/x", true, false},
      // Names that only begin like the loopback address are other hosts.
      {"http://127.0.0.1.nip.io/x", false, false},
      {"http://127.evil.example/x", false, false},
      {"ftp://127.0.0.1.example/x", true, true},
      {"http://localhost.example/x", false, false},
      {"http://[::2]/x", false, false},
      {"file:///etc/passwd", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    bool tls = !row.explicitTls;
    EXPECT_EQ(fetch::AllowedAddress(row.url, &tls), row.allowed);
    if (row.allowed) EXPECT_EQ(tls, row.explicitTls);
  }
}

}  // namespace

namespace {

// An update server on the loopback address that answers a check one byte at
// a time, every `gapMs`, for as long as the client reads.
class DrippingServer {
 public:
  explicit DrippingServer(int gapMs) : gapMs_(gapMs) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DrippingServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  // For a server the process ends with: its thread may end before the
  // process does (the client's end drops the connection), and nobody joins it.
  void Detach() {
    if (thread_.joinable()) thread_.detach();
  }
  // Whether the request has come.
  bool asked() const { return asked_; }

 private:
  void Serve() {
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    char request[4096];
    (void)recv(client, request, sizeof request, 0);
    asked_ = true;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100\r\n\r\n";
    bool open = send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    while (open && !stop_) {
      open = send(client, "<", 1, MSG_NOSIGNAL) == 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(gapMs_));
    }
    close(client);
  }
  int gapMs_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> asked_{false};
  std::thread thread_;
};

// Every byte comes well within the stall rule, so only the check's own
// limit ends it.
TEST(AskServer, AnAnswerThatDripsEndsAtTheChecksLimit) {
  DrippingServer server(50);
  ASSERT_GT(server.port(), 0);
  std::atomic<bool> cancel{false};
  std::string answer;
  EXPECT_FALSE(fetch::AskServer("http://127.0.0.1:" + std::to_string(server.port()) + "/check", "<clientinfo/>",
                                cancel, &answer, 500));
}

// A package whose name the download folder cannot hold with its staged
// file's suffix fails as such, before its address is asked, and leaves
// nothing behind; one that fits goes on to its address (none answers here).
TEST(DownloadSelection, ANameTheFolderCannotHoldFailsAsSuch) {
  velmar::test::TempDir folder("download");
  const struct {
    size_t bytes;
    int32_t failure;
  } rows[] = {{250, updater::DOWNLOAD_FAILURE_NAME}, {243, updater::DOWNLOAD_FAILURE_UNTOLD}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    fetch::Selection selection;
    // Port 9 of the loopback address (discard) refuses at once.
    selection.packages.push_back({std::string(row.bytes - 4, 'f') + ".zip", "http://127.0.0.1:9/fw.zip", "", 100});
    std::atomic<bool> cancel{false};
    int32_t failure = -1;
    EXPECT_FALSE(fetch::DownloadSelection(selection, folder.path().string(), cancel, {}, &failure));
    EXPECT_EQ(failure, row.failure);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
}

// Records the agent's answers.
class Sink : public updater::CMUpdaterInterface {
 public:
  void OnCheckFinished() override { finished = true; }
  void OnStateChanged(int32_t) override {}
  int32_t OnDownloadFinished(int32_t, int32_t) override { return 1; }
  int32_t OnDownloadProgress(const char*, int32_t) override { return 1; }
  void OnCheckResult(const char*) override { finished = true; }
  void Reserved(void*) override {}
  std::atomic<bool> finished{false};
};

// The agent lives as long as its library: a process that ends holding it,
// without UnInit, once a check has ended or while one waits for the server,
// ends with its own status. The process is this program started again in
// the role of AgentRole.EndsWithoutUnInit.
constexpr const char* kAgentRole = "VELMAR_FETCHENGINE_TEST_ROLE";

TEST(AgentRole, EndsWithoutUnInit) {
  const char* role = std::getenv(kAgentRole);
  if (!role) GTEST_SKIP() << "the process of another test";
  const bool underWay = std::string(role) == "under way";
  HMODULE module = LoadLibraryW(updater::kFetchEngineFile);
  ASSERT_NE(module, nullptr);
  auto* sink = new Sink();  // the agent may call it up to its end
  reinterpret_cast<updater::PFN_RegisterCMUpdaterInterface>(
      GetProcAddress(module, updater::kRegisterCMUpdaterInterface))(sink);
  updater::IFetchEngine* agent = reinterpret_cast<updater::PFN_GetFetchEngineInterface>(
      GetProcAddress(module, updater::kGetFetchEngineInterface))();
  ASSERT_NE(agent, nullptr);
  // A server that never finishes its answer, or none at all (the check ends at once).
  auto* server = new DrippingServer(50);
  server->Detach();
  const int port = underWay ? server->port() : velmar::test::FreeTcpPort();
  velmar::test::ScopedEnv address("VELMAR_UPDATE_SERVER", "http://127.0.0.1:" + std::to_string(port) + "/check");
  agent->CheckNewVersion(1, "<clientinfo/>");
  // The agent waits for the rest of the answer, or has its end.
  while (underWay ? !server->asked() : !sink->finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::exit(0);
}

TEST(Agent, AProcessThatEndsHoldingItEndsWithItsOwnStatus) {
  std::filesystem::copy_file(velmar::test::BuildBinDir() / "FetchEngine.so",
                             velmar::test::ProgramDir() / "FetchEngine.so",
                             std::filesystem::copy_options::overwrite_existing);
  velmar::test::TempDir dir("agent");
  for (const char* check : {"ended", "under way"}) {
    SCOPED_TRACE(check);
    std::optional<velmar::test::StartedProgram> process;
    {
      velmar::test::ScopedEnv role(kAgentRole, check);
      process.emplace(std::vector<std::string>{std::filesystem::read_symlink("/proc/self/exe").string(),
                                               "--gtest_filter=AgentRole.EndsWithoutUnInit"},
                      dir.File("errors"));
    }
    const std::optional<int> status = process->Ended(120000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "status " << *status << ": " << velmar::test::ReadFile(dir.File("errors"));
  }
}

}  // namespace
