#include "updater/fetchengine/Transfer.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/link/PackageDigest.h"
#include "updater/link/UpdaterInterfaces.h"

namespace fetch {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// The parts of `text` between `separator`s.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// A dotted IPv4 address in 127.0.0.0/8: four decimal parts of 0 to 255.
bool IsLoopbackV4(const std::string& host) {
  const auto parts = Split(host, '.');
  if (parts.size() != 4) return false;
  for (const auto& part : parts) {
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    if (std::stoi(part) > 255) return false;
  }
  return parts[0] == "127";
}

// An IPv6 address that is ::1, in any of its spellings.
bool IsLoopbackV6(const std::string& host) {
  std::vector<std::string> groups;
  const size_t gap = host.find("::");
  if (gap != std::string::npos) {
    if (host.find("::", gap + 1) != std::string::npos) return false;
    const std::string head = host.substr(0, gap), tail = host.substr(gap + 2);
    std::vector<std::string> front = head.empty() ? std::vector<std::string>{} : Split(head, ':');
    std::vector<std::string> back = tail.empty() ? std::vector<std::string>{} : Split(tail, ':');
    if (front.size() + back.size() > 7) return false;
    groups = front;
    groups.resize(8 - back.size(), "0");
    groups.insert(groups.end(), back.begin(), back.end());
  } else {
    groups = Split(host, ':');
  }
  if (groups.size() != 8) return false;
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string& g = groups[i];
    if (g.empty() || g.size() > 4 || g.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    if (std::stoul(g, nullptr, 16) != (i == 7 ? 1u : 0u)) return false;
  }
  return true;
}

// Only an address that is the loopback address as written: a name is
// looked up elsewhere, and "127.0.0.1.example" is somebody else's host.
// "localhost" is curl's own, never looked up.
bool IsLoopback(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return IsLoopbackV4(host) || IsLoopbackV6(host);
}

struct Transfer {
  const std::function<bool(const char*, size_t)>* sink;
  const std::function<void(long long, long long)>* progress;
  const std::atomic<bool>* cancel;
  bool sinkFailed = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!(*t->sink)(data, size * count)) {
    t->sinkFailed = true;
    return 0;
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancel->load()) return 1;
  if (*t->progress) (*t->progress)(done, total);
  return 0;
}

std::string ChildText(const pugi::xml_node& node, const char* name) { return node.child(name).text().get(); }

}  // namespace

bool AllowedAddress(const std::string& url, bool* explicitTls) {
  *explicitTls = false;
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool allowed = false;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string s = scheme, h = host;
    const bool loopback = IsLoopback(h);
    // An ftp server elsewhere is asked for TLS before the password goes.
    *explicitTls = s == "ftp" && !loopback;
    allowed = s == "https" || s == "ftps" || s == "ftp" || (s == "http" && loopback);
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  return allowed;
}

bool Perform(const Request& request, const std::function<bool(const char*, size_t)>& sink,
             const std::function<void(long long, long long)>& onProgress, const std::atomic<bool>& cancel,
             long* status, bool* overSize) {
  GlobalInit();
  bool explicitTls = false;
  if (!AllowedAddress(request.url, &explicitTls)) return false;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  Transfer t{&sink, &onProgress, &cancel};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http,ftps,ftp");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that stalls for a minute has failed.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  if (request.limitMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.limitMs);
  if (request.mostBytes > 0)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.mostBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // The server's password never crosses the network in the clear.
  if (explicitTls) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!request.user.empty()) curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
  if (!request.password.empty()) curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
  curl_slist* headers = nullptr;
  if (request.body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  const CURLcode result = curl_easy_perform(curl);
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  if (status) *status = code;
  if (overSize) *overSize = result == CURLE_FILESIZE_EXCEEDED;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result == CURLE_OK && !t.sinkFailed && !cancel;
}

