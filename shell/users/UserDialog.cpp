/*
 * Builds the templates of the user dialogs and converts between edit texts and the fixed 8-bit
 * fields of the user records. A dialog assembles its controls with the userdlg helpers and hands
 * them to RegisterTemplate, which adds the title and the close button. Names and passwords pass
 * through ToRecordText and FromRecordText, which both depend on TextMapper.dll: without it the
 * first gives FALSE and the second an empty text.
 */
#include "shell/users/UserDialog.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/module.h"

namespace {

// TextMapper's wide-to-8-bit conversion, by ordinal as the program calls it.
using WideToMultiByteFn = int (*)(const WCHAR*, int, char*, size_t);
constexpr unsigned kWideToMultiByte = 7;

// Its 8-bit-to-wide conversion of a counted text.
using MultiByteToWideNFn = size_t (*)(const char*, int, WCHAR*, size_t);
constexpr unsigned kMultiByteToWideN = 11;

template <typename Fn>
Fn TextMapperFunction(unsigned ordinal) {
  // A template function has its own statics for each Fn, so the load runs once per function type,
  // and a failed load is remembered too. The module is not freed here, which keeps the fetched
  // pointers valid.
  static HMODULE module = LoadLibraryW(u"TextMapper.dll");
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) : nullptr;
}

WideToMultiByteFn WideToMultiByte() {
  static WideToMultiByteFn fn = TextMapperFunction<WideToMultiByteFn>(kWideToMultiByte);
  return fn;
}

}  // namespace

namespace userdlg {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

velmar::DialogItem Label(int id, RECT place) { return {u"Static", u"", id, place, kChild}; }

velmar::DialogItem Edit(int id, RECT place, DWORD extraStyle) {
  return {u"Edit", u"", id, place, static_cast<DWORD>(kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | extraStyle)};
}

velmar::DialogItem Box(int id, RECT place, DWORD extraStyle) {
  return {u"ComboBox", u"", id, place, static_cast<DWORD>(kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | extraStyle)};
}

velmar::DialogItem Button(int id, RECT place, DWORD extraStyle) {
  return {u"Button", u"", id, place, static_cast<DWORD>(kChild | WS_TABSTOP | extraStyle)};
}

velmar::DialogItem Mark(int id, RECT place) { return {u"Button", u"", id, place, kChild}; }

void RegisterTemplate(UINT id, int height, int titleId, std::vector<velmar::DialogItem> items) {
  static std::mutex lock;
  static std::set<UINT> registered;
  std::lock_guard<std::mutex> guard(lock);
  // The id is recorded before the template is built, but the lock is held until registration ends,
  // so a second thread cannot return while the template is still missing.
  if (!registered.insert(id).second) return;
  velmar::DialogTemplate t;
  t.id = id;
  t.rect = {0, 0, 360, height};
  t.style = WS_POPUP | WS_SYSMENU;
  t.items.push_back(Label(titleId, {12, 6, 212, 24}));
  t.items.insert(t.items.end(), items.begin(), items.end());
  t.items.push_back({u"Button", u"", IDC_USER_CLOSE, {334, 5, 354, 25}, kChild});
  velmar::RegisterDialogTemplate(t);
}

}  // namespace userdlg

CUserDialog::CUserDialog(UINT templateId, CWnd* parent) : CShellDialog(templateId, parent) {}

const AccountStoreLibrary& CUserDialog::Accounts() {
  static const AccountStoreLibrary library;
  return library;
}

void CUserDialog::ShowNotice(LPCWSTR key) { ShowNoticeText(GetString(key)); }

void CUserDialog::ShowNoticeText(const CString& text) {
  ShowModalMessageBox(text, GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 0, 0);
}

BOOL CUserDialog::ToRecordText(const CString& text, char* field, size_t width) {
  std::memset(field, 0, width);
  WideToMultiByteFn convert = WideToMultiByte();
  if (!convert) return FALSE;
  // Room for the whole text (three bytes a character at most) and one byte
  // more than the field, so a text that does not fit shows itself.
  std::vector<char> whole(static_cast<size_t>(text.GetLength()) * 3 + 2, '\0');
  // The source length counts bytes, two per WCHAR: a text of 5 characters passes 10 and gets a
  // buffer of 5 * 3 + 2 = 17.
  convert(text.GetString(), text.GetLength() * 2, whole.data(), whole.size());
  size_t length = strnlen(whole.data(), whole.size());
  // Strictly less keeps a byte for the terminator: in a field of 8, 7 bytes fit and 8 are refused.
  BOOL fits = length < width;
  if (fits) std::memcpy(field, whole.data(), length);
  std::fill(whole.begin(), whole.end(), '\0');
  return fits;
}

CString CUserDialog::FromRecordText(const char* field, size_t width) {
  static MultiByteToWideNFn convert = TextMapperFunction<MultiByteToWideNFn>(kMultiByteToWideN);
  // The bounded count also reads a field filled to its last byte with no terminator.
  size_t length = strnlen(field, width);
  if (!convert || length == 0) return CString();
  std::vector<WCHAR> wide(length + 1, u'\0');
  convert(field, static_cast<int>(length), wide.data(), wide.size());
  return CString(wide.data());
}

CString CUserDialog::EditText(CWnd& edit, bool trim) {
  CString text;
  edit.GetWindowText(text);
  if (trim) text.Trim(u' ');
  return text;
}

void CUserDialog::Wipe(CString& secret) {
  std::fill(secret.str().begin(), secret.str().end(), u'\0');
  secret.Empty();
}

void CUserDialog::Wipe(char* field, size_t width) {
  // Volatile writes must be carried out even when the field is never read again, as in a
  // destructor.
  volatile char* p = field;
  for (size_t i = 0; i < width; ++i) p[i] = 0;
}

