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

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; }
}  // namespace

struct ListItems::Block {
  std::string chars;
  std::vector<std::uint32_t> ends;  // end of each item's text in chars
  std::vector<std::uint32_t> data;
  std::vector<std::uint8_t> selected;

  std::size_t count() const { return ends.size(); }
  std::uint32_t Start(std::size_t i) const { return i ? ends[i - 1] : 0; }
  std::string_view Text(std::size_t i) const {
    return std::string_view(chars).substr(Start(i), ends[i] - Start(i));
  }
};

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
  tree_.assign(blocks_.size() + 1, 0);
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    for (std::size_t j = i + 1; j <= blocks_.size(); j += j & (~j + 1)) tree_[j] += blocks_[i]->count();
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

std::size_t ListItems::UpperBound(std::string_view text) const {
  // Lines that come in order (a search's, mostly) go at the end: one compare.
  if (size_ > 0 && Compare(blocks_.back()->Text(blocks_.back()->count() - 1), text) <= 0) return size_;
  // The first block whose last item sorts after the text holds the place.
  auto it = std::partition_point(blocks_.begin(), blocks_.end(), [&](const std::unique_ptr<Block>& b) {
    return Compare(b->Text(b->count() - 1), text) <= 0;
  });
  if (it == blocks_.end()) return size_;
  const Block& b = **it;
  std::size_t lo = 0, hi = b.count();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (Compare(b.Text(mid), text) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return BlockStart(static_cast<std::size_t>(it - blocks_.begin())) + lo;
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
  const std::uint32_t cut = b.Start(half);
  next->chars = b.chars.substr(cut);
  for (std::size_t i = half; i < b.count(); ++i) next->ends.push_back(b.ends[i] - cut);
  next->data.assign(b.data.begin() + static_cast<std::ptrdiff_t>(half), b.data.end());
  next->selected.assign(b.selected.begin() + static_cast<std::ptrdiff_t>(half), b.selected.end());
  b.chars.resize(cut);
  b.ends.resize(half);
  b.data.resize(half);
  b.selected.resize(half);
  // The half that stays gives back the room the other half took.
  b.chars.shrink_to_fit();
  b.ends.shrink_to_fit();
  b.data.shrink_to_fit();
  b.selected.shrink_to_fit();
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(next));
  Rebuild();
}

void ListItems::Insert(std::size_t index, std::string_view text, std::uint32_t data) {
  // The first item, or one added at the end of a full block: a new block,
  // so that items added in order fill their blocks instead of halving them.
  if (blocks_.empty() || (index >= size_ && (blocks_.back()->count() >= kMaxItems ||
                                            blocks_.back()->chars.size() + text.size() > kMaxBytes))) {
    blocks_.push_back(std::make_unique<Block>());
    Rebuild();
  }
  auto [bi, pos] = index >= size_ ? std::pair{blocks_.size() - 1, blocks_.back()->count()} : Locate(index);
  Block& b = *blocks_[bi];
  const std::uint32_t start = b.Start(pos);
  const auto len = static_cast<std::uint32_t>(text.size());
  b.chars.insert(start, text);
  b.ends.insert(b.ends.begin() + static_cast<std::ptrdiff_t>(pos), start + len);
  for (std::size_t i = pos + 1; i < b.count(); ++i) b.ends[i] += len;
  b.data.insert(b.data.begin() + static_cast<std::ptrdiff_t>(pos), data);
  b.selected.insert(b.selected.begin() + static_cast<std::ptrdiff_t>(pos), 0);
  ++size_;
  for (std::size_t j = bi + 1; j <= blocks_.size(); j += j & (~j + 1)) ++tree_[j];
  if (b.count() > kMaxItems || b.chars.size() > kMaxBytes) Split(bi);
}

void ListItems::Erase(std::size_t index) {
  if (index >= size_) return;
  auto [bi, pos] = Locate(index);
  Block& b = *blocks_[bi];
  const std::uint32_t start = b.Start(pos), len = b.ends[pos] - start;
  if (b.selected[pos]) --selected_;
  b.chars.erase(start, len);
  b.ends.erase(b.ends.begin() + static_cast<std::ptrdiff_t>(pos));
  for (std::size_t i = pos; i < b.count(); ++i) b.ends[i] -= len;
  b.data.erase(b.data.begin() + static_cast<std::ptrdiff_t>(pos));
  b.selected.erase(b.selected.begin() + static_cast<std::ptrdiff_t>(pos));
  --size_;
  if (b.count() == 0) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(bi));
    Rebuild();
  } else {
    for (std::size_t j = bi + 1; j <= blocks_.size(); j += j & (~j + 1)) --tree_[j];
  }
}

void ListItems::Clear() {
  blocks_.clear();
  tree_.assign(1, 0);
  size_ = selected_ = 0;
}

std::string_view ListItems::Text(std::size_t index) const {
  const auto [bi, pos] = Locate(index);
  return blocks_[bi]->Text(pos);
}

std::uint32_t ListItems::Data(std::size_t index) const {
  const auto [bi, pos] = Locate(index);
  return blocks_[bi]->data[pos];
}

void ListItems::SetData(std::size_t index, std::uint32_t data) {
  const auto [bi, pos] = Locate(index);
  blocks_[bi]->data[pos] = data;
}

bool ListItems::Selected(std::size_t index) const {
  const auto [bi, pos] = Locate(index);
  return blocks_[bi]->selected[pos];
}

void ListItems::Select(std::size_t index, bool on) {
  const auto [bi, pos] = Locate(index);
  std::uint8_t& s = blocks_[bi]->selected[pos];
  if (s == on) return;
  s = on;
  if (on) ++selected_;
  else --selected_;
}

void ListItems::SelectAll(bool on) {
  for (auto& b : blocks_) std::fill(b->selected.begin(), b->selected.end(), on);
  selected_ = on ? size_ : 0;
}

std::vector<std::size_t> ListItems::SelectedIndices(std::size_t most) const {
  std::vector<std::size_t> out;
  std::size_t base = 0;
  for (const auto& b : blocks_) {
    if (out.size() >= most || out.size() >= selected_) break;
    for (std::size_t i = 0; i < b->count() && out.size() < most; ++i) {
      if (b->selected[i]) out.push_back(base + i);
    }
    base += b->count();
  }
  return out;
}

}  // namespace plat
