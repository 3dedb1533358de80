#pragma once
// CXmlWorker: the update documents (the agent's answer, the packages the user
// chose, the client information) through a cursor of three positions: the
// parent level, the main element (at the parent's level) and the child
// element (under the main element). Index arguments count child elements
// from 0 and always from the first child. Every operation answers S_OK or
// E_FAIL; texts are handed out as owned strings.
//
// Documents are read without a document type, so no entity is ever
// expanded. A text or value that holds a character XML cannot carry (a
// control character) is written with U+FFFD in its place, so every document
// made here is well-formed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/hresult.h"

class CXmlWorker {
 public:
  CXmlWorker();
  virtual ~CXmlWorker();
  CXmlWorker(const CXmlWorker&) = delete;
  CXmlWorker& operator=(const CXmlWorker&) = delete;

  // Adds an element with empty text at the main level (at the document
  // level only when the document has no root yet), then ResetPos.
  HRESULT CreateRoot(std::u16string_view name);
  // The next element of that name at the main level becomes the main element.
  HRESULT FindElem(std::u16string_view name);
  // The next child of that name under the main element becomes the main
  // element (its parent the parent level).
  HRESULT FindChildElemAndEnter(std::u16string_view name);
  // Goes into the main element's child `index`; with fewer children the child
  // position is reset and the call fails.
  HRESULT EnterChildAt(int index);
  // Back to the parent level: the parent becomes the main element.
  HRESULT LeaveElem();
  HRESULT CountChildren(int32_t* count);
  HRESULT AddChildElem(std::u16string_view name, std::u16string_view text);
  // The main element's text as a decimal number (leading digits, 0 when
  // none); fails for an empty text.
  HRESULT GetDataAsInt(int32_t* value);
  HRESULT GetChildData(std::u16string_view name, std::u16string* text);
  HRESULT GetChildDataAt(int index, std::u16string* text);
  // An attribute the child lacks reads as an empty text.
  HRESULT GetChildAttribAt(int index, std::u16string_view attribute, std::u16string* value);
  // Sets the attribute in place, or adds it after the child's others.
  HRESULT SetChildAttribAt(int index, std::u16string_view attribute, std::u16string_view value);
  // Parses `text` as the whole document (the old one goes either way: a text
  // that does not parse leaves the worker empty), then ResetPos.
  HRESULT SetDoc(std::u16string_view text);
  // The document's XML text; fails when there is none.
  HRESULT GetDoc(std::u16string* text) const;
  void ResetPos();

 private:
  struct Document;
  std::unique_ptr<Document> doc_;
};
