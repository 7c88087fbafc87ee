// The X11 display's drag and drop with other programs (see x11.h), XDND
// version 5, both ways.
//
// Out (the process is the source): USER's DragOver names the window under
// the pointer; entering a target sends XdndEnter with the types offered,
// every move an XdndPosition (one at a time: the next waits for the
// target's XdndStatus). When the program posts its files (DropFiles) the
// display keeps them in out_.files, sends XdndDrop once the last status
// accepted (XdndLeave when it refused), answers the target's requests for
// XdndSelection from out_.files, and forgets them at XdndFinished or after
// kTimeoutMs. A target that asks for the files before the drop (as file
// managers do, refusing until they have looked) is answered once they are
// posted and then asked for a fresh status, which the drop waits for; for
// kLookMs its refusals are "not yet" and it is asked again (pcmanfm reads
// what the files are before it accepts them). A drag released without files
// leaves the target.
//
// In (the process is the target): top levels that take files carry
// XdndAware. XdndPosition is answered at once from what USER said of the
// window and the types offered; XdndDrop asks for the selection, and its
// arrival becomes a FilesDropped event; USER's DropAnswered sends
// XdndFinished. A source that does not deliver within kTimeoutMs is given up.
#include <X11/Xatom.h>

#include <algorithm>
#include <utility>

#include "display/x11/x11.h"

