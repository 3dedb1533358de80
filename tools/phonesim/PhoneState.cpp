/*
 * Keeps what one simulated phone holds in memory: files and folders in two maps keyed by absolute
 * path, next to its properties and the broadcasts sent to it. The constructor fills the maps from
 * a PhoneModel, and later calls read or change them under lock_. Installed packages have no table
 * of their own: they are parsed out of the package list file when asked for and written back into
 * it after a change, so a write to that file through WriteFile changes them too. Helpers ending in
 * Locked expect the caller to hold lock_ already.
 */
#include "tools/phonesim/PhoneState.h"

#include <pugixml.hpp>

#include <sstream>

namespace phonesim {

namespace {

constexpr const char* kPackageList = "/data/system/packages.xml";

// Folders every phone has.
const char* const kStandardFolders[] = {"/", "/data", "/data/app", "/data/local", "/data/local/tmp", "/data/system",
                                        "/sdcard", "/system"};

}  // namespace

// A path without any slash also gives "/", so a loop that climbs with ParentFolder until it meets
// "/" ends whatever path it starts from.
std::string ParentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes no lock, since no other thread can know the object while it is being built.
PhoneState::PhoneState(const PhoneModel& model) : props_(model.properties), broadcastResult_(model.broadcastResult) {
  for (const char* d : kStandardFolders) dirs_[d] = true;
  for (const auto& [path, bytes] : model.files) {
    files_[path] = PhoneFile{bytes, 0644, kFixtureFileTime};
    // Marks all the folders above a file: "/data/oma/did" adds "/data/oma" and then "/data". The
    // climb stops at "/", which the standard folders have already put in.
    for (std::string d = ParentFolder(path); d != "/"; d = ParentFolder(d)) dirs_[d] = true;
  }
}

// The caller must hold lock_. It is a plain std::mutex, so calling the public IsDir from a method
// that has locked it would lock it twice.
bool PhoneState::IsDirLocked(const std::string& path) const { return dirs_.count(path) > 0; }

std::optional<PhoneFile> PhoneState::ReadFile(const std::string& path) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool PhoneState::IsDir(const std::string& path) const {
  std::lock_guard<std::mutex> g(lock_);
  return IsDirLocked(path);
}

bool PhoneState::WriteFile(const std::string& path, const std::string& bytes, uint32_t mode, uint32_t mtime,
                           bool makeFolders, std::string& why) {
  std::lock_guard<std::mutex> g(lock_);
  // The path has to be absolute and must name a file, so "notes.txt" and "/sdcard/" are both
  // refused before anything is changed.
  if (path.empty() || path[0] != '/' || path.back() == '/') {
    why = "Invalid argument";
    return false;
  }
  if (IsDirLocked(path)) {
    why = "Is a directory";
    return false;
  }
  std::string parent = ParentFolder(path);
  if (!IsDirLocked(parent)) {
    // A parent that exists as a file cannot become a folder, so makeFolders does not help in that
    // case.
    if (!makeFolders || files_.count(parent)) {
      why = "No such file or directory";
      return false;
    }
    for (std::string d = parent; d != "/"; d = ParentFolder(d)) dirs_[d] = true;
  }
  // Replaces a file already at this path, with its mode and time. The mask keeps the permission
  // bits and drops the file type bits, so 0100644 is stored as 0644.
  files_[path] = PhoneFile{bytes, mode & 07777, mtime};
  return true;
}

bool PhoneState::AppendFile(const std::string& path, const std::string& bytes, std::string& why) {
  std::string old;
  {
    // This lock must end with its block, because WriteFile takes the same lock again. A file that
    // does not exist counts as empty text and is then created, provided its folder exists.
    std::lock_guard<std::mutex> g(lock_);
    auto it = files_.find(path);
    if (it != files_.end()) old = it->second.bytes;
  }
  return WriteFile(path, old + bytes, 0644, kFixtureFileTime, false, why);
}

bool PhoneState::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> g(lock_);
  return files_.erase(path) > 0;
}

std::optional<std::vector<DirEntry>> PhoneState::List(const std::string& dir) const {
  std::lock_guard<std::mutex> g(lock_);
  if (!IsDirLocked(dir)) return std::nullopt;
  // The closing slash keeps neighbours out: listing "/data" must not pick up "/database". A name
  // counts as a direct entry when no further slash follows the prefix.
  std::string prefix = dir == "/" ? "/" : dir + "/";
  // The map gives the name order and one entry per name. Folders are put in after files, so a
  // folder wins where both have the same name.
  std::map<std::string, DirEntry> entries;
  for (const auto& [path, file] : files_)
    if (path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos)
      entries[path.substr(prefix.size())] = DirEntry{path.substr(prefix.size()), false, file};
  for (const auto& [path, unused] : dirs_)
    if (path != dir && path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos)
      entries[path.substr(prefix.size())] = DirEntry{path.substr(prefix.size()), true, {}};
  std::vector<DirEntry> out;
  for (auto& [name, e] : entries) out.push_back(std::move(e));
  return out;
}

std::string PhoneState::Property(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = props_.find(name);
  return it == props_.end() ? std::string() : it->second;
}

std::map<std::string, std::string> PhoneState::Properties() const {
  std::lock_guard<std::mutex> g(lock_);
  return props_;
}

void PhoneState::SetProperty(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> g(lock_);
  props_[name] = value;
}

