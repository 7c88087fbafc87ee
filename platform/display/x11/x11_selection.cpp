// The X11 display's selections (see x11.h): the CLIPBOARD that the edit
// controls copy to and paste from, and the PRIMARY selection that selecting
// text sets and the middle button pastes.
#include "display/x11/x11.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>

#include "text/sjis.h"

namespace plat {

void X11Display::Own(Atom selection, Offered& offered, const std::string& sjis) {
  offered.utf8 = x11::Utf8(sjis);
  XSetSelectionOwner(dpy_, selection, selection_window_, last_time_);
  offered.owns = XGetSelectionOwner(dpy_, selection) == selection_window_;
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
  const Offered* offered = request.selection == clipboard_   ? &clipboard_text_
                           : request.selection == XA_PRIMARY ? &primary_text_
                                                             : nullptr;
  const bool owned = offered && offered->owns;
  if (owned && request.target == targets_) {
    const Atom targets[] = {targets_, utf8_string_, XA_STRING};
    XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), 3);
  } else if (owned && (request.target == utf8_string_ || request.target == XA_STRING)) {
    // STRING is Latin-1: only text that is ASCII goes out as it is.
    const std::string& text = offered->utf8;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (request.target == XA_STRING && !ascii) {
      property = None;
    } else {
      XChangeProperty(dpy_, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    }
  } else {
    property = None;
  }
  SendSelectionNotify(request, property);
}

std::optional<std::string> X11Display::TextOf(Atom selection, const Offered& offered) {
  if (offered.owns) return std::nullopt;  // the process's own copy
  if (XGetSelectionOwner(dpy_, selection) == None) return std::string();
  XDeleteProperty(dpy_, selection_window_, selection_property_);
  XConvertSelection(dpy_, selection, utf8_string_, selection_property_, selection_window_, CurrentTime);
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
  const x11::Property got =
      x11::ReadProperty(dpy_, selection_window_, selection_property_, AnyPropertyType, 1 << 20, true);
  const std::string text = got.type == utf8_string_ || got.type == XA_STRING ? got.bytes : std::string();
  // Text with characters Shift-JIS cannot hold is not pasted at all rather than half.
  auto sjis = sjis::FromUtf8(text);
  return sjis ? *sjis : std::string();
}

}  // namespace plat