bool ParseSelection(const std::string& document, Selection* out, int32_t* failure) {
  if (failure) *failure = updater::DOWNLOAD_FAILURE_UNTOLD;
  pugi::xml_document doc;
  if (!doc.load_buffer(document.data(), document.size())) return false;
  const pugi::xml_node config = doc.child("UpdateConfig");
  if (!config) return false;
  for (pugi::xml_node file : config.child("UpdateFiles").children("UpdateFile")) {
    Package p;
    p.filename = file.attribute("Filename").value();
    p.url = file.attribute("URL").value();
    p.md5 = file.attribute("MD5").value();
    // Every package is a file of the download folder, never a path.
    if (!updater::IsPackageFileName(velmar::Utf8ToUtf16(p.filename))) return false;
    // Its size bounds what is written for it: without one the server could
    // fill the disk.
    p.size = updater::PackageSize(velmar::Utf8ToUtf16(file.attribute("Size").value()));
    if (p.size <= 0) {
      if (failure) *failure = updater::DOWNLOAD_FAILURE_NO_SIZE;
      return false;
    }
    out->packages.push_back(std::move(p));
  }
  for (pugi::xml_node server : config.child("Ftp").children("Server"))
    out->servers.push_back({ChildText(server, "IP"), ChildText(server, "Port"), ChildText(server, "UserName"),
                            ChildText(server, "Password")});
  return true;
}

std::string DownloadFolder(const std::string& settingsFile) {
  const std::u16string folder =
      velmar::ini::ReadString(velmar::Utf8ToUtf16(settingsFile), u"Service", u"UPDATE_PATH");
  return velmar::NormalizePath(velmar::Utf16ToUtf8(folder));
}

std::string UpdateServer(const std::string& settingsFile) {
  if (const char* server = std::getenv("VELMAR_UPDATE_SERVER"); server && *server) return server;
  return velmar::Utf16ToUtf8(
      velmar::ini::ReadString(velmar::Utf8ToUtf16(settingsFile), u"Service", u"UPDATE_SERVER"));
}

bool AskServer(const std::string& server, const std::string& clientInfo, const std::atomic<bool>& cancel,
               std::string* answer, int limitMs) {
  constexpr size_t kMostAnswer = 1 << 20;
  bool tls = false;
  if (server.empty() || !AllowedAddress(server, &tls) || tls) return false;
  answer->clear();
  Request request;
  request.url = server;
  request.body = &clientInfo;
  request.contentType = "text/xml; charset=utf-8";
  request.limitMs = limitMs;
  request.mostBytes = static_cast<long long>(kMostAnswer);
  long status = 0;
  const bool done = Perform(
      request,
      [&](const char* data, size_t size) {
        if (answer->size() + size > kMostAnswer) return false;
        answer->append(data, size);
        return true;
      },
      {}, cancel, &status);
  return done && status == 200 && !answer->empty();
}

namespace {

// One package from one address into `path`, whole or not at all, and at
// most `mostBytes` of it; `overSize` is set when it would have been more,
// `shortOfSize` when it ended before the size the answer named, `longName`
// when the folder holds no file of its name (nothing is asked of the
// address then).
bool FetchInto(Request request, const std::string& path, const Package& package, long long mostBytes,
               const std::atomic<bool>& cancel, const Progress& progress, bool* overSize, bool* shortOfSize,
               bool* longName) {
  velmar::StagedFile file(path, 0644);
  if (!file.IsOpen()) {
    // The staged file's open was the last call to fail.
    *longName = errno == ENAMETOOLONG;
    return false;
  }
  int last = -1;
  auto report = [&](long long done, long long total) {
    if (total <= 0) total = package.size;
    const int percent = total > 0 ? static_cast<int>(std::min<long long>(100, done * 100 / total)) : 0;
    if (percent != last && progress) progress(package.filename, percent);
    last = percent;
  };
  request.mostBytes = mostBytes;
  long long written = 0;
  bool refused = false;
  const bool fetched = Perform(
      request,
      [&](const char* data, size_t size) {
        // A server that sends more than it announced is stopped here.
        written += static_cast<long long>(size);
        if (written > mostBytes) *overSize = true;
        return written <= mostBytes && file.Write(data, size);
      },
      report, cancel, nullptr, &refused);
  if (refused) *overSize = true;
  if (!fetched) return false;  // the staged file goes with the object
  // The bytes that arrived are the package the answer named only when they
  // are exactly its size: a server that ends early sent part of it.
  if (written != package.size) {
    *shortOfSize = true;
    return false;
  }
  return file.Commit();
}

// What may still be written into `folder`.
long long FreeBytes(const std::string& folder) {
  std::error_code error;
  const auto space = std::filesystem::space(folder, error);
  return error ? 0 : static_cast<long long>(space.available);
}

}  // namespace

