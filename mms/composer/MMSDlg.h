#pragma once
// CMMSDlg: the composer's one window. The user fills in receivers and a
// subject, builds slides of picture, text and sound, and sends the message
// or saves it as a draft: the message is encoded into the hand-off file and
// the messages window is told by a notice (CMMSDlg::NotifyHost). The window
// carries the composer's class (mmslink::kComposerWindowClass), by which the
// main program and the messages window find it in any language.
//
// Files: MMSDlg.cpp (start-up, texts, the ways it ends), MmsWriter.cpp (the
// message through the codec, the totals), HostNotice.cpp (the notices),
// Receivers.cpp (receivers and subject), Slides.cpp (slides and their
// display).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mms/composer/FramePage.h"
#include "ui/toolkit/MediaPlayer2.h"
#include "mms/composer/Message.h"
#include "mms/composer/SlideModel.h"
#include "mms/composer/WorkFolders.h"
#include "mms/filters/ImageFilters.h"
#include "mms/pictureview/PictureLoader.h"
#include "platform/controls/afxctl.h"
#include "platform/controls/menu.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/ComposerLink.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

using composer::AttachmentEntry;
using composer::WriteResult;

namespace toolkit {
struct SkinnedMember;
}  // namespace toolkit

class CMMSDlg : public CDialog, public CCommonManager {
 public:
  // `args`: the command line after the program's name.
  explicit CMMSDlg(std::vector<std::string> args, CWnd* parent = nullptr);
  ~CMMSDlg() override;

  // ---- the message (MmsWriter.cpp): the model answers, the window shows.
  // Measures size and duration and shows them. A part that cannot go into
  // the message (a file that cannot be read, no picture a message carries)
  // leaves the size unknown ("?"); Send and Save name it.
  void RefreshTotals();
  void RefreshTotalsUnchecked();
  // The size of a message that cannot be encoded: the window shows "?".
  static constexpr int kSizeUnknown = composer::Message::kSizeUnknown;

  // ---- what the window shows, for its tests
  composer::Message& Model() { return m_message; }
  const composer::Message& Model() const { return m_message; }
  CMyTab& Tabs() { return m_tabs; }
  CFramePageDlg* Preview() const { return m_preview; }
  CMenu& ContextMenu() { return m_contextMenu; }
  CComboBox& AttachmentList() { return m_cbAttachments; }
  CMediaPlayer2& Player() { return m_player; }
  bool PlayerReady() const { return m_playerReady; }
  const CImageFiltersP& MusicIcon() const { return m_musicIcon; }
  // The selected slide the commands act on.
  int Current() const { return m_current; }
  int Playing() const { return m_playing; }
  int PlayIndex() const { return m_playIndex; }
  // The period timer 1 was last armed with, in ms.
  UINT SlideShowPeriod() const { return m_slideShowPeriod; }
  // The editor an over-limit reaction reopens: 0 picture, 1 text, 2 sound.
  int LastEditor() const { return m_lastEditor; }
  bool InSizeReaction() const { return m_inSizeReaction; }
  const CString& Connection() const { return m_connection; }
  const CColorStatic& ReceiversCounter() const { return m_stReceiversCounter; }
  const CColorStatic& SubjectCounter() const { return m_stSubjectCounter; }

