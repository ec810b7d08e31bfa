#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail {

/// The overlap records of the trigger pairs that Bullet's own pairs cannot hold: pairs of body
/// parts (one Bullet pair stands for every part of a body against the other side), and touches
/// carried over while a collider re-enters the world. Keyed by the serials of the pair (the
/// older one in the high half); steps are the world's step counts. A record that has gone a
/// step without a touch is the same as none, so each step's sweep drops every record its pairs
/// did not touch: what is left after a step is the pairs that touched in it, and a record made
/// later than that is one of a pair that did not touch in the step before. Open addressing with
/// linear probing keeps a lookup to a probe or two, whatever the broadphase does with its pairs;
/// a steady frame takes nothing from the heap, as the table grows only when it passes three
/// quarters full.
class OverlapTable {
 public:
  struct Record {
    uint64_t key;        // zero in an empty slot (serials start at one)
    uint32_t lastTouch;  // the last step in which the pair touched
    uint32_t made;       // the step in which the record was made
  };

  /// The pair's record, a new one made in `step` when it has none.
  Record& Find(uint64_t key, uint32_t step) {
    size_t i = Home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == 0) {
        if (4 * (live_ + 1) > 3 * slots_.size()) {
          Grow();
          return Find(key, step);
        }
        ++live_;
        slots_[i] = {key, 0, step};
        break;
      }
      i = (i + 1) & Mask();
    }
    return slots_[i];
  }

  bool Empty() const { return live_ == 0; }
  /// Whether the pair has a record of a touch in `step`.
  bool TouchedIn(uint64_t key, uint32_t step) const {
    for (size_t i = Home(key); slots_[i].key != 0; i = (i + 1) & Mask())
      if (slots_[i].key == key) return slots_[i].lastTouch == step;
    return false;
  }
  /// Notes a touch in `step`, as one made before it.
  void Carry(uint64_t key, uint32_t step) {
    Record& r = Find(key, step);
    r.lastTouch = std::max(r.lastTouch, step);
  }

  /// Drops the records that did not touch in `step`.
  void Sweep(uint32_t step) {
    if (live_ == 0) return;
    // An erase pulls later records of the cluster back into the slot, so that slot is read again.
    for (size_t i = 0; i < slots_.size();) {
      if (slots_[i].key != 0 && slots_[i].lastTouch != step) Erase(i);
      else ++i;
    }
  }

 private:
  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(uint64_t key) const {
    key = (key ^ (key >> 33)) * 0xFF51AFD7ED558CCDull;
    return size_t(key ^ (key >> 33)) & Mask();
  }
  // Backward shift: a record after the hole moves into it when the hole lies between its home
  // and where it sits, so every record stays reachable from its home without tombstones.
  void Erase(size_t hole) {
    --live_;
    for (size_t j = (hole + 1) & Mask(); slots_[j].key != 0; j = (j + 1) & Mask()) {
      if (((j - Home(slots_[j].key)) & Mask()) >= ((j - hole) & Mask())) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole].key = 0;
  }
  void Grow() {
    std::vector<Record> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), Record{0, 0, 0});
    live_ = 0;
    for (const Record& r : old)
      if (r.key != 0) Find(r.key, r.made) = r;
  }

  std::vector<Record> slots_ = std::vector<Record>(64, Record{0, 0, 0});
  size_t live_ = 0;
};

}  // namespace engine::detail
