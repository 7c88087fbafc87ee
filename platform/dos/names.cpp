// 8.3 names and aliases: see names.h.
#include "dos/names.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/sjis.h"

namespace plat::dos {
namespace {

// The single bytes a DOS name may hold: not control characters, blanks,
// the dot, nor "*+,/:;<=>?[\]|, and above 0x7F only half-width katakana.
struct UsableTable {
  bool ok[256] = {};
  constexpr UsableTable() {
    for (int c = 0x21; c < 0x7F; ++c) ok[c] = true;
    for (int c = 0xA1; c <= 0xDF; ++c) ok[c] = true;
    for (char c : std::string_view("\"*+,./:;<=>?[\\]|")) ok[static_cast<unsigned char>(c)] = false;
  }
};
constexpr UsableTable kUsable;

bool UsableByte(unsigned char c) { return kUsable.ok[c]; }

// The first characters of a Shift-JIS text that a name may hold, upper-cased,
// at most `limit` bytes of them and never half a double-byte character,
// into `out`; their size. An ASCII text is read a byte at a time.
std::size_t Usable(std::string_view sjis, bool ascii, char* out, std::size_t limit) {
  std::size_t size = 0;
  if (ascii) {
    for (std::size_t i = 0; i < sjis.size() && size < limit; ++i) {
      const char c = sjis[i];
      if (UsableByte(static_cast<unsigned char>(c)))
        out[size++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    return size;
  }
  for (std::size_t i = 0; i < sjis.size() && size < limit;) {
    const std::size_t n = sjis::CharLength(sjis, i);
    if (n == 2) {
      if (size + 2 > limit) break;
      out[size++] = sjis[i];
      out[size++] = sjis[i + 1];
    } else if (UsableByte(static_cast<unsigned char>(sjis[i]))) {
      const char c = sjis[i];
      out[size++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    i += n;
  }
  return size;
}

// How a host name's bytes are read: as UTF-8 when they are UTF-8, else as
// Shift-JIS when they are that (archives made on Japanese systems unpack
// with such names), else as neither.
enum class Reading { kUtf8, kSjis, kNeither };

Reading ReadingOf(std::string_view host) {
  if (sjis::IsUtf8(host)) return Reading::kUtf8;
  return sjis::ToUtf8(host) ? Reading::kSjis : Reading::kNeither;
}

// The Shift-JIS form of the characters that have one, of a host name that
// does not convert whole: of a UTF-8 name its convertible characters, of
// any other only its ASCII bytes.
std::string ConvertibleChars(std::string_view host, Reading reading) {
  std::string out;
  if (reading == Reading::kNeither) {
    for (char c : host) {
      if (static_cast<unsigned char>(c) < 0x80) out += c;
    }
    return out;
  }
  for (std::size_t i = 0; i < host.size();) {
    const auto c = static_cast<unsigned char>(host[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (auto part = sjis::FromUtf8(host.substr(i, n))) out += *part;
    i += n;
  }
  return out;
}

// A host name as naming reads it: how its bytes are read, and the whole of
// it in Shift-JIS when every character has a form there. Converted once
// for both the name it may be and the alias it may need.
struct Converted {
  bool done = false;
  Reading reading = Reading::kUtf8;
  std::optional<std::string> whole;
};

// (`ascii`: whether the host name is pure ASCII, known to the caller.)
Converted Convert(std::string_view host, bool ascii) {
  Converted c;
  c.done = true;
  if (ascii) {  // the same bytes read any way
    c.whole.emplace(host);
    return c;
  }
  c.reading = ReadingOf(host);
  if (c.reading == Reading::kSjis) c.whole.emplace(host);
  else if (c.reading == Reading::kUtf8) c.whole = sjis::FromUtf8(host);
  return c;
}

std::uint32_t Hash(std::string_view name, unsigned salt) {
  std::uint32_t h = 2166136261u ^ (salt * 16777619u);
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

void UpperDos(std::string& out) {
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x81) {  // below it no byte is a lead byte: most are passed at once
      i += sjis::CharLength(out, i);
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 0x20);
    ++i;
  }
}

namespace {

// For a pure ASCII name: whether it can be a valid 8.3 name, looked at without
// converting it (most names that are not are long ASCII names).
bool AsciiMayBeShort(std::string_view host, bool ascii) {
  if (ascii && host.size() > 12) return false;  // no ASCII 8.3 name is longer
  std::size_t base = 0, ext = 0;
  bool dot = false;
  for (unsigned char c : host) {
    if (c >= 0x80) return true;  // not ASCII: the full check decides
    if (c == '.') {
      if (dot) return false;
      dot = true;
    } else if (!UsableByte(c) || ++(dot ? ext : base) > (dot ? 3u : 8u)) {
      return false;
    }
  }
  return base > 0;
}

// Whether a host name can be a valid 8.3 name at all, looked at without
// converting it.
bool MayBeShort(std::string_view host, bool ascii) {
  return !host.empty() && host.size() <= 36 &&
         AsciiMayBeShort(host, ascii);  // no 8.3 name takes more than 36 bytes of UTF-8
}

// The valid 8.3 name a converted host name is, upper-cased.
std::optional<std::string> ShortOf(const Converted& converted) {
  if (!converted.whole || converted.whole->empty()) return std::nullopt;
  const std::string& s = *converted.whole;
  if (s[0] == '.') return std::nullopt;
  std::size_t base = 0, ext = 0;
  bool dot = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sjis::CharLength(s, i);
    const auto c = static_cast<unsigned char>(s[i]);
    if (n == 1 && c == '.') {
      if (dot) return std::nullopt;
      dot = true;
    } else if (n == 1 && !UsableByte(c)) {
      return std::nullopt;
    } else {
      (dot ? ext : base) += n;
    }
    i += n;
  }
  if (base == 0 || base > 8 || ext > 3 || (dot && ext == 0)) return std::nullopt;
  std::string upper = s;
  UpperDos(upper);
  return upper;
}

}  // namespace

std::optional<std::string> ValidShortName(std::string_view host) {
  const bool ascii = sjis::IsAscii(host);
  if (!MayBeShort(host, ascii)) return std::nullopt;
  return ShortOf(Convert(host, ascii));
}

namespace {

// What an alias is made of besides its hash: up to 4 bytes of the base (the
// converted characters before the last dot) and up to 3 of the extension.
struct AliasParts {
  char base[4] = {};  // zeros past the size
  char ext[3] = {};
  std::uint8_t base_size = 0, ext_size = 0;
  // The group of aliases it belongs to, as one number: no byte of either
  // part is 0, so the parts padded with zeros tell every group apart.
  std::uint64_t group() const {
    std::uint32_t g = 0, e = 0;
    std::memcpy(&g, base, sizeof base);
    std::memcpy(&e, ext, sizeof ext);
    return g | std::uint64_t{e} << 32;
  }
};

AliasParts PartsOf(std::string_view host, bool ascii, const Converted& known) {
  // The last dot is found in the host's own bytes: in UTF-8 and in
  // Shift-JIS alike a 0x2E byte is always a dot, so the extension survives
  // whatever bytes stand before it.
  const std::size_t last_dot = host.rfind('.');
  const bool has_ext = last_dot != std::string::npos && last_dot != 0;
  const std::string_view base = has_ext ? host.substr(0, last_dot) : host;
  AliasParts parts;
  auto take = [&](std::string_view b, std::string_view e, bool only_ascii) {
    parts.base_size = static_cast<std::uint8_t>(Usable(b, only_ascii, parts.base, sizeof parts.base));
    if (has_ext) parts.ext_size = static_cast<std::uint8_t>(Usable(e, only_ascii, parts.ext, sizeof parts.ext));
  };
  if (ascii) {  // read any way, the same bytes: nothing to convert
    take(base, has_ext ? host.substr(last_dot + 1) : std::string_view(), true);
    return parts;
  }
  // Converted whole, then split at its own last dot: every dot converts to
  // itself, and nothing after the last one is a dot.
  const Converted c = known.done ? Converted() : Convert(host, false);
  const Converted& done = known.done ? known : c;
  const std::string some = done.whole ? std::string() : ConvertibleChars(host, done.reading);
  const std::string_view whole = done.whole ? std::string_view(*done.whole) : std::string_view(some);
  const std::size_t dot = has_ext ? whole.rfind('.') : std::string_view::npos;
  take(whole.substr(0, dot), dot == std::string_view::npos ? std::string_view() : whole.substr(dot + 1), false);
  return parts;
}

// The alias with `width` hash characters (3 to 6); the base gives up a
// byte for each past 3, never half a double-byte character.
std::string Alias(const AliasParts& parts, std::string_view host, unsigned salt, unsigned width) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  char alias[16];  // 4 + "~" + 6 + "." + 3
  std::size_t n = sjis::FitPrefix(std::string_view(parts.base, parts.base_size), 7 - width);
  std::memcpy(alias, parts.base, n);
  if (n == 0) alias[n++] = '_';
  alias[n++] = '~';
  std::uint32_t h = Hash(host, salt);
  for (unsigned i = 0; i < width; ++i, h >>= 5) alias[n++] = kDigits[h & 31];
  if (parts.ext_size > 0) {
    alias[n++] = '.';
    std::memcpy(alias + n, parts.ext, parts.ext_size);
    n += parts.ext_size;
  }
  return std::string(alias, n);
}

// The hash width for a group of `members` aliases of one base and
// extension: the narrowest that leaves three in four aliases free, so that
// a clash is rare and settled in a try or two.
unsigned WidthFor(std::size_t members) {
  unsigned width = 3;
  while (width < 6 && members * 4 > (std::size_t{1} << (5 * width))) ++width;
  return width;
}

}  // namespace

std::string AliasOf(std::string_view host, unsigned salt) {
  return Alias(PartsOf(host, sjis::IsAscii(host), Converted()), host, salt, 3);
}

namespace {

// The names given so far in one directory, each an index into the names:
// open addressing in one array, no node a name (a directory's every name
// goes in).
class NameTable {
 public:
  // In `slots`, storage the caller keeps from one directory to the next.
  NameTable(const std::vector<std::string>& names, std::size_t most, std::vector<std::uint32_t>& slots)
      : names_(names), slots_(slots) {
    std::size_t room = 16;
    while (room < most * 2) room *= 2;
    slots_.assign(room, kEmpty);
  }
  // The slot of `name`: the index there is the name's holder, or kEmpty.
  std::uint32_t& Slot(std::string_view name) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Spread(name) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == kEmpty || names_[slots_[at]] == name) return slots_[at];
    }
  }
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};

 private:
  // A DOS name's (at most 12 bytes) place in the table: its bytes taken as
  // two words, not one at a time.
  static std::size_t Spread(std::string_view name) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, name.data(), std::min<std::size_t>(name.size(), 8));
    if (name.size() > 8) std::memcpy(&b, name.data() + 8, std::min<std::size_t>(name.size() - 8, 8));
    std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ name.size();
    h ^= h >> 33;  // the bytes that differ (an alias's hash characters) reach the low bits too
    h *= 0xFF51AFD7ED558CCDull;
    return static_cast<std::size_t>(h ^ h >> 33);
  }
  const std::vector<std::string>& names_;
  std::vector<std::uint32_t>& slots_;
};

