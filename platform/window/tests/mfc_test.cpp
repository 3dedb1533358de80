// The framework classes: message maps and routing, modal dialogs with data
// exchange on worker threads, forms created by class, the application loop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/mfc.h"
#include "platform/window/testing.h"

namespace {

namespace vt = velmar::testing;

// The code is -2 in an unsigned field, 0xFFFFFFFE. The cast is made here so that the constant can
// go into NMHDR's unsigned code further down without a narrowing error.
constexpr UINT kNmClick = static_cast<UINT>(-2);
// Zero until the test registers the name: a registered message gets its number at run time, so the
// map entry refers to this variable and cannot hold a constant.
UINT g_probeMessage = 0;

// --- message maps

class CReflectingButton : public CWnd {
 public:
  int clicks = 0;
  void OnClickedSelf() { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
// A button's click goes to its parent as WM_COMMAND. The reflect entry lets the button's own
// object take it first, and the parent's entry for the same id then stays unused.
BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, &CReflectingButton::OnClickedSelf)
END_MESSAGE_MAP()

class CProbe : public CWnd {
 public:
  // Handlers append here in the order they run. The test compares the whole list, so an extra,
  // missing or reordered call shows up as well as a wrong one.
  std::vector<std::string> log;

 protected:
  void OnCommandA() { log.push_back("command 100"); }
  void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
  void OnButton() { log.push_back("button 300"); }
  void OnReflected() { log.push_back("button 301 at the owner"); }
  // What is written to *result becomes the return value of the WM_NOTIFY send: 5 here.
  void OnItemClick(NMHDR* n, LRESULT* result) {
    log.push_back("notify " + std::to_string(n->idFrom));
    *result = 5;
  }
  LRESULT OnUser(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l; }
  LRESULT OnRegistered(WPARAM, LPARAM) { return 77; }
  void OnTimer(UINT_PTR id) {
    log.push_back("timer " + std::to_string(id));
    // Stops the timer at its first tick. Otherwise it would fire again every 10 ms and the log
    // could hold more than the one "timer 7" expected.
    KillTimer(id);
  }
  void OnSysCommand(UINT id, LPARAM l) {
    log.push_back("syscommand");
    // The low four bits of the id belong to the system and are masked off before comparing.
    // SC_CLOSE stops here, because the default handling would turn it into WM_CLOSE and log a
    // second "close refused"; SC_MINIMIZE goes on to the base.
    if ((id & 0xFFF0) != SC_CLOSE) CWnd::OnSysCommand(id, l);
  }
  // The base is not called, so WM_CLOSE leaves the window standing; the test later destroys it
  // explicitly.
  void OnClose() { log.push_back("close refused"); }
  void OnShowWindow(BOOL show, UINT) { log.push_back(show ? "shown" : "hidden"); }
  // Answers with the byte count, so the sender's result shows that the structure arrived: 3 for
  // the three bytes sent.
  BOOL OnCopyData(CWnd*, COPYDATASTRUCT* c) { return static_cast<BOOL>(c->cbData); }
  DECLARE_MESSAGE_MAP()
};
// The entry for 301 is there to stay silent: that button reflects its click to itself, so "button
// 301 at the owner" must not appear in the log.
BEGIN_MESSAGE_MAP(CProbe, CWnd)
  ON_COMMAND(100, &CProbe::OnCommandA)
  ON_COMMAND_RANGE(200, 210, &CProbe::OnRange)
  ON_BN_CLICKED(300, &CProbe::OnButton)
  ON_BN_CLICKED(301, &CProbe::OnReflected)
  ON_NOTIFY(kNmClick, 400, &CProbe::OnItemClick)
  ON_MESSAGE(WM_USER + 10, &CProbe::OnUser)
  ON_REGISTERED_MESSAGE(g_probeMessage, &CProbe::OnRegistered)
  ON_WM_TIMER()
  ON_WM_SYSCOMMAND()
  ON_WM_CLOSE()
  ON_WM_SHOWWINDOW()
  ON_WM_COPYDATA()
END_MESSAGE_MAP()

// A derived map comes first; the base map still serves the rest.
class CDerivedProbe : public CProbe {
 protected:
  // The search ends at the first match, so for command 100 this runs instead of the base's
  // handler, not in addition to it. Ids missing from this map, such as 205, fall through to
  // CProbe's.
  void OnCommandA() { log.push_back("derived command 100"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedProbe, CProbe)
  ON_COMMAND(100, &CDerivedProbe::OnCommandA)
END_MESSAGE_MAP()

TEST(WindowsMessageMap, RoutesWindowMessagesCommandsAndNotifications) {
  // Has to come before the message is sent: the probe's map matches it by the value of this
  // variable.
  g_probeMessage = RegisterWindowMessageW(u"VelmarMfcProbe");
  CDerivedProbe probe;
  ASSERT_TRUE(probe.CreateEx(0, nullptr, u"Probe", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr));
  // For a child window the menu argument carries the control id, hence the cast of 300.
  HWND plain = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 9, 9, probe, reinterpret_cast<HMENU>(300),
                               nullptr, nullptr);
  HWND own = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 9, 9, probe, reinterpret_cast<HMENU>(301),
                             nullptr, nullptr);
  CReflectingButton reflecting;
  // Ties the C++ object to a button that already exists; from here on the button's messages go
  // through the object's map.
  ASSERT_TRUE(reflecting.SubclassWindow(own));
  probe.ShowWindow(SW_SHOW);