std::vector<Package> PhoneState::PackagesLocked() const {
  // A package list that is absent or cannot be parsed gives no packages rather than an error. The
  // caller must hold lock_.
  std::vector<Package> out;
  auto it = files_.find(kPackageList);
  if (it == files_.end()) return out;
  pugi::xml_document doc;
  if (!doc.load_buffer(it->second.bytes.data(), it->second.bytes.size())) return out;
  for (pugi::xml_node p : doc.document_element().children("package"))
    out.push_back(Package{p.attribute("name").value(), p.attribute("codePath").value()});
  return out;
}

std::vector<Package> PhoneState::Packages() const {
  std::lock_guard<std::mutex> g(lock_);
  return PackagesLocked();
}

// Makes the package list file hold just the given packages, editing the present document instead
// of building a new one. The caller must hold lock_.
void PhoneState::WritePackagesLocked(const std::vector<Package>& packages) {
  pugi::xml_document doc;
  auto it = files_.find(kPackageList);
  if (it != files_.end()) doc.load_buffer(it->second.bytes.data(), it->second.bytes.size());
  pugi::xml_node root = doc.document_element();
  if (!root) root = doc.append_child("packages");
  // Keep the elements of packages still installed (with all they carry) and
  // add one for each new package.
  std::map<std::string, std::string> wanted;  // name -> code path
  for (const auto& p : packages) wanted[p.name] = p.codePath;
  for (pugi::xml_node p = root.child("package"); p;) {
    // Fetched before the element may be removed, because remove_child destroys the node and its
    // link to the next one.
    pugi::xml_node next = p.next_sibling("package");
    auto w = wanted.find(p.attribute("name").value());
    if (w == wanted.end()) {
      root.remove_child(p);
    } else {
      (p.attribute("codePath") ? p.attribute("codePath") : p.append_attribute("codePath")) = w->second.c_str();
      // What is left in the map after this loop are the packages without an element. Taking the
      // name out also means that a second element of the same name is removed when the loop
      // reaches it.
      wanted.erase(w);
    }
    p = next;
  }
  for (const auto& p : packages) {
    if (!wanted.count(p.name)) continue;
    pugi::xml_node e = root.append_child("package");
    e.append_attribute("name") = p.name.c_str();
    e.append_attribute("codePath") = p.codePath.c_str();
    e.append_attribute("flags") = "0";
    e.append_attribute("version") = "1";
    e.append_attribute("flags") = "0";
    e.append_attribute("version") = "1";
  }
  std::ostringstream out;
  doc.save(out, "  ");
  files_[kPackageList] = PhoneFile{out.str(), 0660, kFixtureFileTime};
}

std::string PhoneState::Install(const std::string& apkPath) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = files_.find(apkPath);
  std::string base = BaseName(apkPath);
  if (it == files_.end()) return "Failure [INSTALL_FAILED_INVALID_URI]";
  // The size test also refuses a file called just ".apk", which would leave an empty package name.
  if (base.size() <= 4 || base.substr(base.size() - 4) != ".apk" || it->second.bytes.empty())
    return "Failure [INSTALL_FAILED_INVALID_APK]";
  // The package name comes from the file name, not from the content: "/sdcard/demo.apk" becomes
  // package "demo" with its code at "/data/app/demo-1.apk". The file at apkPath stays where it is.
  std::string name = base.substr(0, base.size() - 4);
  std::string codePath = "/data/app/" + name + "-1.apk";
  files_[codePath] = PhoneFile{it->second.bytes, 0644, it->second.mtime};
  std::vector<Package> packages = PackagesLocked();
  // Installing a known name again updates its entry, so the list does not get the package twice.
  bool known = false;
  for (auto& p : packages)
    if (p.name == name) {
      p.codePath = codePath;
      known = true;
    }
  if (!known) packages.push_back(Package{name, codePath});
  WritePackagesLocked(packages);
  return "Success";
}

std::string PhoneState::Uninstall(const std::string& name) {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Package> packages = PackagesLocked();
  for (size_t i = 0; i < packages.size(); ++i)
    if (packages[i].name == name) {
      // The code file goes together with the list entry. Erasing a path that is not in the map
      // does nothing, so a package whose file is already gone can still be uninstalled.
      files_.erase(packages[i].codePath);
      packages.erase(packages.begin() + static_cast<long>(i));
      WritePackagesLocked(packages);
      return "Success";
    }
  return "Failure [DELETE_FAILED_INTERNAL_ERROR]";
}

int PhoneState::BroadcastResult() const {
  std::lock_guard<std::mutex> g(lock_);
  return broadcastResult_;
}

void PhoneState::SetBroadcastResult(int result) {
  std::lock_guard<std::mutex> g(lock_);
  broadcastResult_ = result;
}

int PhoneState::RecordBroadcast(const std::string& action) {
  int result;
  {
    // The result is read in the same locked step as the broadcast is recorded, and the lock is
    // released before the server is called, so its work does not hold up other users of the state.
    std::lock_guard<std::mutex> g(lock_);
    broadcasts_.push_back(action);
    result = broadcastResult_;
  }
  server_.OnBroadcast(action, result);
  return result;
}

std::vector<std::string> PhoneState::Broadcasts() const {
  std::lock_guard<std::mutex> g(lock_);
  return broadcasts_;
}

}  // namespace phonesim