namespace {

bool DownloadEach(const Selection& selection, const std::string& folder, const std::atomic<bool>& cancel,
                  const Progress& progress, int32_t& why) {
  auto fail = [&](int32_t reason) {
    why = reason;
    return false;
  };
  if (folder.empty()) return false;
  auto pathOf = [&](const Package& package) {
    return folder + (folder.back() == '/' ? "" : "/") + package.filename;
  };
  // Kept from an earlier run of the same update: its bytes, its size.
  auto kept = [&](const Package& package) {
    const std::string path = pathOf(package);
    std::error_code error;
    return !package.md5.empty() && velmar::FileExists(path) &&
           static_cast<long long>(std::filesystem::file_size(path, error)) == package.size && !error &&
           updater::Md5Matches(path, package.md5);
  };
  // Every package announces its size, and together they fit, before the
  // first byte is written. The sum stops at the largest count: sizes an
  // answer makes up never wrap round to a small one.
  long long needed = 0;
  for (const Package& package : selection.packages) {
    if (package.size <= 0) return fail(updater::DOWNLOAD_FAILURE_NO_SIZE);
    if (kept(package)) continue;
    needed = package.size > std::numeric_limits<long long>::max() - needed ? std::numeric_limits<long long>::max()
                                                                           : needed + package.size;
  }
  if (needed > FreeBytes(folder)) return fail(updater::DOWNLOAD_FAILURE_NO_ROOM);
  for (const Package& package : selection.packages) {
    if (cancel) return false;
    const std::string path = pathOf(package);
    if (kept(package)) {
      if (progress) progress(package.filename, 100);
      continue;
    }
    const long long most = package.size;
    bool fetched = false, overSize = false, shortOfSize = false, longName = false;
    if (!package.url.empty()) {
      fetched = FetchInto({package.url}, path, package, most, cancel, progress, &overSize, &shortOfSize, &longName);
    } else {
      for (const Server& server : selection.servers) {
        if (cancel || longName) break;
        const std::string url = "ftp://" + server.ip + ":" + server.port + "/" + package.filename;
        if ((fetched = FetchInto({url, server.user, server.password}, path, package, most, cancel, progress,
                                 &overSize, &shortOfSize, &longName)))
          break;
      }
    }
    if (!fetched) {
      if (cancel) return fail(updater::DOWNLOAD_FAILURE_UNTOLD);
      if (longName) return fail(updater::DOWNLOAD_FAILURE_NAME);
      if (overSize) return fail(updater::DOWNLOAD_FAILURE_TOO_LARGE);
      return fail(shortOfSize ? updater::DOWNLOAD_FAILURE_DAMAGED : updater::DOWNLOAD_FAILURE_UNTOLD);
    }
  }
  return !cancel;
}

}  // namespace

bool DownloadSelection(const Selection& selection, const std::string& folder, const std::atomic<bool>& cancel,
                       const Progress& progress, int32_t* failure) {
  int32_t why = updater::DOWNLOAD_FAILURE_UNTOLD;
  const bool done = DownloadEach(selection, folder, cancel, progress, why);
  if (failure) *failure = done ? updater::DOWNLOAD_FAILURE_UNTOLD : why;
  return done;
}

}  // namespace fetch
