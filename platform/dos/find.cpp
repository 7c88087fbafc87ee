// Find first and find next: a directory listed once, its entries (with "."
// and ".." first except at a drive root) chosen by name pattern and
// attributes as DOS chose them: plain files always, hidden and system files
// and directories only when asked for, never a volume label. A walk may ask
// for names and kinds only, and for the status of the entries it keeps.
#include <cstring>
#include <deque>

#include "dos/dos.h"
#include "text/sjis.h"

namespace plat::dos {
namespace {

void Fill(find_t* f, const Entry& e) {
  f->attrib = static_cast<BYTE>(e.attrib & ~kPending);
  f->wr_date = e.date;
  f->wr_time = e.time;
  f->size = e.size;
  std::memset(f->name, 0, sizeof f->name);
  std::memcpy(f->name, e.dos_name, std::min<std::size_t>(e.dos_size, sizeof f->name - 1));
}

// "." or "..", as a DOS listing begins.
Entry Dots(std::size_t n) {
  Entry e;
  e.attrib = _A_SUBDIR;
  e.dos_size = static_cast<std::uint8_t>(n);
  std::memset(e.dos_name, '.', n);
  return e;
}

void Store(find_t* f, std::uint32_t id, std::uint32_t pos) {
  std::memcpy(f->reserved, &id, 4);
  std::memcpy(f->reserved + 4, &pos, 4);
}

void Load(const find_t* f, std::uint32_t& id, std::uint32_t& pos) {
  std::memcpy(&id, f->reserved, 4);
  std::memcpy(&pos, f->reserved + 4, 4);
}

// A search to fill in the storage of the last one finished: a walk lists
// directory after directory, a search each.
Dos::Search NewSearch(Dos& dos) {
  Dos::Search s;
  s.found.swap(dos.spare.found);
  s.dir.swap(dos.spare.dir);
  s.names.swap(dos.spare.names);
  s.found.clear();
  s.dir.clear();
  s.names.clear();
  return s;
}

// A finished search's storage, kept for the next (a very large
// directory's is let go).
void Finished(Dos& dos, Dos::Search&& s) {
  if (s.found.capacity() <= 4096) dos.spare = std::move(s);
}

}  // namespace
}  // namespace plat::dos

unsigned _dos_findfirst(LPCSTR pattern, unsigned attributes, find_t* entry) {
  return _dos_findfirstex(pattern, attributes, nullptr, entry);
}

unsigned _dos_findfirstex(LPCSTR pattern, unsigned attributes, LPCSTR status_for, find_t* entry) {
  using namespace plat::dos;
  if (!pattern || !entry) return ERROR_FILE_NOT_FOUND;
  Dos& dos = TheDos();
  if (attributes & _A_NAMESONLY) dos.SetStatusFor(status_for ? status_for : "");
  // The directory part ends at the last real separator (a trail byte may be 0x5C).
  const std::string_view text(pattern);
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = plat::sjis::CharLength(text, i);
    if (n == 1 && (text[i] == '\\' || text[i] == '/' || (text[i] == ':' && i == 1))) cut = i;
    i += n;
  }
  const std::string dir_text = cut == std::string_view::npos ? "." : std::string(text.substr(0, cut + 1)) + ".";
  const std::string spec = std::string(cut == std::string_view::npos ? text : text.substr(cut + 1));
  DosPath dir;
  std::string resolved;
  const std::string* host = &resolved;
  bool root;
  const Entry* e = nullptr;
  if (cut == std::string_view::npos && !dos.cwd_host(dos.current_drive()).empty()) {
    // The current directory, as its last change found it.
    root = dos.cwd(dos.current_drive()).empty();
    host = &dos.cwd_host(dos.current_drive());
  } else if (!dos.Parse(dir_text, dir) || dos.ToHost(dir, resolved, &e) != 0 || (e && !(e->attrib & _A_SUBDIR))) {
    return ERROR_PATH_NOT_FOUND;
  } else {
    root = dir.parts.empty();
  }
  // Every directory listed whole with its subdirectories is taken for a
  // step of a walk: the walk's next directories are read ahead meanwhile.
  const BYTE asked = static_cast<BYTE>(attributes);
  const bool names_only = attributes & _A_NAMESONLY;
  const Listing* l = dos.List(*host, true, (asked & _A_SUBDIR) && spec == "*.*", !names_only);
  if (!l) return ERROR_PATH_NOT_FOUND;  // a drive that is not ready, a directory not readable
  Dos::Search search = NewSearch(dos);
  std::vector<Entry>& found = search.found;
  if (!root && (asked & _A_SUBDIR) && MatchesPattern(spec, "")) {
    // The directory itself and its parent, as a DOS listing begins.
    found.push_back(Dots(1));
    found.push_back(Dots(2));
  }
  const bool everything = spec == "*.*";
  found.reserve(found.size() + l->entries().size());
  for (const Entry& x : l->entries()) {
    if (x.attrib & kGone) continue;
    if (x.attrib & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR) & ~asked) continue;
    if (!everything && !MatchesPattern(spec, x.dos())) continue;
    found.push_back(x);
  }
  if (found.empty()) return ERROR_FILE_NOT_FOUND;
  const std::uint32_t id = dos.next_search++;
  Fill(entry, found[0]);
  Store(entry, id, 1);
  search.id = id;
  if (names_only) {
    search.dir.assign(*host);
    search.names.assign(l->names());
    search.dir_key = l->dir_key();
    search.booked_since = l->booked_since();
  } else {
    // Shown to the program as they are: these names keep naming these files.
    const std::uint64_t dir_key = l->dir_key();
    for (const Entry& x : found) {
      if (x.host_size) dos.Shown(dir_key, l->host(x), x.dos(), x.booked ? l->booked_since() : 0);
    }
  }
  dos.searches.push_back(std::move(search));
  while (dos.searches.size() > 64) dos.searches.pop_front();  // listings left unfinished are given up
  return 0;
}

unsigned _dos_findnext(find_t* entry) {
  using namespace plat::dos;
  if (!entry) return ERROR_NO_MORE_FILES;
  std::uint32_t id, pos;
  Load(entry, id, pos);
  Dos& dos = TheDos();
  auto& open = dos.searches;
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (it->id != id) continue;
    if (pos >= it->found.size()) {
      Finished(dos, std::move(*it));
      open.erase(it);
      return ERROR_NO_MORE_FILES;
    }
    Fill(entry, it->found[pos]);
    Store(entry, id, pos + 1);
    return 0;
  }
  return ERROR_NO_MORE_FILES;
}

unsigned _dos_findstatus(find_t* entry) {
  using namespace plat::dos;
  if (!entry) return ERROR_FILE_NOT_FOUND;
  std::uint32_t id, pos;
  Load(entry, id, pos);
  Dos& dos = TheDos();
  for (Dos::Search& s : dos.searches) {
    if (s.id != id || pos == 0 || pos > s.found.size()) continue;
    Entry& e = s.found[pos - 1];
    const std::string_view host = std::string_view(s.names).substr(e.host_at, e.host_size);
    if ((e.attrib & kPending) && !dos.Complete(s.dir, host, e)) return ERROR_FILE_NOT_FOUND;
    // The entry a walk keeps is shown: its name, and its directory's path,
    // keep naming these files.
    if (!s.path_named) {
      dos.NamedPath(s.dir);
      s.path_named = true;
    }
    dos.Shown(s.dir_key, host, e.dos(), e.booked ? s.booked_since : 0);
    Fill(entry, e);
    return 0;
  }
  return ERROR_FILE_NOT_FOUND;
}
