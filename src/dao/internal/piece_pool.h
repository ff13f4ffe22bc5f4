// Copies of many short pieces (texts, byte strings) laid end to end in a
// few large blocks: one allocation serves hundreds of pieces and all of
// them go together with the pool. A piece once copied never moves, so a
// view of it stays good for the pool's life, also after the pool is moved.
#ifndef JETSTRUCT_DAO_INTERNAL_PIECE_POOL_H_
#define JETSTRUCT_DAO_INTERNAL_PIECE_POOL_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace jetstruct::dao {

template <typename Unit>
class PiecePool {
 public:
  // A copy of `piece`, in the pool.
  std::span<const Unit> Copy(std::span<const Unit> piece) {
    if (piece.size() > left_) AddBlock(piece.size());
    Unit* copy = next_;
    std::copy(piece.begin(), piece.end(), copy);
    next_ += piece.size();
    left_ -= piece.size();
    return {copy, piece.size()};
  }

 private:
  static constexpr size_t kBlockUnits = 16384 / sizeof(Unit);

  // A piece longer than a block gets a block of its own size.
  void AddBlock(size_t at_least) {
    const size_t units = std::max(kBlockUnits, at_least);
    next_ = blocks_.emplace_back(std::make_unique_for_overwrite<Unit[]>(units)).get();
    left_ = units;
  }

  std::vector<std::unique_ptr<Unit[]>> blocks_;
  Unit* next_ = nullptr;
  size_t left_ = 0;
};

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_INTERNAL_PIECE_POOL_H_
