// The list box's items: texts in compact storage, in blocks of a few
// hundred, with a tree of the block sizes over them, so that sorted
// insertion, finding, fetching and deleting by position take O(log n) plus
// the work inside one block, for a million items as for ten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"

namespace plat {

class TAMROD_API ListItems {
 public:
  ListItems();
  ~ListItems();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The list box's order: bytes as unsigned numbers, the ASCII letters a-z
  // taken as A-Z (never a double-byte character's bytes), a text before a
  // longer one it begins.
  static int Compare(std::string_view a, std::string_view b);

  // Where a new text goes in sorted order: after every item equal to it.
  std::size_t UpperBound(std::string_view text) const;
  // The first item from `from` on (wrapping) that begins with `prefix`, without regard to case.
  std::size_t FindPrefix(std::size_t from, std::string_view prefix) const;

  // A text longer than 255 bytes is cut on a character boundary.
  void Insert(std::size_t index, std::string_view text, std::uint32_t data = 0);
  void Erase(std::size_t index);
  void Clear();

  std::string_view Text(std::size_t index) const;
  std::uint32_t Data(std::size_t index) const;
  void SetData(std::size_t index, std::uint32_t data);
  bool Selected(std::size_t index) const;
  void Select(std::size_t index, bool on);
  void SelectAll(bool on);
  std::size_t selected_count() const { return selected_; }
  // The selected positions, ascending.
  std::vector<std::size_t> SelectedIndices(std::size_t most) const;

 private:
  struct Block;
  struct Fence;
  std::pair<std::size_t, std::size_t> Locate(std::size_t index) const;  // block, position in it
  std::size_t BlockStart(std::size_t block) const;
  void Rebuild();
  void Split(std::size_t block);
  void SetFence(std::size_t block);
  static std::uint64_t Key(std::string_view text);
  bool AtOrBefore(std::size_t block, std::string_view text, std::uint64_t key) const;

  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<Fence> fences_;      // one a block, in step with blocks_
  std::vector<std::size_t> tree_;  // Fenwick tree of block sizes
  std::size_t size_ = 0, selected_ = 0;
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t last_insert_ = kNone;  // where the last Insert put its item
  bool follows_ = false;             // and it went right after the one before
};

}  // namespace plat
