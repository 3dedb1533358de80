// The composer's window: construction and its work folders, start-up from
// the command line, skin and texts, painting, and the ways it ends.
#include "mms/composer/MMSDlg.h"

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/ComposerTemplates.h"
#include "mms/composer/ImageFiltersEditMain.h"
#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "ui/toolkit/AboutDlg.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/ComposerLink.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace composer;

namespace {

// The ini section ApplySkin reads twice: for the window's own background image and for the key of
// each row in Controls.
constexpr LPCWSTR kSection = u"UI_MMS_MAIN_SECTION";

std::u16string Wide(const std::string& utf8) { return velmar::Utf8ToUtf16(utf8); }

}  // namespace

// Inserting and deleting a slide can be asked for by button or by menu entry, and both ids lead to
// one handler, so a change there serves both ways in.
BEGIN_MESSAGE_MAP(CMMSDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(kIdSave, &CMMSDlg::OnSaveDraft)
ON_BN_CLICKED(kIdSend, &CMMSDlg::OnSend)
ON_EN_CHANGE(kIdSubject, &CMMSDlg::OnSubjectChange)
ON_EN_CHANGE(kIdReceivers, &CMMSDlg::OnRecipientsChange)
ON_BN_CLICKED(kIdClose, &CMMSDlg::OnCloseButton)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
ON_MESSAGE(mmslink::kMsgLanguageChanged, &CMMSDlg::OnLanguageChanged)
ON_MESSAGE(mmslink::kMsgEditorQuit, &CMMSDlg::OnHostClose)
ON_MESSAGE(mmslink::kMsgDraftFiled, &CMMSDlg::OnDraftFiled)
ON_MESSAGE(mmslink::kMsgContactsChosen, &CMMSDlg::OnPasteRecipients)
ON_BN_CLICKED(kIdPickReceivers, &CMMSDlg::OnPickRecipients)
ON_BN_CLICKED(kIdPlay, &CMMSDlg::OnPlay)
ON_BN_CLICKED(kIdPause, &CMMSDlg::OnPause)
ON_BN_CLICKED(kIdInsertSlide, &CMMSDlg::OnInsertSlide)
ON_COMMAND(kCmdNewSlide, &CMMSDlg::OnInsertSlide)
ON_BN_CLICKED(kIdSlideLonger, &CMMSDlg::OnSlideDurationUp)
ON_BN_CLICKED(kIdSlideShorter, &CMMSDlg::OnSlideDurationDown)
ON_BN_CLICKED(kIdDeleteSlide, &CMMSDlg::OnDeleteSlide)
ON_COMMAND(kCmdDeleteSlide, &CMMSDlg::OnDeleteSlide)
ON_WM_TIMER()
ON_NOTIFY(NM_RCLICK, kIdTabs, &CMMSDlg::OnSlideContextMenu)
ON_NOTIFY(NM_CLICK, kIdTabs, &CMMSDlg::OnSelectSlide)
ON_EN_CHANGE(kIdSlideSeconds, &CMMSDlg::OnSlideDurationEdit)
ON_BN_CLICKED(kIdAddAttachment, &CMMSDlg::OnAddAttachmentButton)
ON_BN_CLICKED(kIdRemoveAttachment, &CMMSDlg::OnDeleteAttachment)
ON_COMMAND(kCmdEditPicture, &CMMSDlg::EditPicture)
ON_COMMAND(kCmdRemovePicture, &CMMSDlg::OnRemovePicture)
ON_COMMAND(kCmdEditText, &CMMSDlg::OnEditText)
ON_COMMAND(kCmdRemoveText, &CMMSDlg::OnRemoveText)
ON_COMMAND(kCmdEditMusic, &CMMSDlg::OnEditMusic)
ON_COMMAND(kCmdRemoveMusic, &CMMSDlg::OnRemoveMusic)
ON_MESSAGE(WM_SLIDE_EDIT_PICTURE, &CMMSDlg::OnEditPictureRequest)
ON_MESSAGE(WM_SLIDE_EDIT_TEXT, &CMMSDlg::OnEditTextRequest)
ON_MESSAGE(WM_SLIDE_EDIT_MUSIC, &CMMSDlg::OnEditMusicRequest)
END_MESSAGE_MAP()

CMMSDlg::CMMSDlg(std::vector<std::string> args, CWnd* parent)
    : CDialog(kTemplateMain, parent), m_args(std::move(args)) {
  // The base class was handed only the template's id, so registering the templates here is early
  // enough: they are looked up when the window is created, not when this object is.
  RegisterComposerTemplates();
  SetIniFileName(u"\\App.Config.ini");
  // The program's folder has to be known first: the work folders are made from it here, and
  // ApplySkin later puts it in front of the skin folder.
  m_exeFolder = velmar::ProgramFolder();
  m_folders = MakeWorkFolders(m_exeFolder);
}

CMMSDlg::~CMMSDlg() {
  // SetIcon does not take ownership, and OnPaint and OnQueryDragIcon use the handle as long as the
  // window lives, so it is freed only with the object.
  if (m_icon) DestroyIcon(m_icon);
}

void CMMSDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The controls are of different classes, so each row holds a CWnd reference to the member. A new
  // control needs a row here before its member can be used.
  const struct {
    int id;
    CWnd& control;
  } controls[] = {
      {kIdReceivers, m_edReceivers},        {kIdSubject, m_edSubject},
      {kIdSize, m_edSize},                  {kIdTotal, m_edTotal},
      {kIdSlideSeconds, m_edSlideSeconds},  {kIdReceiversCaption, m_stReceiversCaption},
      {kIdReceiversCounter, m_stReceiversCounter}, {kIdSubjectCaption, m_stSubjectCaption},
      {kIdSubjectCounter, m_stSubjectCounter}, {kIdSizeCaption, m_stSizeCaption},
      {kIdSizeLimit, m_stSizeLimit},        {kIdTotalCaption, m_stTotalCaption},
      {kIdTotalUnit, m_stTotalUnit},        {kIdSlideSecondsCaption, m_stSlideCaption},
      {kIdSlideSecondsUnit, m_stSlideUnit}, {kIdTextLabel, m_stLabel},
      {kIdPickReceivers, m_btPick},         {kIdInsertSlide, m_btInsert},
      {kIdDeleteSlide, m_btDelete},         {kIdSlideLonger, m_btLonger},
      {kIdSlideShorter, m_btShorter},       {kIdPlay, m_btPlay},
      {kIdPause, m_btPause},                {kIdAddAttachment, m_btAddAttachment},
      {kIdRemoveAttachment, m_btRemoveAttachment}, {kIdSave, m_btSave},
      {kIdSend, m_btSend},                  {kIdClose, m_btClose},
      {kIdAttachments, m_cbAttachments},    {kIdPicture, m_stPicture},
      {kIdMusicIcon, m_stMusicIcon},
      {kIdTabs, m_tabs},                    {kIdGroup, m_stGroup},
  };
  // This runs at every exchange, not just the first; DDX_Control attaches a member only while it
  // has no window yet, so later passes leave the controls as they are.
  for (const auto& c : controls) DDX_Control(pDX, c.id, c.control);
  // The three values the window shows. The slide's label is set by
  // ShowSlideLabel alone: set again, the transparent label would be drawn
  // over its own text, bolder at each redraw.
  // The size, or "?" for a message that cannot be encoded; what the edit
  // holds is read back as a number when it is one.
  const int sizeKB = m_message.SizeKB();
  CString size = sizeKB == kSizeUnknown ? CString(u"?") : CString(Wide(std::to_string(sizeKB)).c_str());
  // One call serves both directions: when showing, the local string goes into the edit; when
  // saving, the edit's text replaces it, and the line below hands that to the model.
  DDX_Text(pDX, kIdSize, size);
  if (pDX->m_bSaveAndValidate) m_message.SetSizeKB(SizeFromText(size.GetString()));
  // The model is reached through functions, so a local stands between it and the edit. With a
  // total of 12 the edit shows 12; if it holds 15 on a save, SetTotalSeconds gets 15.
  int total = m_message.TotalSeconds();
  DDX_Text(pDX, kIdTotal, total);
  if (pDX->m_bSaveAndValidate) m_message.SetTotalSeconds(total);
  DDX_Text(pDX, kIdSlideSeconds, m_slideSeconds);
}

