// The suite's clipboard as the X CLIPBOARD selection (UTF-8 text): what a
// process of the suite copies is offered to other programs, and text they
// copy is what the suite pastes.
#include <X11/Xatom.h>

#include <chrono>
#include <cstring>

#include "platform/controls/clipboard.h"
#include "platform/core/utf.h"
#include "platform/x11/x11_screen.h"

namespace velmar::x11 {

namespace {

// Bridges the suite's clipboard to the X CLIPBOARD selection in both directions. A copy in the
// suite only claims the selection for the helper window; the text is fetched when another program
// sends a SelectionRequest. A paste resets the shared clip record, queues a conversion request on
// the event thread and waits on clipCv until HandleSelection marks the record done. clipLock
// guards that record, since the pasting thread and the event thread both use it. Reading the
// answer also deletes the property, which in a piecewise transfer asks the owner for the next
// piece.
std::optional<std::string> ReadTextProperty(Display* d, Window w, Atom property, Atom* typeOut) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 0x7FFFFFF, True, AnyPropertyType, &type, &format, &count, &after, &data) !=
      Success)
    return std::nullopt;
  if (typeOut) *typeOut = type;
  std::string out;
  if (data) {
    if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (type == None) return std::nullopt;
  return out;
}

std::string Latin1ToUtf8(const std::string& s) {
  std::u16string w;
  // The loop variable is unsigned so that byte 0xE9 widens to U+00E9; a signed char would give
  // 0xFFE9.
  for (unsigned char c : s) w.push_back(c);
  return Utf16ToUtf8(w);
}

std::string Utf8ToLatin1(const std::string& s) {
  std::string out;
  // Latin-1 ends at 0xFF, so U+20AC becomes '?', and a character held as a surrogate pair becomes
  // two.
  for (char16_t c : Utf8ToUtf16(s)) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

// Needs the helper window, the atoms and runtimeFolder, which Connect sets up first.
void Screen::InstallClipboard() {
  // Other processes of the suite recognise our offer by the runtime folder
  // whose clipboard file they share.
  XChangeProperty(dpy_, helper, atoms_.ourClipboard, atoms_.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(runtimeFolder.data()), static_cast<int>(runtimeFolder.size()));
  XFlush(dpy_);
  ClipboardBridge bridge;
  bridge.changed = [this] {
    if (!dpy_) return;
    XSetSelectionOwner(dpy_, atoms_.clipboard, helper, CurrentTime);
    XFlush(dpy_);
  };
  bridge.outsideText = [this]() -> std::optional<std::string> {
    if (!dpy_) return std::nullopt;
    std::unique_lock<std::mutex> g(clipLock);
    clip = ClipRequest{};
    ++clipSerial;
    // The work below takes clipLock itself and may run at once on this very thread, so the lock
    // can't be held across the call.
    g.unlock();
    // The owner's window is another client's, gone whenever that client
    // ends: it is asked on the event thread.
    OnEventThread([this] {
      Window owner = XGetSelectionOwner(dpy_, atoms_.clipboard);
      bool ours = owner == None || owner == helper;
      Atom type;
      if (!ours)
        if (auto theirs = ReadTextPropertyKeep(owner, atoms_.ourClipboard, &type); theirs && *theirs == runtimeFolder)
          ours = true;
      if (ours) {
        // Nothing to ask: the suite's own content is what it pastes.
        std::lock_guard<std::mutex> done(clipLock);
        clip.done = true;
        clipCv.notify_all();
        return;
      }
      // Removes any leftover from an earlier transfer, so that what is read later belongs to this
      // request.
      XDeleteProperty(dpy_, helper, atoms_.clipboardProperty);
      XConvertSelection(dpy_, atoms_.clipboard, atoms_.utf8String, atoms_.clipboardProperty, helper, CurrentTime);
      XFlush(dpy_);
    });
    // The wait tests done before it sleeps, so an answer that arrived while the lock was free is
    // not missed.
    g.lock();
    // An owner that has not answered in this time is taken as gone; a busy
    // machine can keep a live one from answering within a second or two.
    if (!clipCv.wait_for(g, std::chrono::seconds(5), [this] { return clip.done; })) {
      clip = ClipRequest{};
      return std::nullopt;
    }
    auto text = std::move(clip.text);
    clip = ClipRequest{};
    // Empty text counts as no outside text, the same result as a refusal or a selection the suite
    // owns.
    if (text && text->empty()) return std::nullopt;
    return text;
  };
  SetClipboardBridge(std::move(bridge));
}

// Reads without deleting, because the property sits on another process's window and must stay for
// later readers. The length is in 32-bit units, so at most 16384 bytes are returned.
std::optional<std::string> Screen::ReadTextPropertyKeep(Window w, Atom property, Atom* typeOut) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
      Success)
    return std::nullopt;
  std::string out;
  if (data) {
    if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (typeOut) *typeOut = type;
  if (type == None) return std::nullopt;
  return out;
}

