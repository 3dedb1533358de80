#include "mms/composer/TextPage.h"

#include <filesystem>
#include <system_error>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerTemplates.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/MediaFiles.h"
#include "platform/controls/commdlg.h"
#include "platform/core/paths.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "ui/toolkit/Captionless.h"

using namespace composer;

namespace {

constexpr LPCWSTR kSection = u"UI_MMS_TEXT_EDIT_SECTION";

// The bytes after `skip` as UTF-16 little-endian text; an odd last byte is a
// character with a zero high byte, as the slide reader takes it.
std::u16string Utf16Le(const std::string& bytes, size_t skip) {
  std::u16string text;
  text.reserve((bytes.size() - skip + 1) / 2);
  for (size_t i = skip; i < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    const auto c = static_cast<char16_t>(low | (high << 8));
    // The slide's reader ends a text at its first zero: so does the page.
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMMSWORDDlg, CDialog)
ON_BN_CLICKED(kIdTextOpen, &CMMSWORDDlg::OnOpen)
ON_BN_CLICKED(kIdTextSave, &CMMSWORDDlg::OnSave)
ON_BN_CLICKED(kIdTextClose, &CMMSWORDDlg::OnClose)
ON_EN_CHANGE(kIdTextContent, &CMMSWORDDlg::OnTextChange)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CMMSWORDDlg::CMMSWORDDlg(CWnd* parent) : CDialog(kTemplateTextPage, parent) {
  RegisterComposerTemplates();
  m_programFolder = velmar::ProgramFolder();
}

CString CMMSWORDDlg::SetInitialText(const CString& text) {
  m_initialText = text;
  return m_initialText;
}

BOOL CMMSWORDDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_edText.SubclassDlgItem(kIdTextContent, this);
  m_btOpen.SubclassDlgItem(kIdTextOpen, this);
  m_btSave.SubclassDlgItem(kIdTextSave, this);
  m_btClose.SubclassDlgItem(kIdTextClose, this);
  LoadDialogImage(this, kSection, u"UI_MMS_TEXT_EDIT_IMAGE");
  LoadCtrlProperty(&m_btOpen, u"CButtonST", kSection, u"UI_MMS_TEXT_EDIT_OPENTEXT");
  LoadCtrlProperty(&m_btSave, u"CButtonST", kSection, u"UI_MMS_TEXT_EDIT_SAVETEXT");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_MMS_TEXT_EDIT_CLOSE");
  LoadCtrlProperty(&m_edText, u"CEdit", kSection, u"UI_MMS_TEXT_EDIT_CONTENT");
  m_btOpen.SetWindowText(GetString(u"UI_PUBLIC_OPEN"));
  m_btSave.SetWindowText(GetString(u"UI_PUBLIC_SAVE"));
  m_text = m_initialText;
  m_edText.SetWindowText(m_initialText);
  return TRUE;
}

std::u16string CMMSWORDDlg::LoadTextFile(const std::u16string& path, CWnd* parent) {
  // Kind and size before a byte is read: a FIFO would hold the page for
  // good, and a text over the limit is refused without reading it.
  const velmar::BoundedRead read = velmar::ReadRegularFile(velmar::Utf16ToUtf8(path), kMaxTextFileBytes);
  if (read.status == velmar::BoundedRead::kTooLarge) {
    CMMSMaxTextBox box(parent);
    box.DoModal();
    return {};
  }
  if (read.status != velmar::BoundedRead::kRead) return {};
  const std::string* bytes = &read.bytes;
  const auto at = [&](size_t i) { return i < bytes->size() ? static_cast<unsigned char>((*bytes)[i]) : -1; };
  // The whole text in every encoding: no buffer cuts a long UTF-16 text.
  if (at(0) == 0xFF && at(1) == 0xFE) return Utf16Le(*bytes, 2);
  if (at(0) == 0xEF && at(1) == 0xBB) return velmar::Utf8ToUtf16(std::string_view(*bytes).substr(at(2) == 0xBF ? 3 : 0));
  return velmar::Utf8ToUtf16(*bytes);
}

void CMMSWORDDlg::OnOpen() {
  CFileDialog picker(TRUE, u"txt", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                     u"TXT(*.txt)|*.txt||", this);
  const CString title = GetString(u"UI_OPEN_TEXT_DIALOG_TITLE");
  picker.m_ofn.lpstrTitle = title.GetString();
  if (picker.DoModal() != IDOK) return;
  m_text = CString(LoadTextFile(picker.GetPathName().GetString(), this).c_str());
  m_edText.SetWindowText(m_text);
}

void CMMSWORDDlg::OnSave() {
  namespace fs = std::filesystem;
  const std::string folder = m_programFolder + "/Text";
  const std::string path = folder + "/result" + std::to_string(m_saveNumber) + ".txt";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A text that is not written is said, and the page stays with it: the
  // caller would otherwise copy a file that is not there.
  if (!velmar::WriteUtf16LeFile(path, m_text.GetString())) {
    CString message = GetString(u"UI_MMS_TEXT_SAVE_FAIL");
    message.Replace(u"%s", CString(velmar::Utf8ToUtf16(folder).c_str()));
    m_notices.Notice(message, CString(), 1);
    m_saved = false;
    return;
  }
  m_saved = true;
  m_savedFile = CString(velmar::Utf8ToUtf16(path).c_str());
  ++m_saveNumber;
  EndDialog(IDOK);
}

void CMMSWORDDlg::OnClose() {
  m_text = m_initialText;
  EndDialog(IDCANCEL);
}

void CMMSWORDDlg::OnCancel() {
  m_saved = false;
  EndDialog(IDCANCEL);
}

void CMMSWORDDlg::OnTextChange() { m_edText.GetWindowText(m_text); }

BOOL CMMSWORDDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMMSWORDDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