// Names in host-name (byte) order. They are told apart from the first byte
// where they do not all agree: eight bytes from there as one number, the
// rest only on a tie (a folder of photos or of numbered documents shares a
// long beginning that every comparison would read again).
struct Keyed {
  std::uint64_t key;
  std::size_t index;
};

// (`keyed`: storage the caller keeps.)
void SortByHost(std::vector<std::size_t>& indices, const std::vector<std::string_view>& hosts,
                std::vector<Keyed>& keyed) {
  if (indices.size() < 2) return;
  const std::string_view first = hosts[indices[0]];
  std::size_t common = first.size();
  for (std::size_t i : indices) {
    const std::string_view h = hosts[i];
    common = static_cast<std::size_t>(
        std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(common, h.size())), h.begin())
            .first -
        first.begin());
  }
  keyed.clear();
  for (std::size_t i : indices) {
    std::uint64_t key = 0;  // big-endian, 0 past the end: a name that ends there sorts first
    const std::string_view h = hosts[i];
    if (h.size() >= common + 8) {
      std::memcpy(&key, h.data() + common, 8);
      if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    } else {
      for (std::size_t j = common; j < common + 8; ++j)
        key = key << 8 | (j < h.size() ? static_cast<unsigned char>(h[j]) : 0u);
    }
    keyed.push_back({key, i});
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return hosts[a.index].substr(common) < hosts[b.index].substr(common);
  });
  for (std::size_t k = 0; k < keyed.size(); ++k) indices[k] = keyed[k].index;
}

