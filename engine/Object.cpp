/*
 * Gives objects their ids and ends their life tokens.
 */
#include "engine/Object.h"

namespace engine {
namespace {
uint64_t nextId = 1;
}

Object::Object() : id_(nextId++), token_(std::make_shared<LifeToken>()), constToken_(token_) {}

Object::~Object() {
  // Skipped when MarkDead has already counted this death.
  if (alive_) ++deaths_;
  token_->alive = false;
}

}  // namespace engine
