#pragma once
#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/Errors.h"
#include "engine/Object.h"

namespace engine {

/// Non-owning reference to a scene object (or to an interface one implements). Tests false, and
/// compares equal to nullptr, once the object is destroyed; dereferencing it then throws
/// NullReferenceError. Safe to keep across frames and scene loads.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) { Reset(object); }
  Ref(T& object) { Reset(&object); }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), token_(other.token_) {}

  /// The object, or nullptr once it is gone.
  T* Get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }

  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  /// Two references are equal when they name the same object, alive or not.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(ptr_) == static_cast<const void*>(other.ptr_) &&
           token_ == other.token_;
  }
  bool operator==(const T* object) const { return Get() == object; }

  /// Downcast or cross-cast; empty when the object is not a U.
  template <class U>
  Ref<U> As() const {
    Ref<U> out;
    if (T* p = Get()) {
      if (U* u = dynamic_cast<U*>(p)) {
        out.ptr_ = u;
        out.token_ = token_;
      }
    }
    return out;
  }

  void Reset(T* object = nullptr) {
    ptr_ = object;
    token_.reset();
    if (!object) return;
    if constexpr (std::is_base_of_v<Object, T>) {
      token_ = static_cast<const Object*>(object)->Token();
    } else {
      const Object* base = dynamic_cast<const Object*>(object);
      if (base) token_ = base->Token();
      else ptr_ = nullptr;
    }
  }

 private:
  template <class U>
  friend class Ref;

  T& Checked() const {
    T* p = Get();
    if (!p) throw NullReferenceError("reference to a destroyed or missing object");
    return *p;
  }

  T* ptr_ = nullptr;
  std::shared_ptr<const LifeToken> token_;
};

template <class T>
Ref(T*) -> Ref<T>;
template <class T>
Ref(T&) -> Ref<T>;

}  // namespace engine
