#include "Orchard.h"

#include <herd/engine/Transform.h>

// Compiled outside Herd's own modules, this registers in the game's own module
// (engine::OwnModule()), so the scene file can name "Orchard".
HERD_REGISTER_COMPONENT(Orchard);

void Orchard::Describe(engine::FieldList<Orchard>& f) {
  f.Field("apple", &Orchard::apple)
      .Field("pool", &Orchard::pool)
      .Field("seed", &Orchard::seed)
      .Field("interval", &Orchard::interval, engine::Limit::AtLeast(1))
      .Field("lifetime", &Orchard::lifetime, engine::Limit::AtLeast(1));
}

void Orchard::OnCreate() { random_ = Pelmor::SeededRandom(seed); }

void Orchard::OnFrame() {
  ++frame_;
  // Apples whose time is up go back to the pool, hidden until it hands them out again.
  for (auto it = falling_.begin(); it != falling_.end();) {
    if (it->until > frame_) {
      ++it;
      continue;
    }
    if (it->apple) pool->Destroy(it->apple, true, true);
    it = falling_.erase(it);
  }
  if (frame_ % interval != 0) return;
  engine::GameObject& copy = pool->Create(apple, {}, true, true);
  if (!seen_.insert(copy.InstanceId()).second) ++reused_;
  // A place under the tree, in tenths of a unit from -2 to 2 on each side.
  const float x = static_cast<float>(random_.Next(-20, 21)) / 10.0f;
  const float z = static_cast<float>(random_.Next(-20, 21)) / 10.0f;
  copy.transform().Position({x, 3.0f, z});
  drawSum_ += x + z;
  ++dropped_;
  falling_.push_back({copy, frame_ + lifetime});
}
