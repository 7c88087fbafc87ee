// The list box's items: see listitems.h.
#include "user/controls/listitems.h"

#include <cstdint>
#include <cstring>

#include <algorithm>

#include "text/sjis.h"

namespace plat {

namespace {
constexpr std::size_t kMaxItems = 512;
constexpr std::size_t kMaxBytes = 64 * 1024;
constexpr std::size_t kMaxText = 255;  // what the program's 256-byte buffers take

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; }

// Room for `more` in a block's storage, half as much again as it holds: a
// block is copied a few times on its way from a split to full, not dozens
// (each copy a walk through memory no cache holds). The last block filled at
// its end gives back what it did not use when the next block starts.
template <class C>
void MakeRoom(C& c, std::size_t more) {
  if (c.size() + more > c.capacity()) c.reserve(c.size() + more + c.size() / 2);
}
}  // namespace

// The first eight bytes of a text as one number in the list box's order:
// letters folded except as the second byte of a double-byte character,
// bytes past the end 0. Two texts whose numbers differ sort as the numbers
// do; equal numbers settle nothing.
std::uint64_t ListItems::Key(std::string_view t) {
  std::uint64_t key = 0;
  bool trail = false;
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned char c = i < t.size() ? static_cast<unsigned char>(t[i]) : 0;
    if (trail) {
      trail = false;
    } else {
      trail = sjis::IsLeadByte(c) && i + 1 < t.size() && sjis::IsTrailByte(static_cast<unsigned char>(t[i + 1]));
      c = Fold(c);
    }
    key = key << 8 | c;
  }
  return key;
}

// The first bytes of a block's last item, side by side with the other
// blocks', so that finding the block a text goes in reads one array instead
// of a block and its texts for every step. Most texts differ from a block's
// last one within the first eight, one number compared; the rest within
// these bytes, or they are compared with the item itself.
struct ListItems::Fence {
  static constexpr std::size_t kBytes = 31;
  std::uint64_t key = 0;  // Key of the item
  std::uint8_t size = 0;  // of bytes; the item is longer when it is kBytes
  char bytes[kBytes];
  std::string_view view() const { return std::string_view(bytes, size); }
};

// The texts of a block lie in its characters in the order they came, each
// found by its item's start and size: an item put in the middle moves the
// four bytes an item of the table behind it, not the texts. An item's
// start, size and selection are one word, so that putting one in moves one
// table and touches one place in memory. The data words are kept only once
// one of them is set: most lists set none. What erased items leave behind is
// taken back when it comes to half of the characters.
struct ListItems::Block {
  struct Item {
    std::uint32_t start : 23;  // a block's characters stay below 64 KB and a text
    std::uint32_t size : 8;
    std::uint32_t selected : 1;
  };
  static_assert(sizeof(Item) == 4 && kMaxBytes + kMaxText < (1u << 23) && kMaxText < (1u << 8));
  std::vector<char> chars;  // not a string: a string's storage at least doubles when it grows
  std::vector<Item> items;
  std::vector<std::uint32_t> data;  // empty, or one an item
  std::size_t dead = 0;             // bytes in chars of texts no item has any more

  std::size_t count() const { return items.size(); }
  std::string_view Text(std::size_t i) const { return std::string_view(chars.data() + items[i].start, items[i].size); }
  // Items [from, to) of `other`, their texts laid out afresh.
  void Take(const Block& other, std::size_t from, std::size_t to);
};

void ListItems::Block::Take(const Block& other, std::size_t from, std::size_t to) {
  std::size_t bytes = 0;
  for (std::size_t i = from; i < to; ++i) bytes += other.items[i].size;
  std::vector<char> texts;
  texts.reserve(bytes);
  std::vector<Item> taken;
  taken.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) {
    Item item = other.items[i];
    item.start = static_cast<std::uint32_t>(texts.size()) & 0x7FFFFFu;  // below a block's bound
    const std::string_view t = other.Text(i);
    texts.insert(texts.end(), t.begin(), t.end());
    taken.push_back(item);
  }
  std::vector<std::uint32_t> words;
  if (!other.data.empty())
    words.assign(other.data.begin() + static_cast<std::ptrdiff_t>(from),
                 other.data.begin() + static_cast<std::ptrdiff_t>(to));
  chars = std::move(texts);
  items = std::move(taken);
  data = std::move(words);
  dead = 0;
}

ListItems::ListItems() = default;
ListItems::~ListItems() = default;

