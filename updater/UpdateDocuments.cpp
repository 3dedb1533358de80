/*
 * Builds the selection document for the download from the agent's answer, reads such a selection
 * back into plain structures, and hides passwords in a document meant for the trace. CXmlWorker
 * keeps a current position, so each step of the copying depends on where the step before left the
 * two documents. CopyChosenPackages and ReadChosenPackages therefore rewind the document they
 * read, both before and after.
 */
#include "updater/UpdateDocuments.h"

#include <pugixml.hpp>

#include <sstream>

#include "platform/core/utf.h"
#include "updater/link/PackageDigest.h"

namespace updater {

namespace {

constexpr const char16_t* kCopiedAttributes[] = {u"Filename", u"Size", u"MD5", u"URL", u"Class", u"CurrentVersion"};
constexpr const char16_t* kServerFields[] = {u"IP", u"Port", u"UserName", u"Password"};

bool Copy(CXmlWorker& answer, const std::vector<int>& rows, CXmlWorker& made) {
  auto ok = [](HRESULT hr) { return hr == S_OK; };
  answer.ResetPos();
  if (!ok(answer.FindElem(u"UpdateConfig")) || !ok(answer.FindChildElemAndEnter(u"UpdateFiles"))) return false;
  if (!ok(made.CreateRoot(u"UpdateConfig")) || !ok(made.FindElem(u"UpdateConfig")) ||
      !ok(made.AddChildElem(u"UpdateFiles", u"")) || !ok(made.FindChildElemAndEnter(u"UpdateFiles")))
    return false;
  // j is a package's position in the answer and i its position in the new document: rows {0, 2}
  // become entries 0 and 1.
  int i = 0;
  for (int j : rows) {
    if (!ok(made.AddChildElem(u"UpdateFile", u""))) return false;
    for (const char16_t* name : kCopiedAttributes) {
      std::u16string value;
      if (!ok(answer.GetChildAttribAt(j, name, &value)) || !ok(made.SetChildAttribAt(i, name, value))) return false;
    }
    ++i;
  }
  // Leaving UpdateFiles first makes Ftp its sibling under UpdateConfig and not its child.
  if (!ok(made.LeaveElem()) || !ok(made.AddChildElem(u"Ftp", u"")) || !ok(made.FindChildElemAndEnter(u"Ftp")))
    return false;
  int32_t servers = 0;
  if (!ok(answer.LeaveElem()) || !ok(answer.FindChildElemAndEnter(u"Ftp")) || !ok(answer.CountChildren(&servers)))
    return false;
  for (int k = 0; k < servers; ++k) {
    // The new Ftp element starts empty and gains one Server per pass, so index k names the same
    // server in both documents.
    if (!ok(answer.EnterChildAt(k)) || !ok(made.AddChildElem(u"Server", u"")) || !ok(made.EnterChildAt(k)))
      return false;
    for (const char16_t* field : kServerFields) {
      std::u16string value;
      if (!ok(answer.GetChildData(field, &value)) || !ok(made.AddChildElem(field, value))) return false;
    }
    if (!ok(answer.LeaveElem()) || !ok(made.LeaveElem())) return false;
  }
  return true;
}

}  // namespace

bool CopyChosenPackages(CXmlWorker& answer, const std::vector<int>& rows, CXmlWorker& selection) {
  CXmlWorker made;
  const bool copied = Copy(answer, rows, made);
  answer.ResetPos();
  std::u16string text;
  // The chain stops at the first failure, so a half-built copy never reaches the caller's
  // selection.
  return copied && made.GetDoc(&text) == S_OK && selection.SetDoc(text) == S_OK;
}

bool ReadChosenPackages(CXmlWorker& selection, ChosenPackages* out) {
  auto ok = [](HRESULT hr) { return hr == S_OK; };
  *out = ChosenPackages{};
  selection.ResetPos();
  int32_t count = 0;
  const bool found = ok(selection.FindElem(u"UpdateConfig")) && ok(selection.FindChildElemAndEnter(u"UpdateFiles")) &&
                     ok(selection.CountChildren(&count));
  bool result = found;
  for (int i = 0; found && i < count; ++i) {
    std::u16string filename, kind, md5;
    // An entry without a Class fails the reading, while one without a Filename merely ends it.
    // Packages gathered up to then stay in out either way.
    if (!ok(selection.GetChildAttribAt(i, u"Class", &kind))) {
      result = false;
      break;
    }
    // The entries before one without a file name count.
    if (!ok(selection.GetChildAttribAt(i, u"Filename", &filename))) break;
    selection.GetChildAttribAt(i, u"MD5", &md5);
    filename = filename.substr(0, 259);
    kind = kind.substr(0, 259);
    // The name of a file of the download folder, never a path.
    if (!IsPackageFileName(filename)) {
      result = false;
      break;
    }
    out->packages.push_back({filename, md5, kind});
    if (kind == u"Firmware Version") {
      // The set starts at 1: one firmware entry makes it 2, and an EFS entry or a second firmware
      // entry after that makes it 4. Other classes leave it alone.
      out->packageSet = out->packageSet == 1 ? 2 : 4;
      out->firmware = filename;
    } else if (kind == u"EFS Version") {
      out->packageSet = out->packageSet == 1 ? 3 : 4;
      out->efs = filename;
    }
  }
  selection.ResetPos();
  return result;
}

std::u16string MaskPasswords(std::u16string_view document) {
  pugi::xml_document doc;
  const std::string text = velmar::Utf16ToUtf8(document);
  // The text itself is not returned here, since a password in it could not be found and masked.
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default)) return u"(a selection that does not parse)";
  for (pugi::xpath_node node : doc.select_nodes("//Password")) {
    pugi::xml_node password = node.node();
    while (password.first_child()) password.remove_child(password.first_child());
    // An empty password gets the asterisks as well, so the trace does not show that it was empty.
    password.append_child(pugi::node_pcdata).set_value("***");
  }
  std::ostringstream masked;
  doc.save(masked, "", pugi::format_raw);
  return velmar::Utf8ToUtf16(masked.str());
}

}  // namespace updater