  // The low word is the command id, 100, and the high word 1 marks an accelerator. Routing must
  // not require a high word of 0, which is what a menu sends.
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(100, 1), 0);  // an accelerator is a command too
  probe.SendMessage(WM_COMMAND, 205, 0);
  probe.SendMessage(WM_COMMAND, 211, 0);  // outside the range: nobody
  vt::ClickButton(plain);
  vt::ClickButton(own);  // the button handles its own click
  // The handler is chosen by id 400 and the code. The sending window is the button with id 301,
  // whose own map has no entry for this notification, so it reaches the probe.
  NMHDR n{own, 400, kNmClick};
  EXPECT_EQ(probe.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&n)), 5);
  EXPECT_EQ(probe.SendMessage(WM_USER + 10, 40, 2), 42);
  EXPECT_EQ(probe.SendMessage(g_probeMessage), 77);
  char bytes[3] = {1, 2, 3};
  COPYDATASTRUCT cds{0, 3, bytes};
  EXPECT_EQ(probe.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 3);
  probe.SendMessage(WM_CLOSE);
  probe.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(IsWindow(probe));
  probe.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);  // the default handling minimises
  EXPECT_TRUE(probe.IsIconic());
  probe.SetTimer(7, 10);
  ASSERT_TRUE(vt::WaitUntil([&] { return !probe.log.empty() && probe.log.back() == "timer 7"; }));
  probe.SetWindowText(u"Renamed");  // unhandled: the default stores it
  EXPECT_EQ(velmar::WindowTextOf(probe), u"Renamed");

  EXPECT_EQ(reflecting.clicks, 1);
  // The list also shows what leaves no trace: command 211 matches no entry, and the user,
  // registered and copy-data handlers only return values. "syscommand" appears twice, once for
  // SC_CLOSE and once for SC_MINIMIZE.
  EXPECT_EQ(probe.log, (std::vector<std::string>{"shown", "derived command 100", "range 205", "button 300",
                                                 "notify 400", "close refused", "syscommand", "syscommand",
                                                 "timer 7"}));
  // The permanent lookup finds objects attached to a window, so it returns the subclassing object
  // for one button and null for the other. FromHandle still gives a usable CWnd for the plain one.
  EXPECT_EQ(CWnd::FromHandlePermanent(own), &reflecting);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain)->GetDlgCtrlID(), 300);
  // Destroying the parent destroys its children too, so the subclassed button's object must also
  // lose its handle.
  probe.DestroyWindow();
  EXPECT_EQ(probe.m_hWnd, nullptr);
  EXPECT_EQ(reflecting.m_hWnd, nullptr);
}

// --- dialogs

enum : UINT { IDD_PERSON = 9200, IDC_NAME = 1001, IDC_AGE = 1002, IDC_SUBSCRIBE = 1003, IDD_FORM = 9300 };

