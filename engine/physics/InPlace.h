#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace engine::detail {

/// One object of `Base` or of a type made from it, at most `Size` bytes, held in place: made
/// and gone while its holder stays, so a proxy's Bullet parts lie in the proxy.
template <class Base, size_t Size = sizeof(Base)>
class InPlace {
 public:
  InPlace() = default;
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  ~InPlace() { Reset(); }

  template <class T = Base, class... Args>
  T& Emplace(Args&&... args) {
    static_assert(std::is_base_of_v<Base, T> && sizeof(T) <= Size && alignof(T) <= alignof(std::max_align_t));
    Reset();
    T* made = new (bytes_) T(std::forward<Args>(args)...);
    object_ = made;
    return *made;
  }
  void Reset() {
    if (object_) object_->~Base();
    object_ = nullptr;
  }
  Base* Get() const { return object_; }
  Base* operator->() const { return object_; }
  Base& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  /// The holder of an object made by Emplace as a `Base` itself.
  static InPlace& Holding(const Base& o) {
    return *reinterpret_cast<InPlace*>(reinterpret_cast<uintptr_t>(&o) - offsetof(InPlace, bytes_));
  }

 private:
  alignas(std::max_align_t) std::byte bytes_[Size];
  Base* object_ = nullptr;
};

}  // namespace engine::detail
