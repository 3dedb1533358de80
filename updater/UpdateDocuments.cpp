#include "updater/UpdateDocuments.h"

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
  int i = 0;
  for (int j : rows) {
    if (!ok(made.AddChildElem(u"UpdateFile", u""))) return false;
    for (const char16_t* name : kCopiedAttributes) {
      std::u16string value;
      if (!ok(answer.GetChildAttribAt(j, name, &value)) || !ok(made.SetChildAttribAt(i, name, value))) return false;
    }
    ++i;
  }
  if (!ok(made.LeaveElem()) || !ok(made.AddChildElem(u"Ftp", u"")) || !ok(made.FindChildElemAndEnter(u"Ftp")))
    return false;
  int32_t servers = 0;
  if (!ok(answer.LeaveElem()) || !ok(answer.FindChildElemAndEnter(u"Ftp")) || !ok(answer.CountChildren(&servers)))
    return false;
  for (int k = 0; k < servers; ++k) {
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
  return copied && made.GetDoc(&text) == S_OK && selection.SetDoc(text) == S_OK;
}

}  // namespace updater