// Called by every test that uses these two ids, so each can run alone under a filter; registering
// an id again has to be harmless.
void RegisterTemplates() {
  velmar::DialogTemplate person;
  person.id = IDD_PERSON;
  person.title = u"Person";
  person.rect = {100, 100, 400, 300};
  const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // The order matters: a later test reads the controls by position and expects five, with the
  // check box at index 2.
  person.items = {{u"Edit", u"", IDC_NAME, {10, 10, 200, 30}, child},
                  {u"Edit", u"", IDC_AGE, {10, 40, 200, 60}, child},
                  {u"Button", u"Subscribe", IDC_SUBSCRIBE, {10, 70, 200, 90}, child | BS_AUTOCHECKBOX},
                  {u"Button", u"OK", IDOK, {10, 150, 80, 175}, child | BS_DEFPUSHBUTTON},
                  {u"Button", u"Cancel", IDCANCEL, {90, 150, 160, 175}, child}};
  velmar::RegisterDialogTemplate(person);
  velmar::DialogTemplate form;
  form.id = IDD_FORM;
  // Replaces the default style, because the form lives as a child inside another window.
  form.style = WS_CHILD;
  form.items = {{u"Edit", u"", 1, {0, 0, 100, 20}, WS_CHILD | WS_VISIBLE}};
  velmar::RegisterDialogTemplate(form);
}

class CPersonDlg : public CDialog {
 public:
  CPersonDlg() : CDialog(IDD_PERSON) {}
  CString m_name = u"initial";
  int m_age = 30;
  int m_subscribe = BST_CHECKED;
  int inits = 0;
  int f5 = 0;

 protected:
  // One function serves both directions: pDX says whether members go to the controls or come back,
  // so the two cannot drift apart.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, m_name);
    // Checks the field exchanged just before it, so it must directly follow that line. At most 10
    // characters pass; "initial" has 7.
    DDV_MaxChars(pDX, m_name, 10);
    DDX_Text(pDX, IDC_AGE, m_age);
    DDX_Check(pDX, IDC_SUBSCRIBE, m_subscribe);
  }
  BOOL OnInitDialog() override {
    // The base call copies the members into the controls. Without it the fields would open empty
    // instead of showing "initial" and 30.
    CDialog::OnInitDialog();
    ++inits;
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Only counts the key. It still goes on to the base, so the dialog's own key handling is
    // unchanged.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) ++f5;
    return CDialog::PreTranslateMessage(pMsg);
  }
};

TEST(WindowsDialog, ModalOnAWorkerThreadTakesARegisteredAnswer) {
  RegisterTemplates();
  // The answer has to be registered before DoModal, which does not return until the dialog ends.
  // The code is 0 because the callback closes the dialog itself by clicking OK.
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Person", 0, {}, [](HWND dlg) {
                    // The members reached the controls before the answer runs.
                    EXPECT_EQ(velmar::WindowTextOf(GetDlgItem(dlg, IDC_NAME)), u"initial");
                    EXPECT_EQ(velmar::WindowTextOf(GetDlgItem(dlg, IDC_AGE)), u"30");
                    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SUBSCRIBE), static_cast<UINT>(BST_CHECKED));
                    // Typing replaces the field's text: the member ends as "Alice", not
                    // "initialAlice".
                    vt::TypeText(GetDlgItem(dlg, IDC_NAME), u"Alice");
                    vt::TypeText(GetDlgItem(dlg, IDC_AGE), u"41");
                    // The box starts checked and a click toggles it, so the member comes back as
                    // BST_UNCHECKED.
                    vt::ClickButton(dlg, IDC_SUBSCRIBE);
                    vt::ClickButton(dlg, IDOK);
                  }});
  CPersonDlg d;
  INT_PTR r = 0;
  // The join comes before any result is read, so r and the dialog's members need no lock.
  std::thread([&] { r = d.DoModal(); }).join();
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(d.m_name, u"Alice");
  EXPECT_EQ(d.m_age, 41);
  EXPECT_EQ(d.m_subscribe, BST_UNCHECKED);
  EXPECT_EQ(d.inits, 1);
  // With the handle cleared the same object can be run again, as happens twice below.
  EXPECT_EQ(d.m_hWnd, nullptr);

  // Escape cancels without taking the controls' values.
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Person", 0, {}, [](HWND dlg) {
                    vt::TypeText(GetDlgItem(dlg, IDC_NAME), u"Bob");
                    vt::PressKey(GetDlgItem(dlg, IDC_NAME), VK_ESCAPE);
                  }});
  std::thread([&] { r = d.DoModal(); }).join();
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(d.m_name, u"Alice");
  // A plain code ends it at once.
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Person", IDCANCEL, {}, {}});
  EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST(WindowsDialog, IsDrivenFromTheTestThreadWhileModal) {
  RegisterTemplates();
  // The journal is shared between tests and its entries are counted below, so older ones have to
  // go first.
  vt::ClearModalJournal();
  CPersonDlg d;
  std::atomic<INT_PTR> r{0};
  // Leaves the dialog unanswered, so this thread can drive it while the worker is blocked in
  // DoModal.
  vt::LeaveOpen(vt::ModalKind::Dialog, u"Person");
  std::thread worker([&] { r = d.DoModal(); });
  HWND dlg = vt::WaitForWindow(u"Person", 10000, vt::Shown::Visible);
  ASSERT_NE(dlg, nullptr);
  auto controls = vt::ReadControls(dlg);
  ASSERT_EQ(controls.size(), 5u);
  EXPECT_EQ(controls[2].text, u"Subscribe");
  EXPECT_EQ(controls[2].check, BST_CHECKED);
  HWND age = vt::FindControl(dlg, IDC_AGE);
  EXPECT_TRUE(vt::PressKey(age, VK_F5));
  EXPECT_EQ(d.f5, 1);  // the dialog saw the key before its control
  // Not a number: OK refuses with a message box and the dialog stays.
  vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"integer", IDOK, {}, {}});
  // "abc" is no integer, so the exchange started by OK fails, shows its message box and does not
  // end the dialog. The answer registered above matches that box by the word "integer" in its
  // text.
  EXPECT_TRUE(vt::TypeText(age, u"abc"));
  EXPECT_TRUE(vt::ClickButton(dlg, IDOK));
  EXPECT_TRUE(IsWindowVisible(dlg));
  // Two entries: the dialog itself at index 0 and the message box at index 1.
  ASSERT_EQ(vt::ModalJournal().size(), 2u);
  EXPECT_EQ(vt::ModalJournal()[1].text, u"Please enter an integer.");
  EXPECT_TRUE(vt::TypeText(age, u"12"));
  EXPECT_TRUE(vt::ClickButton(dlg, IDOK));
  worker.join();
  EXPECT_EQ(r.load(), IDOK);
  EXPECT_EQ(d.m_age, 12);
}

