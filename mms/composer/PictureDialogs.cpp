/*
 * Holds the two small dialogs of the picture editor: one mirrors or turns a picture, the other
 * asks for a new size. CMMSRotateNew applies each action at once in Turn, writes the result to a
 * new working file and lets the next action start from it. CMMSZoomNew changes no picture: it
 * keeps the two number boxes, the ratio and the size limit in step, and hands back a width and
 * height. Its m_writing flag separates the dialog's own writes to the boxes from the user's
 * typing. Both share ShowBandTitle for the title.
 */
#include "mms/composer/PictureDialogs.h"

#include <filesystem>
#include <optional>

#include "mms/composer/ImageEditIds.h"
#include "mms/composer/ImageEditTemplates.h"
#include "mms/composer/PictureEdit.h"
#include "platform/core/utf.h"
#include "ui/toolkit/Captionless.h"

using namespace composer;

namespace {

constexpr LPCWSTR kRotateSection = u"UI_MMS_PIC_ROTATE_SECTION";
constexpr LPCWSTR kResizeSection = u"UI_MMS_PIC_RESIZE_SECTION";

}  // namespace

// Called from OnInitDialog, once the dialog's controls exist: it ties `title` to its window first,
// then loads the skin and the text. The text goes both to the control and to its window.
void ShowBandTitle(CCommonManager& skin, CWnd& dialog, CColorStatic& title, LPCWSTR section, LPCWSTR skinKey,
                   LPCWSTR textKey) {
  title.SubclassDlgItem(kIdPicEditTitle, &dialog);
  skin.LoadCtrlProperty(&title, u"CColorStatic", section, skinKey);
  const CString text = skin.GetString(textKey);
  title.SetText(text);
  title.SetWindowText(text);
}

// ------------------------------------------------------------ CMMSRotateNew

BEGIN_MESSAGE_MAP(CMMSRotateNew, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMMSRotateNew::CMMSRotateNew(CWnd* parent) : CDialog(kTemplateRotate, parent), m_workFolder(PictureWorkFolder()) {
  RegisterPictureEditTemplates();
  SetIniFileName(u"\\App.Config.ini");
}

CMMSRotateNew::~CMMSRotateNew() = default;

BOOL CMMSRotateNew::OnInitDialog() {
  CDialog::OnInitDialog();
  const struct {
    CButtonST& button;
    int id;
    LPCWSTR skin;
  } buttons[] = {
      {m_btHorizontal, kIdRotateHorizontal, u"UI_MMS_PIC_ROTATE_SHUIPING"},
      {m_btClockwise, kIdRotateClockwise, u"UI_MMS_PIC_ROTATE_SHUN90"},
      {m_btCounter, kIdRotateCounter, u"UI_MMS_PIC_ROTATE_NI90"},
      {m_btVertical, kIdRotateVertical, u"UI_MMS_PIC_ROTATE_CHUIZHI"},
      {m_btOk, IDOK, u"UI_MMS_PIC_ROTATE_OK"},
      {m_btCancel, IDCANCEL, u"UI_MMS_PIC_ROTATE_NO"},
      {m_btClose, kIdRotateClose, u"UI_MMS_PIC_ROTATE_CLOSE"},
  };
  for (const auto& b : buttons) b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
  m_stPicture.SubclassDlgItem(kIdRotatePicture, this);
  m_stPicture.SetWhiteCard(true);
  // The control is given the address of m_shownPicture, not a file. Turn therefore changes that
  // same member and then calls PictureChanged.
  m_stPicture.Hold(&m_shownPicture);
  m_skinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, kRotateSection, u"UI_MMS_PIC_ROTATE_IMAGE");
  for (const auto& b : buttons) LoadCtrlProperty(&b.button, u"CButtonST", kRotateSection, b.skin);
  LoadCtrlProperty(&m_stPicture, u"CStatic", kRotateSection, u"UI_MMS_PIC_LOAD");
  ShowBandTitle(*this, *this, m_stTitle, kRotateSection, u"UI_MMS_PIC_ROTATE_TITLE", u"UI_MMS_PIC_EDIT_ROTATE_IMAGE");
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  const struct {
    CButtonST& button;
    LPCWSTR text;
  } tips[] = {{m_btHorizontal, u"UI_ROTATE_PIC_SHUIPING"},
              {m_btVertical, u"UI_ROTATE_PIC_CHUIZHI"},
              {m_btClockwise, u"UI_ROTATE_PIC_SHUN90"},
              {m_btCounter, u"UI_ROTATE_PIC_NI90"}};
  // m_tips and tips go by the same index, one tooltip window for each of the four picture buttons.
  // OK, Cancel and Close get none.
  for (int i = 0; i < 4; ++i) {
    m_tips[i].Create(this);
    m_tips[i].AddTool(&tips[i].button, GetString(tips[i].text));
    m_tips[i].Activate(TRUE);
  }
  // A picture handed over in memory goes before the path. In both cases source, work and shown
  // picture start equal; with neither, they stay empty and Turn does nothing.
  if (m_givenPicture.IsEmptyOrNot()) {
    m_givenPicture.CopyImage(&m_sourcePicture);
    m_sourcePicture.CopyImage(&m_workPicture);
    m_workPicture.CopyImage(&m_shownPicture);
  } else if (!m_imagePath.IsEmpty()) {
    const std::string file = velmar::Utf16ToUtf8(m_imagePath.GetString());
    m_sourcePicture.OpenImageFromFile(file.c_str());
    m_sourcePicture.CopyImage(&m_workPicture);
    m_workPicture.CopyImage(&m_shownPicture);
  }
  return TRUE;
}

