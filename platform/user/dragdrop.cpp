// Files crossing the desktop, USER's side. Out: while a drag holds the
// capture with the left button down, the display hears where the pointer is
// over other programs' windows (TrackDrag), and the dropped-files block the
// program posts to such a window goes to the display in the forms a target
// asks for (PostFilesToForeign); the block itself is freed here, the display
// keeps copies until the target is done. In: files another program dropped
// (FilesDropped) become a block of DOS paths posted as WM_DROPFILES, as a
// drop inside the process would be.
#include <unistd.h>

#include <cstring>

#include "display/display.h"
#include "dos/dos.h"
#include "user/dropblock.h"
#include "user/urilist.h"
#include "text/sjis.h"
#include "user/user.h"
#include "win16/kernel.h"
#include "win16/shell.h"

namespace plat {

namespace {

// The display hears where the pointer is: over which top level, and the
// deepest window there that takes files.
void DragOverChain(const std::vector<ForeignWindow>& chain, POINT screen) {
  std::uint64_t target = 0;
  for (const ForeignWindow& f : chain) {  // the deepest first
    if (f.accepts_files) {
      target = f.id;
      break;
    }
  }
  TheDisplay().DragOver(chain.empty() ? 0 : chain.back().id, target, screen);
}

}  // namespace

void TrackDrag(const std::vector<ForeignWindow>& chain, POINT screen) {
  if (!TheUser().capture || !TheDisplay().button_down(0)) return;
  DragOverChain(chain, screen);
}

bool PostFilesToForeign(Window* w, HGLOBAL block) {
  // The target drops where it last heard the pointer was, and the release
  // may have come with the last move (a quick flick onto the target): it
  // hears the drop's own point first.
  POINT at{};
  DragQueryPoint(block, &at);
  ClientToScreen(w->hwnd, &at);
  DragOverChain(TheDisplay().ForeignWindowsAt(at), at);
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  if (!bytes) return false;
  OutgoingFiles files;
  files.block.assign(bytes, GlobalSize(block));
  GlobalUnlock(block);
  // Each DOS path as the host path it stands for: the real long names behind
  // the 8.3 aliases. A path that no longer resolves is left out.
  std::vector<std::string> hosts;
  dos::Dos& dos = dos::TheDos();
  dos.KeepNames();  // dragged out: the names keep naming these files
  for (std::string_view path : DropBlockPaths(files.block)) {
    dos::DosPath parsed;
    std::string host;
    if (dos.Parse(path, parsed) && dos.ToHost(parsed, host) == 0) hosts.push_back(host);
  }
  files.uri_list = urilist::Write(hosts);
  for (const std::string& h : hosts) files.text += h + "\n";
  if (!TheDisplay().DropFiles(w->foreign, std::move(files))) return false;
  GlobalFree(block);  // the display has what it needs; the block was the receiver's
  return true;
}

namespace {

// The DOS paths of the files in a URI list that a drive reaches and the
// program can hold, in order.
std::vector<std::string> DroppablePaths(const std::string& uri_list) {
  char host_name[256] = {};
  if (gethostname(host_name, sizeof host_name - 1) != 0) host_name[0] = '\0';
  std::vector<std::string> paths;
  if (auto hosts = urilist::Read(uri_list, host_name)) {
    for (const std::string& host : *hosts) {
      if (auto path = dos::TheDos().FromHost(host); path && path->size() <= 255) paths.push_back(*path);
    }
  }
  return paths;
}

}  // namespace

void FilesOffered(const InputEvent& e) { TheDisplay().OfferAnswered(!DroppablePaths(e.dropped).empty()); }

void FilesDropped(const InputEvent& e) {
  Display& display = TheDisplay();
  Window* top = TheUser().Find(e.window);
  if (!top || top->child() || !ReallyVisible(top) || (top->style & WS_DISABLED)) {
    display.DropAnswered(false);
    return;
  }
  // The window under the point that takes files, else the top level, as WM_DROPFILES goes.
  Window* target = OwnWindowAt(e.pos);
  while (target && target != top && !(target->ex_style & WS_EX_ACCEPTFILES)) target = TheUser().Find(target->parent);
  if (!target || !(target->ex_style & WS_EX_ACCEPTFILES)) {
    display.DropAnswered(false);
    return;
  }
  const POINT origin = ClientOrigin(target);
  const POINT client{e.pos.x - origin.x, e.pos.y - origin.y};
  const bool non_client = Send(target, WM_NCHITTEST, 0, PackPoint(e.pos.x, e.pos.y)) != HTCLIENT;
  HGLOBAL block;
  if (e.dropped_block) {
    block = CopyDropBlock(e.dropped, client, non_client);
  } else {
    const std::vector<std::string> paths = DroppablePaths(e.dropped);
    block = paths.empty() ? HGLOBAL() : MakeDropBlock(paths, client, non_client);
  }
  if (block) {
    TheUser().desktop_drop.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
  }
  const bool posted = block && PostMessage(target->hwnd, WM_DROPFILES, block.value, 0);
  if (block && !posted) GlobalFree(block);
  display.DropAnswered(posted);
}

}  // namespace plat