// Without a parent a modal dialog belongs to the window the user works in:
// the window manager keeps it above that window, which takes no input
// until it ends.
TEST(WindowsDialog, WithoutAParentTheShownActiveWindowOwnsIt) {
  RegisterTemplates();
  CPersonDlg working;
  ASSERT_TRUE(working.Create(IDD_PERSON));
  // The template is not visible, so the window must be shown before it can count as the one the
  // user works in.
  working.ShowWindow(SW_SHOW);
  SetActiveWindow(working.m_hWnd);
  HWND owner = nullptr;
  // Starts as true so that the check for false below also proves the callback ran.
  bool ownerEnabled = true;
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Person", 0, {}, [&](HWND dlg) {
                    owner = GetWindow(dlg, GW_OWNER);
                    ownerEnabled = IsWindowEnabled(working.m_hWnd);
                    vt::PressKey(GetDlgItem(dlg, IDC_NAME), VK_ESCAPE);
                  }});
  CPersonDlg box;
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_EQ(owner, working.m_hWnd);
  EXPECT_FALSE(ownerEnabled);
  // The owner must take input again once the dialog has ended, or the user would be left with a
  // dead window.
  EXPECT_TRUE(working.IsWindowEnabled());
  // A hidden window is nobody's owner.
  working.ShowWindow(SW_HIDE);
  vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Person", 0, {}, [&](HWND dlg) {
                    owner = GetWindow(dlg, GW_OWNER);
                    vt::PressKey(GetDlgItem(dlg, IDC_NAME), VK_ESCAPE);
                  }});
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  // owner still holds the first run's window until the second callback overwrites it, so this also
  // fails if that callback never ran.
  EXPECT_NE(owner, working.m_hWnd);
  EXPECT_TRUE(working.DestroyWindow());
}

TEST(WindowsDialog, ModelessStaysUntilDestroyed) {
  RegisterTemplates();
  CPersonDlg d;
  ASSERT_TRUE(d.Create(IDD_PERSON));
  EXPECT_EQ(d.inits, 1);
  EXPECT_EQ(FindWindowW(nullptr, u"Person"), d.m_hWnd);
  EXPECT_FALSE(d.IsWindowVisible());  // its template is not visible
  EXPECT_EQ(CWnd::FromHandlePermanent(d.m_hWnd), &d);
  EXPECT_TRUE(d.DestroyWindow());
  EXPECT_EQ(FindWindowW(nullptr, u"Person"), nullptr);
}