  // ---- the hand-off (HostNotice.cpp)
  // Writes the hand-off file and sends the notice of `op`. A Send or a Save
  // goes on a job, numbered, and waits for the messages window's answer
  // (OnDraftFiled) with Save and Send off; the other notices go within
  // kNoticeBoundMs. False (the user told, nothing sent) when the message
  // cannot be written for a send or a save, when the path does not fit the
  // record, or when no messages window takes notices.
  bool NotifyHost(int32_t op);
  // Hands the message over to be sent, or stored as a draft.
  void OnSend();
  void OnSaveDraft();
  // The messages window's answer to a Send or a Save (mmslink::DraftFiled,
  // lParam the hand-over's number), taken only from the process of the
  // window the notice went to: the composer ends once the message is taken
  // (held by the messages window, which tells what becomes of it);
  // otherwise it says so (unless the messages window says why) and stays
  // open with the message. A hand-over given back before that the messages
  // window took after all is said, and the composer ends.
  LRESULT OnDraftFiled(WPARAM filed, LPARAM number);
  bool AwaitingAnswer() const { return m_awaiting != kNoHandOver; }
  // The number of the last Send or Save handed over (0: none yet).
  uint32_t LastHandOver() const { return static_cast<uint32_t>(m_handOvers.size()); }
  static constexpr UINT kHandOverBoundMs = mmslink::kHandOverBoundMs;
  void SetHandOverBound(UINT ms) { m_handOverBoundMs = ms; }
  // How long a closing or receivers notice may take; each goes on a job of
  // its own, so no notice holds the window's thread.
  static constexpr UINT kNoticeBoundMs = mmslink::kNoticeBoundMs;
  // A click while the last receivers request is on its way sends nothing
  // more: that one opens the picker. It is on its way until its send has
  // returned, a moment after the messages window took it.
  void OnPickRecipients();
  bool ReceiversRequestOnItsWay() const { return m_pickJob.Running(); }
  // The close button, Escape, the system close and the main program's quit:
  // the messages window is told and the window ends; with a Send or a Save
  // on its way, once its answer says the message is taken (said), or not
  // at all (the message stays, said).
  void Close();
  void OnCloseButton();
  LRESULT OnHostClose(WPARAM, LPARAM);

  // ---- receivers and subject (Receivers.cpp)
  // The contact picker's receivers from the clipboard, after those typed.
  // 1 when the clipboard held text.
  LRESULT OnPasteRecipients(WPARAM, LPARAM);
  // Puts `text` into the receivers edit with the caret at its end.
  void SetReceiversText(const std::u16string& text);

  // ---- a stored message (Loading.cpp)
  // Nothing happens for a file that cannot be read; an empty one gives the
  // subject "Untitled".
  void LoadFromFile(const std::u16string& path);
  // True when the message was loaded (false: over 300 KB, after the limit
  // box, or not a message).
  bool LoadMmsFile(const BYTE* data, size_t count);
  // A stored message over 300 KB: size 1 and the limit box, nothing loaded.
  void RefuseOverLimit();
  // Takes off the first `slides` slides each picture of a kind a message
  // carries that its decoder shows nothing of, and deletes its file; the
  // names of the files taken off, joined by ", " (empty: none).
  CString LeaveOffUnreadablePictures(int slides);

  // ---- attachments (Attachments.cpp)
  // -1 when the size limit or the codec's 40 refused it, else 0.
  int OnAddAttachment();
  void OnAddAttachmentButton();
  void OnDeleteAttachment();
  void AddLoadedAttachment(const std::u16string& path, const std::u16string& name);

  // ---- slides (Slides.cpp)
  // 0, or -26 after CMaxFrameBox when 20 slides exist.
  int AddSlide();
  void AddSlideTab();
  void RenumberTabs();
  void OnInsertSlide();
  void OnDeleteSlide();
  void DeleteSlide();
  void OnSelectSlide(NMHDR* note, LRESULT* result);
  void OnSlideContextMenu(NMHDR* note, LRESULT* result);
  void UpdateContextMenu();
  void OnSlideDurationUp();
  void OnSlideDurationDown();
  void OnSlideDurationEdit();
  void ApplySlideDuration();
  void OnPlay();
  void OnPause();
  void OnTimer(UINT_PTR id);
  void PlaySlide(int index);
  void PlaySlideSound(const std::u16string& path);
  void ShowSlide(int index);
  void ShowSlideLabel(const std::u16string& text);
  void ShowSlidePicture(const std::u16string& path);
  void ShowMusicIcon(const std::u16string& path);
  // Whether the slide's picture is drawn (it is read off the window's
  // thread: false until it is there), and its area (an animated GIF plays
  // there).
  bool PictureShown() const { return m_stPicture.Showing(); }
  const CPictureArea& PictureArea() const { return m_stPicture; }

