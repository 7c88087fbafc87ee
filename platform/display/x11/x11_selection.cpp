// The X11 display's selections (see x11.h): the CLIPBOARD that the edit
// controls copy to and paste from.
#include "display/x11/x11.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>

#include "text/sjis.h"

namespace plat {

void X11Display::SetClipboardText(const std::string& sjis) {
  clipboard_utf8_ = x11::Utf8(sjis);
  XSetSelectionOwner(dpy_, clipboard_, selection_window_, CurrentTime);
  owns_clipboard_ = XGetSelectionOwner(dpy_, clipboard_) == selection_window_;
}

void X11Display::SendSelectionNotify(const XSelectionRequestEvent& request, Atom property) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = property;
  XSendEvent(dpy_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(dpy_);
}

void X11Display::AnswerSelectionRequest(const XSelectionRequestEvent& request) {
  if (request.selection == xdnd_selection_) {
    AnswerXdndRequest(request);
    return;
  }
  Atom property = request.property ? request.property : request.target;  // old clients name no property
  if (request.selection != clipboard_ || !owns_clipboard_) {
    property = None;
  } else if (request.target == targets_) {
    const Atom offered[] = {targets_, utf8_string_, XA_STRING};
    XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 3);
  } else if (request.target == utf8_string_ || request.target == XA_STRING) {
    // STRING is Latin-1: only text that is ASCII goes out as it is.
    const bool ascii = std::all_of(clipboard_utf8_.begin(), clipboard_utf8_.end(), [](char c) { return (c & 0x80) == 0; });
    if (request.target == XA_STRING && !ascii) {
      property = None;
    } else {
      XChangeProperty(dpy_, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clipboard_utf8_.data()), static_cast<int>(clipboard_utf8_.size()));
    }
  } else {
    property = None;
  }
  SendSelectionNotify(request, property);
}

std::optional<std::string> X11Display::ClipboardText() {
  if (owns_clipboard_) return std::nullopt;  // the process's own copy
  if (XGetSelectionOwner(dpy_, clipboard_) == None) return std::string();
  XDeleteProperty(dpy_, selection_window_, selection_property_);
  XConvertSelection(dpy_, clipboard_, utf8_string_, selection_property_, selection_window_, CurrentTime);
  XFlush(dpy_);
  // The owner answers within a second or not at all; other events wait in the queue.
  XEvent xe;
  const DWORD deadline = now() + 1000;
  bool answered = false;
  while (!(answered = XCheckTypedWindowEvent(dpy_, selection_window_, SelectionNotify, &xe)) && now() < deadline) {
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, 20);
  }
  if (!answered || xe.xselection.property == None) return std::string();
  const x11::Property got = x11::ReadProperty(dpy_, selection_window_, selection_property_, AnyPropertyType, 1 << 20, true);
  const std::string text = got.type == utf8_string_ || got.type == XA_STRING ? got.bytes : std::string();
  // Text with characters Shift-JIS cannot hold is not pasted at all rather than half.
  auto sjis = sjis::FromUtf8(text);
  return sjis ? *sjis : std::string();
}

}  // namespace plat