// A template naming its own class: found by that class whatever its title,
// and still a dialog (its Escape is its Cancel).
TEST(WindowsDialog, AClassOfItsOwnFindsTheDialogByClass) {
  RegisterTemplates();
  // A copy: changing its id and class leaves the registered person template as it was.
  velmar::DialogTemplate own = *velmar::FindDialogTemplate(IDD_PERSON);
  own.id = IDD_PERSON + 1;
  own.className = u"VelmarTestRole";
  velmar::RegisterDialogTemplate(own);
  for (int round = 0; round < 2; ++round) {  // the class is registered once
    CDialog d(IDD_PERSON + 1);
    ASSERT_TRUE(d.Create(IDD_PERSON + 1));
    EXPECT_EQ(FindWindowW(u"VelmarTestRole", nullptr), d.m_hWnd);
    WCHAR name[64] = {};
    GetClassNameW(d.m_hWnd, name, 64);
    EXPECT_EQ(std::u16string(name), u"VelmarTestRole");
    EXPECT_NE(GetDlgItem(d.m_hWnd, IDC_NAME), nullptr);
    EXPECT_TRUE(d.DestroyWindow());
  }
  EXPECT_EQ(FindWindowW(u"VelmarTestRole", nullptr), nullptr);
}

// A template naming a class of its own: the dialog is found by that class,
// and its Escape still cancels as the dialog class's does.
TEST(WindowsDialog, TemplateWithAClassOfItsOwn) {
  velmar::DialogTemplate t;
  t.id = 4711;
  t.title = u"Classed";
  t.className = u"VelmarTestDialogClass";
  t.items = {{u"Edit", u"", 1, {0, 0, 100, 20}, WS_CHILD | WS_VISIBLE}};
  velmar::RegisterDialogTemplate(t);
  for (int round = 0; round < 2; ++round) {  // the class is registered once, used twice
    // Registered inside the loop, since each round runs a new dialog that needs its own answer.
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Classed", 0, {}, [](HWND dlg) {
                      EXPECT_EQ(FindWindowW(u"VelmarTestDialogClass", nullptr), dlg);
                      vt::PressKey(GetDlgItem(dlg, 1), VK_ESCAPE);
                    }});
    CDialog d(4711);
    EXPECT_EQ(d.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(FindWindowW(u"VelmarTestDialogClass", nullptr), nullptr);
}

class CChoiceDlg : public CDialog {
 public:
  int m_choice = 2;

 protected:
  // The member is a zero-based position in the group that starts at button 11: 0 is 11, 2 is 13,
  // and -1 means none is checked.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Radio(pDX, 11, m_choice); }
};

TEST(WindowsDialog, RadioExchangeKeepsToItsGroup) {
  velmar::DialogTemplate t;
  t.id = 9400;
  t.title = u"Choice";
  t.style |= WS_VISIBLE;
  const DWORD radio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
  // WS_GROUP marks the first button of a group. The group of 11 runs to 13 and ends where 14
  // starts the next one.
  t.items = {{u"Button", u"one", 11, {}, radio | WS_GROUP},
             {u"Button", u"two", 12, {}, radio},
             {u"Button", u"three", 13, {}, radio},
             {u"Button", u"other group", 14, {}, radio | WS_GROUP}};
  velmar::RegisterDialogTemplate(t);
  CChoiceDlg d;
  ASSERT_TRUE(d.Create(9400));  // OnInitDialog puts 2 into the controls
  EXPECT_EQ(d.IsDlgButtonChecked(13), static_cast<UINT>(BST_CHECKED));
  d.CheckDlgButton(14, BST_CHECKED);
  ASSERT_TRUE(vt::ClickButton(d.m_hWnd, 11));
  ASSERT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.m_choice, 0);
  EXPECT_EQ(d.IsDlgButtonChecked(14), static_cast<UINT>(BST_CHECKED));  // the next group is untouched
  // 0 lies outside 11 to 13, so all three buttons are cleared and none is checked; reading back
  // then gives -1.
  d.CheckRadioButton(11, 13, 0);
  ASSERT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.m_choice, -1);
  d.DestroyWindow();
}

