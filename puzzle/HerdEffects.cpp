/*
 * Throws small boxes about when a killer dies and when the level is won. The first frame stocks
 * hidden pieces and subscribes to deaths, and each later frame watches the game's result for a
 * win. Both moments end in Piece, which wakes a spare child, sets it up and starts two tweens, the
 * second of which hides it again. There is no separate pool list: a hidden child with the piece
 * name is a spare.
 */
#include "puzzle/HerdEffects.h"

#include "animals/AnimalBody.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/mesh/MeshRenderer.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/EventManager.h"

HERD_REGISTER_COMPONENT(HerdEffects);

void HerdEffects::Describe(engine::FieldList<HerdEffects>& f) {
  f.Field("shards", &HerdEffects::shards, engine::Limit::Between(0, HerdEffects::kMaxPieces)).Field("confetti", &HerdEffects::confetti, engine::Limit::Between(0, HerdEffects::kMaxPieces)).Field("confettiArea", &HerdEffects::confettiArea, engine::Limit::Between(0, 1e3));
}

namespace {
constexpr const char* kPieceName = "Effect Piece";
}

int HerdEffects::Pieces() const {
  int n = 0;
  for (size_t i = 0; i < transform().ChildCount(); ++i) {
    const engine::GameObject& child = transform().GetChild(i).gameObject();
    // The comparison adds 1 or 0. The name test leaves out any other child of this object.
    n += child.ActiveSelf() && child.Name() == kPieceName;
  }
  return n;
}

// A linear congruential step that wraps at 32 bits. The low 8 bits, the least random ones, are
// dropped, and the other 24 fit a float exactly, so the result is at least 0 and stays below 1.
float HerdEffects::Draw() {
  seed_ = seed_ * 1664525u + 1013904223u;
  return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void HerdEffects::OnFirstFrame() {
  // One burst's shards and the win's confetti are made with the level, so a kill in play and
  // the win only wake them.
  for (int i = 0; i < shards + confetti; ++i) NewPiece().SetActive(false);
  Pelmor::EventManager::EnemyDeath.AddListener(*this, [this](const Pelmor::EventManager::TransformRef& animal) {
    const AnimalBody* body = animal ? animal->gameObject().GetComponent<AnimalBody>() : nullptr;
    if (body && body->killer) Burst(animal->Position());
  });
}

void HerdEffects::OnFrame() {
  const auto* game = engine::Application::Current().FindFirst<PuzzleManager>();
  // A level still undecided and a lost one both count as not won.
  const bool won = game && game->Result().value_or(false);
  if (won && !celebrated_) Celebrate();
  // Following `won` rather than latching gives one shower per win: the flag clears once the result
  // is no longer a win, so a later win celebrates again.
  celebrated_ = won;
}

void HerdEffects::Piece(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour, float size, float seconds,
                        bool falls) {
  engine::GameObject& piece = SparePiece();
  piece.transform().Position(from);
  // A reused piece was shrunk to nothing by its last flight, so its scale has to be set again, as
  // do its place, turn and colour.
  piece.transform().LocalScale(glm::vec3(size));
  piece.transform().LocalRotation(glm::quat(glm::vec3(Draw() * 6.3f, Draw() * 6.3f, Draw() * 6.3f)));
  auto& mesh = *piece.GetComponent<engine::MeshRenderer>();
  mesh.shape = engine::MeshShape::Box;
  mesh.color = colour;
  mesh.castsShadow = false;
  engine::Tweens::Move(piece.transform(), to, seconds).Ease(falls ? engine::Ease::Linear : engine::Ease::OutCubic);
  // A raw pointer keeps the closure small enough to need no heap; the tween ends silently if
  // the piece is destroyed first, so it is alive whenever this runs.
  engine::GameObject* landed = &piece;
  // Runs as long as the move, so the piece vanishes just as it arrives; hiding it is what makes it
  // available to SparePiece.
  engine::Tweens::Scale(piece.transform(), 0.0f, seconds).Ease(engine::Ease::InQuad).OnComplete([landed] {
    landed->SetActive(false);
  });
}

engine::GameObject& HerdEffects::SparePiece() {
  // A piece that has landed waits, hidden, for the next burst: bursts in play make no objects.
  for (size_t i = 0; i < transform().ChildCount(); ++i) {
    engine::GameObject& child = transform().GetChild(i).gameObject();
    if (!child.ActiveSelf() && child.Name() == kPieceName) {
      child.SetActive(true);
      return child;
    }
  }
  // With the default counts 74 pieces are stocked, enough for a burst of 14 still in flight when
  // the 60 of the win start. Bursts that overlap further grow the stock here.
  return NewPiece();
}

engine::GameObject& HerdEffects::NewPiece() {
  engine::GameObject& piece = engine::GameObject::Create(kPieceName, &transform());
  piece.AddComponent<engine::MeshRenderer>();
  return piece;
}

void HerdEffects::Burst(const glm::vec3& at) {
  const glm::vec3 centre = at + glm::vec3(0, 0.6f, 0);
  for (int i = 0; i < shards; ++i) {
    // Each shard has its own slice of the circle and strays over at most half of it, so shards
    // never bunch up. With 14 shards a slice is about 0.45 rad, and shard 3 with a draw of 0.5
    // leaves at 3.25 slices, about 1.46 rad. With no shards the loop, and so the division, is
    // skipped.
    const float angle = 6.2832f * (static_cast<float>(i) + Draw() * 0.5f) / static_cast<float>(shards);
    const glm::vec3 out(std::cos(angle), 0.4f + Draw() * 0.8f, std::sin(angle));
    const glm::vec4 colour = i % 3 == 0 ? glm::vec4(0.15f, 0.1f, 0.1f, 1) : glm::vec4(0.86f, 0.16f, 0.14f, 1);
    Piece(centre, centre + out * (1.0f + Draw() * 0.6f), colour, 0.12f + Draw() * 0.08f, 0.55f, false);
  }
}

void HerdEffects::Celebrate() {
  static const glm::vec4 colours[] = {
      {0.98f, 0.82f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1}, {0.95f, 0.45f, 0.6f, 1}, {0.45f, 0.85f, 0.4f, 1}, {1, 1, 1, 1}};
  const glm::vec3 centre = transform().Position();
  for (int i = 0; i < confetti; ++i) {
    const glm::vec3 top(centre.x + (Draw() * 2 - 1) * confettiArea.x, 4.5f + Draw() * 2.5f,
                        centre.z + (Draw() * 2 - 1) * confettiArea.y);
    // The y offset cancels the starting height: from 6 it is -5.95, which ends at 0.05. Pieces
    // therefore land just above world height 0, whatever this object's own height, and drift up to
    // 0.75 sideways on each axis.
    const glm::vec3 ground = top + glm::vec3((Draw() - 0.5f) * 1.5f, -top.y + 0.05f, (Draw() - 0.5f) * 1.5f);
    Piece(top, ground, colours[i % 5], 0.1f + Draw() * 0.06f, 1.6f + Draw() * 1.2f, true);
  }
}