// Makes the turned picture aside, writes it to the next working file, and only then takes it over
// into the members. This order keeps picture, file name and counter in agreement when the write
// fails.
void CMMSRotateNew::Turn(Action action) {
  // Without a picture there is nothing to turn and no working file to name.
  if (!m_sourcePicture.IsEmptyOrNot()) return;
  CImageFiltersP turned;
  // RotateImage gets 270 degrees for a clockwise quarter turn and 90 for a counter-clockwise one,
  // so its angles run counter-clockwise.
  if (action == kHorizontal) m_sourcePicture.HoriMirror(&turned);
  else if (action == kVertical) m_sourcePicture.VertMirror(&turned);
  else m_sourcePicture.RotateImage(action == kClockwise ? 270 : 90, &turned);
  std::error_code ec;
  // An error here is not looked at; without the folder the write below fails and is reported
  // there.
  std::filesystem::create_directories(m_workFolder, ec);
  const CString next = NextWorkingFile(m_workFolder, m_workingFile, m_counter);
  if (!WritePictureFile(turned, next)) {
    // The picture stays as it was: the dialog shows what the working file
    // holds, and OK hands back nothing new.
    m_notices.Notice(NotWrittenText(GetString(u"UI_MMS_PIC_EDIT_WRITE_FAILED"),
                                    m_pictureName.IsEmpty() ? m_imagePath : m_pictureName, m_workFolder),
                     CString(), 1);
    return;
  }
  m_lastAction = action;
  // The result becomes the source of the next action, so actions add up: two clockwise turns make
  // 180 degrees.
  turned.CopyImage(&m_shownPicture);
  m_shownPicture.CopyImage(&m_workPicture);
  m_workPicture.CopyImage(&m_sourcePicture);
  // The window checks let Turn run without an open dialog; the picture and the file are made all
  // the same.
  if (m_stPicture.m_hWnd) m_stPicture.PictureChanged();
  if (m_hWnd) Invalidate();
  // Moved on only after a successful write: a failed action leaves the last good file named, and
  // the next try starts from the same counter.
  m_workingFile = next;
  ++m_counter;
}

