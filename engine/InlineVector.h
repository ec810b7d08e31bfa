#pragma once
#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

/// A list of plain values that keeps up to N of them inside itself, and only past that on the
/// heap: per-frame state read once per object (an animator's layers and parameters) then lies
/// in the object's own cache lines rather than one heap block away. Neither copied nor moved.
template <class T, size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  InlineVector() = default;
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void clear() {
    size_ = 0;
    spill_.clear();
    data_ = inline_;
  }
  void push_back(const T& value) {
    if (size_ < N) {
      inline_[size_++] = value;
      return;
    }
    if (size_ == N) spill_.assign(inline_, inline_ + N);
    spill_.push_back(value);
    data_ = spill_.data();
    ++size_;
  }
  void assign(size_t count, const T& value) {
    clear();
    for (size_t i = 0; i < count; ++i) push_back(value);
  }

 private:
  size_t size_ = 0;
  T* data_ = inline_;
  T inline_[N]{};
  std::vector<T> spill_;  // all of them, once there are more than N
};

}  // namespace engine