  // ---- editing a slide's picture, text and sound (SlideEditing.cpp); each
  // acts on the selected slide, nothing without one.
  void EditPicture();
  void OnEditText();
  void EditText();
  void OnEditMusic();
  // -1 when the sound file cannot be read (said; the slide keeps no sound).
  int EditMusic();
  // The picture of the current slide becomes a copy of `path` in the Image
  // folder (`copied`, when given, names it): 0 done (or no slide), -1 the
  // file cannot be read or is empty, kNotAPicture its bytes are no picture a
  // message carries, -25 it does not exist.
  static constexpr int kNotAPicture = -2;
  // ... or its header declares sides past the picture bounds.
  static constexpr int kPictureTooLarge = -3;
  int SetSlidePicture(const std::u16string& path, std::u16string* copied = nullptr);
  // 1 done, -4 no such slide.
  int RemoveSlidePicture(int index);
  // 1 when a slide's text, picture or sound item has exactly this path.
  int IsMediaUsed(const std::u16string& path) const;
  void OnRemovePicture();
  void OnRemoveText();
  void OnRemoveMusic();
  void RemovePicture();
  void RemoveText();
  void RemoveMusic();
  LRESULT OnEditPictureRequest(WPARAM, LPARAM);
  LRESULT OnEditTextRequest(WPARAM, LPARAM);
  LRESULT OnEditMusicRequest(WPARAM, LPARAM);
  // Over 300 KB after an edit: CMMSMsgBox asks to open the last editor again
  // or to take out what it added, until the message fits or an item is out.
  void ReactToSizeLimit();
  bool SelectCurrentSlide();
  // The picture editor on `path`: after a Save the edited file and the file
  // the user picked (or `path`), else no file; whether the picture it hands
  // back (that file, or else `path`) is a GIF it read that shows nothing.
  struct EditedPicture {
    std::u16string file;
    std::u16string source;
    bool showsNothing = false;
  };
  EditedPicture RunPictureEditor(const std::u16string& path);
  // `path` kept under the next "temp<n>" name of the Image folder; empty
  // when it cannot be written.
  std::u16string KeepPicture(const std::u16string& path);
  // The next "temp<n>.<extension>" of `folder` that no slide holds.
  std::u16string NextWorkFile(const std::string& folder, int& counter, const std::u16string& extension) const;
  // Takes the current slide's item of `type` out, with its record field and
  // its display.
  void TakeOut(int type);

  // The boxes the window's commands show; tests hand one that records.
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