BOOL CMMSRotateNew::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The picture buttons and Close are handled here, as the message map has no entries for them. OK
  // and Cancel carry the standard ids and go on to CDialog.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kIdRotateHorizontal: Turn(kHorizontal); return TRUE;
      case kIdRotateClockwise: Turn(kClockwise); return TRUE;
      case kIdRotateCounter: Turn(kCounterClockwise); return TRUE;
      case kIdRotateVertical: Turn(kVertical); return TRUE;
      case kIdRotateClose: EndDialog(IDCANCEL); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CMMSRotateNew::PreTranslateMessage(MSG* msg) {
  // The tooltips see the mouse only through the messages relayed to them here. The message itself
  // goes on as usual.
  for (CToolTipCtrl& tip : m_tips)
    if (tip.m_hWnd) tip.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL CMMSRotateNew::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMMSRotateNew::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CMMSRotateNew::OnDestroy() {
  for (CToolTipCtrl& tip : m_tips)
    if (tip.m_hWnd) tip.DestroyWindow();
  CDialog::OnDestroy();
}

// -------------------------------------------------------------- CMMSZoomNew

BEGIN_MESSAGE_MAP(CMMSZoomNew, CDialog)
ON_EN_CHANGE(kIdResizeWidth, &CMMSZoomNew::OnWidthChange)
ON_EN_CHANGE(kIdResizeHeight, &CMMSZoomNew::OnHeightChange)
ON_BN_CLICKED(kIdResizeOk, &CMMSZoomNew::OnOK)
ON_BN_CLICKED(kIdResizeCancel, &CMMSZoomNew::OnCancel)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CMMSZoomNew::CMMSZoomNew(CWnd* parent) : CDialog(kTemplateResize, parent) {
  RegisterPictureEditTemplates();
  SetIniFileName(u"\\App.Config.ini");
}

BOOL CMMSZoomNew::OnInitDialog() {
  CDialog::OnInitDialog();
  // Filling the boxes raises the same change notices as typing. The flag makes OnBoxChange ignore
  // them until both boxes and the result are set.
  m_writing = true;
  m_edWidth.SubclassDlgItem(kIdResizeWidth, this);
  m_edHeight.SubclassDlgItem(kIdResizeHeight, this);
  m_ckKeepRatio.SubclassDlgItem(kIdResizeKeepRatio, this);
  m_btOk.SubclassDlgItem(kIdResizeOk, this);
  m_btCancel.SubclassDlgItem(kIdResizeCancel, this);
  const struct {
    CColorStatic& label;
    int id;
    LPCWSTR skin, text;
  } labels[] = {
      {m_stHint, kIdResizeHint, u"UI_MMS_PIC_RESIZE_HINT", u"UI_RESIZE_PIC_HINT"},
      {m_stWidthHint, kIdResizeWidthHint, u"UI_MMS_PIC_RESIZE_WIDTHHINT", u"UI_RESIZE_PIC_WIDTH"},
      {m_stHeightHint, kIdResizeHeightHint, u"UI_MMS_PIC_RESIZE_HEIGHTHHINT", u"UI_RESIZE_PIC_HEIGHT"},
      {m_stPixel, kIdResizePixel, u"UI_MMS_PIC_RESIZE_PIXEL", u"UI_RESIZE_PIC_PIXEL"},
      {m_stPixel1, kIdResizePixel1, u"UI_MMS_PIC_RESIZE_PIXEL1", u"UI_RESIZE_PIC_PIXEL"},
      {m_stWarning, kIdResizeWarning, u"UI_MMS_PIC_RESIZE_MAX_HINT", u"UI_MAX_SIZE_PIC"},
  };
  for (const auto& l : labels) l.label.SubclassDlgItem(static_cast<UINT>(l.id), this);
  m_skinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, kResizeSection, u"UI_MMS_PIC_RESIZE_IMAGE");
  for (const auto& l : labels) {
    LoadCtrlProperty(&l.label, u"CColorStatic", kResizeSection, l.skin);
    const CString text = GetString(l.text);
    l.label.SetText(text);
    l.label.SetWindowText(text);
  }
  ShowBandTitle(*this, *this, m_stTitle, kResizeSection, u"UI_MMS_PIC_RESIZE_TITLE", u"UI_MMS_PIC_EDIT_RESIZE_IMAGE");
  LoadCtrlProperty(&m_btOk, u"CButtonST", kResizeSection, u"UI_MMS_PIC_RESIZE_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kResizeSection, u"UI_MMS_PIC_RESIZE_NO");
  LoadCtrlProperty(&m_ckKeepRatio, u"CTransparentBT", kResizeSection, u"UI_MMS_PIC_RESIZE_STAY_RATIO");
  LoadCtrlProperty(&m_edWidth, u"CEdit", kResizeSection, u"UI_MMS_PIC_RESIZE_WIDTH_DATA");
  LoadCtrlProperty(&m_edHeight, u"CEdit", kResizeSection, u"UI_MMS_PIC_RESIZE_HEIGHT_DATA");
  m_ckKeepRatio.SetWindowText(GetString(u"UI_RESIZE_PIC_STAY_RATIO"));
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  // Set after the skin was loaded, so that the warning is red whatever colour the skin gave.
  m_stWarning.SetTextColor(RGB(255, 0, 0));
  PutBack(m_edWidth, m_width);
  PutBack(m_edHeight, m_height);
  m_ckKeepRatio.SetCheck(BST_UNCHECKED);
  // The result starts as the original size and is replaced only in OnOK, so a cancelled dialog
  // answers the original.
  m_resultWidth = m_origWidth;
  m_resultHeight = m_origHeight;
  m_writing = false;
  // Nothing has been typed yet, so this sets the first state of the warning and OK for the size
  // given.
  CheckLimit(kResizeLimitAfterHeightKB);
  return TRUE;
}

// Writes only when the text differs. Setting equal text would move the caret to the start while
// the user types, and raise a needless change notice. A typed "012" does differ from "12" and is
// rewritten.
void CMMSZoomNew::PutBack(CEdit& box, int value) {
  const CString text(velmar::Utf8ToUtf16(std::to_string(value)).c_str());
  CString now;
  box.GetWindowText(now);
  if (now != text) box.SetWindowText(text);
}

namespace {

// The box's number, or nothing for an empty box.
std::optional<int> Number(const CString& text) {
  // Expects digits only, which OnBoxChange has checked for the box being typed in. "120" is built
  // up as 1, 12, 120.
  if (text.IsEmpty()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < text.GetLength(); ++i) value = value * 10 + (text[i] - u'0');
  return value;
}

}  // namespace

// Runs after each change of either box; `widthBox` tells which one was typed in. The text is first
// cut to at most four digits, then both numbers are read, the other side follows the ratio if
// asked, and the limit is checked last, on the final pair.
void CMMSZoomNew::OnBoxChange(bool widthBox) {
  // The dialog's own write-back is not typing.
  if (m_writing || !m_edWidth.m_hWnd || !m_edHeight.m_hWnd) return;
  CEdit& box = widthBox ? m_edWidth : m_edHeight;
  CString text;
  box.GetWindowText(text);
  if (text.GetLength() > 4) {
    // Put back, the box's change notice comes again with the four digits.
    box.SetWindowText(text.Left(4));
    return;
  }
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') {
      // The last character goes, whichever was typed.
      const CString shorter = text.Left(text.GetLength() - 1);
      // This write raises the notice again, and that call checks what is left: a pasted "1a2"
      // becomes "1a" and then "1". The caret is put at the end, as SetWindowText moves it to the
      // start.
      box.SetWindowText(shorter);
      box.SetSel(shorter.GetLength(), shorter.GetLength());
      return;
    }
  }
  CString otherText;
  (widthBox ? m_edHeight : m_edWidth).GetWindowText(otherText);
  const std::optional<int> typed = Number(text), other = Number(otherText);
  if (!typed || !other) {
    // An emptied box holds no size yet: OK waits for a number.
    m_stWarning.ShowWindow(SW_HIDE);
    m_btOk.EnableWindow(FALSE);
    return;
  }
  (widthBox ? m_width : m_height) = *typed;
  (widthBox ? m_height : m_width) = *other;
  // The box is read at each change, so ticking it alters no number until the next digit is typed.
  const bool keepRatio = m_ckKeepRatio.GetCheck() == BST_CHECKED;
  // No ratio of a picture without width or height.
  if (keepRatio && m_origWidth > 0 && m_origHeight > 0) {
    // The side typed in stays as it is and the other is computed from the original size, so
    // rounding does not build up. The fraction is cut: for an original of 300 x 200, a width of
    // 100 gives 66. A very flat picture can reach 0, as 1000 x 10 does at width 50; CheckLimit
    // then disables OK.
    if (widthBox) m_height = static_cast<int>(m_width * (static_cast<double>(m_origHeight) / m_origWidth));
    else m_width = static_cast<int>(m_height * (static_cast<double>(m_origWidth) / m_origHeight));
  }
  // Without the flag, writing the computed side would count as typing in that box and compute the
  // first side anew from a cut number.
  m_writing = true;
  PutBack(m_edWidth, m_width);
  PutBack(m_edHeight, m_height);
  m_writing = false;
  CheckLimit(widthBox ? kResizeLimitAfterWidthKB : kResizeLimitAfterHeightKB);
}

