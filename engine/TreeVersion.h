#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

/// The counters that every change of the object tree moves: which objects live
/// (Object::Deaths), where objects hang and in which order (Transform::Reparents; an object made
/// under a parent counts, a move among siblings too) and which components they carry
/// (GameObject::Attachments). What was found by looking through objects and their components
/// holds while the counters it depends on read the same, so a pointer found alive then is
/// alive now, without reading its life token (a cache miss of its own).
///
/// A lookup depends only on the counters that can change its answer: the first component of a
/// type stays the first while nothing dies (components join at the end of their object's
/// list), a parent's first child while nothing dies or changes parent. `kOwn` adds a counter of
/// the cache's owner for anything else its answer depends on.
struct TreeVersion {
  enum Parts : unsigned { kDeaths = 1, kReparents = 2, kAttachments = 4, kTree = 7, kOwn = 8 };

  /// The counters named by `Parts` as they read now, in the order of their bits, `own` last.
  template <unsigned Parts>
  static std::array<uint64_t, std::popcount(Parts)> Now(uint64_t own = 0) {
    std::array<uint64_t, std::popcount(Parts)> now{};
    size_t i = 0;
    if constexpr ((Parts & kDeaths) != 0) now[i++] = Object::Deaths();
    if constexpr ((Parts & kReparents) != 0) now[i++] = Transform::Reparents();
    if constexpr ((Parts & kAttachments) != 0) now[i++] = GameObject::Attachments();
    if constexpr ((Parts & kOwn) != 0) now[i++] = own;
    return now;
  }
};

/// Something found by looking through the object tree (pointers to objects and components, or
/// what was worked out from them), kept while the versions it was found at are unchanged: the
/// one way the engine and the game keep such pointers across frames.
///
///     TreeKept<Transform*, TreeVersion::kDeaths | TreeVersion::kReparents> model_;
///     Transform* model = model_.Get([&](Transform*& m) { m = FirstChildOf(root); });
///
/// `Parts` names the counters the lookup depends on; with `kOwn`, Get and Holds take the
/// owner's counter. Never holds before the first Get.
template <class T, unsigned Parts = TreeVersion::kTree>
class TreeKept {
 public:
  /// The kept value, refilled in place by `fill(T&)` first when it no longer holds (a kept
  /// list keeps its capacity). The fill must not change the tree.
  template <class Fill>
  const T& Get(Fill&& fill, uint64_t own = 0) {
    if (!Holds(own)) {
      std::forward<Fill>(fill)(value_);
      at_ = TreeVersion::Now<Parts>(own);
    }
    return value_;
  }
  /// Whether the kept value still holds.
  bool Holds(uint64_t own = 0) const { return at_ == TreeVersion::Now<Parts>(own); }
  /// The kept value, whether or not it still holds (ask Holds first).
  const T& Value() const { return value_; }
  /// Makes the value stale, so the next Get fills it again.
  void Forget() { at_ = Stale(); }

 private:
  // No counter reads all ones.
  static constexpr std::array<uint64_t, std::popcount(Parts)> Stale() {
    std::array<uint64_t, std::popcount(Parts)> stale{};
    for (uint64_t& count : stale) count = ~uint64_t(0);
    return stale;
  }

  T value_{};
  std::array<uint64_t, std::popcount(Parts)> at_ = Stale();
};

}  // namespace engine