BOOL CMMSDlg::OnInitDialog() {
  // The base call must come first: it runs DoDataExchange, which ties the members to their
  // controls, and everything below works on those members.
  CDialog::OnInitDialog();
  for (CPictureArea* area : {&m_stPicture, &m_stMusicIcon}) area->SetWhiteCard(true);
  // The areas get the addresses of the window's own image members, so those images must stay in
  // place for as long as the areas can paint.
  m_stPicture.Hold(&m_picture);
  m_stMusicIcon.Hold(&m_musicIcon);
  // With SWP_NOSIZE the two zeros are ignored: the area keeps its template size and only moves to
  // (380, 96), in front of its sibling controls.
  m_stPicture.SetWindowPos(&CWnd::wndTop, 380, 96, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // The value is relative to the program's folder. It must be read before ApplySkin, which derives
  // m_skinImageFolder from it, and the logo below is loaded from there.
  m_skinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\Resource\\skin\\default\\");
  ApplySkin();
  ApplyTexts();
  // FALSE asks for the window's own copy of the system menu, which may be changed. TRUE would
  // reset it to the standard one.
  if (CMenu* system = GetSystemMenu(FALSE)) {
    const CString about = GetString(u"UI_PUBLIC_SYSMENU_ABOUT");
    // Without a text in the current language neither the separator nor the entry is added, so the
    // menu never ends in a blank line.
    if (!about.IsEmpty()) {
      system->AppendMenu(MF_SEPARATOR);
      system->AppendMenu(MF_STRING, kCmdAbout, about);
    }
  }
  // A logo that cannot be loaded leaves m_icon null: the window keeps its default icon, and
  // OnPaint draws nothing when minimized.
  m_icon = LoadIconFromFile(velmar::Utf16ToUtf8(m_skinImageFolder.GetString()) + "/logo/Logo.png");
  if (m_icon) {
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    // The suite's about box shows the program's icon resource.
    velmar::RegisterIconResource(CAboutDlg::kIconResource,
                                 velmar::Utf16ToUtf8(m_skinImageFolder.GetString()) + "/logo/Logo.png");
  }
  SetWindowText(GetString(u"UI_MMS_WND_TITLE"));
  // The limit holds for what the user types or pastes, not for text set by the program, so
  // ApplyCommandLine passes its subject through CutSubject.
  m_edSubject.SetLimitText(40);
  // The window owns this page: OnDestroy destroys its window and deletes it.
  m_preview = new CFramePageDlg;
  m_preview->CreatePage(&m_tabs);
  // One read of a slide's picture for both areas, at their sizes.
  CRect shown, page;
  m_stPicture.GetClientRect(&shown);
  m_preview->m_stPicture.GetClientRect(&page);
  m_pictures.SetSizes({{shown.Width(), shown.Height()}, {page.Width(), page.Height()}});
  // This callback and the page's picture source below hold a bare pointer to the window, so
  // OnDestroy stops the loader before it deletes the page.
  m_pictures.OnReady([this](const std::u16string& path, const pictureview::PictureLoader::Shown& read) {
    PictureRead(path, read);
  });
  m_preview->SetPictureSource([this](const std::u16string& path) { m_pictures.Load(path); });
  // A slide exists before the command line is looked at, so a composer started without a stored
  // message opens with one to fill.
  AddSlide();
  RefreshTotals();
  ApplyCommandLine();
  CreatePlayer();
  return TRUE;
}

// ApplySkin and ApplyTexts share this table. A row gives the control, its class name in the skin,
// its skin key and, where it has a fixed caption, its text key. Edits and counters have no text
// key, as their content comes from the message.
std::vector<toolkit::SkinnedMember> CMMSDlg::Controls() {
  return {
      {m_edReceivers, u"CEdit", u"UI_MMS_MAIN_SENDNUM"},
      {m_stReceiversCaption, u"CColorStatic", u"UI_MMS_MAIN_RECEIVERNUMHINT", u"UI_MMS_RECEIVER"},
      {m_stReceiversCounter, u"CColorStatic", u"UI_MMS_MAIN_SENDNUMSAT"},
      {m_btPick, u"CButtonST", u"UI_MMS_MAIN_BT_SEARCH"},
      {m_edSubject, u"CEdit", u"UI_MMS_MAIN_MMSSUBJECT"},
      {m_stSubjectCaption, u"CColorStatic", u"UI_MMS_MAIN_SUBJECTHINT", u"UI_MMS_SUBJECT_HINT"},
      {m_stSubjectCounter, u"CColorStatic", u"UI_MMS_MAIN_MMSSUBJECTSAT"},
      {m_edSize, u"CEdit", u"UI_MMS_MAIN_MMSVOLUME"},
      {m_stSizeCaption, u"CColorStatic", u"UI_MMS_MAIN_VOLUMEHINT", u"UI_MMS_VOLUME_HINT"},
      {m_stSizeLimit, u"CColorStatic", u"UI_MMS_MAIN_MAXVOLUME", u"UI_MMS_VOLUME_MAX"},
      {m_edTotal, u"CEdit", u"UI_MMS_MAIN_MMSDURATION"},
      {m_stTotalCaption, u"CColorStatic", u"UI_MMS_MAIN_DURATIONHINT", u"UI_MMS_TIME_HINT"},
      {m_stTotalUnit, u"CColorStatic", u"UI_MMS_MAIN_DANWEI", u"UI_MMS_TIME_DANWEI"},
      {m_btInsert, u"CButtonST", u"UI_MMS_MAIN_INSERT_FRAME", u"UI_MMS_INSERT_FRAME"},
      {m_btDelete, u"CButtonST", u"UI_MMS_MAIN_DELETE_FRAME", u"UI_PUBLIC_DELETE"},
      {m_edSlideSeconds, u"CEdit", u"UI_MMS_MAIN_FRAMETIME"},
      {m_btLonger, u"CButtonST", u"UI_MMS_MAIN_FRAME_TIME_UP"},
      {m_btShorter, u"CButtonST", u"UI_MMS_MAIN_FRAME_TIME_DOWN"},
      {m_stSlideCaption, u"CColorStatic", u"UI_MMS_MAIN_CUR_FRAME_DUR", u"UI_CUR_FRAME_DUR"},
      {m_stSlideUnit, u"CColorStatic", u"UI_MMS_MAIN_CUR_FRAME_DUR_DANWEI", u"UI_MMS_TIME_DANWEI"},
      {m_stLabel, u"CColorStatic", u"UI_MMS_MAIN_TEXTLOAD"},
      {m_btPlay, u"CButtonST", u"UI_MMS_MAIN_PLAY"},
      {m_btPause, u"CButtonST", u"UI_MMS_MAIN_STOP"},
      {m_btAddAttachment, u"CButtonST", u"UI_MMS_MAIN_ADD_ATTACHMENT", u"UI_MMS_ADD_ATTACHMENT"},
      {m_btRemoveAttachment, u"CButtonST", u"UI_MMS_MAIN_DELETE_ATTACHMENT", u"UI_MMS_DELETE_ATTACHMENT"},
      {m_cbAttachments, u"CComboBox", u"UI_MMS_MAIN_ATTACH_LIST"},
      {m_btSave, u"CButtonST", u"UI_MMS_MAIN_SAVE_AS_DRAFT", u"UI_PUBLIC_SAVE"},
      {m_btSend, u"CButtonST", u"UI_MMS_MAIN_SEND", u"UI_PUBLIC_SEND"},
      {m_btClose, u"CButtonST", u"UI_MMS_MAIN_CLOSE"},
  };
}

void CMMSDlg::ApplySkin() {
  const std::string skinFile =
      velmar::NormalizePath(m_exeFolder + velmar::Utf16ToUtf8(m_skinFolder.GetString()) + "Config.ini");
  // Cuts the file name off, with the slash before it: "/app/skin/default/Config.ini" gives
  // "/app/skin/default". Paths built on it must therefore begin with a slash of their own, as
  // "/logo/Logo.png" does.
  m_skinImageFolder = CString(Wide(skinFile.substr(0, skinFile.rfind('/'))).c_str());
  LoadDialogImage(this, kSection, u"UI_MMS_MAIN_IMAGE");
  toolkit::ApplyControlSkins(*this, kSection, Controls());
  m_stGroup.ShowWindow(SW_HIDE);
}

void CMMSDlg::ApplyTexts() {
  toolkit::ApplyControlTexts(*this, Controls());
  // The slide menu, loaded anew with this language's texts.
  m_contextMenu.DestroyMenu();
  // A language change runs this again, so the previous menu is destroyed first; otherwise its
  // handle would be lost when the new one is attached.
  m_contextMenu.LoadMenu(kMenuSlide);
  if (CMenu* slide = m_contextMenu.GetSubMenu(0)) {
    const struct {
      UINT id;
      LPCWSTR key;
    } items[] = {{kCmdNewSlide, u"UI_PUBLIC_NEW"},     {kCmdDeleteSlide, u"UI_PUBLIC_DELETE"},
                 {kCmdEditPicture, u"UI_PUBLIC_EDIT"}, {kCmdRemovePicture, u"UI_PUBLIC_DELETE"},
                 {kCmdEditText, u"UI_PUBLIC_EDIT"},    {kCmdRemoveText, u"UI_PUBLIC_DELETE"},
                 {kCmdEditMusic, u"UI_PUBLIC_EDIT"},   {kCmdRemoveMusic, u"UI_PUBLIC_DELETE"}};
    for (const auto& i : items) {
      CMenu* holder = slide;
      // GetMenuState answers -1 for an id the menu does not have; the search then moves on to the
      // submenus at positions 2, 3 and 4. An entry found only in the one at 3 is reached after two
      // steps.
      for (int p = 2; p <= 4 && holder->GetMenuState(i.id, MF_BYCOMMAND) == static_cast<UINT>(-1); ++p)
        holder = slide->GetSubMenu(p);
      // ModifyMenu replaces the id along with the text, so the same id is passed twice to keep the
      // command working.
      if (holder) holder->ModifyMenu(i.id, MF_BYCOMMAND | MF_STRING, i.id, GetString(i.key));
    }
    const LPCWSTR popups[] = {u"UI_FRAME_EDIT_RIGHT_MENU_PIC_EDIT", u"UI_FRAME_EDIT_RIGHT_MENU_TEXT_EDIT",
                              u"UI_FRAME_EDIT_RIGHT_MENU_MUSIC_EDIT"};
    // A submenu is addressed by position, as it has no command id here: position 2 takes
    // popups[0], position 4 popups[2]. Its own handle is passed back in, so its entries stay and
    // just its caption changes.
    for (int p = 2; p <= 4; ++p) {
      CMenu* sub = slide->GetSubMenu(p);
      if (sub)
        slide->ModifyMenu(static_cast<UINT>(p), MF_BYPOSITION | MF_STRING | MF_POPUP,
                          reinterpret_cast<UINT_PTR>(sub->GetSafeHmenu()), GetString(popups[p - 2]));
    }
  }
}

void CMMSDlg::ApplyCommandLine() {
  // Five arguments open a stored message, a single one is the connection word alone. With any
  // other number m_connection stays empty, and EnableSend keeps Send off.
  if (m_args.size() == 5) {
    // "open", the message file, its subject, its receivers, the connection word.
    m_connection = CString(Wide(m_args[4]).c_str());
    // Save and Send stay off unless the stored message is loaded, so an
    // edit never replaces it by an empty one.
    m_openedUnloaded = true;
    LoadFromFile(Wide(m_args[1]));
    // Subject and receivers are set after the load, so the command line's values are the ones left
    // in the edits.
    m_edSubject.SetWindowText(CString(CutSubject(Wide(m_args[2])).c_str()));
    SetReceiversText(ReceiversFromCommandLine(Wide(m_args[3])));
  } else if (m_args.size() == 1) {
    m_connection = CString(Wide(m_args[0]).c_str());
  }
  m_btSave.EnableWindow(!m_openedUnloaded);
  // The counters from the start, whatever the command line held.
  OnRecipientsChange();
  // EnableSend follows the two change handlers because it judges the receivers the message holds
  // by then.
  OnSubjectChange();
  EnableSend();
}

void CMMSDlg::CreatePlayer() {
  // A failure is not fatal: the user is told, m_playerReady stays false and the composer opens
  // without a player.
  m_playerReady = m_player.Create(u"", WS_CHILD | WS_POPUP, CRect(0, 0, 1, 1), this, kIdPlayer) != FALSE;
  if (!m_playerReady) {
    Notices().Message(GetString(u"UI_FAIL_CREATE_MEDIAPLAER"), GetString(u"UI_MMS_WND_TITLE"), MB_OK);
    return;
  }
  // Otherwise a sound would start as soon as the player is given its file, and not when playing is
  // asked for.
  m_player.SetAutoStart(false);
}

void CMMSDlg::EnableSend() {
  // Without a connection word nothing can be sent.
  const bool can =
      !m_openedUnloaded && !AwaitingAnswer() && !m_message.Receivers().empty() && m_connection == CString(u"Con");
  // All four conditions must hold, and the word must be exactly "Con". With one receiver and "Con"
  // the button is on, goes off while a hand-over awaits its answer, and needs a new call here
  // whenever one of the four changes.
  m_btSend.EnableWindow(can);
}

void CMMSDlg::Tell(LPCWSTR key, const CString& detail) {
  CString text = GetString(key);
  // Each "%s" is replaced as plain text, so a percent sign inside a file name does no harm. With
  // an empty detail the mark just disappears.
  text.Replace(u"%s", detail);
  Notices().Notice(text, CString(), 1);
}

void CMMSDlg::EndComposer(int result) {
  // Set before the dialog ends: OnDestroy reads it and would otherwise send the messages window a
  // closing notice for a composer that has already ended in the regular way.
  m_ended = true;
  EndDialog(result);
}

void CMMSDlg::OnOK() { OnSaveDraft(); }

void CMMSDlg::OnCancel() { Close(); }

void CMMSDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so 16 to 31 all count as command
  // 16. The predefined commands start at 0xF000 and cannot fall into this range.
  if (id >= 16 && id <= 31) {
    CAboutDlg about(this);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
  // Restored, or asked for by a second start: in front of the other windows.
  if ((id & 0xFFF0) == SC_RESTORE) SetForegroundWindow();
}

void CMMSDlg::OnPaint() {
  if (IsIconic()) {
    // The paint context is made in this branch alone: it validates the window's update region,
    // which would leave CDialog::OnPaint nothing to draw.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Centres a 32-pixel icon, rounding a half pixel up: a client width of 40 gives x = 4, and 41
    // gives 5.
    if (m_icon) ::DrawIcon(dc.GetSafeHdc(), (client.Width() - 32 + 1) / 2, (client.Height() - 32 + 1) / 2, m_icon);
    return;
  }
  // The picture and the music sign paint themselves in their areas.
  CDialog::OnPaint();
}

HCURSOR CMMSDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_icon); }

