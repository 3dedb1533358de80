/*
 * Reads, builds and edits an XML document through a cursor over pugixml. The cursor is a current
 * element (main) and the node that holds it (parent): FindElem moves along the siblings,
 * FindChildElemAndEnter and EnterChildAt go down, LeaveElem goes up, and the child calls work on
 * the current element. After construction, SetDoc, a successful CreateRoot or ResetPos no element
 * is current, so FindElem must come before the calls that need one. Names and texts come in as
 * UTF-16 and are kept as UTF-8.
 */
#include "updater/XmlWorker.h"

#include <pugixml.hpp>

#include <sstream>

#include "platform/core/profile.h"
#include "platform/core/utf.h"

struct CXmlWorker::Document {
  pugi::xml_document xml;
  pugi::xml_node parent;  // the document itself at the top level
  pugi::xml_node main;
  pugi::xml_node child;
  // The child an index read reached last, and under which element: the
  // readers go through the children in order, so the next index starts
  // from there instead of from the first child (a list of 20,000 packages
  // is read in one pass, not in 200 million steps).
  pugi::xml_node indexedParent;
  pugi::xml_node indexedChild;
  int indexedAt = -1;
  // The main element's child `index`, or nothing.
  pugi::xml_node ChildAt(int index);
};

namespace {

bool NameStart(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// Names made here stay XML names, or nothing is added.
bool IsXmlName(std::u16string_view name) {
  if (name.empty()) return false;
  size_t i = 0;
  for (bool first = true; i < name.size(); first = false) {
    const char32_t c = velmar::NextCodePoint(name, i);
    if (c == 0xFFFD || c == 0xFFFE || c == 0xFFFF) return false;
    if (NameStart(c)) continue;
    // Digits, hyphen and full stop may not open a name: "a1" passes, "1a" does not.
    if (first || !((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  }
  return true;
}

// Text XML can carry: a control character other than tab, line feed and
// carriage return, and the two non-characters, become U+FFFD (an unpaired
// surrogate does on the way to UTF-8).
std::string XmlText(std::u16string_view text) {
  std::u16string clean(text);
  for (char16_t& c : clean)
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) c = u'\xFFFD';
  return velmar::Utf16ToUtf8(clean);
}

std::string Utf8(std::u16string_view text) { return velmar::Utf16ToUtf8(text); }
std::u16string Wide(const char* text) { return velmar::Utf8ToUtf16(text ? text : ""); }

// `from` itself is tested too, so a caller that wants the next match passes the sibling after the
// current one. Text and comments in between are passed over.
pugi::xml_node NextElement(pugi::xml_node from, const std::string& name) {
  for (pugi::xml_node n = from; n; n = n.next_sibling())
    if (n.type() == pugi::node_element && name == n.name()) return n;
  return {};
}

pugi::xml_node FirstElement(pugi::xml_node parent) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

pugi::xml_node NextElementSibling(pugi::xml_node n) {
  for (n = n.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

}  // namespace

pugi::xml_node CXmlWorker::Document::ChildAt(int index) {
  if (index < 0 || !main) return {};
  pugi::xml_node n;
  int at = 0;
  // The remembered place serves only the same element and an index not before it. After index 5,
  // index 7 takes two steps from there, while index 3 starts at the first child and takes three.
  if (indexedParent == main && indexedChild && indexedAt >= 0 && indexedAt <= index) {
    n = indexedChild;
    at = indexedAt;
  } else {
    n = FirstElement(main);
  }
  for (; n && at < index; ++at) n = NextElementSibling(n);
  if (n) {
    indexedParent = main;
    indexedChild = n;
    indexedAt = index;
  }
  return n;
}

CXmlWorker::CXmlWorker() : doc_(std::make_unique<Document>()) { ResetPos(); }
CXmlWorker::~CXmlWorker() = default;

void CXmlWorker::ResetPos() {
  if (!doc_) return;
  doc_->parent = doc_->xml;
  doc_->main = {};
  doc_->child = {};
}

HRESULT CXmlWorker::CreateRoot(std::u16string_view name) {
  if (!doc_ || !IsXmlName(name)) return E_FAIL;
  Document& d = *doc_;
  // XML allows one root, so a second is refused at the top level. Inside an entered element the
  // new one goes right after the current one; in an empty document it is appended as the root.
  if (d.parent == d.xml && d.xml.document_element()) return E_FAIL;
  pugi::xml_node added = d.main ? d.parent.insert_child_after(pugi::node_element, d.main)
                                : d.parent.append_child(pugi::node_element);
  if (!added) return E_FAIL;
  added.set_name(Utf8(name).c_str());
  // The new element is not made current: FindElem has to reach it before children can be added.
  ResetPos();
  return S_OK;
}

// The search starts after the current element, so repeated calls walk the matches: among a, b, a
// the first call for "a" finds the first, the second the last, and the third fails and stays
// there.
HRESULT CXmlWorker::FindElem(std::u16string_view name) {
  if (!doc_) return E_FAIL;
  Document& d = *doc_;
  const pugi::xml_node from = d.main ? d.main.next_sibling() : d.parent.first_child();
  const pugi::xml_node found = NextElement(from, Utf8(name));
  if (!found) return E_FAIL;
  d.main = found;
  d.child = {};
  return S_OK;
}

HRESULT CXmlWorker::FindChildElemAndEnter(std::u16string_view name) {
  if (!doc_ || !doc_->main) return E_FAIL;
  Document& d = *doc_;
  const pugi::xml_node from = d.child ? d.child.next_sibling() : d.main.first_child();
  const pugi::xml_node found = NextElement(from, Utf8(name));
  if (!found) return E_FAIL;
  d.parent = d.main;
  d.main = found;
  d.child = {};
  return S_OK;
}

HRESULT CXmlWorker::EnterChildAt(int index) {
  if (!doc_ || !doc_->main) return E_FAIL;
  Document& d = *doc_;
  const pugi::xml_node n = d.ChildAt(index);
  if (!n) {
    d.child = {};
    return E_FAIL;
  }
  // The remembered place still belongs to the element above, so after LeaveElem the next index
  // goes on from it, unless something was read by index inside.
  d.parent = d.main;
  d.main = n;
  d.child = {};
  return S_OK;
}

HRESULT CXmlWorker::LeaveElem() {
  if (!doc_) return E_FAIL;
  Document& d = *doc_;
  if (d.parent == d.xml) return E_FAIL;
  d.main = d.parent;
  d.parent = d.parent.parent();
  d.child = {};
  return S_OK;
}

HRESULT CXmlWorker::CountChildren(int32_t* count) {
  if (count) *count = 0;
  if (!doc_ || !doc_->main || !count) return E_FAIL;
  int32_t n = 0;
  // Counts elements only, as ChildAt does, so the valid indexes run from 0 to the count less one.
  for (pugi::xml_node c = FirstElement(doc_->main); c; c = NextElementSibling(c)) ++n;
  *count = n;
  doc_->child = {};
  return S_OK;
}

HRESULT CXmlWorker::AddChildElem(std::u16string_view name, std::u16string_view text) {
  if (!doc_ || !doc_->main || !IsXmlName(name)) return E_FAIL;
  pugi::xml_node added = doc_->main.append_child(Utf8(name).c_str());
  if (!added) return E_FAIL;
  if (!text.empty() && !added.text().set(XmlText(text).c_str())) return E_FAIL;
  doc_->child = {};
  return S_OK;
}

HRESULT CXmlWorker::GetDataAsInt(int32_t* value) {
  if (!doc_ || !doc_->main || !value) return E_FAIL;
  const std::u16string text = Wide(doc_->main.text().get());
  // An element without text fails, so the caller can tell it from a 0 in the document.
  if (text.empty()) return E_FAIL;
  *value = velmar::ini::ParseLeadingInt(text, 0);
  return S_OK;
}

HRESULT CXmlWorker::GetChildData(std::u16string_view name, std::u16string* text) {
  if (!doc_ || !doc_->main || !text) return E_FAIL;
  Document& d = *doc_;
  const pugi::xml_node from = d.child ? d.child.next_sibling() : d.main.first_child();
  const pugi::xml_node found = NextElement(from, Utf8(name));
  d.child = {};
  if (!found) return E_FAIL;
  *text = Wide(found.text().get());
  return S_OK;
}

HRESULT CXmlWorker::GetChildDataAt(int index, std::u16string* text) {
  if (!doc_ || !doc_->main || !text) return E_FAIL;
  const pugi::xml_node n = doc_->ChildAt(index);
  doc_->child = {};
  if (!n) return E_FAIL;
  *text = Wide(n.text().get());
  return S_OK;
}

HRESULT CXmlWorker::GetChildAttribAt(int index, std::u16string_view attribute, std::u16string* value) {
  if (!doc_ || !doc_->main || !value) return E_FAIL;
  const pugi::xml_node n = doc_->ChildAt(index);
  doc_->child = {};
  // A missing child fails, but a child without the attribute gives an empty text and S_OK.
  if (!n) return E_FAIL;
  *value = Wide(n.attribute(Utf8(attribute).c_str()).value());
  return S_OK;
}

HRESULT CXmlWorker::SetChildAttribAt(int index, std::u16string_view attribute, std::u16string_view value) {
  if (!doc_ || !doc_->main || !IsXmlName(attribute)) return E_FAIL;
  pugi::xml_node n = doc_->ChildAt(index);
  doc_->child = {};
  if (!n) return E_FAIL;
  const std::string name = Utf8(attribute);
  pugi::xml_attribute a = n.attribute(name.c_str());
  // An attribute already there is overwritten, so setting it twice adds no duplicate.
  if (!a) a = n.append_attribute(name.c_str());
  return a && a.set_value(XmlText(value).c_str()) ? S_OK : E_FAIL;
}

HRESULT CXmlWorker::SetDoc(std::u16string_view text) {
  if (!doc_) return E_FAIL;
  const std::string bytes = Utf8(text);
  const pugi::xml_parse_result result = doc_->xml.load_buffer(bytes.data(), bytes.size(), pugi::parse_default,
                                                              pugi::encoding_utf8);
  const bool ok = result && doc_->xml.document_element();
  // pugixml keeps what it read before an error, so the tree is emptied; the document held before
  // is lost either way.
  if (!ok) doc_->xml.reset();
  // The nodes of the old document are gone.
  doc_->indexedParent = doc_->indexedChild = {};
  doc_->indexedAt = -1;
  ResetPos();
  return ok ? S_OK : E_FAIL;
}

HRESULT CXmlWorker::GetDoc(std::u16string* text) const {
  if (!doc_ || !text) return E_FAIL;
  std::ostringstream out;
  // Without format_no_declaration pugixml would write an XML declaration of its own. An empty
  // document saves as nothing and ends in E_FAIL.
  doc_->xml.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  *text = velmar::Utf8ToUtf16(out.str());
  return text->empty() ? E_FAIL : S_OK;
}
