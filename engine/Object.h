#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "engine/PackedPool.h"

namespace engine {

/// Shared between an object and every reference to it; outlives the object.
struct LifeToken {
  bool alive = true;
};

/// Base of game objects and components: a name, a unique id and a liveness state. An object is
/// alive from construction until it is destroyed (at the end of the frame for `Destroy`, at once
/// for `DestroyNow`); its memory may be released later, references see it dead right away.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // A level's objects and components lie together, kind by kind (see PackedPool).
  static void* operator new(std::size_t size) { return PackedPool::Allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { PackedPool::Free(block, size); }
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* block, std::align_val_t align) noexcept { ::operator delete(block, align); }

  /// Unique for the whole run, never reused.
  uint64_t InstanceId() const { return id_; }
  bool Alive() const { return alive_; }
  const std::shared_ptr<const LifeToken>& Token() const { return constToken_; }

  /// Objects that have died so far in the run. A pointer to an object found alive while this
  /// read N is still good while it reads N: hot loops keep raw pointers and check them all
  /// again only when it moves, instead of reading each reference's token every frame.
  static uint64_t Deaths() { return deaths_; }

  virtual const std::string& Name() const = 0;

 protected:
  void MarkDead() {
    if (alive_) ++deaths_;
    alive_ = false;
    token_->alive = false;
  }

 private:
  static inline uint64_t deaths_ = 0;

  uint64_t id_;
  bool alive_ = true;  // the token's flag, kept here too so asking needs no other cache line
  std::shared_ptr<LifeToken> token_;
  std::shared_ptr<const LifeToken> constToken_;
};

}  // namespace engine