namespace plat {
namespace {

constexpr int kVersion = 5;
constexpr DWORD kTimeoutMs = 5000;
// How long a target that has looked at the files may refuse before its
// answer counts, and how often it is asked again meanwhile.
constexpr DWORD kLookMs = 2000;
constexpr DWORD kAskAgainMs = 50;
// Longest selection read (1 MB): a dropped-files block is below 64 KB, and
// no list of files that fits one is longer.
constexpr long kMaxSelectionLongs = 1 << 18;

}  // namespace

void X11Display::InternXdndAtoms() {
  auto atom = [&](const char* name) { return XInternAtom(dpy_, name, False); };
  xdnd_aware_ = atom("XdndAware");
  xdnd_enter_ = atom("XdndEnter");
  xdnd_position_ = atom("XdndPosition");
  xdnd_status_ = atom("XdndStatus");
  xdnd_leave_ = atom("XdndLeave");
  xdnd_drop_ = atom("XdndDrop");
  xdnd_finished_ = atom("XdndFinished");
  xdnd_selection_ = atom("XdndSelection");
  xdnd_type_list_ = atom("XdndTypeList");
  xdnd_copy_ = atom("XdndActionCopy");
  uri_list_ = atom("text/uri-list");
  text_plain_utf8_ = atom("text/plain;charset=utf-8");
  block_type_ = atom(kDropBlockType);
  incr_ = atom("INCR");
  xdnd_property_ = atom("TAMROD_XDND");
  xdnd_look_property_ = atom("TAMROD_XDND_LOOK");
}

void X11Display::SetXdndAware(const TopWindow& tw, bool aware) {
  if (aware) {
    const long version = kVersion;
    XChangeProperty(dpy_, tw.xid, xdnd_aware_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  } else {
    XDeleteProperty(dpy_, tw.xid, xdnd_aware_);
  }
}

void X11Display::XdndSend(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent xe{};
  xe.xclient.type = ClientMessage;
  xe.xclient.window = to;
  xe.xclient.message_type = type;
  xe.xclient.format = 32;
  xe.xclient.data.l[0] = l0;
  xe.xclient.data.l[1] = l1;
  xe.xclient.data.l[2] = l2;
  xe.xclient.data.l[3] = l3;
  xe.xclient.data.l[4] = l4;
  XSendEvent(dpy_, to, False, NoEventMask, &xe);
  XFlush(dpy_);
}

// --- out ---------------------------------------------------------------------

void X11Display::DragOver(std::uint64_t top, std::uint64_t target, POINT screen) {
  if (out_.dropping || out_.dropped) return;  // the last drop is still being delivered
  out_.released = false;
  const auto xtarget = static_cast<::Window>(target);
  if (xtarget != out_.target) {
    if (out_.target) XdndSend(out_.target, xdnd_leave_, static_cast<long>(selection_window_), 0, 0, 0, 0);
    out_ = DragOut{};
    if (!xtarget) return;
    const auto aware = x11::ReadProperty(dpy_, xtarget, xdnd_aware_, XA_ATOM, 1).longs;
    if (aware.empty() || aware[0] < 3) return;  // older versions speak differently
    out_.top = static_cast<::Window>(top);
    out_.target = xtarget;
    out_.version = static_cast<int>(std::min<long>(aware[0], kVersion));
    const Atom types[] = {uri_list_, text_plain_utf8_, utf8_string_, block_type_};
    XChangeProperty(dpy_, selection_window_, xdnd_type_list_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types), 4);
    XSetSelectionOwner(dpy_, xdnd_selection_, selection_window_, last_time_);
    // More than three types: the target reads them from XdndTypeList.
    XdndSend(out_.target, xdnd_enter_, static_cast<long>(selection_window_),
             (static_cast<long>(out_.version) << 24) | 1, static_cast<long>(types[0]), static_cast<long>(types[1]),
             static_cast<long>(types[2]));
  }
  if (out_.target) XdndPosition(screen);
}

void X11Display::XdndPosition(POINT screen) {
  if (screen == out_.last && !out_.unsent) return;  // the pointer did not move
  out_.last = screen;
  if (out_.awaiting_status) {
    out_.unsent = screen;
    return;
  }
  out_.unsent.reset();
  out_.awaiting_status = true;
  const POINT at = ScreenPoint(screen);
  XdndSend(out_.target, xdnd_position_, static_cast<long>(selection_window_), 0,
           (static_cast<long>(at.x & 0xFFFF) << 16) | (at.y & 0xFFFF), static_cast<long>(last_time_),
           static_cast<long>(xdnd_copy_));
}

void X11Display::DragReleased() { out_.released = out_.target && !out_.dropping && !out_.dropped; }

bool X11Display::DropFiles(std::uint64_t top, OutgoingFiles files) {
  if (!out_.target || out_.dropping || out_.dropped || static_cast<::Window>(top) != out_.top) return false;
  // A target that asked for the files during the drag decides once it has
  // them (AnswerXdndRequest asks it again).
  const bool asked = !out_.early.empty();
  if (!out_.awaiting_status && !out_.accepted && !asked) {
    XdndEndDrag();  // the target refused: it is left, and the program keeps its block
    return false;
  }
  out_.released = false;
  out_.files = std::move(files);
  out_.dropping = true;
  out_.deadline = now() + kTimeoutMs;
  for (const XSelectionRequestEvent& r : std::exchange(out_.early, {})) AnswerXdndRequest(r);
  if (!asked && !out_.awaiting_status) XdndDrop();
  return true;
}

// The target has the files now: for a while its refusals are "not yet".
void X11Display::XdndLooking() {
  if (!out_.looking) out_.patience = now() + kLookMs;
  out_.looking = true;
}

// The target has looked at the files before the drop: whatever it said
// before it had them no longer counts, so it hears the last position again
// and the drop waits for the status that answers it.
void X11Display::XdndAskAgain() {
  const POINT last = out_.unsent.value_or(out_.last);
  out_.last = {-1, -1};
  XdndPosition(last);
}

void X11Display::XdndDrop() {
  out_.dropping = false;
  if (!out_.accepted) {
    XdndEndDrag();
    return;
  }
  out_.dropped = true;
  out_.deadline = now() + kTimeoutMs;
  XdndSend(out_.target, xdnd_drop_, static_cast<long>(selection_window_), 0, static_cast<long>(last_time_), 0, 0);
}

// Leaves the target unless it was dropped on, and forgets the drag and its files.
void X11Display::XdndEndDrag() {
  if (out_.target && !out_.dropped)
    XdndSend(out_.target, xdnd_leave_, static_cast<long>(selection_window_), 0, 0, 0, 0);
  for (const XSelectionRequestEvent& r : out_.early) SendSelectionNotify(r, None);  // no files ever came
  if (XGetSelectionOwner(dpy_, xdnd_selection_) == selection_window_) {
    XSetSelectionOwner(dpy_, xdnd_selection_, None, last_time_);
  }
  out_ = DragOut{};
  XFlush(dpy_);
}

void X11Display::AnswerXdndRequest(const XSelectionRequestEvent& request) {
  Atom property = request.property ? request.property : request.target;
  const std::string* data = nullptr;
  if (request.target == uri_list_) data = &out_.files.uri_list;
  else if (request.target == text_plain_utf8_ || request.target == utf8_string_) data = &out_.files.text;
  else if (request.target == block_type_) data = &out_.files.block;
  if (data && out_.target && !out_.dropping && !out_.dropped) {
    // A target that asks during the drag (a file manager that looks at what
    // is coming) is answered once the program lets go and posts its files.
    out_.early.push_back(request);
    return;
  }
  if (out_.target && request.target == targets_) {
    const Atom offered[] = {targets_, uri_list_, text_plain_utf8_, utf8_string_, block_type_};
    XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 5);
  } else if (out_.target && data) {
    XChangeProperty(dpy_, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
  } else {
    property = None;
  }
  SendSelectionNotify(request, property);
  // A request after the files were posted but before the drop (the target
  // asked while its refusal was still on the way) is looking too.
  if (data && property != None && out_.dropping) {
    XdndLooking();
    XdndAskAgain();
  }
}

// --- in ----------------------------------------------------------------------

bool X11Display::XdndMessage(const XClientMessageEvent& m) {
  const Atom type = m.message_type;
  if (type == xdnd_status_ || type == xdnd_finished_) {
    if (m.window != selection_window_ || !out_.target || static_cast<::Window>(m.data.l[0]) != out_.target) return true;
    if (type == xdnd_status_) {
      out_.awaiting_status = false;
      out_.accepted = (m.data.l[1] & 1) != 0;
      // The target drops where it last heard the pointer was: a position
      // held back goes first, and the drop waits for its status.
      if (out_.unsent && !out_.dropped) {
        const POINT p = *out_.unsent;
        out_.unsent.reset();
        out_.last = {-1, -1};
        XdndPosition(p);
      } else if (out_.dropping && !out_.accepted && out_.looking && static_cast<int>(now() - out_.patience) < 0) {
        out_.ask_pending = true;  // still reading what the files are
        out_.ask_at = now() + kAskAgainMs;
      } else if (out_.dropping) {
        XdndDrop();
      }
    } else if (out_.dropped) {
      XdndEndDrag();  // the target has what it wanted
    }
    return true;
  }
  if (type != xdnd_enter_ && type != xdnd_position_ && type != xdnd_leave_ && type != xdnd_drop_) return false;
  TopWindow* tw = Find(m.window);
  if (!tw) return true;
  const auto source = static_cast<::Window>(m.data.l[0]);
  if (type == xdnd_enter_) {
    if (in_.converting || in_.answering) return true;  // one drop at a time
    in_ = DropIn{};
    in_.source = source;
    in_.window = m.window;
    in_.version = static_cast<int>(std::min<long>((m.data.l[1] >> 24) & 0xFF, kVersion));
    std::vector<long> types;
    if (m.data.l[1] & 1) types = x11::ReadProperty(dpy_, source, xdnd_type_list_, XA_ATOM, 64).longs;
    else types.assign(m.data.l + 2, m.data.l + 5);
    // Another instance's own block first: its bytes travel as they are.
    for (Atom wanted : {block_type_, uri_list_}) {
      if (!in_.type && std::find(types.begin(), types.end(), static_cast<long>(wanted)) != types.end())
        in_.type = wanted;
    }
    return true;
  }
  if (source != in_.source || m.window != in_.window) return true;
  if (type == xdnd_leave_) {
    if (!in_.converting && !in_.answering) in_ = DropIn{};
    return true;
  }
  if (type == xdnd_position_) {
    in_.pos = {Down(static_cast<int>((m.data.l[2] >> 16) & 0xFFFF)), Down(static_cast<int>(m.data.l[2] & 0xFFFF))};
    const bool accept = in_.type && tw->desc.accepts_files && tw->desc.enabled && tw->mapped;
    if (accept && in_.type == uri_list_ && !in_.verdict) {
      // What the files are decides; the status waits until USER has looked.
      if (!in_.looking && !in_.converting) {
        XDeleteProperty(dpy_, tw->xid, xdnd_look_property_);
        XConvertSelection(dpy_, xdnd_selection_, uri_list_, xdnd_look_property_, tw->xid,
                          in_.version >= 1 ? static_cast<Time>(m.data.l[3]) : CurrentTime);
        in_.looking = true;
        in_.deadline = now() + kLookMs;
      }
      in_.holding = true;
      XFlush(dpy_);
      return true;
    }
    XdndStatus(tw->xid, accept && in_.verdict.value_or(true));
    return true;
  }
  // XdndDrop: once the look (if one is under way) has its verdict.
  in_.drop_time = in_.version >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
  if (in_.looking) {
    in_.drop_pending = true;
  } else {
    XdndDropNow(*tw);
  }
  return true;
}

void X11Display::XdndDropNow(const TopWindow& tw) {
  in_.drop_pending = false;
  const bool accept = in_.type && tw.desc.accepts_files && tw.desc.enabled && tw.mapped && in_.verdict.value_or(true);
  if (!accept || in_.converting || in_.answering) {
    if (!in_.converting && !in_.answering) {
      XdndSend(in_.source, xdnd_finished_, static_cast<long>(tw.xid), 0, None, 0, 0);
      in_ = DropIn{};
    }
    return;
  }
  XDeleteProperty(dpy_, tw.xid, xdnd_property_);
  XConvertSelection(dpy_, xdnd_selection_, in_.type, xdnd_property_, tw.xid, in_.drop_time);
  in_.converting = true;
  in_.deadline = now() + kTimeoutMs;
  XFlush(dpy_);
}

// An empty rectangle: positions keep coming wherever the pointer goes.
void X11Display::XdndStatus(::Window window, bool accept) {
  XdndSend(in_.source, xdnd_status_, static_cast<long>(window), (accept ? 1 : 0) | 2, 0, 0,
           accept ? static_cast<long>(xdnd_copy_) : None);
}

void X11Display::OfferAnswered(bool droppable) {
  if (!in_.looking) return;
  in_.looking = false;
  in_.verdict = droppable;
  if (std::exchange(in_.holding, false)) XdndStatus(in_.window, droppable);
  if (in_.drop_pending) {
    if (const TopWindow* tw = Find(in_.window)) XdndDropNow(*tw);
  }
}

void X11Display::XdndSelectionNotify(const XSelectionEvent& e) {
  // The look's answer: no conversion for the drop is asked while it is out.
  if (in_.looking && !in_.offered && e.requestor == in_.window && e.selection == xdnd_selection_) {
    in_.offered = true;
    x11::Property got;
    if (e.property != None)
      got = x11::ReadProperty(dpy_, in_.window, e.property, AnyPropertyType, kMaxSelectionLongs, true);
    if (!got.complete) got.bytes.erase(std::min(got.bytes.size(), got.bytes.rfind('\n') + 1));
    if (got.type != uri_list_ || got.bytes.empty()) {
      OfferAnswered(true);  // a source that shows nothing before the drop decides at the drop, as before
      return;
    }
    InputEvent offer;
    offer.kind = InputEvent::Kind::FilesOffered;
    offer.time = now();
    offer.window = HandleOf(in_.window);
    offer.dropped = std::move(got.bytes);
    events_.push_back(std::move(offer));
    return;
  }
  if (!in_.converting || e.requestor != in_.window || e.selection != xdnd_selection_) return;
  in_.converting = false;
  x11::Property got;
  if (e.property != None)
    got = x11::ReadProperty(dpy_, in_.window, e.property, AnyPropertyType, kMaxSelectionLongs, true);
  // A list longer than what is read keeps its whole lines (the files that fit
  // are taken in order); a block must be whole. INCR (data too long for one
  // property) is beyond what a drop of files may be.
  if (!got.complete) got.bytes.erase(in_.type == uri_list_ ? std::min(got.bytes.size(), got.bytes.rfind('\n') + 1) : 0);
  if (e.property == None || got.type != in_.type || got.bytes.empty()) {
    XdndSend(in_.source, xdnd_finished_, static_cast<long>(in_.window), 0, None, 0, 0);
    in_ = DropIn{};
    return;
  }
  InputEvent drop;
  drop.kind = InputEvent::Kind::FilesDropped;
  drop.time = now();
  drop.window = HandleOf(in_.window);
  drop.pos = in_.pos;
  drop.dropped = std::move(got.bytes);
  drop.dropped_block = in_.type == block_type_;
  in_.answering = true;
  dropped_time_ = in_.drop_time;
  dropped_at_ = now();
  events_.push_back(std::move(drop));
}

void X11Display::DropAnswered(bool accepted) {
  if (!in_.answering) return;
  XdndSend(in_.source, xdnd_finished_, static_cast<long>(in_.window), accepted ? 1 : 0,
           accepted ? static_cast<long>(xdnd_copy_) : None, 0, 0);
  in_ = DropIn{};
}

// --- time --------------------------------------------------------------------

void X11Display::XdndTimers() {
  const DWORD t = now();
  // A drag released over a target without files for it: the target is left.
  if (out_.released) XdndEndDrag();
  if (out_.ask_pending && static_cast<int>(t - out_.ask_at) >= 0) {
    out_.ask_pending = false;
    XdndAskAgain();
  }
  if ((out_.dropping || out_.dropped) && static_cast<int>(t - out_.deadline) >= 0) XdndEndDrag();
  // A look that was never answered: the files decide at the drop.
  if (in_.looking && static_cast<int>(t - in_.deadline) >= 0) OfferAnswered(true);
  if (in_.converting && static_cast<int>(t - in_.deadline) >= 0) {
    XdndSend(in_.source, xdnd_finished_, static_cast<long>(in_.window), 0, None, 0, 0);
    in_ = DropIn{};
  }
}

int X11Display::XdndTimeout() const {
  DWORD next = 0;
  bool any = false;
  for (auto [active, deadline] :
       {std::pair{out_.dropping || out_.dropped, out_.deadline}, std::pair{out_.ask_pending, out_.ask_at},
        std::pair{in_.converting || in_.looking, in_.deadline}}) {
    if (active && (!any || static_cast<int>(deadline - next) < 0)) next = deadline, any = true;
  }
  if (!any) return -1;
  return std::max(0, static_cast<int>(next - now()));
}

}  // namespace plat
