#pragma once
// What the applications window holds and decides, without a window: the
// phone's packages as read from its own package file, the process-wide
// application list (replaced whole under a lock, handed out as copies), the
// rules of the search, the hidden package and the counts, the texts of the
// two lists' rows, and the install, uninstall and backup steps that work on
// files. The phone is reached only through the device adapter
// (AppsDevice.h).
#include <atomic>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "device/types/MecTypes.h"

namespace apps {

// One package of the phone, or one entry of the install and uninstall queue.
struct ApkRecord {
  std::u16string name;        // package name ("name")
  std::u16string codePath;    // its apk file on the phone ("codePath")
  std::u16string version;     // "version"
  int32_t size = 0;           // apk size in bytes; 0 without details
  std::u16string dateText;    // date of the apk file; empty without details
  std::u16string detailText;  // the details' next text; searched, never shown
  std::u16string localPath;   // PC file of a queued install
  uint8_t isSystem = 0;       // 1 for a system package
};
using ApkList = std::vector<ApkRecord>;

// The phone's own package file, and the copy of it beside the programs.
inline constexpr const char16_t* kPhonePackageFile = u"/data/system/packages.xml";
inline constexpr const char* kLocalPackageFile = "packages_info.xml";

// The suite's own phone-side package: never listed among the installed ones.
bool IsHiddenPackage(const ApkRecord& record);
// "system" exactly "true", or the lowest bit of "flags" (decimal or 0x hex).
bool IsSystemAttributes(std::string_view system, std::string_view flags);
// The leading decimal number of a text (blanks skipped, an optional sign);
// 0 when it has none.
int32_t LeadingNumber(std::u16string_view text);

// How a pull of the package list ended.
enum class PullResult {
  kPulled,     // the list holds the phone's packages
  kNotPulled,  // the phone did not hand out its package file
  kNotAList,   // the file came but is not a package list
  kKept,       // no refresh asked: the list is as it was
  kCancelled,  // the user stopped the pull: the list is as it was
};

// Appends one record per "package" element directly under the root of the
// file at `path`, asking the device for each non-system package's details;
// false (nothing appended) when the file cannot be read or has no root.
// A set `cancel` stops the details at the next package (the rest stay
// without details).
bool ParsePackageList(const std::string& path, ApkList& list, const std::atomic<bool>* cancel = nullptr);

// The process-wide application list. Readers take copies; a pull builds its
// list aside and swaps it in whole.
class AppList {
 public:
  ApkList Copy() const;
  void Replace(ApkList list);
  void Clear() { Replace({}); }
  size_t Size() const;

 private:
  mutable std::mutex m_lock;
  ApkList m_list;
};
AppList& GetAppList();

// With `refresh`, replaces the list by the phone's packages: the package file
// is pulled into the program folder and read; a failed pull or a file that is
// no list leaves the list empty. Without, the list stays as it is.
PullResult PullPackageList(AppList& list, bool refresh, const std::atomic<bool>* cancel = nullptr);

// Number of system records, and of listed installed ones (neither system
// nor hidden).
int CountSystemApps(const ApkList& list);
int CountInstalledApps(const ApkList& list);

// Case-sensitive substring search: name and version, and for a non-system
// record also code path, date and the details' next text.
bool MatchesSearch(const ApkRecord& record, std::u16string_view search);

// A date as "DD-MM-YYYY" from its three digit groups in year, month, day
// order, whatever separates them; a text without three groups unchanged.
std::u16string FormatApkDate(std::u16string_view text);
// "%.02f B", "KB" above 1024 bytes, "MB" above 1048576.
std::u16string FormatApkSize(int32_t size);
// Whether the language's date style puts the day first ("DDMMYYYY" in any
// case).
bool IsDayFirst(std::u16string_view dateStyle);

// The rows of the installed list (name, version, date, size, code path) and
// of the system list (name, version), in the list's order.
using Row = std::vector<std::u16string>;
std::vector<Row> InstalledRows(const ApkList& list, std::u16string_view search, bool dayFirst);
std::vector<Row> SystemRows(const ApkList& list, std::u16string_view search);

// ---- install, uninstall and backup

// A package name as the phone's package manager gives one: letters, digits,
// "_" and ".", not starting with "."; only such a name becomes a file name.
bool IsSafePackageName(std::u16string_view name);

// Installs the user's package file from a copy in a private temporary
// folder (the user's file and its folder are never touched); the copy goes
// afterwards. The device's answer, or MEC_ERROR_FAILURE when the file could
// not be copied.
_MEC_ERROR InstallFromCopy(const std::u16string& pcPath);
// Uninstalls the package `name` from the phone: the device's answer.
_MEC_ERROR UninstallPackage(const std::u16string& name);

// The name of one backup's folder: year, month, day, hour, minute, second
// (day, month, year first with `dayFirst`) without leading zeros, joined by
// "-".
std::string BackupStamp(const std::tm& when, bool dayFirst);

struct BackupResult {
  int copied = 0;
  int failed = 0;        // pulls that failed, and names that are no package name
  int hiddenCopied = 0;  // of the copied, those the installed list does not show
  bool folderMade = false;
};
// Copies the apk file of every non-system package of `list` into `folder`
// as "<name>.apk" (made with its parents first; not at all for an empty
// list). A set `cancel` ends it before the next package.
BackupResult BackupApks(const ApkList& list, const std::string& folder, const std::atomic<bool>* cancel = nullptr);

// "%d" in a language text replaced by the numbers in order; nothing else of
// the text is read as a format.
std::u16string FillCounts(std::u16string_view text, std::initializer_list<int> numbers);

}  // namespace apps
