#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Transform.h"

namespace Pelmor {

/// First in, first out, in one growing ring of slots: once it has grown to the largest number of
/// copies a tag ever had waiting, pushing and popping allocate nothing.
class RecycleQueue {
 public:
  bool Empty() const { return count_ == 0; }
  size_t Count() const { return count_; }
  /// [Limit: index < Count()] From the front.
  const engine::Ref<engine::GameObject>& At(size_t index) const { return slots_[(head_ + index) % slots_.size()]; }
  const engine::Ref<engine::GameObject>& Front() const { return At(0); }
  void PopFront();
  void PushBack(engine::Ref<engine::GameObject> copy);
  /// Whether `copy` itself is queued (a set lookup, so handing back many copies stays linear).
  bool Contains(const engine::GameObject& copy) const { return queued_.contains(copy.InstanceId()); }

 private:
  std::vector<engine::Ref<engine::GameObject>> slots_;
  /// Instance ids of the queued copies; ids are never reused, unlike addresses.
  std::unordered_set<uint64_t> queued_;
  std::vector<uint64_t> ids_;
  size_t head_ = 0;
  size_t count_ = 0;
};

/// The scene's object pool: copies of templates handed out and taken back, kept hidden in a
/// queue per tag (the template's name) for reuse, optionally tracked in a per-tag list of copies
/// in use. Copies are never destroyed by the pool; they go with their scene. Main thread only.
class DictPool : public engine::Component {
 public:
  /// A template under a tag.
  struct Pool {
    std::string tag;
    engine::TemplateRef prefab;
    static void Describe(engine::FieldList<Pool>& f);
  };

  struct TagHash {
    using is_transparent = void;
    size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
  };
  template <class V>
  using TagMap = std::unordered_map<std::string, V, TagHash, std::equal_to<>>;

  /// The last pool component created.
  static inline engine::Ref<DictPool> instance;

  /// Records searched for a template's tag before its name is used; emptied when the component
  /// is created.
  std::vector<Pool> pools;
  /// Per tag, the copies handed out with `_inUsing` and not handed back with it.
  TagMap<std::vector<engine::Ref<engine::GameObject>>> inUsing;
  /// Per tag, the hidden copies waiting for reuse.
  TagMap<RecycleQueue> recycle;

  /// Hands out a copy of `_target`: the front of its tag's queue, or a new instance when the
  /// queue is empty or its front was destroyed meanwhile (it is dropped). A new instance goes
  /// under `parent` when that is alive (the template's local placement), else to the top of the
  /// active scene; a reused copy moves under a live `parent` keeping its world placement and
  /// otherwise stays where it is. The copy is named after the tag, listed in use when
  /// `_inUsing`, told OnOjbectUsing, then shown or hidden as `active` says.
  /// Throws engine::NullReferenceError for an empty template reference.
  engine::GameObject& Create(const engine::TemplateRef& _target, engine::Ref<engine::Transform> parent,
                             bool _inUsing, bool active);

  /// Takes a copy back under its current name: hides it, takes it off the in-use list when
  /// `_inUsing` (a copy not listed there removes nothing), parks it under this component's
  /// object when `move` (keeping its world placement), then, unless it is already queued, tells
  /// it OnOjbectRecycle and queues it. Throws engine::NullReferenceError for a destroyed copy.
  void Destroy(engine::GameObject& _target, bool move, bool _inUsing);
  void Destroy(const engine::Ref<engine::GameObject>& _target, bool move, bool _inUsing);
  /// The single form for each copy of `list`, in order. It walks a copy of the list, so the
  /// pool's own in-use list may be given; copies destroyed meanwhile are skipped.
  void Destroy(const std::vector<engine::Ref<engine::GameObject>>& list, bool move, bool _inUsing);

  /// The pool's own in-use list of the template's or copy's name, created empty if absent.
  std::vector<engine::Ref<engine::GameObject>>& InUsing(const engine::TemplateRef& _target);
  std::vector<engine::Ref<engine::GameObject>>& InUsing(const engine::GameObject& _target);

  static void Describe(engine::FieldList<DictPool>& f);

 protected:
  void OnCreate() override;

 private:
  /// The tag of a template: the first record naming it, else its name.
  std::string_view TagOf(const engine::TemplateRef& target) const;
  template <class V>
  static V& Slot(TagMap<V>& map, std::string_view tag);
};

}  // namespace Pelmor