int ListItems::Compare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Equal runs of ASCII settle nothing and hold no lead byte: eight bytes at
  // a time, up to the first byte that differs, or to a word that holds a
  // byte above 0x7F (the byte loop reads those as characters).
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if ((x | y) & 0x8080808080808080ull) break;
    if (x != y) {
      i += static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;  // the first byte that differs (little-endian)
      break;
    }
    i += 8;
  }
  bool trail = false;  // the byte at i is the second of a double-byte character (in both: they agree so far)
  for (; i < n; ++i) {
    unsigned x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (trail) {
      trail = false;
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    if (x == y) {
      trail = sjis::IsLeadByte(static_cast<unsigned char>(x)) && i + 1 < a.size() &&
              sjis::IsTrailByte(static_cast<unsigned char>(a[i + 1]));
      continue;
    }
    x = Fold(static_cast<unsigned char>(x));
    y = Fold(static_cast<unsigned char>(y));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void ListItems::Rebuild() {
  // In one pass: each node hands its sum on to its parent.
  tree_.assign(blocks_.size() + 1, 0);
  for (std::size_t j = 1; j <= blocks_.size(); ++j) {
    tree_[j] += blocks_[j - 1]->count();
    if (const std::size_t parent = j + (j & (~j + 1)); parent <= blocks_.size()) tree_[parent] += tree_[j];
  }
}

std::size_t ListItems::BlockStart(std::size_t block) const {
  std::size_t sum = 0;
  for (std::size_t j = block; j > 0; j -= j & (~j + 1)) sum += tree_[j];
  return sum;
}

std::pair<std::size_t, std::size_t> ListItems::Locate(std::size_t index) const {
  // Descend the Fenwick tree to the block holding `index`.
  std::size_t pos = 0, remaining = index;
  std::size_t step = 1;
  while (step * 2 <= blocks_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    if (pos + step <= blocks_.size() && tree_[pos + step] <= remaining) {
      pos += step;
      remaining -= tree_[pos];
    }
  }
  return {pos, remaining};
}

void ListItems::SetFence(std::size_t block) {
  const Block& b = *blocks_[block];
  Fence& f = fences_[block];
  const std::string_view last = b.count() ? b.Text(b.count() - 1) : std::string_view();
  f.key = Key(last);
  f.size = static_cast<std::uint8_t>(std::min(last.size(), Fence::kBytes));
  std::memcpy(f.bytes, last.data(), f.size);
}

// Whether block's last item sorts before or with `text`, whose Key is `key`.
bool ListItems::AtOrBefore(std::size_t block, std::string_view text, std::uint64_t key) const {
  const Fence& f = fences_[block];
  if (f.key != key) return f.key < key;
  // A difference inside the first bytes decides as the whole texts would
  // (what a byte is, lead or trail, depends only on the bytes before it).
  const int c = Compare(f.view(), text.substr(0, Fence::kBytes));
  if (c != 0 || f.size < Fence::kBytes) return c <= 0;
  const Block& b = *blocks_[block];
  return Compare(b.Text(b.count() - 1), text) <= 0;
}

std::size_t ListItems::UpperBound(std::string_view text) const {
  const std::uint64_t key = Key(text);
  // Lines that come in order (a search's, mostly) go at the end: one compare.
  if (size_ > 0 && AtOrBefore(blocks_.size() - 1, text, key)) return size_;
  // Right after the item put in last, when the text sorts between it and
  // the next (the files of one directory, mostly): two compares. Tried only
  // while items come so: lines in no order (a re-sort's) would pay for it
  // at every line.
  if (follows_ && last_insert_ + 1 < size_) {
    const auto [bi, pos] = Locate(last_insert_);
    const Block& b = *blocks_[bi];
    const std::string_view next = pos + 1 < b.count() ? b.Text(pos + 1) : blocks_[bi + 1]->Text(0);
    if (Compare(b.Text(pos), text) <= 0 && Compare(text, next) < 0) return last_insert_ + 1;
  }
  // The first block whose last item sorts after the text holds the place.
  std::size_t first = 0, count = blocks_.size();
  while (count > 0) {
    const std::size_t half = count / 2;
    if (AtOrBefore(first + half, text, key)) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (first == blocks_.size()) return size_;
  const Block& b = *blocks_[first];
  std::size_t lo = 0, hi = b.count();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    // The texts lie apart: fetching both the next steps' texts while this
    // one is compared overlaps the waits for memory.
    if (const std::size_t left = (lo + mid) / 2; left < mid) __builtin_prefetch(b.chars.data() + b.items[left].start);
    if (const std::size_t right = (mid + 1 + hi) / 2; right < hi)
      __builtin_prefetch(b.chars.data() + b.items[right].start);
    if (Compare(b.Text(mid), text) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return BlockStart(first) + lo;
}

std::size_t ListItems::FindPrefix(std::size_t from, std::string_view prefix) const {
  for (std::size_t k = 0; k < size_; ++k) {
    const std::size_t i = (from + k) % size_;
    const std::string_view t = Text(i);
    if (t.size() >= prefix.size() && Compare(t.substr(0, prefix.size()), prefix) == 0) return i;
  }
  return size_;
}

void ListItems::Split(std::size_t block) {
  Block& b = *blocks_[block];
  const std::size_t half = b.count() / 2;
  auto next = std::make_unique<Block>();
  next->Take(b, half, b.count());
  b.Take(b, 0, half);  // laid out afresh, it gives back the room the other half took
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(next));
  fences_.insert(fences_.begin() + static_cast<std::ptrdiff_t>(block) + 1, fences_[block]);
  SetFence(block);
  Rebuild();
}

void ListItems::Insert(std::size_t index, std::string_view text, std::uint32_t data) {
  text = text.substr(0, sjis::FitPrefix(text, kMaxText));
  // The first item, or one added at the end of a full block: a new block,
  // so that items added in order fill their blocks instead of halving them.
  if (blocks_.empty() || (index >= size_ && (blocks_.back()->count() >= kMaxItems ||
                                             blocks_.back()->chars.size() + text.size() > kMaxBytes))) {
    if (!blocks_.empty()) {
      blocks_.back()->chars.shrink_to_fit();
      blocks_.back()->items.shrink_to_fit();
    }
    blocks_.push_back(std::make_unique<Block>());
    fences_.emplace_back();
    Rebuild();
  }
  auto [bi, pos] = index >= size_ ? std::pair{blocks_.size() - 1, blocks_.back()->count()} : Locate(index);
  Block& b = *blocks_[bi];
  const auto at = static_cast<std::ptrdiff_t>(pos);
  MakeRoom(b.chars, text.size());
  MakeRoom(b.items, 1);
  // (Both fit their fields: a block's characters and a text are bounded, see Block.)
  b.items.insert(b.items.begin() + at, Block::Item{static_cast<std::uint32_t>(b.chars.size()) & 0x7FFFFFu,
                                                   static_cast<std::uint32_t>(text.size()) & 0xFFu, 0});
  b.chars.insert(b.chars.end(), text.begin(), text.end());
  if (data != 0 || !b.data.empty()) {  // the words are kept from the first one set on
    b.data.resize(b.count() - 1);
    b.data.insert(b.data.begin() + at, data);
  }
  ++size_;
  for (std::size_t j = bi + 1; j <= blocks_.size(); j += j & (~j + 1)) ++tree_[j];
  if (pos + 1 == b.count()) SetFence(bi);
  if (b.count() > kMaxItems || b.chars.size() > kMaxBytes) Split(bi);
  const std::size_t put = std::min(index, size_ - 1);
  follows_ = last_insert_ != kNone && put == last_insert_ + 1;
  last_insert_ = put;
}

void ListItems::Erase(std::size_t index) {
  if (index >= size_) return;
  last_insert_ = kNone;
  follows_ = false;
  auto [bi, pos] = Locate(index);
  Block& b = *blocks_[bi];
  const auto at = static_cast<std::ptrdiff_t>(pos);
  if (b.items[pos].selected) --selected_;
  b.dead += b.items[pos].size;
  b.items.erase(b.items.begin() + at);
  if (!b.data.empty()) b.data.erase(b.data.begin() + at);
  if (b.dead > b.chars.size() / 2) b.Take(b, 0, b.count());
  --size_;
  if (b.count() == 0) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(bi));
    fences_.erase(fences_.begin() + static_cast<std::ptrdiff_t>(bi));
    Rebuild();
  } else {
    if (pos == b.count()) SetFence(bi);
    for (std::size_t j = bi + 1; j <= blocks_.size(); j += j & (~j + 1)) --tree_[j];
  }
}

void ListItems::Clear() {
  blocks_.clear();
  fences_.clear();
  tree_.assign(1, 0);
  size_ = selected_ = 0;
  last_insert_ = kNone;
  follows_ = false;
}

std::string_view ListItems::Text(std::size_t index) const {
  const auto [bi, pos] = Locate(index);
  return blocks_[bi]->Text(pos);
}

std::uint32_t ListItems::Data(std::size_t index) const {
  const auto [bi, pos] = Locate(index);
  const Block& b = *blocks_[bi];
  return b.data.empty() ? 0 : b.data[pos];
}

void ListItems::SetData(std::size_t index, std::uint32_t data) {
  const auto [bi, pos] = Locate(index);
  Block& b = *blocks_[bi];
  if (b.data.empty() && data == 0) return;
  b.data.resize(b.count());
  b.data[pos] = data;
}

bool ListItems::Selected(std::size_t index) const {
  const auto [bi, pos] = Locate(index);
  return blocks_[bi]->items[pos].selected;
}

void ListItems::Select(std::size_t index, bool on) {
  const auto [bi, pos] = Locate(index);
  Block::Item& item = blocks_[bi]->items[pos];
  if (item.selected == on) return;
  item.selected = on;
  if (on) ++selected_;
  else --selected_;
}

void ListItems::SelectAll(bool on) {
  for (auto& b : blocks_) {
    for (Block::Item& item : b->items) item.selected = on;
  }
  selected_ = on ? size_ : 0;
}

std::vector<std::size_t> ListItems::SelectedIndices(std::size_t most) const {
  std::vector<std::size_t> out;
  std::size_t base = 0;
  for (const auto& b : blocks_) {
    if (out.size() >= most || out.size() >= selected_) break;
    for (std::size_t i = 0; i < b->count() && out.size() < most; ++i) {
      if (b->items[i].selected) out.push_back(base + i);
    }
    base += b->count();
  }
  return out;
}

}  // namespace plat
