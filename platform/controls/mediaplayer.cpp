// The media player control: the two dispatch models over one player state,
// which starts, holds and ends the sound player of its own alias.
#include "platform/controls/mediaplayer.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/sound.h"
#include "platform/core/utf.h"

namespace velmar::media {

namespace {

// Turns dispatch calls, told apart by id and kind, into play, pause and stop on a sound player
// named by an alias. CreateControl picks one of two object models by class id and gives its
// objects one shared PlayerState. The player, controls and playlist objects lock that state,
// record the call and then act on it, so refused calls are in the log as well. PlayerState's own
// methods take no lock and count on the caller holding it. The control's queries read the same
// state under the same lock.
std::atomic<bool> g_refused{false};

// The player program the settings name (empty: the first one found).
std::string ConfiguredPlayer() {
  // Looked up at each fresh start instead of being kept, so it is Play that decides when the
  // setting takes effect.
  const std::u16string file = velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/App.Config.ini");
  return velmar::Utf16ToUtf8(velmar::ini::ReadString(file, u"APP_SECTION", u"APP_SOUND_PLAYER"));
}

// Null unless there is exactly one argument and it is a text; callers answer null with
// DISP_E_TYPEMISMATCH. The pointer leads into `args` and lives no longer than they do.
const std::u16string* Text(const std::vector<DispatchValue>& args) {
  return args.size() == 1 ? std::get_if<std::u16string>(&args[0]) : nullptr;
}

}  // namespace

// What one control holds: its calls, its flags and files, and the sound
// player it started. Shared by the control's objects, so a media object
// kept by a caller never outlives what it points at.
struct PlayerState {
  // Not recursive: Record, Play, Stop and Pause run with it already held and must not take it
  // themselves.
  mutable std::mutex m;
  std::vector<DispatchCall> calls;
  // Filled in by CreateControl once the window exists, before the state is attached to the
  // control.
  std::string alias;
  bool autoStart = true;
  std::u16string fileName;  // the older control's file
  // Stays set when the sound ends by itself; Stop clears it.
  std::u16string playing;   // the file last started
  bool paused = false;

  void Record(const char16_t* object, DISPID id, WORD kind, const std::vector<DispatchValue>& args);