// Each name's claim (0 an exact upper-case name, 1 another valid name, 2
// an alias), and whether it is pure ASCII (looked at once).
struct Claim {
  std::uint8_t rank = 2;
  bool ascii = false;
  bool kept = false;  // settled by a kept name
};

// Naming's working storage, each thread's own and kept from one directory
// to the next: a walk names tens of thousands of directories of a few names
// each, and allocating it afresh for every one cost more than some of the
// naming. What a very large directory grew is given back.
struct Scratch {
  std::vector<Claim> claims;
  std::vector<Converted> converted;  // of the names that may be valid, for their aliases
  std::vector<std::size_t> aliased;
  std::vector<AliasParts> parts;
  std::vector<std::uint64_t> groups;
  std::vector<Keyed> keyed;
  std::vector<std::uint32_t> slots;
};

// Whether a kept DOS name can be one: a name of 1 to 12 bytes without a
// separator or a blank (the book is a file; what it says is checked).
bool UsableKept(std::string_view dos) {
  if (dos.empty() || dos.size() > 12) return false;
  for (unsigned char c : dos) {
    if (c <= ' ' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> AssignNames(const std::vector<std::string_view>& hosts, const std::vector<KeptName>* kept) {
  const std::size_t n = hosts.size();
  if (kept && kept->empty()) kept = nullptr;
  thread_local Scratch scratch;
  std::vector<std::string> names(n);
  std::vector<Claim>& claims = scratch.claims;
  claims.assign(n, Claim());
  NameTable taken(names, n + (kept ? kept->size() : 0), scratch.slots);
  std::vector<std::size_t>& aliased = scratch.aliased;
  aliased.clear();
  // Each name's valid 8.3 name, if it has one; the others will need an alias.
  std::vector<Converted>& converted = scratch.converted;
  converted.clear();
  converted.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<std::string> valid;
    Claim& claim = claims[i];
    claim.ascii = sjis::IsAscii(hosts[i]);
    if (MayBeShort(hosts[i], claim.ascii)) {
      converted[i] = Convert(hosts[i], claim.ascii);
      valid = ShortOf(converted[i]);
    }
    if (!valid) {
      aliased.push_back(i);
      continue;
    }
    claim.rank = *valid == hosts[i] ? 0 : 1;
    names[i] = std::move(*valid);
    if (claim.rank == 0) taken.Slot(names[i]) = static_cast<std::uint32_t>(i);  // exact names: no two are equal
  }
  // The kept names: first those of the files still there, then those of
  // files gone, held by nobody (a place past the directory's names).
  if (kept) {
    for (const KeptName& k : *kept) {
      if (k.host >= n || claims[k.host].rank == 0 || !UsableKept(k.dos)) continue;
      std::uint32_t& holder = taken.Slot(k.dos);
      if (holder != NameTable::kEmpty) continue;  // an exact name, or another kept one, has it
      names[k.host] = std::string(k.dos);
      holder = static_cast<std::uint32_t>(k.host);
      claims[k.host].rank = 0;  // settled: nothing takes it from here
      claims[k.host].kept = true;
    }
    for (const KeptName& k : *kept) {
      if (k.host != kGoneFile || !UsableKept(k.dos)) continue;
      std::uint32_t& holder = taken.Slot(k.dos);
      if (holder != NameTable::kEmpty) continue;
      names.emplace_back(k.dos);
      holder = static_cast<std::uint32_t>(names.size() - 1);
      claims.push_back(Claim{0, false, true});
    }
    std::erase_if(aliased, [&](std::size_t i) { return claims[i].kept; });
  }
  // A valid name in another case goes to the first host name in byte order
  // among those it would be; the others need an alias.
  for (std::size_t i = 0; i < n; ++i) {
    if (claims[i].rank != 1) continue;
    std::uint32_t& holder = taken.Slot(names[i]);
    if (holder == NameTable::kEmpty) {
      holder = static_cast<std::uint32_t>(i);
    } else if (claims[holder].rank == 1 && hosts[i] < hosts[holder]) {
      aliased.push_back(holder);
      holder = static_cast<std::uint32_t>(i);
    } else {
      aliased.push_back(i);
    }
  }
  SortByHost(aliased, hosts, scratch.keyed);
  // Then the aliases, in host-name order, each the first of its salts that
  // is free; a clash is settled inside its group of one base and extension.
  std::vector<AliasParts>& parts = scratch.parts;
  parts.assign(aliased.size(), AliasParts());
  std::vector<std::uint64_t>& groups = scratch.groups;
  groups.resize(aliased.size());
  for (std::size_t k = 0; k < aliased.size(); ++k) {
    parts[k] = PartsOf(hosts[aliased[k]], claims[aliased[k]].ascii, converted[aliased[k]]);
    groups[k] = parts[k].group();
  }
  std::sort(groups.begin(), groups.end());  // a group's members side by side, counted by halving
  for (std::size_t k = 0; k < aliased.size(); ++k) {
    const std::size_t i = aliased[k];
    const auto [from, to] = std::equal_range(groups.begin(), groups.end(), parts[k].group());
    const unsigned width = WidthFor(static_cast<std::size_t>(to - from));
    for (unsigned salt = 0;; ++salt) {
      std::string alias = Alias(parts[k], hosts[i], salt, width);
      std::uint32_t& holder = taken.Slot(alias);
      if (holder == NameTable::kEmpty) {
        names[i] = std::move(alias);
        holder = static_cast<std::uint32_t>(i);
        break;
      }
    }
  }
  names.resize(n);  // the places of gone files' names go
  if (n > 4096) scratch = Scratch();
  return names;
}

}  // namespace plat::dos
