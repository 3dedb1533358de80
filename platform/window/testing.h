#pragma once
// Driving windows from tests, headless: find a window of any process, read
// its controls, click, type, choose commands, also while it runs modally; and
// answer the next modal dialog, message box, menu or file picker that opens.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace velmar::testing {

enum class ModalKind { Dialog, MessageBox, Menu, FilePicker };

// An answer for the next modal window of a kind. Modal dialogs and message
// boxes run `drive` on their own thread inside their loop, once the window is
// up (after its initialisation); without `drive` they end with `result`.
// Menus take `result` as the chosen command (0: none); file pickers take
// `text` as the chosen path and `result` IDOK or IDCANCEL.
struct Answer {
  ModalKind kind = ModalKind::Dialog;
  DWORD threadId = 0;       // 0: whichever thread opens one first
  std::u16string match;     // part of the title or text; empty: any
  int result = IDOK;
  std::u16string text;
  std::function<void(HWND)> drive;
  // The test that gave it (set by AnswerNext in a test program): an answer
  // a test left untaken is not taken by a box of the tests after it, whose
  // own answers it would otherwise steal (its `drive` may hold references
  // into the test that is over).
  std::string test;
};
void AnswerNext(Answer answer);
// The next modal window of a kind (whose title or text holds `match`) is
// driven by the test from elsewhere (another thread, another process): it
// stays up, as long as it takes, until something closes it.
void LeaveOpen(ModalKind kind, std::u16string match = {}, DWORD threadId = 0);
// Every modal window thread `threadId` opens while `driven` holds and no
// answer fits is driven by the test from elsewhere, as LeaveOpen's: for a
// thread that runs a program's main window, whose own boxes the test drives
// for as long as it runs.
void DrivenThread(DWORD threadId, bool driven);
// The period (ms) of a window's timer while it is set, else 0.
UINT TimerPeriod(HWND window, UINT_PTR id);
void ClearAnswers();
// Answers not taken yet.
size_t PendingAnswers();

// Every modal window, menu and picker opened in this process, in order.
struct ModalRecord {
  ModalKind kind;
  std::u16string title;
  std::u16string text;  // message boxes: the message
  DWORD threadId;
};
std::vector<ModalRecord> ModalJournal();
void ClearModalJournal();

// Called by the modal code of the platform layer (menus and pickers of the
// controls layer too): records the opening and takes the matching answer.
std::optional<Answer> TakeAnswer(ModalKind kind, const std::u16string& title, const std::u16string& text);
// A dialog or message box no answer fits waits for whatever closes it: the
// user, outside the tests. In a test program (one that defines
// velmar_unanswered_box) one with a button to answer it by may stay up this
// long without its work moving, no more: then the test fails naming it, and
// it ends with Cancel. The time lets the code that opened it or a test
// driving it from elsewhere close it first; a box whose texts or progress
// bar change meanwhile (a progress window its job closes, however slow the
// machine) gets the time again; a window of no button (a wait its code
// ends) is left to its code. Nothing when no test program asks.
std::optional<int> UnansweredBoxMs();
// The time of UnansweredBoxMs from now on (the tests of that time itself).
void SetUnansweredBoxMs(int ms);
// The test fails naming the box (kind, title, the message box's text).
void UnansweredBox(ModalKind kind, const std::u16string& title, const std::u16string& text);

// --- finding and reading
// Waits (handling this thread's messages) until a top-level window of any
// process has this exact title (and is shown, when asked: a modal window is
// shown once its controls and initialisation are done); null after the
// time-out.
enum class Shown { Any, Visible };
HWND WaitForWindow(const std::u16string& title, int timeoutMs = 10000, Shown shown = Shown::Any);
// Waits until `cond` holds, handling this thread's messages meanwhile.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 10000);
// Handles this thread's messages for `ms` milliseconds.
void PumpFor(int ms);

struct ControlInfo {
  HWND hwnd;
  int id;
  std::u16string className;
  std::u16string text;
  bool visible;
  bool enabled;
  int check;  // buttons: BST_*
};
// Every descendant of `parent`, in z-order, depth first.
std::vector<ControlInfo> ReadControls(HWND parent);
// First descendant with this control id (null when none).
HWND FindControl(HWND parent, int id);
// First descendant of this class (case-insensitive) and exact text.
HWND FindControlByText(HWND parent, const std::u16string& className, const std::u16string& text);

// --- driving
// With Wait::Handled a call returns when the window's thread has handled the
// action (so a handler that opens a modal window holds the caller until that
// window ends: answer it first, or use Wait::No and find the window).
enum class Wait { Handled, No };
// Clicks a button as the user would: BN_CLICKED reaches its owner. False when
// the button is missing, hidden or disabled.
bool ClickButton(HWND button, Wait wait = Wait::Handled);
bool ClickButton(HWND parent, int id, Wait wait = Wait::Handled);
// Replaces the text of an edit as typed keys (limits, number-only and
// read-only styles apply); the owner gets EN_CHANGE.
bool TypeText(HWND edit, const std::u16string& text);
// Chooses a menu or accelerator command of a window (WM_COMMAND with the id).
bool ChooseCommand(HWND window, int commandId, Wait wait = Wait::Handled);
// Presses a key in a window: WM_KEYDOWN and WM_KEYUP go through its thread's
// queue, so PreTranslateMessage and dialog keys (Enter, Escape) see them.
bool PressKey(HWND window, UINT virtualKey, Wait wait = Wait::Handled);

}  // namespace velmar::testing