  // Plays `file`: a held player of the same file goes on, anything else
  // starts anew. False when nothing could be started.
  bool Play(const std::u16string& file) {
    // An empty name leaves whatever is playing alone.
    if (file.empty()) return false;
    // If the held player cannot be resumed, the code falls through and starts the file anew.
    if (paused && file == playing && velmar::sound::Resume(alias)) {
      paused = false;
      return true;
    }
    paused = false;
    // Asking for the file that is already sounding lets it go on instead of starting it over.
    if (file == playing && velmar::sound::Playing(alias)) return true;
    // Stored before the outcome of the start is known, which is why PlayingFile also asks whether
    // the alias is playing.
    playing = file;
    return velmar::sound::Play(alias, velmar::Utf16ToUtf8(file), ConfiguredPlayer());
  }
  void Stop() {
    velmar::sound::Stop(alias);
    // Forgetting the file makes the next Play start afresh, even for the same file.
    playing.clear();
    paused = false;
  }
  void Pause() {
    // The flag is set only if the sound player was really held. `playing` stays, so that Play can
    // recognise the file and resume it.
    if (velmar::sound::Pause(alias)) paused = true;
  }
};

namespace {

// A file named for the newer model's playlist.
class MediaObject : public DispatchObject {
 public:
  explicit MediaObject(std::u16string path) : path(std::move(path)) {}
  // Answers no call and records none; the object only carries its path, which is const and so can
  // be read without a lock.
  HRESULT Invoke(DISPID, WORD, const std::vector<DispatchValue>&, DispatchValue*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  const std::u16string path;
};

class Playlist : public DispatchObject {
 public:
  explicit Playlist(std::shared_ptr<PlayerState> state) : state_(std::move(state)) {}
  HRESULT Invoke(DISPID id, WORD kind, const std::vector<DispatchValue>& args, DispatchValue*) override {
    std::lock_guard g(state_->m);
    state_->Record(u"playlist", id, kind, args);
    if (kind != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    if (id == 205) {
      items.clear();
      return S_OK;
    }
    if (id == 207) {
      const DispatchRef* item = args.size() == 1 ? std::get_if<DispatchRef>(&args[0]) : nullptr;
      // A null reference, an object of another class and a missing argument all end up null here
      // and are refused with a type mismatch.
      auto media = item ? std::dynamic_pointer_cast<MediaObject>(*item) : nullptr;
      if (!media) return DISP_E_TYPEMISMATCH;
      items.push_back(media);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  std::vector<std::shared_ptr<MediaObject>> items;

 private:
  std::shared_ptr<PlayerState> state_;
};

class Controls : public DispatchObject {
 public:
  Controls(std::shared_ptr<PlayerState> state, std::shared_ptr<std::shared_ptr<Playlist>> current)
      : state_(std::move(state)), current_(std::move(current)) {}
  HRESULT Invoke(DISPID id, WORD kind, const std::vector<DispatchValue>& args, DispatchValue*) override {
    std::lock_guard g(state_->m);
    state_->Record(u"controls", id, kind, args);
    if (kind != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    switch (id) {
      case 51: {
        const std::shared_ptr<Playlist>& list = *current_;
        // An empty playlist plays nothing, yet the call succeeds, as it does when the sound cannot
        // be started. After a pause the first item's path still equals `playing`, so this resumes
        // it.
        if (list && !list->items.empty()) state_->Play(list->items.front()->path);
        return S_OK;
      }
      case 52: state_->Stop(); return S_OK;
      case 53: state_->Pause(); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  std::shared_ptr<PlayerState> state_;
  // A cell shared with ObjectsPlayer rather than a playlist of its own: when a new playlist is put
  // on the player, a controls object a caller already holds sees it too.
  std::shared_ptr<std::shared_ptr<Playlist>> current_;
};

// The older control: flags, files, play and stop on the player itself.
class OlderPlayer : public DispatchObject {
 public:
  explicit OlderPlayer(std::shared_ptr<PlayerState> state) : state_(std::move(state)) { state_->autoStart = true; }
  HRESULT Invoke(DISPID id, WORD kind, const std::vector<DispatchValue>& args, DispatchValue*) override {
    std::lock_guard g(state_->m);
    state_->Record(u"player", id, kind, args);
    // The kind must match exactly, so a caller that combines method and property bits gets
    // DISP_E_MEMBERNOTFOUND.
    if (id == 1017 && kind == DISPATCH_PROPERTYPUT) {
      const bool* flag = args.size() == 1 ? std::get_if<bool>(&args[0]) : nullptr;
      if (!flag) return DISP_E_TYPEMISMATCH;
      state_->autoStart = *flag;
      return S_OK;
    }
    // Both ids store the file, but only 2010 can start it. After 1026 the current sound goes on
    // until 2001 plays the new file.
    if ((id == 2010 && kind == DISPATCH_METHOD) || (id == 1026 && kind == DISPATCH_PROPERTYPUT)) {
      const std::u16string* path = Text(args);
      if (!path) return DISP_E_TYPEMISMATCH;
      state_->fileName = *path;
      if (id == 2010 && state_->autoStart) state_->Play(*path);
      return S_OK;
    }
    if (id == 2001 && kind == DISPATCH_METHOD) {
      // Answers S_OK whatever Play returns, including when no file has been named yet.
      state_->Play(state_->fileName);
      return S_OK;
    }
    if (id == 2003 && kind == DISPATCH_METHOD) {
      state_->Stop();
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  std::shared_ptr<PlayerState> state_;
};

// The newer control's player: its controls, its current playlist and new
// media objects.
class ObjectsPlayer : public DispatchObject {
 public:
  explicit ObjectsPlayer(std::shared_ptr<PlayerState> state)
      : state_(state),
        current_(std::make_shared<std::shared_ptr<Playlist>>(std::make_shared<Playlist>(state))),
        controls_(std::make_shared<Controls>(state, current_)) {}
  HRESULT Invoke(DISPID id, WORD kind, const std::vector<DispatchValue>& args, DispatchValue* result) override {
    std::lock_guard g(state_->m);
    state_->Record(u"player", id, kind, args);
    if (id == 4 && kind == DISPATCH_PROPERTYGET) {
      // A null `result` is allowed, and the call still succeeds. Each get hands out the same
      // controls object.
      if (result) *result = DispatchRef(controls_);
      return S_OK;
    }
    if (id == 13 && kind == DISPATCH_PROPERTYGET) {
      if (result) *result = DispatchRef(*current_);
      return S_OK;
    }
    if (id == 13 && kind == DISPATCH_PROPERTYPUT) {
      const DispatchRef* list = args.size() == 1 ? std::get_if<DispatchRef>(&args[0]) : nullptr;
      // A null or foreign object is refused before the assignment, so the current playlist stays
      // in place and the cell is not emptied.
      auto playlist = list ? std::dynamic_pointer_cast<Playlist>(*list) : nullptr;
      if (!playlist) return DISP_E_TYPEMISMATCH;
      *current_ = playlist;
      return S_OK;
    }
    if (id == 42 && kind == DISPATCH_METHOD) {
      const std::u16string* path = Text(args);
      if (!path) return DISP_E_TYPEMISMATCH;
      // The new object belongs to no playlist until a caller appends it with 207.
      if (result) *result = DispatchRef(std::make_shared<MediaObject>(*path));
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  std::shared_ptr<PlayerState> state_;
  // Must stay declared before controls_, whose initialiser copies it: members are initialised in
  // the order of declaration.
  std::shared_ptr<std::shared_ptr<Playlist>> current_;
  std::shared_ptr<Controls> controls_;
};

// Tests the classes one by one; a non-null object that matches none of them is one of the two
// player classes.
std::u16string ObjectName(const DispatchRef& object) {
  if (std::dynamic_pointer_cast<MediaObject>(object)) return u"media";
  if (std::dynamic_pointer_cast<Playlist>(object)) return u"playlist";
  if (std::dynamic_pointer_cast<Controls>(object)) return u"controls";
  return object ? u"player" : u"";
}

}  // namespace

// Defined down here because ObjectName needs the object classes, which in turn need PlayerState
// complete. Only the first argument is kept.
void PlayerState::Record(const char16_t* object, DISPID id, WORD kind, const std::vector<DispatchValue>& args) {
  DispatchCall call{object, id, kind, {}};
  if (!args.empty()) {
    call.argument = args[0];
    // Storing the name instead of the reference keeps the log from owning objects that own this
    // state, a cycle that would keep them all alive.
    if (const DispatchRef* ref = std::get_if<DispatchRef>(&args[0])) call.argument = ObjectName(*ref);
  }
  calls.push_back(std::move(call));
}

}  // namespace velmar::media

using namespace velmar::media;

CMediaPlayerCtrl::CMediaPlayerCtrl() = default;

// Objects a caller got from Player may keep the state alive after the control, and PlayerState has
// no destructor that ends the sound, so it is stopped here.
CMediaPlayerCtrl::~CMediaPlayerCtrl() {
  if (state_) {
    std::lock_guard g(state_->m);
    state_->Stop();
  }
}

// One flag for the whole process, read by CreateControl alone; controls that already exist carry
// on.
void CMediaPlayerCtrl::RefuseCreation(bool refuse) { g_refused = refuse; }

BOOL CMediaPlayerCtrl::CreateControl(LPCWSTR classId, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                                     UINT id) {
  // An existing window also refuses, so a control is not created twice over a live one.
  if (g_refused || !classId || m_hWnd) return FALSE;
  const std::u16string cls = classId;
  // The state and the player stay local until the window exists, so a failed creation leaves the
  // members as they were.
  auto state = std::make_shared<PlayerState>();
  DispatchRef player;
  if (cls == kMediaPlayerClassId) player = std::make_shared<OlderPlayer>(state);
  else if (cls == kMediaPlayerObjectsClassId) player = std::make_shared<ObjectsPlayer>(state);
  else return FALSE;
  // A child has no use for the pop-up bit some callers pass beside it.
  if (style & WS_CHILD) style &= ~static_cast<DWORD>(WS_POPUP);
  if (!CWnd::Create(nullptr, windowName ? windowName : u"", style & ~static_cast<DWORD>(WS_VISIBLE), rect, parent, id))
    return FALSE;
  char alias[48];
  // The state's address keeps the aliases of living controls apart.
  std::snprintf(alias, sizeof alias, "MediaPlayer:%p", static_cast<void*>(state.get()));
  state->alias = alias;
  state_ = std::move(state);
  player_ = std::move(player);
  return TRUE;
}

HRESULT CMediaPlayerCtrl::Invoke(DISPID id, WORD kind, const std::vector<DispatchValue>& args, DispatchValue* result) {
  // Takes no lock here: the object's Invoke locks the state, and locking it twice on one thread
  // would hang.
  return player_ ? player_->Invoke(id, kind, args, result) : E_FAIL;
}

DispatchRef CMediaPlayerCtrl::Player() const { return player_; }

std::vector<DispatchCall> CMediaPlayerCtrl::Calls() const {
  if (!state_) return {};
  std::lock_guard g(state_->m);
  return state_->calls;
}

void CMediaPlayerCtrl::ClearCalls() {
  if (!state_) return;
  std::lock_guard g(state_->m);
  state_->calls.clear();
}

std::u16string CMediaPlayerCtrl::PlayingFile() const {
  if (!state_) return {};
  std::lock_guard g(state_->m);
  // A sound that ran to its end gives an empty name, though `playing` still holds the file.
  return velmar::sound::Playing(state_->alias) ? state_->playing : std::u16string();
}

bool CMediaPlayerCtrl::Paused() const {
  if (!state_) return false;
  std::lock_guard g(state_->m);
  return state_->paused;
}

void CMediaPlayerCtrl::PostNcDestroy() {
  // The window is gone: so is its sound.
  if (state_) {
    // Only the sound ends; the state stays attached, so Calls can still report the log after the
    // window is gone.
    std::lock_guard g(state_->m);
    state_->Stop();
  }
}
