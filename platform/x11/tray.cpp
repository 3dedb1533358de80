// The notification area on the X screen, by the freedesktop system-tray
// protocol: the tray is the owner of the selection _NET_SYSTEM_TRAY_S<n>;
// each icon of the model is a small window of ours that the tray embeds
// (XEmbed) after a dock request, so the icon shows in any tray a desktop has.
//
// A tray that starts announces itself with a MANAGER message on the root
// window: it knows none of our icons, so the model forgets them and the
// process's windows hear "TaskbarCreated" (notifyarea::Restart), as they
// would from a restarted shell. A tray that goes away leaves our windows to
// the root window (its save-set); they are destroyed at once. An icon's
// window that another client destroys is made anew and docked again.
//
// What asks the server about these windows (the tray's visual, an icon's
// size, the tray's background behind it) is asked on the event thread
// (Screen::OnEventThread): the tray, and an icon's window, may go at any
// moment. A change of the model only marks what is to be shown.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/controls/shellapi.h"
#include "platform/core/utf.h"
#include "platform/x11/x11_screen.h"

namespace velmar::x11 {

namespace {

constexpr long kDockRequest = 0;         // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXEmbedMapped = 1;        // XEMBED_MAPPED
constexpr unsigned kStartSize = 24;      // until the tray gives the icon its size
constexpr Time kDoubleClickMs = 500;

struct TrayIcon {
  HWND owner = nullptr;
  UINT id = 0;
  Window xid = 0;
  Colormap colormap = 0;  // of a window in the tray's own visual
  notifyarea::Picture picture;
  std::u16string tip;
  Time lastLeftPress = 0;
  bool tipChanged = false;  // the window does not show the tip yet
  bool redraw = false;      // nor the picture
};

class Tray final : public notifyarea::Backend {
 public:
  void Start(Display* dpy) {
    {
      std::lock_guard<std::mutex> g(m_);
      dpy_ = dpy;
      char name[64];
      std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(dpy));
      selection_ = XInternAtom(dpy, name, False);
      opcode_ = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
      managerMessage_ = XInternAtom(dpy, "MANAGER", False);
      xembedInfo_ = XInternAtom(dpy, "_XEMBED_INFO", False);
      trayVisual_ = XInternAtom(dpy, "_NET_SYSTEM_TRAY_VISUAL", False);
      netWmName_ = XInternAtom(dpy, "_NET_WM_NAME", False);
      utf8_ = XInternAtom(dpy, "UTF8_STRING", False);
      iconProperty_ = XInternAtom(dpy, "_VELMAR_TRAY_ICON", False);
      WatchManager(XGetSelectionOwner(dpy, selection_));
    }
    notifyarea::SetBackend(this);
  }

  void Stop() {
    notifyarea::SetBackend(nullptr);
    std::lock_guard<std::mutex> g(m_);
    if (dpy_)
      for (TrayIcon& icon : icons_) Destroy(icon);
    icons_.clear();
    manager_ = 0;
    dpy_ = nullptr;
  }

  // --- notifyarea::Backend (the thread that changed the model)
  void Added(const notifyarea::Icon& icon) override {
    {
      std::lock_guard<std::mutex> g(m_);
      if (!dpy_) return;
      TrayIcon t;
      t.owner = icon.window;
      t.id = icon.id;
      t.picture = icon.picture;
      t.tip = icon.tip;
      icons_.push_back(t);
    }
    Settle();
  }

  void Changed(const notifyarea::Icon& icon) override {
    {
      std::lock_guard<std::mutex> g(m_);
      TrayIcon* t = Find(icon.window, icon.id);
      if (!t || !dpy_) return;
      t->tipChanged = t->tipChanged || t->tip != icon.tip;
      t->picture = icon.picture;
      t->tip = icon.tip;
      t->redraw = true;
    }
    Settle();
  }

