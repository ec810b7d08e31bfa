#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"

namespace engine {
class GameObject;
}

/// What a level's big moments look like: a found killer bursts into red shards (an innocent
/// only hops), and a saved herd gets a shower of confetti over the arena once the level is won.
/// The pieces are small meshes under this object that fly, shrink and hide until the next
/// moment reuses them, so a kill in play makes no new objects. Its own seeded draws
/// leave the game's random sequence alone.
class HerdEffects : public engine::Component {
 public:
  /// [Limit: pieces] The most shards or confetti pieces: every piece is made with the level.
  static constexpr int kMaxPieces = 1000;
  /// Shards of one killer's burst.
  int shards = 14;
  /// Confetti pieces of the win.
  int confetti = 60;
  /// [Units: m] Half the width and depth of the area the confetti falls on.
  glm::vec2 confettiArea{4, 5.5f};

  /// Pieces flying now (hidden ones waiting for reuse do not count).
  int Pieces() const;

  static void Describe(engine::FieldList<HerdEffects>& f);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Burst(const glm::vec3& at);
  void Celebrate();
  void Piece(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour, float size, float seconds, bool falls);
  /// A hidden piece made active again, or a new one.
  engine::GameObject& SparePiece();
  engine::GameObject& NewPiece();
  float Draw();

  uint32_t seed_ = 2024;
  bool celebrated_ = false;
};
