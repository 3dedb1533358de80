#pragma once
// What the MMS composer shares with the programs that meet it: the messages
// window starts it and takes its notices, the main program tells it to quit
// and to apply a language again, and the preview keeps its part files in
// the same work folders and is called by the messages window. Stated once here so no side can drift.
//
// The notice is the 784-byte record the composer sends by WM_COPYDATA to the
// window titled "MMS_manageRas": three zero-terminated UTF-8 texts and the
// operation, little-endian.
#include <cstddef>
#include <cstdint>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace mmslink {

struct MmsEditorNotice {
  char path[256];       // the .mms file just written, in the composer's work folder
  char subject[256];
  char receivers[256];  // ";"-separated
  int32_t operation;    // MmsEditorOperation
  // A Send's or a Save's number in its composer's run (from 1): the
  // messages window carries out one hand-over of a run and answers with the
  // number of the one it took. 0 in every other notice.
  uint32_t handOver;
  uint8_t reserved[8];
};
static_assert(sizeof(MmsEditorNotice) == 784);
static_assert(offsetof(MmsEditorNotice, subject) == 256);
static_assert(offsetof(MmsEditorNotice, receivers) == 512);
static_assert(offsetof(MmsEditorNotice, operation) == 768);
static_assert(offsetof(MmsEditorNotice, handOver) == 772);

enum MmsEditorOperation : int32_t { kEditorSend = 0, kEditorSave = 2, kEditorPick = 4, kEditorClosing = 5 };

// The title of the messages window's hidden receiver.
inline constexpr const char16_t* kNoticeWindowTitle = u"MMS_manageRas";

// The composer program, in the program folder.
inline constexpr const char* kComposerProgram = "SlideComposer";
// The composer's main window carries this class in every language (its
// title follows the language, so the title is only the fallback).
inline constexpr const char16_t* kComposerWindowClass = u"VelmarMmsComposer";

// The composer's work folder in the program folder (its "\tmp"), and what
// lies below it: the eight work folders, the hand-off file in "Send", and
// the editors' working folders.
inline constexpr const char* kComposerWorkFolder = "MMSCompose";
inline constexpr const char* kTextFolder = "TXT";
inline constexpr const char* kImageFolder = "Image";
inline constexpr const char* kVideoFolder = "Video";
inline constexpr const char* kAudioFolder = "Audio";
inline constexpr const char* kSendFolder = "Send";
inline constexpr const char* kPreviewFolder = "Preview";
inline constexpr const char* kSizeTempFolder = "Sizetemp";
inline constexpr const char* kAttachFolder = "Attach";
inline constexpr const char* kWorkFolders[] = {kTextFolder,    kImageFolder,   kVideoFolder,     kAudioFolder,
                                               kSendFolder,    kPreviewFolder, kSizeTempFolder, kAttachFolder};
inline constexpr const char* kHandOffFile = "TempMMS.mms";
inline constexpr const char* kPictureEditorFolder = "img";
inline constexpr const char* kTextEditorFolder = "Text";

// The preview library in the program folder and its export, looked up by
// name by the messages window: shows the message file at `path` under
// `title` and returns when the user closes it. The library checks its
// export against this type.
inline constexpr const char16_t* kPreviewLibraryFile = u"\\SlideGlass.dll";
inline constexpr const char* kPreviewMmsExport = "PreviewMms";
using PFN_PreviewMms = void (*)(CString title, CString path);

// Messages the composer's main window answers.
using hostmsg::kMsgLanguageChanged;  // from the main program
using hostmsg::kMsgContactsChosen;  // from the contact picker
inline constexpr UINT kMsgEditorQuit = hostmsg::kMsgComposerQuit;  // from the main program's quit
// From the messages window, for every Send and Save notice of a composer
// (its own composer's, or any other's it does not take), posted before the
// notice's send returns; lParam the hand-over's number. The messages window
// answers as soon as it holds the message (its copy taken), before the SIM
// choice, the store and the send, and tells their outcome itself; the
// composer then ends. Not taken, the composer stays open with the message
// it holds. A run's later Send or Save, once one was taken, is answered
// kDraftStored with the number of the one taken, and not carried out.
inline constexpr UINT kMsgDraftFiled = hostmsg::kMsgComposerDraftFiled;
// How long a Send's or a Save's notice may take to be taken by the messages
// window, which takes it as soon as it holds a copy of the message: beyond
// it, the composer gives the hand-over up (the send is taken back, never
// handled later) and the user has Save and Send again.
inline constexpr UINT kHandOverBoundMs = 5000;
// How long the closing notice and the receivers request may take; both go
// from a job of the composer's, never holding its window.
inline constexpr UINT kNoticeBoundMs = 2000;
enum DraftFiled : WPARAM {
  kDraftNotStored = 0,  // not taken (not copied, not the composer it started): the composer says so
  kDraftStored = 1,     // taken
  kDraftRefused = 2,  // not taken, and the messages window says why (a full store, the receivers)
};

}  // namespace mmslink
