// The phone's installed applications, read from its own package list.
#include <pugixml.hpp>

#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <random>

#include "device/services/transport/AdbCommands.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace phonetransport {

namespace {

constexpr const char16_t* kPackageList = u"/data/system/packages.xml";
// No phone has more packages, nor a larger list: each application's details
// cost one run of the adb client, so a list past either bound is refused
// instead of being followed for hours.
constexpr size_t kMaxPackages = 10000;
constexpr uintmax_t kMaxPackageListBytes = 64u * 1024 * 1024;

// A scratch file of this process's own in the per-user temporary folder: the
// program folder may be read-only, and two processes reading lists at once
// must not share one file.
std::string ScratchListPath() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[48];
  std::snprintf(name, sizeof name, "/packages-%016llx.xml", static_cast<unsigned long long>(random()));
  return velmar::TempFolder() + name;
}

CString FieldText(const char* record, size_t field) {
  const char* text = record + field * kDetailsFieldSize;
  return CString(std::string(text, strnlen(text, kDetailsFieldSize)));
}

}  // namespace

}  // namespace phonetransport

using namespace phonetransport;

bool GetPhoneAppList(std::vector<_APP_INFO_T>* list, bool withoutDetails) {
  if (!list) return false;
  std::string path = ScratchListPath();
  CString pcPath(path);
  if (AdbPullFile(kPackageList, pcPath) != MEC_ERROR_SUCCESS) {
    PT_LOG(PT_LOG_ERROR, "the package list could not be copied");
    return false;
  }
  std::error_code sizeError;
  uintmax_t bytes = std::filesystem::file_size(path, sizeError);
  if (sizeError || bytes > kMaxPackageListBytes) {
    PT_LOG(PT_LOG_ERROR, "the package list is too large to be one");
    std::remove(path.c_str());
    return false;
  }
  // The list comes from the phone: read without a document type, so no
  // entity of it is ever expanded.
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str(), pugi::parse_default);
  if (!parsed || !doc.document_element()) {
    PT_LOG(PT_LOG_ERROR, "the package list is not well-formed: %s", parsed.description());
    std::remove(path.c_str());
    return false;
  }
  auto packages = doc.document_element().children("package");
  if (static_cast<size_t>(std::distance(packages.begin(), packages.end())) > kMaxPackages) {
    PT_LOG(PT_LOG_ERROR, "the package list names more than %zu packages", kMaxPackages);
    std::remove(path.c_str());
    return false;
  }
  list->clear();
  for (pugi::xml_node package : doc.document_element().children("package")) {
    _APP_INFO_T app;
    app.name = CString(package.attribute("name").value());
    app.codePath = CString(package.attribute("codePath").value());
    app.version = CString(package.attribute("version").value());
    app.isSystem = std::string_view(package.attribute("system").value()) == "true" ||
                   std::string_view(package.attribute("flags").value()) == "1";
    if (!app.isSystem && !withoutDetails) {
      char record[kDetailsRecordSize] = {};
      if (AdbQueryRecords(app.codePath, record, 1) == MEC_ERROR_SUCCESS) {
        app.size = LeadingNumber(FieldText(record, kDetailsSizeField).str());
        app.dateText = FieldText(record, kDetailsDateField);
        app.detailText = FieldText(record, kDetailsTimeField);
      }
    }
    list->push_back(std::move(app));
  }
  std::remove(path.c_str());
  return true;
}
