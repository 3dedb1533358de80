#pragma once
// The media player control: a hidden child window that plays sound files
// through the suite's sound player (platform/core/sound.h: pause holds the
// player, stop ends it) and is driven only by dispatch calls, by id, as the
// two player controls the windows were written for were driven:
//
//   the older control (kMediaPlayerClassId)
//     1017 put bool   auto start (false when created)
//     2010 method     open a file (plays at once while auto start is on)
//     1026 put text   the file to play
//     2001 method     play (goes on after a pause)
//     2003 method     stop
//   the newer control (kMediaPlayerObjectsClassId), an object model
//     player    4 get        its controls object
//              13 get / put  its current playlist
//              42 method     a new media object for a file path
//     playlist 205 method    empties it
//              207 method    appends a media object
//     controls  51 method    plays the current playlist's first item
//               52 method    stops
//               53 method    pauses (51 goes on)
//
// The player program is [APP_SECTION] "APP_SOUND_PLAYER" of App.Config.ini
// when set (tests name a recording script), else the first of pw-play,
// paplay and aplay. Every call a control takes is kept, in order, for tests;
// a test can make the next creations fail, as a machine without the control
// would.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/hresult.h"
#include "platform/window/mfc.h"

using DISPID = LONG;
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003u))
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005u))
#define DISP_E_BADPARAMCOUNT (static_cast<HRESULT>(0x8002000Eu))

namespace velmar::media {

inline constexpr const char16_t* kMediaPlayerClassId = u"{22D6F312-B0F6-11D0-94AB-0080C74C7E95}";
inline constexpr const char16_t* kMediaPlayerObjectsClassId = u"VelmarMediaPlayer.Objects";

class DispatchObject;
using DispatchRef = std::shared_ptr<DispatchObject>;
// An argument or a result: nothing, a flag, a text or an object.
using DispatchValue = std::variant<std::monostate, bool, std::u16string, DispatchRef>;

// One object of a control's dispatch model.
class DispatchObject {
 public:
  virtual ~DispatchObject() = default;
  // S_OK; DISP_E_MEMBERNOTFOUND for an id or kind the object does not
  // answer; DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH for wrong arguments.
  // `result` may be null.
  virtual HRESULT Invoke(DISPID id, WORD kind, const std::vector<DispatchValue>& args, DispatchValue* result) = 0;
};

// One call a control took: the object ("player", "controls", "playlist",
// "media"), the id, the kind and the argument (a text, a flag, or nothing;
// an object argument is kept as its object's name).
struct DispatchCall {
  std::u16string object;
  DISPID id = 0;
  WORD kind = 0;
  DispatchValue argument;
};

struct PlayerState;

}  // namespace velmar::media

class CMediaPlayerCtrl : public CWnd {
 public:
  CMediaPlayerCtrl();
  ~CMediaPlayerCtrl() override;

  // Creates the control of `classId` as a window (hidden whatever the
  // style says: it has nothing to show). FALSE for an unknown class id, when
  // creation is refused, or when the window cannot be made.
  BOOL CreateControl(LPCWSTR classId, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // A call on the player object (E_FAIL before the control exists).
  HRESULT Invoke(DISPID id, WORD kind, const std::vector<velmar::media::DispatchValue>& args = {},
                 velmar::media::DispatchValue* result = nullptr);
  // The player object, for callers that keep its sub-objects; null before
  // the control exists.
  velmar::media::DispatchRef Player() const;

  // What the control took so far, and what it is playing.
  std::vector<velmar::media::DispatchCall> Calls() const;
  void ClearCalls();
  std::u16string PlayingFile() const;  // empty when nothing plays
  bool Paused() const;

  // Tests: while set, every creation fails.
  static void RefuseCreation(bool refuse);

 protected:
  void PostNcDestroy() override;

 private:
  std::shared_ptr<velmar::media::PlayerState> state_;
  velmar::media::DispatchRef player_;
};