 private:
  // ---- state
  CMyTab m_tabs;
  CFramePageDlg* m_preview = nullptr;
  // The message: the window shows it and forwards the commands.
  composer::Message m_message;
  composer::SlideModel& m_model = m_message.Slides();
  int m_slideSeconds = 1;
  int m_current = -1;
  CString m_labelText;
  CString m_connection;
  std::string m_exeFolder;
  composer::WorkFolders m_folders;
  CString m_skinFolder;
  CString m_skinImageFolder;
  HWND m_hostWindow = nullptr;
  CMediaPlayer2 m_player;
  bool m_playerReady = false;
  CImageFiltersP m_picture;
  CImageFiltersP m_musicIcon;
  CMenu m_contextMenu;
  HICON m_icon = nullptr;
  int m_playing = 0, m_playIndex = 0, m_resumeIndex = 0;
  UINT m_slideShowPeriod = 0;
  int m_lastEditor = 0;
  // The size-limit reaction runs: a RefreshTotals inside it only measures.
  bool m_inSizeReaction = false;
  int m_pictureCounter = 0, m_textCounter = 0;
  // The number of the picture editor's next working file, from run to run.
  int m_editorNumber = 0;
  // The number of the text page's next saved file, from run to run.
  int m_textPageNumber = 0;
  // The command line opened a stored message that is not loaded: Save and
  // Send stay off, so the stored message is never replaced by an empty one.
  bool m_openedUnloaded = false;
  // The hand-over (mmslink::kEditorSend or kEditorSave) whose answer has
  // not come, and its number.
  static constexpr int32_t kNoHandOver = -1;
  int32_t m_awaiting = kNoHandOver;
  uint32_t m_awaitingNumber = 0;
  UINT m_handOverBoundMs = kHandOverBoundMs;
  // The operation of each Send and Save handed over in this run, by number
  // (from 1).
  std::vector<int32_t> m_handOvers;
  // Sends a Send's or a Save's notice within the bound.
  toolkit::Job m_handOverJob;
  // Send the receivers request and the closing notice within their bound.
  toolkit::Job m_pickJob, m_closingJob;
  // The user closed the window while a hand-over awaited its answer.
  bool m_closeWhenAnswered = false;
  // The receivers request or the closing notice, from its job; false when
  // it could not start.
  bool SendOtherNotice(int32_t op, const mmslink::MmsEditorNotice& record);
  // The notice of `op`, the hand-off file written; false, the user told,
  // when it cannot go.
  bool PrepareNotice(int32_t op, mmslink::MmsEditorNotice& record);
  // Waits for the answer to hand-over `number` of `op`, Save and Send off
  // meanwhile.
  void AwaitAnswer(int32_t op, uint32_t number);
  // The hand-over's send returned: `taken` in time, or not. What it did
  // not settle (no answer, not taken, the window gone) gives Save and Send
  // back, said.
  void HandOverEnded(uint32_t number, bool taken);
  // The wait is over without the message taken: Save and Send back, and
  // `key`'s text said unless it is null.
  void GiveBack(LPCWSTR key);
  // While the box of a give-back is open: the windows of this thread there
  // were before it, so the box is told from them. A late answer that the
  // message was taken after all closes that box, whose words no longer hold.
  std::optional<std::vector<HWND>> m_giveBackBox;
  void CloseGiveBackBox();

  // Controls.
  CEdit m_edReceivers, m_edSubject, m_edSize, m_edTotal, m_edSlideSeconds;
  CColorStatic m_stReceiversCaption, m_stReceiversCounter, m_stSubjectCaption, m_stSubjectCounter, m_stSizeCaption,
      m_stSizeLimit, m_stTotalCaption, m_stTotalUnit, m_stSlideCaption, m_stSlideUnit, m_stLabel;
  CButtonST m_btPick, m_btInsert, m_btDelete, m_btLonger, m_btShorter, m_btPlay, m_btPause, m_btAddAttachment,
      m_btRemoveAttachment, m_btSave, m_btSend, m_btClose;
  CComboBox m_cbAttachments;
  CPictureArea m_stPicture, m_stMusicIcon;
  CStatic m_stGroup;
  // The slide pictures of the window and its page, read on a job, once each.
  pictureview::PictureLoader m_pictures;
  std::u16string m_shownPicture;
  void PictureRead(const std::u16string& path, const pictureview::PictureLoader::Shown& shown);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter is the default button's, Save.
  void OnOK() override;
  // Escape and the system close: the messages window is told.
  void OnCancel() override;
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnDestroy();
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  void OnRecipientsChange();
  void OnSubjectChange();
  DECLARE_MESSAGE_MAP()

 private:
  // The skinned controls with their skin and text keys.
  std::vector<toolkit::SkinnedMember> Controls();
  void ApplySkin();
  void ApplyTexts();
  void ApplyCommandLine();
  void CreatePlayer();
  // Shows `key`'s text (with `detail` put in for its "%s") in the suite's box.
  void Tell(LPCWSTR key, const CString& detail = CString());
  // Ends the window after the messages window was told (or could not be).
  void EndComposer(int result);
  void EnableSend();
  // The current slide's duration held to 0..60 s, into its record, the
  // durations, the total and the slide model.
  void SetSlideSeconds(int seconds);
  // The members into the controls, or only size and total, without their
  // changes counting as typing.
  void WriteValues();
  void WriteTotals();
  bool m_applyingValues = false;

  std::vector<std::string> m_args;
  bool m_ended = false;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
