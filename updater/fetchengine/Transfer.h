#pragma once
// The agent's transfers through libcurl: what may be fetched from where, and
// each package written into the download folder whole or not at all.
//
// A package comes from its URL (https, or http from the loopback address
// only), else from the selection's FTP servers in order (TLS asked for, but
// from the loopback address), with the server's user and password.
// Certificates are always checked; a redirect may lead to https only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fetch {

// libcurl's one-time start (and with it TLS's), once per process; every
// transfer makes it. The agent makes it as it is made, on the thread that
// loads it: the libraries' own clean-ups at exit, set up here, then come
// after the agent's end, which ends the transfers still running.
void GlobalInit();

struct Package {
  std::string filename;  // a package file name (checked before anything is fetched)
  std::string url;
  std::string md5;
  long long size = 0;
};
struct Server {
  std::string ip, port, user, password;
};
struct Selection {
  std::vector<Package> packages;
  std::vector<Server> servers;
};

// The selection document (UpdateConfig: UpdateFiles, Ftp). False when it
// does not parse, names a file that is no package file name
// (updater::IsPackageFileName), or a package
// announces no size above 0 (`failure` then DOWNLOAD_FAILURE_NO_SIZE).
bool ParseSelection(const std::string& document, Selection* out, int32_t* failure = nullptr);
// [Service] UPDATE_PATH of the settings file.
std::string DownloadFolder(const std::string& settingsFile);
// The update server's address: VELMAR_UPDATE_SERVER when set, else
// [Service] UPDATE_SERVER of the settings file; empty when neither is.
std::string UpdateServer(const std::string& settingsFile);

// A version check: `clientInfo` (UTF-8) posted to `server`. True with the
// answer when the server answered 200 with a body of at most 1 MB within
// `limitMs` from the start (a server that drips its answer never keeps the
// check open longer).
inline constexpr int kCheckLimitMs = 120000;
bool AskServer(const std::string& server, const std::string& clientInfo, const std::atomic<bool>& cancel,
               std::string* answer, int limitMs = kCheckLimitMs);
// True for an address the agent may fetch from: https and ftps anywhere,
// ftp anywhere with TLS asked for first (`explicitTls`) but from the
// loopback address, http only from the loopback address.
bool AllowedAddress(const std::string& url, bool* explicitTls);

using Progress = std::function<void(const std::string& file, int percent)>;
// Every package into `folder`; false at the first that cannot be fetched
// (nothing of it is left) or when `cancel` is set. A package already there
// whose MD5 is the one named is kept. Nothing is fetched when a package
// announces no size above 0, or when the announced sizes together (a sum
// that stops at the largest count rather than wrap) do not fit the
// folder's free space; a package that runs past its announced size is
// stopped and fails; one whose name the folder cannot hold (with the
// suffix of its staged file) fails as such. `failure` gets why
// (updater::DownloadFailure).
bool DownloadSelection(const Selection& selection, const std::string& folder, const std::atomic<bool>& cancel,
                       const Progress& progress, int32_t* failure = nullptr);

// One request: `url` into `sink` (bytes as they come); false on any failure
// or when `cancel` is set. The POST body is sent when given. `status` gets
// the HTTP status.
struct Request {
  std::string url;
  std::string user, password;
  const std::string* body = nullptr;
  std::string contentType;
  // The whole request ends after this long (0: only a stall ends it).
  long limitMs = 0;
  // A body announced larger is refused before it comes (0: no bound).
  long long mostBytes = 0;
};
// `overSize` is set when the body was refused for its announced size.
bool Perform(const Request& request, const std::function<bool(const char*, size_t)>& sink,
             const std::function<void(long long done, long long total)>& onProgress, const std::atomic<bool>& cancel,
             long* status = nullptr, bool* overSize = nullptr);

}  // namespace fetch
