/*
 * Recycles template copies through one queue per tag. Create takes the front of the queue or
 * instantiates, and names the copy after its tag; Destroy reads that name to find the queue to put
 * it back in, so the name is the link between the two. The in-use lists are a separate record,
 * touched only when the caller passes _inUsing, and the same flag should be given on both sides.
 * RecycleQueue keeps the waiting copies in a ring, with a set of their ids beside it to detect a
 * second hand-back.
 */
#include "toolkit/DictPool.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Errors.h"
#include "engine/Transform.h"
#include "toolkit/IEasyPool.h"

namespace Pelmor {

HERD_REGISTER_COMPONENT(DictPool);

void DictPool::Pool::Describe(engine::FieldList<Pool>& f) {
  f.Field("tag", &Pool::tag);
  f.Field("prefab", &Pool::prefab);
}

void DictPool::Describe(engine::FieldList<DictPool>& f) { f.Field("pools", &DictPool::pools); }

// The queue must not be empty. The id comes from ids_ and not from the object, because the queued
// copy may have been destroyed while it waited.
void RecycleQueue::PopFront() {
  queued_.erase(ids_[head_]);
  slots_[head_] = nullptr;
  head_ = (head_ + 1) % slots_.size();
  --count_;
}

void RecycleQueue::PushBack(engine::Ref<engine::GameObject> copy) {
  if (count_ == slots_.size()) {
    // A full ring is unrolled into a larger one, front first. With 4 slots and head_ at 3, slots
    // 3, 0, 1, 2 become 0, 1, 2, 3 of 8. The first push goes from 0 to 4 slots; the loop then does
    // not run, so nothing is divided by zero.
    std::vector<engine::Ref<engine::GameObject>> grown(std::max<size_t>(4, slots_.size() * 2));
    std::vector<uint64_t> grownIds(grown.size());
    for (size_t i = 0; i < count_; ++i) {
      grown[i] = At(i);
      grownIds[i] = ids_[(head_ + i) % slots_.size()];
    }
    slots_ = std::move(grown);
    ids_ = std::move(grownIds);
    head_ = 0;
  }
  const size_t slot = (head_ + count_) % slots_.size();
  // The id is read before the reference is moved into its slot below.
  ids_[slot] = copy ? copy->InstanceId() : 0;
  queued_.insert(ids_[slot]);
  slots_[slot] = std::move(copy);
  ++count_;
}

void DictPool::OnCreate() {
  instance = this;
  pools = {};
  inUsing = {};
  recycle = {};
}

// The returned view points into a pool record, the template's JSON or a literal, so it must not
// outlive them. Records are compared by desc, not by name.
std::string_view DictPool::TagOf(const engine::TemplateRef& target) const {
  for (const Pool& pool : pools)
    if (pool.prefab.desc == target.desc) return pool.tag;
  // The template root's name, read in place so that a hand-out copies no string.
  const engine::Json& json = target.desc->json;
  auto name = json.find("name");
  if (name != json.end() && name->is_string()) return name->get_ref<const std::string&>();
  return "GameObject";
}

template <class V>
V& DictPool::Slot(TagMap<V>& map, std::string_view tag) {
  auto it = map.find(tag);
  // A std::string is built only when the tag is new. References to values stay valid as the map
  // grows, which lets callers hold one across further insertions.
  if (it == map.end()) it = map.emplace(std::string(tag), V{}).first;
  return it->second;
}

engine::GameObject& DictPool::Create(const engine::TemplateRef& _target, engine::Ref<engine::Transform> parent,
                                     bool _inUsing, bool active) {
  if (!_target) throw engine::NullReferenceError("DictPool.Create: the template reference is empty");
  const std::string_view tag = TagOf(_target);
  RecycleQueue& queue = Slot(recycle, tag);
  engine::GameObject* copy = nullptr;
  if (!queue.Empty()) {
    copy = queue.Front().Get();
    // The front is removed even if its object is gone. Only one such entry is dropped per call,
    // and a new instance is made instead of searching further.
    queue.PopFront();
  }
  if (!copy) {
    copy = &_target.Instantiate(parent.Get());
  } else if (engine::Transform* p = parent.Get()) {
    copy->transform().SetParent(p, true);
  }
  // Destroy files the copy under its name, so a fresh instance has to carry the tag; the
  // comparison spares a string for reused copies.
  if (copy->Name() != tag) copy->Name(std::string(tag));
  if (_inUsing) Slot(inUsing, tag).push_back(*copy);
  if (auto* pooled = copy->GetComponent<IEasyPool>()) pooled->OnOjbectUsing();
  copy->SetActive(active);
  return *copy;
}

void DictPool::Destroy(engine::GameObject& _target, bool move, bool _inUsing) {
  if (!_target.Alive()) throw engine::NullReferenceError("DictPool.Destroy: the copy was destroyed");
  const std::string& tag = _target.Name();
  RecycleQueue& queue = Slot(recycle, tag);
  _target.SetActive(false);
  if (_inUsing) {
    // find rather than Slot, so that handing back an unlisted tag creates no empty list.
    if (auto list = inUsing.find(tag); list != inUsing.end()) {
      auto& copies = list->second;
      auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& c) { return c.Get() == &_target; });
      if (it != copies.end()) copies.erase(it);
    }
  }
  if (move) _target.transform().SetParent(&transform(), true);
  // A repeated hand-back is still hidden, unlisted and moved, but stops here, so the copy cannot
  // enter the queue twice and later be handed to two users.
  if (queue.Contains(_target)) return;
  if (auto* pooled = _target.GetComponent<IEasyPool>()) pooled->OnOjbectRecycle();
  queue.PushBack(_target);
}

void DictPool::Destroy(const engine::Ref<engine::GameObject>& _target, bool move, bool _inUsing) {
  Destroy(*_target, move, _inUsing);
}

void DictPool::Destroy(const std::vector<engine::Ref<engine::GameObject>>& list, bool move, bool _inUsing) {
  // A copy: the list may be the pool's own in-use list, which each hand-back shortens.
  const std::vector<engine::Ref<engine::GameObject>> walk = list;
  for (const auto& copy : walk)
    if (engine::GameObject* go = copy.Get()) Destroy(*go, move, _inUsing);
}

std::vector<engine::Ref<engine::GameObject>>& DictPool::InUsing(const engine::TemplateRef& _target) {
  if (!_target) throw engine::NullReferenceError("DictPool.InUsing: the template reference is empty");
  return Slot(inUsing, _target.Name());
}

// This is the live list: Create and Destroy change it, so walk a copy when handing back single
// copies from it.
std::vector<engine::Ref<engine::GameObject>>& DictPool::InUsing(const engine::GameObject& _target) {
  return Slot(inUsing, _target.Name());
}

}  // namespace Pelmor
