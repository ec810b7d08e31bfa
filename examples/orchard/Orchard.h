#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include <herd/engine/Component.h>
#include <herd/engine/Content.h>
#include <herd/engine/GameObject.h>
#include <herd/engine/Ref.h>
#include <herd/engine/Registry.h>
#include <herd/toolkit/DictPool.h>
#include <herd/toolkit/SeededRandom.h>

/// The example game's one component: every `interval` frames it takes an apple from the scene's
/// pool and drops it at a place under the tree drawn from its own seeded generator; each apple
/// goes back to the pool `lifetime` frames later, so later drops reuse earlier apples.
class Orchard : public engine::Component {
 public:
  engine::TemplateRef apple;
  engine::Ref<Pelmor::DictPool> pool;
  int seed = 1;
  /// [Limit: >= 1] [Units: frames]
  int interval = 10;
  /// [Limit: >= 1] [Units: frames]
  int lifetime = 25;

  int Dropped() const { return dropped_; }
  /// Drops that were handed an apple the pool had taken back.
  int Reused() const { return reused_; }
  /// The sum of the drawn places' x and z, a fingerprint of the draws.
  float DrawSum() const { return drawSum_; }

  static void Describe(engine::FieldList<Orchard>& f);

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  struct Falling {
    engine::Ref<engine::GameObject> apple;
    int until = 0;
  };
  Pelmor::SeededRandom random_;
  std::vector<Falling> falling_;
  std::set<uint64_t> seen_;
  int frame_ = 0;
  int dropped_ = 0;
  int reused_ = 0;
  float drawSum_ = 0;
};