void Screen::HandleSelection(XEvent& ev) {
  switch (ev.type) {
    case SelectionNotify: {
      if (ev.xselection.requestor != helper) return;
      std::lock_guard<std::mutex> g(clipLock);
      // The owner could not convert to UTF8_STRING: the wait ends with no text.
      if (ev.xselection.property == None) {
        clip.done = true;
      } else {
        Atom type = None;
        auto text = ReadTextProperty(dpy_, helper, atoms_.clipboardProperty, &type);
        if (type == atoms_.incr) {
          // Large text comes in pieces, each announced by a new property.
          clip.incr = true;
          // Must hold a string, even an empty one, because pieces are appended only when text is
          // present.
          clip.text = std::string();
          XFlush(dpy_);
          return;
        }
        if (text && type == XA_STRING) text = Latin1ToUtf8(*text);
        clip.text = text;
        clip.done = true;
      }
      clipCv.notify_all();
      return;
    }
    case PropertyNotify: {
      // Our own deleting reads raise this event too, with state PropertyDelete; only new values
      // carry a piece.
      if (ev.xproperty.atom != atoms_.clipboardProperty || ev.xproperty.state != PropertyNewValue) return;
      std::lock_guard<std::mutex> g(clipLock);
      // A plain answer also sets the property, so without this check its text would be consumed
      // here before SelectionNotify reads it.
      if (!clip.incr || clip.done) return;
      auto piece = ReadTextProperty(dpy_, helper, atoms_.clipboardProperty, nullptr);
      XFlush(dpy_);
      // A zero-length piece ends the transfer: "ab", "cd", "" gives "abcd".
      if (!piece || piece->empty()) {
        clip.done = true;
        clipCv.notify_all();
      } else if (clip.text) {
        *clip.text += *piece;
      }
      return;
    }
    case SelectionRequest: {
      const XSelectionRequestEvent& req = ev.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = req.requestor;
      reply.xselection.selection = req.selection;
      reply.xselection.target = req.target;
      reply.xselection.time = req.time;
      // None tells the requestor it was refused; it stays so for other selections, unknown targets
      // or when there is no text.
      reply.xselection.property = None;
      // Older clients may name no property; the target's atom then serves as its name.
      Atom property = req.property == None ? req.target : req.property;
      if (req.selection == atoms_.clipboard) {
        if (req.target == atoms_.targets) {
          Atom offered[] = {atoms_.targets, atoms_.utf8String, atoms_.text, XA_STRING};
          XChangeProperty(dpy_, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(offered), 4);
          reply.xselection.property = property;
        } else if (req.target == atoms_.utf8String || req.target == atoms_.text || req.target == XA_STRING) {
          if (auto text = ClipboardTextForScreen()) {
            std::string bytes = req.target == XA_STRING ? Utf8ToLatin1(*text) : *text;
            // A request for TEXT leaves the encoding to the owner, so the reply is labelled
            // UTF8_STRING.
            Atom type = req.target == XA_STRING ? XA_STRING : atoms_.utf8String;
            XChangeProperty(dpy_, req.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            reply.xselection.property = property;
          }
        }
      }
      // Sent on refusal as well, so the requestor isn't left waiting.
      XSendEvent(dpy_, req.requestor, False, NoEventMask, &reply);
      XFlush(dpy_);
      return;
    }
    // SelectionClear ends here: no ownership flag is kept, as each paste asks the server who the
    // owner is.
    default: return;
  }
}

}  // namespace velmar::x11
