#pragma once
// The X windows that show the window model's top-level windows, for the
// tests that run a private X server (Xvfb) and link Xlib. Include it last:
// Xlib's macros (None, Bool, Status) would clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmar::test {

// The X window whose _VELMAR_WINDOW holds `handle` (a window's 32-bit
// handle), wherever it sits below `under` (the root by default; a window
// manager reparents it into its frame); with `shownOnly` only while it is
// viewable. 0 when there is none.
inline Window XWindowOf(Display* x, unsigned long handle, bool shownOnly, Window under = 0) {
  if (!under) under = DefaultRootWindow(x);
  const Atom prop = XInternAtom(x, "_VELMAR_WINDOW", False);
  Window root, parent, *children = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(x, under, &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      XWindowAttributes a{};
      if (count == 1 && static_cast<unsigned long>(reinterpret_cast<long*>(data)[0]) == handle &&
          (!shownOnly || (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable)))
        found = children[i];
      XFree(data);
    }
    if (!found) found = XWindowOf(x, handle, shownOnly, children[i]);
  }
  if (children) XFree(children);
  return found;
}

// The viewable X window of the top-level window of `handle`, 0 while none.
inline Window ShownXWindow(Display* x, unsigned long handle) { return XWindowOf(x, handle, true); }

}  // namespace velmar::test