int g_viewsGone = 0;

class CTestView : public CFormView {
  DECLARE_DYNCREATE(CTestView)
 public:
  CTestView() : CFormView(IDD_FORM) {}
  // The count shows that the view's object was deleted, not just its window.
  ~CTestView() override { ++g_viewsGone; }
  CString m_text = u"form text";

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1, m_text); }
};
IMPLEMENT_DYNCREATE(CTestView, CFormView)

TEST(WindowsFormView, IsMadeByClassAndGoesWithItsParent) {
  RegisterTemplates();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr));
  // Makes the object through its default constructor, knowing only the runtime class. It lives on
  // the heap and, once it has a window, is deleted with it; the test must not delete it.
  CObject* made = RUNTIME_CLASS(CTestView)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CFormView)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CDialog)));
  auto* view = static_cast<CTestView*>(made);
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 20, 210, 120), &host, 129));
  // Moves the members into the form's controls; the edit shows "form text" only after this.
  view->OnInitialUpdate();
  EXPECT_EQ(view->GetDlgCtrlID(), 129);
  EXPECT_EQ(view->GetParent(), &host);
  CRect r;
  view->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(10, 20, 210, 120));
  EXPECT_EQ(velmar::WindowTextOf(::GetDlgItem(view->m_hWnd, 1)), u"form text");
  // Reset right before the parent goes, so that only this view's destructor is counted. The view
  // pointer must not be used after the next line.
  g_viewsGone = 0;
  host.DestroyWindow();
  EXPECT_EQ(g_viewsGone, 1);
}

// --- the application

class CTestApp : public CWinApp {
 public:
  bool start = true;
  int exits = 0;
  CString cmdLine;
  BOOL InitInstance() override {
    cmdLine = m_lpCmdLine;
    if (!start) return FALSE;
    auto* frame = new CFrameWnd;  // deletes itself with its window
    if (!frame->Create(nullptr, u"Hidden frame")) return FALSE;
    m_pMainWnd = frame;
    // Posted, not sent: the close waits in the queue until the message loop runs. Sent, it would
    // destroy the frame before the loop had started.
    frame->PostMessage(WM_CLOSE);
    return TRUE;
  }
  int ExitInstance() override {
    ++exits;
    // The base returns 0 in both runs of the test, so the 5 from AfxWinMain shows that its result
    // is what ExitInstance returned.
    return CWinApp::ExitInstance() + 5;
  }
};

TEST(WindowsApp, RunsUntilItsMainWindowCloses) {
  CTestApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  // The application's name comes from the last part of the program's path. The remaining arguments
  // are joined with single spaces and no quotes, giving "0x2a two words".
  char prog[] = "/opt/velmar/Velmar", a[] = "0x2a", b[] = "two words";
  char* argv[] = {prog, a, b, nullptr};
  EXPECT_EQ(AfxWinMain(3, argv), 5);
  EXPECT_EQ(app.exits, 1);
  EXPECT_EQ(app.cmdLine, u"0x2a two words");
  EXPECT_EQ(CString(AfxGetAppName()), u"Velmar");
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(FindWindowW(nullptr, u"Hidden frame"), nullptr);
  // A start that gives up runs ExitInstance and no loop.
  app.start = false;
  EXPECT_EQ(AfxWinMain(1, argv), 5);
  EXPECT_EQ(app.exits, 2);
}

// The main window belongs to the thread that runs the application: another
// thread (a logo's, a job's) sees none, so it never reads the window's
// members while the application's thread sets them, and a window it destroys
// is never taken for the main one.
TEST(WindowsApp, TheMainWindowIsSeenOnTheApplicationsThreadOnly) {
  CWinApp app(u"Threads");
  CFrameWnd* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, u"Main frame"));
  app.m_pMainWnd = frame;
  // Starts as the frame, so a null afterwards proves that the other thread stored its answer.
  CWnd* seenElsewhere = frame;
  std::thread other([&] { seenElsewhere = AfxGetMainWnd(); });
  app.m_pMainWnd = frame;  // set again while the other thread asks
  other.join();
  EXPECT_EQ(seenElsewhere, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), frame);
  // Cleared first because the frame deletes itself with its window; the application would
  // otherwise keep a pointer to a deleted object.
  app.m_pMainWnd = nullptr;
  frame->DestroyWindow();
}

}  // namespace