  void Removed(HWND window, UINT id) override {
    std::lock_guard<std::mutex> g(m_);
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const TrayIcon& t) { return t.owner == window && t.id == id; });
    if (it == icons_.end()) return;
    if (dpy_) Destroy(*it);
    icons_.erase(it);
    Flush();
  }

  // --- the event thread
  bool Handle(XEvent& ev) {
    bool restart = false;
    {
      std::lock_guard<std::mutex> g(m_);
      if (!dpy_) return false;
      Window root = DefaultRootWindow(dpy_);
      if (ev.type == ClientMessage && ev.xclient.window == root) {
        if (ev.xclient.message_type != managerMessage_ || static_cast<Atom>(ev.xclient.data.l[1]) != selection_)
          return false;
        WatchManager(static_cast<Window>(ev.xclient.data.l[2]));
        restart = true;
      } else if (ev.type == DestroyNotify && manager_ && ev.xdestroywindow.window == manager_) {
        // Our windows went to the root window with the tray's save-set.
        manager_ = 0;
        for (TrayIcon& icon : icons_) Destroy(icon);
        Flush();
        return true;
      } else {
        TrayIcon* t = FindWindow(ev.xany.window);
        if (!t) return false;
        if (ev.type == DestroyNotify && ev.xdestroywindow.window == t->xid) {
          // Another client destroyed it (those we destroy are forgotten
          // first): the icon stays the model's, in a window of its own.
          Forget(*t);
          if (manager_) Dock(*t);
          Flush();
          return true;
        }
        HandleIconEvent(*t, ev);
        return true;
      }
    }
    if (restart) notifyarea::Restart();
    return true;
  }

 private:
  TrayIcon* Find(HWND window, UINT id) {
    for (TrayIcon& t : icons_)
      if (t.owner == window && t.id == id) return &t;
    return nullptr;
  }
  TrayIcon* FindWindow(Window xid) {
    if (!xid) return nullptr;
    for (TrayIcon& t : icons_)
      if (t.xid == xid) return &t;
    return nullptr;
  }

  void Destroy(TrayIcon& t) {
    if (t.xid) XDestroyWindow(dpy_, t.xid);
    Forget(t);
  }

  // The icon without a window.
  void Forget(TrayIcon& t) {
    if (t.colormap) XFreeColormap(dpy_, t.colormap);
    t.xid = 0;
    t.colormap = 0;
  }

  // Shows what the model changed, on the event thread: icons without a
  // window dock while a tray is there; the others take their tip and picture.
  void Settle() {
    Screen::Instance()->OnEventThread([this] {
      std::lock_guard<std::mutex> g(m_);
      if (!dpy_) return;
      for (TrayIcon& t : icons_) {
        if (!t.xid && manager_) Dock(t);
        if (!t.xid) continue;
        if (t.tipChanged) SetTip(t);
        if (t.redraw) Draw(t);
        t.tipChanged = t.redraw = false;
      }
      Flush();
    });
  }

  void Flush() {
    if (!dpy_) return;
    XFlush(dpy_);
  }

  void WatchManager(Window manager) {
    manager_ = manager;
    // Told when it goes away.
    if (manager_) XSelectInput(dpy_, manager_, StructureNotifyMask);
  }

  // The visual the tray asks its icons to use (32-bit ARGB for a tray that
  // composes them), when it names one.
  Visual* TrayVisual(int* depth) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Visual* visual = nullptr;
    if (XGetWindowProperty(dpy_, manager_, trayVisual_, 0, 1, False, XA_VISUALID, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (count == 1 && format == 32) {
        XVisualInfo wanted{};
        wanted.visualid = static_cast<VisualID>(reinterpret_cast<unsigned long*>(data)[0]);
        int n = 0;
        if (XVisualInfo* info = XGetVisualInfo(dpy_, VisualIDMask, &wanted, &n)) {
          if (n > 0 && info[0].depth == 32) {
            visual = info[0].visual;
            *depth = info[0].depth;
          }
          XFree(info);
        }
      }
      XFree(data);
    }
    return visual;
  }

  void Dock(TrayIcon& t) {
    Window root = DefaultRootWindow(dpy_);
    XSetWindowAttributes a{};
    a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask;
    a.override_redirect = True;
    unsigned long mask = CWEventMask | CWOverrideRedirect;
    int depth = 0;
    Visual* visual = TrayVisual(&depth);
    if (visual) {
      t.colormap = XCreateColormap(dpy_, root, visual, AllocNone);
      a.colormap = t.colormap;
      a.background_pixel = 0;
      a.border_pixel = 0;
      mask |= CWColormap | CWBackPixel | CWBorderPixel;
    } else {
      // The tray's own background shows around the icon; the icon is
      // blended over it when drawn.
      a.background_pixmap = ParentRelative;
      mask |= CWBackPixmap;
    }
    t.xid = XCreateWindow(dpy_, root, 0, 0, kStartSize, kStartSize, 0, visual ? depth : CopyFromParent, InputOutput,
                          visual ? visual : CopyFromParent, mask, &a);
    long info[2] = {0, kXEmbedMapped};
    XChangeProperty(dpy_, t.xid, xembedInfo_, xembedInfo_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
    long who[2] = {static_cast<long>(HwndValue(t.owner)), static_cast<long>(t.id)};
    XChangeProperty(dpy_, t.xid, iconProperty_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(who), 2);
    XClassHint cls{const_cast<char*>("velmar"), const_cast<char*>("Velmar")};
    XSetClassHint(dpy_, t.xid, &cls);
    XSizeHints size{};
    size.flags = PMinSize | PBaseSize;
    // A square: the tray gives the icon its width from the request.
    size.min_width = size.min_height = static_cast<int>(kStartSize);
    size.base_width = size.base_height = static_cast<int>(kStartSize);
    XSetWMNormalHints(dpy_, t.xid, &size);
    SetTip(t);

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = manager_;
    ev.xclient.message_type = opcode_;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kDockRequest;
    ev.xclient.data.l[2] = static_cast<long>(t.xid);
    XSendEvent(dpy_, manager_, False, NoEventMask, &ev);
  }

  // The tip is the icon window's name; trays that show tips take it.
  void SetTip(const TrayIcon& t) {
    std::string tip = Utf16ToUtf8(t.tip);
    XChangeProperty(dpy_, t.xid, netWmName_, utf8_, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(tip.data()),
                    static_cast<int>(tip.size()));
    XStoreName(dpy_, t.xid, tip.c_str());
  }

  // The icon scaled to the largest square the window holds, in its middle:
  // each pixel the average of the part of the picture it covers
  // (premultiplied, so edges blend right); clear around it.
  static std::vector<uint32_t> Scaled(const notifyarea::Picture& p, int w, int h) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    if (p.width <= 0 || p.height <= 0) return out;
    const int side = std::min(w, h), left = (w - side) / 2, top = (h - side) / 2;
    for (int y = 0; y < side; ++y) {
      int y0 = y * p.height / side, y1 = std::max(y0 + 1, (y + 1) * p.height / side);
      for (int x = 0; x < side; ++x) {
        int x0 = x * p.width / side, x1 = std::max(x0 + 1, (x + 1) * p.width / side);
        unsigned long sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx, ++n) {
            uint32_t v = p.pixels[static_cast<size_t>(sy) * p.width + sx];
            for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xFF;
          }
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c) v |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
        out[static_cast<size_t>(top + y) * w + left + x] = v;
      }
    }
    return out;
  }

  static int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  }

  void Draw(TrayIcon& t) {
    XWindowAttributes wa{};
    if (!t.xid || !XGetWindowAttributes(dpy_, t.xid, &wa) || wa.map_state != IsViewable || wa.width <= 0 ||
        wa.height <= 0)
      return;
    std::vector<uint32_t> icon = Scaled(t.picture, wa.width, wa.height);
    GC gc = XCreateGC(dpy_, t.xid, 0, nullptr);
    if (wa.depth == 32) {
      // A composing tray takes premultiplied ARGB as it is.
      XImage* img = XCreateImage(dpy_, wa.visual, 32, ZPixmap, 0, nullptr, static_cast<unsigned>(wa.width),
                                 static_cast<unsigned>(wa.height), 32, 0);
      if (img) {
        img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * wa.height));
        for (int y = 0; y < wa.height; ++y)
          for (int x = 0; x < wa.width; ++x) XPutPixel(img, x, y, icon[static_cast<size_t>(y) * wa.width + x]);
        XPutImage(dpy_, t.xid, gc, img, 0, 0, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height));
        XDestroyImage(img);
      }
    } else {
      // Over the tray's background, read back after clearing to it.
      XClearWindow(dpy_, t.xid);
      XImage* img = XGetImage(dpy_, t.xid, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                              AllPlanes, ZPixmap);
      if (img) {
        const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
        int shifts[3], widths[3];
        for (int c = 0; c < 3; ++c) {
          shifts[c] = Shift(masks[c]);
          unsigned long m = masks[c] >> shifts[c];
          widths[c] = 0;
          while (m) {
            ++widths[c];
            m >>= 1;
          }
        }
        for (int y = 0; y < wa.height; ++y)
          for (int x = 0; x < wa.width; ++x) {
            uint32_t src = icon[static_cast<size_t>(y) * wa.width + x];
            uint32_t a = src >> 24;
            if (a == 0) continue;
            unsigned long bg = XGetPixel(img, x, y), out = 0;
            for (int c = 0; c < 3; ++c) {
              unsigned long max = (1ul << widths[c]) - 1;
              unsigned long b = max ? ((bg & masks[c]) >> shifts[c]) * 255 / max : 0;
              uint32_t s = (src >> (16 - 8 * c)) & 0xFF;
              unsigned long v = s + b * (255 - a) / 255;
              out |= ((std::min<unsigned long>(v, 255) * max + 127) / 255) << shifts[c];
            }
            XPutPixel(img, x, y, out);
          }
        XPutImage(dpy_, t.xid, gc, img, 0, 0, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height));
        XDestroyImage(img);
      }
    }
    XFreeGC(dpy_, gc);
  }

  void HandleIconEvent(TrayIcon& t, XEvent& ev) {
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.count == 0) Draw(t);
        break;
      case ReparentNotify:
        // Left on the root window by a tray that went away: nobody shows it.
        if (ev.xreparent.parent == DefaultRootWindow(dpy_)) XUnmapWindow(dpy_, t.xid);
        break;
      case ButtonPress:
      case ButtonRelease: {
        UINT mouse = 0;
        const bool press = ev.type == ButtonPress;
        if (ev.xbutton.button == Button1) {
          if (press) {
            const bool twice = t.lastLeftPress && ev.xbutton.time - t.lastLeftPress <= kDoubleClickMs;
            mouse = twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            t.lastLeftPress = twice ? 0 : ev.xbutton.time;
          } else {
            mouse = WM_LBUTTONUP;
          }
        } else if (ev.xbutton.button == Button3) {
          mouse = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        }
        if (!mouse) break;
        // A menu the owner opens comes up where the pointer is.
        velmar::PointerOver(POINT{ev.xbutton.x_root, ev.xbutton.y_root}, nullptr);
        notifyarea::Notify(t.owner, t.id, mouse);
        break;
      }
      default: break;
    }
    Flush();
  }

  std::mutex m_;
  Display* dpy_ = nullptr;
  Window manager_ = 0;
  Atom selection_ = 0, opcode_ = 0, managerMessage_ = 0, xembedInfo_ = 0, trayVisual_ = 0, netWmName_ = 0, utf8_ = 0,
       iconProperty_ = 0;
  std::vector<TrayIcon> icons_;
};

Tray& TheTray() {
  static auto* t = new Tray();
  return *t;
}

}  // namespace

void Screen::StartTray() { TheTray().Start(dpy_); }
void Screen::StopTray() { TheTray().Stop(); }
bool Screen::HandleTray(XEvent& ev) { return TheTray().Handle(ev); }

}  // namespace velmar::x11