void CMMSZoomNew::CheckLimit(int limitKB) {
  // A size exactly at the limit still passes. The caller chooses the limit, as it depends on the
  // box last typed in.
  const bool over = PictureKilobytes(m_width, m_height) > limitKB;
  m_stWarning.ShowWindow(over ? SW_SHOW : SW_HIDE);
  // A side of 0 keeps OK disabled even when the limit is kept.
  m_btOk.EnableWindow(!over && m_width > 0 && m_height > 0);
}

void CMMSZoomNew::OnOK() {
  // Enter is OK only while OK can be pressed.
  if (!m_btOk.IsWindowEnabled()) return;
  // Only here do the typed numbers become the result. An emptied box cannot get this far, since it
  // disables OK.
  m_resultWidth = m_width;
  m_resultHeight = m_height;
  EndDialog(IDOK);
}

void CMMSZoomNew::OnCancel() {
  // Numbers and boxes go back to the original size, with the flag set so that the writes are not
  // taken for typing.
  m_width = m_origWidth;
  m_height = m_origHeight;
  m_writing = true;
  PutBack(m_edWidth, m_width);
  PutBack(m_edHeight, m_height);
  m_writing = false;
  EndDialog(IDCANCEL);
}

BOOL CMMSZoomNew::OnEraseBkgnd(CDC* dc) {
  // The default erase is left for the case that no background was drawn.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMMSZoomNew::OnNcHitTest(CPoint point) {
  // The default answer is passed in, and CaptionHitTest decides what the point counts as.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