BOOL CMMSDlg::OnEraseBkgnd(CDC* dc) {
  // A nonzero answer tells Windows the background is done; on zero the dialog's ordinary erase
  // fills it.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMMSDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CMMSDlg::OnDestroy() {
  // Destroyed without having ended (another program destroyed the window):
  // the messages window is told the composer closes, as by its close, so
  // the picker it opened for it closes too.
  if (!m_ended) {
    // Set before the notice goes out, so nothing that runs during the call can make the window
    // report its closing a second time.
    m_ended = true;
    NotifyHost(mmslink::kEditorClosing);
  }
  KillTimer(kTimerSlideShow);
  // A hand-over still on its way works on its own copy of the notice.
  m_handOverJob.Abandon();
  m_pictures.Stop();
  if (m_preview) {
    // The window goes before its object, and the pointer is cleared because OnLanguageChanged
    // tests it.
    m_preview->DestroyWindow();
    delete m_preview;
    m_preview = nullptr;
  }
  if (m_tabs.m_hWnd) m_tabs.DeleteAllItems();
  // The player has no window if CreatePlayer failed, hence the test. The base call stays last,
  // after the members have let go of their windows.
  if (m_player.m_hWnd) m_player.DestroyWindow();
  CDialog::OnDestroy();
}

LRESULT CMMSDlg::OnLanguageChanged(WPARAM, LPARAM) {
  // Covers the captions and the slide menu; the page's hints, the title and the About entry lie
  // outside the Controls table and are renewed one by one below.
  ApplyTexts();
  // The slide page's hints too, as a composer started in this language shows them.
  if (m_preview) m_preview->ApplyTexts();
  SetWindowText(GetString(u"UI_MMS_WND_TITLE"));
  if (CMenu* system = GetSystemMenu(FALSE))
    system->ModifyMenu(kCmdAbout, MF_BYCOMMAND | MF_STRING, kCmdAbout, GetString(u"UI_PUBLIC_SYSMENU_ABOUT"));
  return 1;
}
