#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

/// A multicast event. Listeners run synchronously, in the order they were added. A listener added
/// with an owner is skipped once that owner is destroyed, so listeners need never be removed. A
/// listener that throws stops the raise; the exception reaches the raiser. Listeners added during
/// a raise are first called by the next raise.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  /// Returns an id that `RemoveListener` takes.
  int AddListener(Listener listener) { return Add(nullptr, std::move(listener)); }
  int AddListener(const Object& owner, Listener listener) {
    return Add(owner.Token(), std::move(listener));
  }
  void RemoveListener(int id) {
    for (auto& entry : entries_)
      if (entry.id == id) entry.removed = true;
  }
  void RemoveAllListeners() {
    for (auto& entry : entries_) entry.removed = true;
  }

  void Raise(Args... args) {
    const size_t count = entries_.size();
    ++raising_;
    struct Done {
      Event* self;
      ~Done() {
        if (--self->raising_ == 0) self->Compact();
      }
    } done{this};
    for (size_t i = 0; i < count; ++i) {
      Entry& entry = entries_[i];
      if (entry.removed || (entry.owner && !entry.owner->alive)) continue;
      Listener call = entry.listener;  // the entry may move if the listener adds another
      call(args...);
    }
  }
  void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

  /// Listeners still reachable (live owner, not removed).
  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto& entry : entries_)
      if (!entry.removed && !(entry.owner && !entry.owner->alive)) ++n;
    return n;
  }

 private:
  struct Entry {
    int id;
    std::shared_ptr<const LifeToken> owner;
    Listener listener;
    bool removed = false;
  };

  int Add(std::shared_ptr<const LifeToken> owner, Listener listener) {
    if (raising_ == 0) Compact();
    entries_.push_back(Entry{nextId_, std::move(owner), std::move(listener)});
    return nextId_++;
  }
  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.removed || (e.owner && !e.owner->alive); });
  }

  std::vector<Entry> entries_;
  int nextId_ = 1;
  int raising_ = 0;
};

}  // namespace engine
